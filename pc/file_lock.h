// A file shared by several nodes, locked while one of them reads or changes it.
//
// Two copies of a door running on two nodes may want the same data file at once (a wall, a list
// of scores). A LockedFile opens the file and holds an exclusive advisory lock on it (flock) until
// it is closed or destroyed, so that one node reads, appends or rewrites while the others wait for
// it. The lock belongs to the open file, not to the process: reading the same file meanwhile
// through another descriptor (an InputFile, pc/dos_files.h) and closing that does not drop it,
// and a second LockedFile on the same file in the same process waits as another node would.
//
// Waiting never blocks the door: Acquire tries again once per pass and calls the door's own wait
// between tries (by default the platform's Wait(), which sleeps until the next tick), so a door
// that passes its housekeeping keeps serving the sysop's keys, the carrier watch and the call
// clock while another node holds the file. Its patience is counted in ticks of the steady clock
// (Platform::SteadyTicks), so on the simulated platform it runs in virtual time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wirefox::pc {

enum class LockResult {
  kLocked,  // the file is open and locked: read and write it
  kBusy,    // another holder kept the lock for the whole patience; the file is not open
  kFailed,  // the file cannot be opened (Error() names it and says why); not open
};

class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile() { Close(); }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens `dosName` for reading and writing and tries once to lock it. The name is resolved as
  // DOS names are (pc/dos_files.h: case-blind, relative to the working directory); a file that
  // does not exist is created as written (mode 0644 less the umask) when `create` is true.
  // kBusy when another holder has the lock now. Only a regular file is taken (a FIFO, a device
  // or a folder of that name is refused, kFailed), and opening never waits.
  LockResult TryOpen(std::string_view dosName, bool create);

  // As TryOpen, trying again after each call of `betweenTries` (the platform's Wait() when
  // empty) until the lock is taken or `patienceTicks` ticks of the steady clock have passed since
  // the first try. `betweenTries` may end the call (pc::ProgramExit): nothing is left open then.
  LockResult Open(std::string_view dosName, bool create, std::uint32_t patienceTicks,
                  const std::function<void()>& betweenTries = {});

  // Releases the lock and closes the file.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The Linux path of the file (also after a failure, when one was found or made up).
  const std::string& Path() const { return path_; }
  // Why the last open failed: "<path>: <reason>".
  const std::string& Error() const { return error_; }

  // Appends `bytes` at the end of the file, whole or not at all: when the disk or the file's size
  // limit takes only part of them, the file is cut back to its length before (pc::AppendWhole).
  // False (with Error()) when it cannot. Read the file
  // meanwhile with an InputFile on Path(): the lock stays.
  bool Append(std::string_view bytes);

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

}  // namespace wirefox::pc
