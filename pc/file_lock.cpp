#include "wirefox/pc/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wirefox/pc/dos_files.h"
#include "wirefox/pc/log_file.h"
#include "wirefox/pc/platform.h"

namespace wirefox::pc {

namespace {

// The Linux path a DOS name that names no file yet stands for: separators as "/", relative names
// from the working directory. Empty for a name with a drive prefix, which means nothing here.
std::string PathToCreate(std::string_view dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':') return "";
  std::string path(dosName);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path.front() != '/') path = Current().WorkingDirectory() + "/" + path;
  return path;
}

}  // namespace

LockResult LockedFile::TryOpen(std::string_view dosName, bool create) {
  Close();
  error_.clear();
  path_ = ResolveFile(dosName);
  int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
  if (path_.empty()) {
    path_ = PathToCreate(dosName);
    if (path_.empty() || !create) {
      error_ = std::string(dosName) + ": no such file";
      return LockResult::kFailed;
    }
    flags |= O_CREAT;
  }
  if (const FileFault fault = Current().FileCallFault(FileCall::kOpen, path_); fault.error != 0) {
    error_ = path_ + ": " + std::strerror(fault.error);
    return LockResult::kFailed;
  }
  // Opened without waiting, and only a regular file is kept: a FIFO in the file's place would
  // stop the door in open() until a writer came, and later in every write once it is full.
  int fd;
  do {
    fd = ::open(path_.c_str(), flags | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return LockResult::kFailed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error_ = path_ + ": not a regular file";
    ::close(fd);
    return LockResult::kFailed;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) return LockResult::kBusy;
    error_ = path_ + ": cannot lock: " + std::strerror(why);
    return LockResult::kFailed;
  }
  fd_ = fd;
  return LockResult::kLocked;
}

LockResult LockedFile::Open(std::string_view dosName, bool create, std::uint32_t patienceTicks,
                            const std::function<void()>& betweenTries) {
  const std::uint64_t start = Current().SteadyTicks();
  for (;;) {
    const LockResult result = TryOpen(dosName, create);
    if (result != LockResult::kBusy) return result;
    if (Current().SteadyTicks() - start >= patienceTicks) {
      error_ = path_ + ": still in use by another node";
      return LockResult::kBusy;
    }
    if (betweenTries) {
      betweenTries();
    } else {
      Current().Wait();
    }
  }
}

void LockedFile::Close() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of the open file releases the lock
  fd_ = -1;
}

bool LockedFile::Append(std::string_view bytes) {
  if (fd_ < 0) {
    error_ = path_ + ": not open";
    return false;
  }
  // The lock keeps every other node out, so what a full disk leaves of the bytes can be cut off.
  std::string why;
  if (AppendWhole(fd_, bytes, path_, true, why)) return true;
  error_ = path_ + ": " + why;
  return false;
}

}  // namespace wirefox::pc
