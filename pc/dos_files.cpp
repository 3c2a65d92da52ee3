/*
 * Resolves DOS-style names to Linux paths case-blindly and reads the files they name.
 * ResolveDirectories walks every component but the last, fanning out to each directory that
 * matches it exactly or without regard to case; FindFiles then matches the last component in each
 * of those directories, exactly or as a wildcard. Each step can note the first problem that hid
 * part of the file system in a shared `trouble` string, so callers can tell "not found" from
 * "could not look". ResolveFile picks one result, and InputFile opens it and reads bytes or lines,
 * asking the platform's FileCallFault before opening and before each read.
 */
#include "wirefox/pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wirefox/pc/ascii.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace pc {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool HasDrivePrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Runs of separators and "." components are dropped, so "\DATA\\.\x" gives {"DATA", "x"}; ".." is
// kept and resolved by the file system.
std::vector<std::string> SplitComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : name) {
    if (IsSeparator(c)) {
      if (!current.empty() && current != ".") parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty() && current != ".") parts.push_back(current);
  return parts;
}

// Avoids a doubled slash after the root: Join("/", "etc") gives "/etc".
std::string Join(const std::string& dir, const std::string& entry) {
  if (dir.empty() || dir.back() == '/') return dir + entry;
  return dir + "/" + entry;
}

enum class Kind { kMissing, kFile, kDirectory, kOther };

// Notes the first thing that kept a lookup from seeing everything: the answer may then be short
// of a file that is there, and "not found" would be wrong.
void NoteTrouble(std::string* trouble, const std::string& what) {
  if (trouble != nullptr && trouble->empty()) *trouble = what;
}

// ENOENT and ENOTDIR mean plainly missing; any other stat failure, such as EACCES, is noted
// because the file may well be there. stat follows symbolic links, so a link to a file counts as a
// file.
Kind KindOf(const std::string& path, std::string* trouble = nullptr) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      NoteTrouble(trouble, "cannot examine " + path + ": " + std::strerror(errno));
    return Kind::kMissing;
  }
  if (S_ISREG(info.st_mode)) return Kind::kFile;
  if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
  return Kind::kOther;
}

// errno is cleared before each readdir because a null result means either the end of the folder or
// an error.
std::vector<std::string> DirectoryEntries(const std::string& dir, std::string* trouble) {
  std::vector<std::string> names;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    NoteTrouble(trouble, "cannot read the folder " + dir + ": " + std::strerror(errno));
    return names;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle);
    if (entry == nullptr) {
      if (errno != 0)
        NoteTrouble(trouble, "cannot read the folder " + dir + ": " + std::strerror(errno));
      break;
    }
    const std::string_view n = entry->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(handle);
  return names;
}

// The children of `dir` that `component` names: the exact entry when it exists with the wanted
// kind, otherwise every entry equal to it without regard to letter case.
std::vector<std::string> MatchComponent(const std::string& dir, const std::string& component,
                                        Kind wanted, std::string* trouble) {
  const std::string exact = Join(dir, component);
  // Trying the exact name first spares listing the folder in the common case.
  if (KindOf(exact, trouble) == wanted) return {exact};
  std::vector<std::string> found;
  // "." and ".." are skipped by DirectoryEntries, so they can only ever match exactly.
  if (component == "." || component == "..") return found;
  for (const std::string& entry : DirectoryEntries(dir, trouble)) {
    if (SameIgnoringCase(entry, component)) {
      std::string path = Join(dir, entry);
      if (KindOf(path, trouble) == wanted) found.push_back(std::move(path));
    }
  }
  return found;
}

// The directories that hold the last component, and that component.
bool ResolveDirectories(std::string_view dosName, std::vector<std::string>& dirs, std::string& last,
                        std::string* trouble) {
  dirs.clear();
  if (dosName.empty() || HasDrivePrefix(dosName)) return false;
  // A trailing separator, ".", or a trailing "\." names a folder, so "DATA\." is refused here
  // rather than split into {"DATA"}.
  if (IsSeparator(dosName.back())) return false;  // names a directory, not a file
  if (dosName == "." ||
      (dosName.size() >= 2 && dosName.back() == '.' && IsSeparator(dosName[dosName.size() - 2]))) {
    return false;
  }
  std::vector<std::string> parts = SplitComponents(dosName);
  if (parts.empty()) return false;
  last = parts.back();
  parts.pop_back();
  // A leading separator starts at the root; any other name starts at the platform's working
  // directory.
  dirs.push_back(IsSeparator(dosName.front()) ? std::string("/") : Current().WorkingDirectory());
  for (const std::string& part : parts) {
    std::vector<std::string> next;
    for (const std::string& dir : dirs) {
      // Every case-blind match is followed: with both "data" and "Data" present, "DATA\X" searches
      // both folders.
      for (std::string& sub : MatchComponent(dir, part, Kind::kDirectory, trouble)) {
        next.push_back(std::move(sub));
      }
    }
    dirs = std::move(next);
    if (dirs.empty()) return false;
  }
  return true;
}

bool MatchFrom(std::string_view p, std::string_view n) {
  // Classic wildcard matching with backtracking over the last "*".
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || AsciiUpper(p[pi]) == AsciiUpper(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  // Stars left at the end of the pattern match the empty rest of the name.
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (MatchFrom(pattern, name)) return true;
  // DOS: "NAME.*" also matches "NAME" without an extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::vector<std::string> FindFiles(std::string_view dosName) {
  std::string trouble;
  return FindFiles(dosName, trouble);
}

std::vector<std::string> FindFiles(std::string_view dosName, std::string& trouble) {
  trouble.clear();
  std::vector<std::string> dirs;
  std::string last;
  std::vector<std::string> found;
  if (!ResolveDirectories(dosName, dirs, last, &trouble)) return found;
  // Only the last component is treated as a pattern; ResolveDirectories takes "*" and "?" in
  // folder names literally.
  const bool wild = last.find_first_of("*?") != std::string::npos;
  for (const std::string& dir : dirs) {
    if (!wild) {
      for (std::string& f : MatchComponent(dir, last, Kind::kFile, &trouble))
        found.push_back(std::move(f));
      continue;
    }
    for (const std::string& entry : DirectoryEntries(dir, &trouble)) {
      if (!WildcardMatch(last, entry)) continue;
      std::string path = Join(dir, entry);
      if (KindOf(path, &trouble) == Kind::kFile) found.push_back(std::move(path));
    }
  }
  // Only after a clean lookup of a plain name; nullptr keeps these probes from adding read errors,
  // and NoteTrouble keeps the first thing found.
  if (found.empty() && !wild && trouble.empty()) {
    // Something of that name that is no file: say what, rather than "not found".
    for (const std::string& dir : dirs) {
      for (const std::string& other : MatchComponent(dir, last, Kind::kOther, nullptr))
        NoteTrouble(&trouble, other + " is not a regular file");
      for (const std::string& other : MatchComponent(dir, last, Kind::kDirectory, nullptr))
        NoteTrouble(&trouble, other + " is a folder, not a file");
    }
  }
  // Byte order makes front() the first case-blind match that ResolveFile takes; unique drops
  // repeated paths.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::string ResolveFile(std::string_view dosName) {
  std::string trouble;
  return ResolveFile(dosName, trouble);
}

// A plain name matching "a.txt" and "A.TXT" takes "A.TXT", the first in byte order; a wildcard
// matching two files gives "".
std::string ResolveFile(std::string_view dosName, std::string& trouble) {
  std::vector<std::string> found = FindFiles(dosName, trouble);
  // A wildcard name opens its one match; matching several, it names no single file.
  if (found.empty() ||
      (found.size() > 1 && dosName.find_first_of("*?") != std::string_view::npos)) {
    return {};
  }
  return found.front();
}

InputFile::~InputFile() {
  Close();
}

bool InputFile::Open(std::string_view dosName) {
  Close();
  error_.clear();
  std::string trouble;
  path_ = ResolveFile(dosName, trouble);
  if (path_.empty()) {
    error_ = trouble.empty() ? "File not found" : trouble;
    return false;
  }
  // A fault the platform reports is treated as if open() itself had failed with that error.
  if (const FileFault fault = Current().FileCallFault(FileCall::kOpen, path_); fault.error != 0) {
    error_ = std::strerror(fault.error);
    return false;
  }
  // Without waiting: a FIFO put in the file's place since the lookup would stop the door in
  // open() until a writer came.
  int fd;
  do {
    fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  struct stat info {};
  // fstat checks the descriptor actually opened, not the name, so a swap after the lookup is still
  // caught.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error_ = path_ + " is not a regular file";
    ::close(fd);
    return false;
  }
  file_ = ::fdopen(fd, "rb");
  // The FILE was never made, so the descriptor is still this function's to close.
  if (file_ == nullptr) {
    error_ = std::strerror(errno);
    ::close(fd);
    return false;
  }
  return true;
}

// Once failed_ is set every read reports nothing until Close clears it.
bool InputFile::ReadFault() {
  if (const FileFault fault = Current().FileCallFault(FileCall::kRead, path_); fault.error != 0) {
    error_ = std::strerror(fault.error);
    failed_ = true;
  }
  return failed_;
}

// A short read may just be the end of the file; only ferror counts, and EIO stands in when errno
// was left at 0.
void InputFile::NoteReadError() {
  if (file_ != nullptr && std::ferror(file_) && !failed_) {
    error_ = std::strerror(errno != 0 ? errno : EIO);
    failed_ = true;
  }
}

// error_ and path_ are kept, so Error() and Path() still describe the last open.
void InputFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  failed_ = false;
}

std::size_t InputFile::Read(char* buffer, std::size_t count) {
  if (file_ == nullptr || count == 0 || ReadFault()) return 0;
  errno = 0;
  const std::size_t n = std::fread(buffer, 1, count, file_);
  if (n < count) NoteReadError();
  return n;
}

// "AB\r\r\n" reads as "AB\r": the first CR is held, the second releases it and is held in turn,
// and the LF drops the last. With keep=1, "ABC\n" gives "A" and still consumes the whole line.
bool InputFile::ReadLine(std::string& line, std::size_t keep) {
  line.clear();
  if (file_ == nullptr || ReadFault()) return false;
  errno = 0;
  int c = std::fgetc(file_);
  // An end right after the last LF is no further line, so a file "X\n" yields one line.
  if (c == EOF) {
    NoteReadError();
    return false;
  }
  bool pendingCr = false;  // a CR is held back until we know whether the line ends after it
  while (c != EOF && c != '\n') {
    if (pendingCr && line.size() < keep) line.push_back('\r');
    pendingCr = (c == '\r');
    if (!pendingCr && line.size() < keep) line.push_back(static_cast<char>(c));
    c = std::fgetc(file_);
  }
  if (c == EOF) NoteReadError();
  // A CR right before the LF, or right before the end of the file, belongs to the line end.
  return true;
}

// Peeks one byte and pushes it back, so nothing is consumed.
bool InputFile::AtEnd() {
  if (file_ == nullptr) return true;
  const int c = std::fgetc(file_);
  if (c == EOF) return true;
  std::ungetc(c, file_);
  return false;
}

}  // namespace pc

int FEXIST(std::string_view name) {
  // A plain name with two case-blind matches also gives 0, since FindFiles returns both.
  return pc::FindFiles(name).size() == 1 ? 1 : 0;
}

}  // namespace wirefox
