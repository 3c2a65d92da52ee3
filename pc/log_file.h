// A file written only by appending whole lines: the sysop's log.
#pragma once

#include <string>
#include <string_view>

namespace wirefox::pc {

class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens (creates, mode 0644 less the umask) `path` for appending; a relative path is taken from
  // the platform's working directory. False with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Appends `text` in one write, so that lines from several processes sharing the file never
  // interleave.
  void Append(std::string_view text);

 private:
  int fd_ = -1;
};

}  // namespace wirefox::pc
