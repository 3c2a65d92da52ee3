// DOS file names on a Linux file system.
//
// DOS names are case-blind and the door upper-cases the names it is given, so a name is resolved
// component by component: a component that exists exactly as written is taken, otherwise every
// entry of the directory that equals it without regard to ASCII letter case. "\" and "/" both
// separate components; a name that starts with one of them is absolute. A drive prefix such as
// "C:" has no meaning on Linux: a name that starts with one is never found.
//
// Relative names start at the platform's working directory (Platform::WorkingDirectory).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace wirefox {

namespace pc {

// Every existing regular file that `dosName` names. "*" and "?" in the last component are DOS
// wildcards ("*" any run of characters, "?" any one character, and a last component ending in
// ".*" also matches names without a dot, so "*.*" matches every file); elsewhere they are
// ordinary characters. The result is sorted and holds no duplicates.
std::vector<std::string> FindFiles(std::string_view dosName);
// As FindFiles; `trouble` says what kept the lookup from seeing everything ("cannot read the
// folder /srv/bbs: Too many open files"), so that a file that is there is never called missing,
// or, when nothing is found, what of that name is there that is no regular file. Empty when the
// lookup saw everything and found no such thing.
std::vector<std::string> FindFiles(std::string_view dosName, std::string& trouble);

// Whether a DOS wildcard pattern matches a file name, without regard to ASCII letter case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The one regular file that `dosName` names, or "" when it names none. When case-blind matching
// finds several, the first in byte order is taken; a wildcard name must match exactly one file.
std::string ResolveFile(std::string_view dosName);
std::string ResolveFile(std::string_view dosName, std::string& trouble);

// A file opened for reading, read as raw bytes or as lines. Closed when destroyed.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file that `dosName` names. False when there is none or it cannot be read; then
  // Error() says why: "File not found" only when the lookup saw everything, otherwise the
  // system's reason (a folder that cannot be read, no descriptor left) or that the name is no
  // regular file (a FIFO, which is refused: opening never waits).
  bool Open(std::string_view dosName);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Error() const { return error_; }
  // The Linux path that was opened.
  const std::string& Path() const { return path_; }

  // Whether a read failed (an I/O error): reading stopped there as at the end, and Error() says
  // why.
  bool Failed() const { return failed_; }

  // Reads up to `count` bytes; returns how many were read (0 at the end).
  std::size_t Read(char* buffer, std::size_t count);
  // Reads the next line. A line ends at a line feed; a carriage return just before it (or just
  // before the end of the file) is part of the line end, so CR LF and lone LF files both read
  // right. The line end is not stored and the last line needs none. At most `keep` bytes of a
  // line are stored; the rest of it is read and dropped. False at the end of the file.
  bool ReadLine(std::string& line, std::size_t keep = kDefaultLineKeep);
  bool AtEnd();

  static constexpr std::size_t kDefaultLineKeep = 32767;

 private:
  bool ReadFault();  // whether reading has failed, asking the platform's file faults first
  void NoteReadError();

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string path_;
  std::string error_;
};

}  // namespace pc

// 1 when the file name (wildcards allowed) matches exactly one existing file; 0 when it matches
// none or more than one.
int FEXIST(std::string_view name);

}  // namespace wirefox
