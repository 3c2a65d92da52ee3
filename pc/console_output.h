// What is drawn for the sysop's terminal, on its way there: a bounded writer that never waits.
//
// The console is a mirror of the door's screen, and the sysop's terminal may stop taking what is
// drawn on it at any time (a stalled ssh connection, a terminal program stopped with Ctrl-Z, a
// pseudo-terminal nobody reads). The door must go on serving the caller all the same, so the
// drawing never writes to the terminal itself: it appends here, and Flush hands what waits to the
// terminal as far as the terminal takes it at once (the platform calls it from every wait).
//
// - At most `capacity` bytes wait. A drawing that does not fit drops what waits, all but the rest
//   of the drawing the terminal has begun to take (so that no control sequence is cut in two),
//   and everything drawn after it until the terminal has taken what was kept. Then
//   TakeRepaint() says so once: the owner draws the whole page anew, and the terminal catches up
//   with one page instead of with everything it missed.
// - A terminal that has taken nothing for kGiveUpTicks while bytes waited for it has stalled;
//   one whose writes fail (it hung up) has failed. Flush says which, and the owner gives the
//   console up: the door goes on without it.
//
// Time is the platform's steady tick count (18.2 a second), so the simulated platform drives the
// same logic in virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace wirefox::pc {

class ConsoleOutput {
 public:
  // What Flush found.
  enum class State {
    kFine,     // everything taken, or the terminal takes and the rest waits
    kStalled,  // nothing taken for kGiveUpTicks while bytes waited
    kFailed,   // the terminal refused with an error
  };
  // Hands bytes to the terminal: how many it took (0 when it takes none now), or -1 when it
  // failed.
  using Take = std::function<long(std::string_view)>;

  // The bytes that may wait: several whole pages even on a terminal that changes colour at every
  // cell (a page is at most about 45 KB then).
  static constexpr std::size_t kCapacity = 256 * 1024;
  // 60 seconds, as long as the caller's line waits for a caller who takes nothing.
  static constexpr std::uint64_t kGiveUpTicks = 60 * 182 / 10;

  explicit ConsoleOutput(std::size_t capacity = kCapacity) : capacity_(capacity) {}

  // Forgets everything waiting and starts again for a terminal just taken over, at `now`.
  void Start(std::uint64_t now);
  // Appends drawn bytes (dropped while the output waits for the terminal to catch up).
  void Append(std::string_view bytes);
  // Marks the end of a drawing: the terminal may be cut off at such a place and no other.
  void EndDrawing();
  // Hands what waits to `take` until it is all taken or `take` takes no more. A `take` that
  // takes nothing is called once. With `now` kNoClock (a flush between two of the owner's
  // clocked ones) the terminal's minute is neither started nor ended, only what it took noted.
  static constexpr std::uint64_t kNoClock = ~std::uint64_t{0};
  State Flush(const Take& take, std::uint64_t now);
  // True once after what a drop kept has all been taken: the page is to be drawn anew.
  bool TakeRepaint();
  // Whether drawings are being dropped now (until the terminal has taken what was kept).
  bool Dropping() const { return dropping_; }

  std::size_t Waiting() const { return buffer_.size() - head_; }
  std::size_t Capacity() const { return capacity_; }
  // The most bytes that ever waited at once.
  std::size_t MostWaiting() const { return mostWaiting_; }
  // Bytes taken by the terminal, and bytes dropped, since Start.
  std::uint64_t Taken() const { return taken_; }
  std::uint64_t Dropped() const { return dropped_; }
  // Times the output was dropped and the page drawn anew.
  std::uint64_t Drops() const { return drops_; }

 private:
  void Drop();

  std::size_t capacity_;
  std::string buffer_;  // bytes [head_, size) wait
  std::size_t head_ = 0;
  std::uint64_t taken_ = 0;                // bytes the terminal took since Start
  std::uint64_t appended_ = 0;             // bytes kept since Start (taken_ + Waiting())
  std::deque<std::uint64_t> drawingEnds_;  // where drawings end, counted as appended_
  bool dropping_ = false;
  bool repaint_ = false;
  bool owing_ = false;              // bytes waited at the last clocked flush
  bool tookUnclocked_ = false;      // the terminal took something in an unclocked flush since
  std::uint64_t lastProgress_ = 0;  // when the terminal last took something, or bytes began to wait
  std::size_t mostWaiting_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t drops_ = 0;
};

}  // namespace wirefox::pc
