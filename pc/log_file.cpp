#include "wirefox/pc/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wirefox/pc/platform.h"

namespace wirefox::pc {

namespace {

// Writes at most `count` bytes once, again only when a signal came before anything was written.
ssize_t WriteOnce(int fd, const char* data, std::size_t count) {
  ssize_t n;
  do {
    n = ::write(fd, data, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Whether a log may be a file of this kind: a regular file, or a character device such as
// /dev/null. A FIFO would stop the door until someone reads it; a socket or a folder is no log.
bool LogKind(mode_t mode) {
  return S_ISREG(mode) || S_ISCHR(mode);
}

const char* KindName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

std::string NotALog(mode_t mode) {
  return std::string("not a regular file (") + KindName(mode) + ")";
}

}  // namespace

bool AppendWhole(int fd, std::string_view bytes, const std::string& path, bool cutBack,
                 std::string& error) {
  if (bytes.empty()) return true;
  const off_t before = ::lseek(fd, 0, SEEK_END);
  const FileFault fault = Current().FileCallFault(FileCall::kAppend, path);
  ssize_t written;
  int why = 0;
  if (fault.error != 0) {
    // A disk that fills up midway takes part of the line; one that is full takes nothing.
    written = fault.partial ? WriteOnce(fd, bytes.data(), (bytes.size() + 1) / 2) : 0;
    why = fault.error;
  } else {
    written = WriteOnce(fd, bytes.data(), bytes.size());
    if (written < 0) why = errno;
    // The rest of a line the file took only part of, once, under the caller's lock: it goes on
    // right after its start, or the system says why not (ENOSPC, EFBIG, EDQUOT, EIO).
    if (written > 0 && static_cast<std::size_t>(written) < bytes.size() && cutBack) {
      const auto done = static_cast<std::size_t>(written);
      const ssize_t more = WriteOnce(fd, bytes.data() + done, bytes.size() - done);
      if (more < 0) why = errno;
      if (more > 0) written += more;
    }
  }
  if (why == 0 && static_cast<std::size_t>(written) == bytes.size()) return true;
  if (why != 0) {
    error = std::strerror(why);
  } else {
    error = "only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
            " bytes written (the disk is full or the file at its size limit)";
  }
  if (written > 0 && cutBack && before >= 0) {
    int cut;
    do {
      cut = ::ftruncate(fd, before);
    } while (cut != 0 && errno == EINTR);
    if (cut != 0) {
      error += "; the part written could not be taken back: ";
      error += std::strerror(errno);
    }
  }
  return false;
}

bool LogFile::Open(const std::string& path, std::string& error) {
  Close();
  std::string full = path;
  if (!full.empty() && full.front() != '/') full = Current().WorkingDirectory() + "/" + path;
  struct stat info {};
  if (::stat(full.c_str(), &info) == 0 && !LogKind(info.st_mode)) {
    error = NotALog(info.st_mode);
    return false;
  }
  if (const FileFault fault = Current().FileCallFault(FileCall::kOpen, full); fault.error != 0) {
    error = std::strerror(fault.error);
    return false;
  }
  // Without waiting: a FIFO put in its place since the look above has no reader to wait for.
  int fd;
  do {
    fd = ::open(full.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (!LogKind(info.st_mode)) {
    error = NotALog(info.st_mode);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  regular_ = S_ISREG(info.st_mode);
  path_ = full;
  return true;
}

void LogFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  regular_ = false;
  path_.clear();
}

bool LogFile::Append(std::string_view text, std::string& error) {
  if (fd_ < 0) {
    error = "not open";
    return false;
  }
  // Another node appends for microseconds at a time: a few tries a millisecond apart find the
  // lock free. A holder that keeps it longer (a process stopped while it writes) is not waited
  // for: the line goes out unlocked, still in one write, and is not cut back if it does not fit.
  bool locked = false;
  if (regular_) {
    for (int tries = 0; tries < 20 && !locked; ++tries) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        break;
      } else if (errno == EWOULDBLOCK) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
      }
    }
  }
  const bool whole = AppendWhole(fd_, text, path_, locked, error);
  if (locked) ::flock(fd_, LOCK_UN);
  return whole;
}

}  // namespace wirefox::pc
