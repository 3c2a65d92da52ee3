#include "game/game_script.h"

#include <cstdint>

#include "wirefox/door/housekeeping.h"
#include "wirefox/input/keys.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/event_timer.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

EscWatchRecord EscWatch;

namespace {

// The watcher's run: the event is held meanwhile, and released however the run ends.
struct WatcherRun {
  WatcherRun() { EscWatch.running = true; }
  ~WatcherRun() { EscWatch.running = false; }
  WatcherRun(const WatcherRun&) = delete;
  WatcherRun& operator=(const WatcherRun&) = delete;
};

// Waits until `ticks` ticks have passed since `start` (counted across midnight), sleeping between
// ticks and doing nothing else.
void WaitTicksSince(std::uint32_t start, std::uint32_t ticks) {
  while (pc::TicksBetween(start, BiosTicks()) < ticks)
    pc::Current().Wait();
}

void TypeOutWith(std::string_view text, std::uint32_t ticks) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    SendText(text.substr(i, 1));
    WaitTicksSince(BiosTicks(), ticks);
    StepBoundary();
  }
}

}  // namespace

bool GameEventPending() {
  if (!EscWatch.pending) EscWatch.pending = EventTimerDue();
  return EscWatch.pending;
}

void StepBoundary() {
  if (EscWatch.running) return;
  while (GameEventPending()) {
    EscWatch.pending = false;
    EscWatcher();
  }
}

void EscWatcher() {
  WatcherRun run;
  if (KeyWaiting() == 0) {
    FlushInput();
    return;
  }
  if (ReadKey() != "\x1b") {
    FlushInput();
    return;
  }
  FlushInput();
  SendBlankLines(2);
  SendLine(AnsiGreen + "You have dropped carrier from this call! Another close one?");
  SendBlankLines(1);
  SendLine("Press any key to continue.....");
  WaitKey();
  throw DropToMenu{};
}

void GameSend(std::string_view text) {
  SendText(text);
  StepBoundary();
}

void GameLine(std::string_view text) {
  SendLine(text);
  StepBoundary();
}

void GameLineEnds(int count) {
  SendBlankLines(count);
  StepBoundary();
}

void GameClearScreen() {
  ClearScreen();
  StepBoundary();
}

void GameColours(int foreground, int background) {
  SetColor(foreground, background);
  StepBoundary();
}

void GameCursorTo(int row, int column) {
  MoveCursor(row, column);
  StepBoundary();
}

std::string GameWaitKey() {
  std::string key = WaitKey();
  StepBoundary();
  return key;
}

std::string FigureText(int value) {
  return value < 0 ? NumText(value) : " " + NumText(value);
}

void GamePause(int seconds) {
  // 18.2 ticks a second: 1573040 ticks in the 86400 seconds of a day, rounded to the nearest.
  const auto ticks = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(seconds > 0 ? seconds : 0) * pc::kTicksPerDay + 43200) / 86400);
  const std::uint32_t start = BiosTicks();
  while (pc::TicksBetween(start, BiosTicks()) < ticks) {
    if (ConsoleKeyReady() != 0) {
      // In a local run the sysop is the caller: the key is the caller's, and the watcher looks
      // at it now, as it would within 6 seconds at a caller's key (an Esc drops the pretended
      // call). Left for later, it would end every pause that follows unread.
      if (DoorSession.LocalMode == 1 && !EscWatch.running) EscWatch.pending = true;
      break;
    }
    if (GameEventPending()) break;
    pc::Current().Wait();
  }
  StepBoundary();
}

void TypeOut(std::string_view text) {
  TypeOutWith(text, 2);
}

void TypeOutFast(std::string_view text) {
  TypeOutWith(text, 1);
}

}  // namespace wirefox
