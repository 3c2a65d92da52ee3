// The real platform: the door running on Linux.
//
// Clock: the BIOS tick counter is computed from the local wall-clock time of day, so it restarts
// at 0 at local midnight as the PC's does. Wait() sleeps in the kernel (ppoll) until the next tick
// boundary or until one of the registered input descriptors becomes readable; the owner of that
// descriptor then drains it into its own buffer, so pending input never makes Wait() return at
// once a second time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pc/linux_line.h"
#include "pc/platform.h"

namespace wirefox::pc {

class LinuxPlatform : public Platform {
 public:
  LinuxPlatform() = default;

  std::uint32_t Ticks() override;
  CalendarDate Today() override;
  void Wait() override;

  std::optional<KeyStroke> PeekKey() override;
  std::optional<KeyStroke> TakeKey() override;
  bool AltHeld() override;

  VideoMemory& Video() override { return video_; }
  void SetCursor(int row, int column) override;

  bool OpenLine(const LineRequest& request, std::string& error) override;
  void CloseLine() override;
  bool LineCharWaiting() override;
  std::uint8_t LineReadChar() override;
  void LineSend(std::string_view bytes, bool giveUpWithoutCarrier) override;
  bool LineCarrier() override;
  void LineSetDtr(bool raised) override;
  void LinePurgeInput() override;
  void LinePurgeOutput() override;

  std::string WorkingDirectory() override;
  std::optional<std::string> Environment(std::string_view name) override;
  int RunInteractive(const std::string& program, std::string& error) override;
  void WriteError(std::string_view text) override;

  // Registers a descriptor that Wait() watches; `onReadable` is called from Wait() when it can be
  // read (or has hung up) and must take what is there. While `wanted()` is false (its buffer is
  // full, say) the descriptor is not watched, so Wait() still sleeps to the next tick.
  void AddInputSource(int fd, std::function<void()> onReadable,
                      std::function<bool()> wanted = nullptr);
  void RemoveInputSource(int fd);

 private:
  struct InputSource {
    int fd;
    std::function<void()> onReadable;
    std::function<bool()> wanted;
  };
  VideoMemory video_;
  std::vector<InputSource> sources_;
  LinuxLine line_{*this};  // declared after sources_: closed before they go
};

// The local time of day in nanoseconds since midnight, and the local date, read together.
void LocalTimeNow(std::int64_t& nanosSinceMidnight, CalendarDate& date);

}  // namespace wirefox::pc
