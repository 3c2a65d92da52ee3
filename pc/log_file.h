// A file written only by appending whole lines: the sysop's log.
#pragma once

#include <string>
#include <string_view>

namespace wirefox::pc {

// Appends `bytes` to the end of the file open on `fd`, whole or not at all: everything goes out in
// one write (so that a line from another process sharing the file never lands inside it), and
// when the file takes only part of it (a full disk, a file size limit, an I/O error) the file is
// cut back to its length before, when `cutBack` is set: the caller then holds a lock that keeps
// every other writer out meanwhile (and the rest of a line taken in part is tried once more, so
// that the system says why it is refused). False with the reason in `error`. `path` names the file to
// the platform's file faults (Platform::FileCallFault).
bool AppendWhole(int fd, std::string_view bytes, const std::string& path, bool cutBack,
                 std::string& error);

class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens (creates, mode 0644 less the umask) `path` for appending; a relative path is taken from
  // the platform's working directory. Only a regular file or a character device (/dev/null) is
  // taken: a FIFO, a socket or a folder is refused, and opening never waits (for a FIFO's
  // reader, say). False with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Appends `text`, whole or not at all (AppendWhole), never waiting for the file: lines from
  // several processes sharing it never interleave, and a line that does not fit leaves nothing of
  // itself behind. The file is locked (flock) around the append; another process holding the lock
  // is waited for a few milliseconds at most. False with the reason in `error`.
  bool Append(std::string_view text, std::string& error);
  // The path that was opened (made absolute).
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  bool regular_ = false;  // a regular file (not a device): locked and cut back
  std::string path_;
};

}  // namespace wirefox::pc
