#include "wirefox/pc/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wirefox/pc/platform.h"

namespace wirefox::pc {

bool LogFile::Open(const std::string& path, std::string& error) {
  Close();
  std::string full = path;
  if (!full.empty() && full.front() != '/') full = Current().WorkingDirectory() + "/" + path;
  const int fd = ::open(full.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  fd_ = fd;
  return true;
}

void LogFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void LogFile::Append(std::string_view text) {
  if (fd_ < 0) return;
  ssize_t n;
  do {
    n = ::write(fd_, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
}

}  // namespace wirefox::pc
