/*
 * Runs the door in simulated time for tests: SimPlatform plays the real platform's part, and time
 * moves only in Wait(), which draws and flushes the console, advances the wall, steady and elapsed
 * tick counters by one, runs the script's due actions and every-wait actions, then lets the line
 * take queued output. Keyboard and line polls go through Poll() and Event(), so the spin guard and
 * the OnSendOrPoll hook see them in call order; Wait(), SetCursor and LineSend reset the spin
 * count. Output to the caller passes through outputQueue_ and DeliverOutput into sent_, where
 * WhenSent triggers watch for their text. NextDay and PreviousDay move the wall date when a
 * counter wraps at midnight.
 */
#include "wirefox/pc/sim_platform.h"

#include <algorithm>

#include "wirefox/pc/clock.h"

namespace wirefox::pc {

// A month outside 1..12 is clamped, and a day at or past the month's length rolls over: 2024-02-28
// gives 2024-02-29 (leap, length 29), while 2023-02-28 gives 2023-03-01.
CalendarDate NextDay(CalendarDate date) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  const int month = std::clamp(date.month, 1, 12);
  const int length = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (date.day < length) return CalendarDate{date.year, month, date.day + 1};
  if (month < 12) return CalendarDate{date.year, month + 1, 1};
  return CalendarDate{date.year + 1, 1, 1};
}

// The previous month's last day is found by stepping on from its 28th until NextDay leaves the
// month: for 2024-03-01, Feb 28 steps to Feb 29, whose next day is in March, so Feb 29 is
// returned.
CalendarDate PreviousDay(CalendarDate date) {
  if (date.day > 1) return CalendarDate{date.year, date.month, date.day - 1};
  if (date.month <= 1) return CalendarDate{date.year - 1, 12, 31};
  CalendarDate last{date.year, date.month - 1, 28};
  while (NextDay(last).month == last.month)
    last = NextDay(last);
  return last;
}

// The steady clock starts at the same time of day as the wall clock, with its day count at 0.
SimPlatform::SimPlatform(std::string directory, std::uint32_t startTicks, CalendarDate startDate)
    : directory_(std::move(directory)),
      ticks_(startTicks % kTicksPerDay),
      date_(startDate),
      steadyTick_(ticks_) {}

std::uint64_t SimPlatform::SteadyTicks() {
  return steadyDays_ * kTicksPerDay + steadyTick_;
}

// One date step per day crossed in either direction: with ticks_ at 100, a step of -200 gives
// -100, which adds a day's ticks and moves the date back once. Elapsed and steady ticks are left
// alone.
void SimPlatform::StepWallClock(std::int64_t ticks) {
  std::int64_t tick = static_cast<std::int64_t>(ticks_) + ticks;
  while (tick >= static_cast<std::int64_t>(kTicksPerDay)) {
    tick -= kTicksPerDay;
    date_ = NextDay(date_);
  }
  while (tick < 0) {
    tick += kTicksPerDay;
    date_ = PreviousDay(date_);
  }
  ticks_ = static_cast<std::uint32_t>(tick);
}

void SimPlatform::Poll() {
  // The default limit of 5000 lets the 5000th poll through and throws on the 5001st.
  if (++pollsSinceProgress_ > spinLimit_) {
    throw SpinDetected("the door polled " + std::to_string(pollsSinceProgress_) +
                       " times without waiting or sending anything (a spin loop)");
  }
}

void SimPlatform::Event() {
  // Counted before the hook runs, so the hook sees SendsAndPolls() including this event.
  ++events_;
  if (onEvent_) onEvent_(*this);
}

std::uint32_t SimPlatform::Ticks() {
  Poll();
  return ticks_;
}

CalendarDate SimPlatform::Today() {
  return date_;
}

// Both clocks take the new time of day; steadyDays_ is kept, so SteadyTicks can move back within
// the day.
void SimPlatform::SetTimeOfDay(int hour, int minute, int second) {
  const std::int64_t nanos =
      (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * 1'000'000'000;
  std::uint32_t tick = TicksAtNanos(nanos);
  // The tick is moved up to the first whose time is not before the requested one, but never to
  // kTicksPerDay, which would be midnight of the next day.
  if (NanosAtTick(tick) < nanos && tick + 1 < kTicksPerDay) ++tick;
  ticks_ = tick;
  steadyTick_ = tick;
}

// The three counters each wrap on their own: after StepWallClock the wall clock and the steady
// clock may wrap on different Waits.
void SimPlatform::AdvanceOneTick() {
  ++elapsed_;
  if (++steadyTick_ >= kTicksPerDay) {
    steadyTick_ = 0;
    ++steadyDays_;
  }
  if (++ticks_ >= kTicksPerDay) {
    ticks_ = 0;
    date_ = NextDay(date_);
  }
}

void SimPlatform::Wait() {
  ++waits_;
  Progress();
  // Checked before the tick advances, so the door gets timeLimit_ ticks and fails on the wait that
  // would pass them.
  if (elapsed_ >= timeLimit_) {
    throw SimulatedTimeExhausted("the door waited more than " + std::to_string(timeLimit_) +
                                 " ticks of simulated time");
  }
  // The console is drawn and written before every wait, as on the real platform.
  DrawConsole();
  FlushConsole();
  AdvanceOneTick();
  RunDue();
  // By index, since an action may add to everyWait_; one added here also runs in this same Wait.
  for (std::size_t i = 0; i < everyWait_.size(); ++i)
    everyWait_[i](*this);
  // Lets the line take what queued output its acceptance or allowance, possibly changed by the
  // script's actions, now permits.
  DeliverOutput();
}

// Each pass picks the earliest due entry, ties going to the lower order number, so same-moment
// actions run in the order given and past moments run at the next Wait. The action is moved out
// and erased before it runs, because it may push onto schedule_ and invalidate the iterator.
void SimPlatform::RunDue() {
  // Actions may schedule further actions, so pick them one at a time.
  for (;;) {
    auto due = schedule_.end();
    for (auto it = schedule_.begin(); it != schedule_.end(); ++it) {
      if (it->when > elapsed_) continue;
      if (due == schedule_.end() || it->when < due->when ||
          (it->when == due->when && it->order < due->order)) {
        due = it;
      }
    }
    if (due == schedule_.end()) return;
    Action action = std::move(due->action);
    schedule_.erase(due);
    action(*this);
  }
}

void SimPlatform::At(std::uint64_t elapsed, Action action) {
  schedule_.push_back(Scheduled{elapsed, order_++, std::move(action)});
}

void SimPlatform::WhenSent(std::string text, Action action) {
  sentTriggers_.push_back(SentTrigger{std::move(text), {}, std::move(action)});
}

// Each window keeps only the last text.size()-1 bytes, so a text split over two sends is still
// found: for "Press", "Pres" is kept and a later "s" completes it. An empty text is found at once,
// on the first delivery. A matched trigger is erased before its action runs and i is not advanced,
// since the next trigger has slid into place.
void SimPlatform::CheckSentTriggers(std::string_view justSent) {
  for (std::size_t i = 0; i < sentTriggers_.size();) {
    SentTrigger& trigger = sentTriggers_[i];
    trigger.window.append(justSent);
    if (trigger.window.find(trigger.text) != std::string::npos) {
      Action action = std::move(trigger.action);
      sentTriggers_.erase(sentTriggers_.begin() + static_cast<std::ptrdiff_t>(i));
      action(*this);
      continue;
    }
    const std::size_t keep = trigger.text.empty() ? 0 : trigger.text.size() - 1;
    if (trigger.window.size() > keep) trigger.window.erase(0, trigger.window.size() - keep);
    ++i;
  }
}

std::optional<KeyStroke> SimPlatform::PeekKey() {
  Poll();
  Event();
  if (keyboard_.empty()) return std::nullopt;
  return keyboard_.front();
}

std::optional<KeyStroke> SimPlatform::TakeKey() {
  Poll();
  Event();
  if (keyboard_.empty()) return std::nullopt;
  KeyStroke key = keyboard_.front();
  keyboard_.pop_front();
  return key;
}

// A terminal cannot report the Alt key by itself, so the simulation, like the real console, holds
// Alt exactly while an Alt combination is at the head of the keyboard buffer.
bool SimPlatform::AltHeld() {
  Poll();
  Event();
  return !keyboard_.empty() && keyboard_.front().alt;
}

void SimPlatform::PressKeys(std::string_view characters) {
  for (char c : characters)
    keyboard_.push_back(KeyStroke{static_cast<std::uint8_t>(c), 0, false});
}

void SimPlatform::SetCursor(int row, int column) {
  Progress();
  video_.cursorRow = row;
  video_.cursorColumn = column;
}

// Opening starts the bounded output on the steady clock, forces a whole page and discards any half
// record, then draws and flushes at once, so the terminal gets the screen at open without waiting.
bool SimPlatform::OpenConsole(const std::string& device, std::string& error) {
  if (!consoleOpenFailure_.empty()) {
    error = consoleOpenFailure_;
    return false;
  }
  consoleDevice_ = device;
  ++consoleOpens_;
  consoleOutput_.Start(SteadyTicks());
  consoleRepaint_ = true;
  consolePartial_.clear();
  DrawConsole();
  FlushConsole();
  return true;
}

void SimPlatform::CloseConsole() {
  if (!consoleDevice_) return;
  DrawConsole();
  FlushConsole();
  // FlushConsole resets consoleDevice_ when it gives the terminal up, so this check is needed.
  if (!consoleDevice_) return;  // given up just now
  consoleCaughtUp_ = ConsoleScreen() == ScreenText();
  consoleDevice_.reset();
}

// A drawing is a record per row: the byte 1 + the row's index, then its 80 characters; a whole
// page starts with a zero byte in place of a record.
void SimPlatform::DrawConsole() {
  if (!consoleDevice_ || consoleOutput_.Dropping()) return;
  // When the console output asks for a repaint, the whole page is drawn, not only the rows that
  // changed.
  if (consoleOutput_.TakeRepaint()) consoleRepaint_ = true;
  std::string drawing;
  if (consoleRepaint_) drawing.push_back('\0');
  for (int row = 0; row < kScreenRows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * kBytesPerRow;
    if (!consoleRepaint_ &&
        std::equal(consoleDrawn_.begin() + start, consoleDrawn_.begin() + start + kBytesPerRow,
                   video_.bytes.begin() + start))
      continue;
    drawing.push_back(static_cast<char>(1 + row));
    // RowText counts rows from 1, the loop from 0.
    drawing += RowText(row + 1);
  }
  std::copy_n(video_.bytes.begin(), kPageBytes, consoleDrawn_.begin());
  consoleRepaint_ = false;
  consoleOutput_.Append(drawing);
  consoleOutput_.EndDrawing();
}

// A stalled terminal takes 0 bytes and a failing one returns -1; otherwise every byte is taken and
// parsed. A zero byte clears the screen only at a record boundary; inside a record it is row data,
// since video memory may hold zeros. A record is complete at 81 bytes, the row byte then 80
// characters.
long SimPlatform::ConsoleTakes(std::string_view bytes) {
  if (consoleTerminal_ == ConsoleTerminal::kFails) return -1;
  if (consoleTerminal_ == ConsoleTerminal::kStalls) return 0;
  for (char c : bytes) {
    if (c == '\0' && consolePartial_.empty()) {
      for (std::string& row : consoleRows_)
        row.assign(kScreenColumns, ' ');
      consolePartial_.clear();
      continue;
    }
    consolePartial_.push_back(c);
    if (consolePartial_.size() == 1 + kScreenColumns) {
      const int row = consolePartial_[0] - 1;
      if (row >= 0 && row < kScreenRows) consoleRows_[row] = consolePartial_.substr(1);
      consolePartial_.clear();
    }
  }
  return static_cast<long>(bytes.size());
}

void SimPlatform::FlushConsole() {
  if (!consoleDevice_) return;
  const ConsoleOutput::State state =
      consoleOutput_.Flush([this](std::string_view b) { return ConsoleTakes(b); }, SteadyTicks());
  // Any state other than kFine gives the terminal up: no device, so later draws and flushes return
  // at once.
  if (state == ConsoleOutput::State::kFine) return;
  consoleDevice_.reset();
  ++consoleGiveUps_;
  consoleGivenUpAt_ = elapsed_;
  ReportConsoleEvent(state == ConsoleOutput::State::kFailed
                         ? "console: given up, its terminal failed; the door goes on without it"
                         : "console: given up, its terminal took nothing for 60 seconds; the door "
                           "goes on without it");
}

std::string SimPlatform::ConsoleScreen() const {
  std::string text;
  for (const std::string& row : consoleRows_)
    text += row + "\n";
  return text;
}

ConsoleOfferResult SimPlatform::OfferConsole(const std::string& folder, const std::string& node,
                                             std::function<void(std::string_view)>,
                                             std::string& path, std::string& error) {
  consoleOffer_ = ConsoleOfferRequest{folder, node};
  if (consoleOfferResult_ != ConsoleOfferResult::kOffered) {
    error = consoleOfferFailure_;
    return consoleOfferResult_;
  }
  // Folder and node make the path: node "3" gives a path ending in /node3.sock; the report
  // callback is never called.
  path =
      (folder.empty() ? std::string("/run/user/1000/wirefox") : folder) + "/node" + node + ".sock";
  return ConsoleOfferResult::kOffered;
}

bool SimPlatform::OpenLine(const LineRequest& request, std::string& error) {
  // Recorded even when the open is made to fail, so a test can see what was asked.
  lineRequest_ = request;
  if (!lineOpenFailure_.empty()) {
    error = lineOpenFailure_;
    return false;
  }
  lineOpen_ = true;
  ++lineOpens_;
  return true;
}

void SimPlatform::CloseLine() {
  // Closing drops unsent output but keeps caller bytes already in lineInput_ for a later line.
  if (!lineOpen_) return;
  lineOpen_ = false;
  outputQueue_.clear();
  ++lineCloses_;
}

bool SimPlatform::LineCharWaiting() {
  Poll();
  Event();
  return lineOpen_ && !lineInput_.empty();
}

std::uint8_t SimPlatform::LineReadChar() {
  Poll();
  Event();
  // Returns 0 both for nothing waiting and for a received zero byte; LineCharWaiting tells them
  // apart.
  if (!lineOpen_ || lineInput_.empty()) return 0;
  const std::uint8_t byte = lineInput_.front();
  lineInput_.pop_front();
  return byte;
}

void SimPlatform::LineSend(std::string_view bytes, bool giveUpWithoutCarrier) {
  Progress();
  Event();
  if (!lineOpen_) return;
  // Sends on a line without carrier are dropped, not queued, when the door asks to give up.
  if (!carrier_ && giveUpWithoutCarrier) return;
  outputQueue_.append(bytes);
  DeliverOutput();
}

void SimPlatform::DeliverOutput() {
  if (!lineOpen_ || outputQueue_.empty()) return;
  std::size_t take = outputQueue_.size();
  if (!lineAccepting_) {
    // While refusing, the allowance caps what is taken: with 10 allowed and 25 queued, 10 go out,
    // the allowance becomes 0 and 15 wait.
    take = std::min(take, lineAllowance_);
    lineAllowance_ -= take;
  }
  if (take == 0) return;
  const std::string taken = outputQueue_.substr(0, take);
  outputQueue_.erase(0, take);
  sent_.append(taken);
  CheckSentTriggers(taken);
}

void SimPlatform::SetLineAccepting(bool accepting) {
  lineAccepting_ = accepting;
  // The allowance is cleared either way, so bytes granted by an earlier LetLineTake do not carry
  // over.
  lineAllowance_ = 0;
  DeliverOutput();
}

void SimPlatform::LetLineTake(std::size_t bytes) {
  lineAccepting_ = false;
  // Adds to any allowance left; a first LetLineTake(5) on an accepting line leaves it refusing
  // after 5 bytes.
  lineAllowance_ += bytes;
  DeliverOutput();
}

bool SimPlatform::LineCarrier() {
  Poll();
  Event();
  return carrier_;
}

void SimPlatform::LineSetDtr(bool raised) {
  if (raised == dtr_) return;
  dtr_ = raised;
  dtrChanges_.emplace_back(elapsed_, raised);
  if (!raised) outputQueue_.clear();  // a hang-up drops what the line had not taken
}

void SimPlatform::LinePurgeInput() {
  ++inputPurges_;
  lineInput_.clear();
}

void SimPlatform::LinePurgeOutput() {
  ++outputPurges_;
  outputQueue_.clear();
}

void SimPlatform::CallerSends(std::string_view bytes) {
  for (char c : bytes)
    lineInput_.push_back(static_cast<std::uint8_t>(c));
}

std::optional<std::string> SimPlatform::Environment(std::string_view name) {
  // The map's std::less<> comparator lets a string_view be looked up without building a string.
  auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

int SimPlatform::RunInteractive(const std::string& program, std::string& error,
                                const ProgramWatch& watch) {
  programsRun_.push_back(program);
  // The program is recorded even with no handler set, when it counts as having run with status 0.
  if (!runHandler_) return 0;
  runningWatch_ = watch ? &watch : nullptr;
  // Clears runningWatch_ on every way out, an exception from the handler included, so
  // WatchRunningProgram never calls a watch of a program that has finished.
  struct Done {
    const ProgramWatch*& running;
    ~Done() { running = nullptr; }
  } done{runningWatch_};
  return runHandler_(program, error);
}

std::string SimPlatform::WatchRunningProgram() {
  if (runningWatch_ == nullptr) return {};
  std::string said = (*runningWatch_)();
  if (!said.empty()) programNotices_ += said + "\n";
  return said;
}

FileFault SimPlatform::FileCallFault(FileCall call, const std::string& path) {
  // Counted before the rule runs, so the rule sees FileCalls() including this call.
  ++fileCalls_;
  return fileRule_ ? fileRule_(*this, call, path) : FileFault{};
}

std::string SimPlatform::TakeSent() {
  std::string taken;
  taken.swap(sent_);
  return taken;
}

// Rows and columns are counted from 1, as CharAt takes them.
std::string SimPlatform::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(video_.CharAt(row, column)));
  }
  return text;
}

std::string SimPlatform::ScreenText() const {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row)
    text += RowText(row) + "\n";
  return text;
}

}  // namespace wirefox::pc
