// The simulated platform: the door in virtual time, for tests.
//
// Time moves only when the door waits: every Wait() advances the tick counter by one tick (about
// 55 ms of PC time) and then delivers whatever the script has due at that moment, so a 15-second
// pause costs 273 cheap iterations and a 5-minute time-out a few thousand: a whole call runs in
// milliseconds. The counter restarts at 0 at midnight and the date moves on, exactly as on the PC.
//
// A test sets the start time and date, scripts console keys (character, scan code, Alt) and
// bytes from the caller at given moments or in reaction to what the door has sent, drops the
// carrier, and then reads every byte sent to the caller, every cell of video memory, the modem
// lines and what the door reported on standard error.
//
// Spin guard: a door loop that polls the clock or the input over and over without waiting is a
// spin loop, which would burn a processor on a real machine. After `spinLimit` polls with no
// Wait() and no output in between, the simulation throws SpinDetected.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "wirefox/pc/console_output.h"
#include "wirefox/pc/platform.h"

namespace wirefox::pc {

class SpinDetected : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class SimulatedTimeExhausted : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class SimPlatform : public Platform {
 public:
  using Action = std::function<void(SimPlatform&)>;

  // Starts at `startTicks` on the counter on `startDate`, with `directory` as the working
  // directory for relative file names.
  explicit SimPlatform(std::string directory = ".", std::uint32_t startTicks = 0,
                       CalendarDate startDate = CalendarDate{2026, 12, 12});

  // --- Platform ----------------------------------------------------------------------------
  std::uint32_t Ticks() override;
  CalendarDate Today() override;
  // Counts with the simulated ticks; SetTimeOfDay sets its time of day too, StepWallClock not.
  std::uint64_t SteadyTicks() override;
  void Wait() override;
  std::optional<KeyStroke> PeekKey() override;
  std::optional<KeyStroke> TakeKey() override;
  bool AltHeld() override;
  VideoMemory& Video() override { return video_; }
  void SetCursor(int row, int column) override;
  void ReleaseTimeSlice() override { ++timeSlicesReleased_; }
  bool TerminationRequested() override { return terminationRequested_; }
  bool OpenConsole(const std::string& device, std::string& error) override;
  void CloseConsole() override;
  // What SetConsoleOnLine said, while a console is shown.
  bool ConsoleOnLine() override { return consoleOnLine_ && consoleDevice_; }
  // Records what was asked (ConsoleOffer) and answers as FailConsoleOffer set (offered, by
  // default, at a made-up path); no socket is made and no console program ever attaches.
  ConsoleOfferResult OfferConsole(const std::string& folder, const std::string& node,
                                  std::function<void(std::string_view)> report, std::string& path,
                                  std::string& error) override;
  bool OpenLine(const LineRequest& request, std::string& error) override;
  void CloseLine() override;
  bool LineCharWaiting() override;
  std::uint8_t LineReadChar() override;
  void LineSend(std::string_view bytes, bool giveUpWithoutCarrier) override;
  std::size_t LineOutputQueued() override { return lineOpen_ ? outputQueue_.size() : 0; }
  bool LineCarrier() override;
  void LineSetDtr(bool raised) override;
  void LinePurgeInput() override;
  void LinePurgeOutput() override;
  std::string LineDescription() override { return lineOpen_ ? "simulated line" : ""; }
  std::string WorkingDirectory() override { return directory_; }
  std::optional<std::string> Environment(std::string_view name) override;
  using Platform::RunInteractive;
  int RunInteractive(const std::string& program, std::string& error,
                     const ProgramWatch& watch) override;
  void WriteError(std::string_view text) override { errors_ += text; }
  void WriteToTerminal(const std::string& device, std::string_view text) override {
    terminalWrites_ += device + ": " + std::string(text);
  }
  std::string SignalsReceived() override { return terminationRequested_ ? "SIGTERM" : ""; }
  // Everything written with WriteToTerminal, each piece after "<device>: ".
  const std::string& TerminalWrites() const { return terminalWrites_; }

  // --- Time --------------------------------------------------------------------------------
  // Ticks since the simulation began; never restarts. Script moments are given in these.
  std::uint64_t Elapsed() const { return elapsed_; }
  // Sets the counter to a time of day (the first tick at or after it): where the test's clocks
  // stand, the steady one (SteadyTicks) included, which keeps its count of days.
  void SetTimeOfDay(int hour, int minute, int second);
  // Steps the wall clock (the counter and the date) by `ticks`, back when negative, without any
  // time passing, as a sysop setting the clock, a time daemon or a change to or from summer time
  // does: SteadyTicks does not move.
  void StepWallClock(std::int64_t ticks);
  void SetDate(CalendarDate date) { date_ = date; }
  // How many Wait() calls the door has made.
  std::uint64_t Waits() const { return waits_; }
  // A run that waits longer than this many ticks without ending throws SimulatedTimeExhausted
  // (default: two days), so a test of a door that would wait for ever fails instead of hanging.
  void SetTimeLimit(std::uint64_t ticks) { timeLimit_ = ticks; }
  void SetSpinLimit(std::uint64_t polls) { spinLimit_ = polls; }

  // --- Script ------------------------------------------------------------------------------
  // Runs `action` at the Wait() that reaches `elapsed` ticks (or the next one, if that moment is
  // already past). Actions due at the same moment run in the order they were given.
  void At(std::uint64_t elapsed, Action action);
  // Runs `action` `ticks` ticks from now.
  void After(std::uint64_t ticks, Action action) { At(elapsed_ + ticks, std::move(action)); }
  // Runs `action` once, as soon as the caller has been sent `text` (counting from now).
  void WhenSent(std::string text, Action action);
  // Runs `action` at every Wait(), after the script's moments.
  void EveryWait(Action action) { everyWait_.push_back(std::move(action)); }

  // Input, effective at once (use them inside actions to place them in time).
  void PressKey(KeyStroke key) { keyboard_.push_back(key); }
  void PressKeys(std::string_view characters);  // plain keys, scan code 0
  void CallerSends(std::string_view bytes);
  void SetCarrier(bool present) { carrier_ = present; }
  void SetEnvironment(std::string name, std::string value) { environment_[name] = value; }
  // What RunInteractive does: returns its status, or -1 with `error` set to refuse to start.
  void OnRunInteractive(std::function<int(const std::string&, std::string&)> handler) {
    runHandler_ = std::move(handler);
  }
  // From inside the OnRunInteractive handler, as the real platform does every few tens of
  // milliseconds while the program runs: calls the door's watch, if it gave one, and keeps what
  // it says (ProgramNotices). Returns what it said.
  std::string WatchRunningProgram();
  // Every line the door's watch wrote on the running program's terminal, each ending in "\n".
  const std::string& ProgramNotices() const { return programNotices_; }
  // As SIGTERM would: asks the door to end.
  void RequestTermination() { terminationRequested_ = true; }
  // How often the door gave its time slice away.
  long TimeSlicesReleased() const { return timeSlicesReleased_; }
  // Makes OpenConsole fail with this reason.
  void FailConsoleOpen(std::string reason) { consoleOpenFailure_ = std::move(reason); }
  // The terminal the console is shown on ("" for standard input and output); nothing while the
  // console is headless.
  const std::optional<std::string>& ConsoleDevice() const { return consoleDevice_; }
  // Makes the console's terminal the line's own (a DOOR_CONSOLE naming the caller's terminal, a
  // serial line that is the sysop's terminal), or with no line open the one on standard input
  // and output: ConsoleOnLine says so while a console is shown.
  void SetConsoleOnLine(bool same) { consoleOnLine_ = same; }
  // How many times a console was shown.
  int ConsoleOpenCount() const { return consoleOpens_; }
  // What OfferConsole was last asked: the folder ("" the default) and the node; nothing when it
  // was not called.
  struct ConsoleOfferRequest {
    std::string folder;
    std::string node;
  };
  const std::optional<ConsoleOfferRequest>& ConsoleOffer() const { return consoleOffer_; }
  // Makes OfferConsole fail with this result and reason.
  void FailConsoleOffer(ConsoleOfferResult result, std::string reason) {
    consoleOfferResult_ = result;
    consoleOfferFailure_ = std::move(reason);
  }
  // The console's terminal. While a console is shown, every Wait() draws the rows of video memory
  // that changed into the console's bounded output (console_output.h; a whole page after a
  // drop), as the real console does, and hands it to the terminal, which takes it as set here.
  // A terminal that has taken nothing for a minute, or that fails, is given up: the console is
  // closed, ConsoleGiveUps() counts it and the console's report (ReportConsoleEvents) hears why.
  enum class ConsoleTerminal {
    kTakes,   // takes everything at once (the default)
    kStalls,  // takes nothing (a terminal program stopped, a stalled connection)
    kFails,   // every write fails (a terminal that hung up)
  };
  void SetConsoleTerminal(ConsoleTerminal terminal) { consoleTerminal_ = terminal; }
  // What the console's terminal shows: 25 lines of 80 characters, as drawn on it so far.
  std::string ConsoleScreen() const;
  // Whether the terminal showed video memory as it was when the console was last closed.
  bool ConsoleCaughtUpAtClose() const { return consoleCaughtUp_; }
  int ConsoleGiveUps() const { return consoleGiveUps_; }
  // The tick (Elapsed) of the last give-up.
  std::uint64_t ConsoleGivenUpAt() const { return consoleGivenUpAt_; }
  // The console's output: how much waits, the most that ever waited, drops.
  const ConsoleOutput& ConsoleOutputState() const { return consoleOutput_; }
  // Its capacity here: small, so that a stall shows drops within a game.
  static constexpr std::size_t kConsoleCapacity = 16 * 1024;

  // Makes OpenLine fail with this reason.
  void FailLineOpen(std::string reason) { lineOpenFailure_ = std::move(reason); }

  // A line that refuses output, as a caller who stops reading makes it (a full receive window).
  // By default the line takes every byte at once. SetLineAccepting(false): from now on the line
  // takes nothing; what the door sends waits in the line's output queue (LineOutputQueued()) and
  // is not in Sent(). SetLineAccepting(true): it takes everything again, the queue first, in order
  // (at once, or from an action: at the end of that Wait()). LetLineTake(n): the line takes n more
  // bytes (queued ones first) and then refuses again, as a caller reading a little. Queued bytes
  // go out only when the line takes them; a purge of output, a hang-up (DTR lowered) or closing
  // the line drops them.
  void SetLineAccepting(bool accepting);
  void LetLineTake(std::size_t bytes);
  bool LineAccepting() const { return lineAccepting_; }

  // --- Fault injection ---------------------------------------------------------------------
  // Every send to the caller (LineSend) and every poll of the keyboard or the line (PeekKey,
  // TakeKey, AltHeld, LineCharWaiting, LineReadChar, LineCarrier) is an event, numbered from 1
  // in the order the door makes them; reading the clock is not one. `action` runs at each event
  // just before the event is served, with SendsAndPolls() already counting it, so a test can put
  // a fault (the carrier dropped, the time used up, the line refusing output) exactly at the k-th
  // event of a game.
  void OnSendOrPoll(Action action) { onEvent_ = std::move(action); }
  std::uint64_t SendsAndPolls() const { return events_; }

  // --- File faults -------------------------------------------------------------------------
  // Every FileCall the door makes (opening a data file or the log, reading a data file, appending
  // to the log or to a locked file) is counted, numbered from 1; `rule` decides, with FileCalls()
  // already counting the call, what it fails with (nothing by default), so that a test can fail
  // exactly the k-th file operation of a game.
  using FileFaultRule = std::function<FileFault(SimPlatform&, FileCall, const std::string&)>;
  void OnFileCall(FileFaultRule rule) { fileRule_ = std::move(rule); }
  std::uint64_t FileCalls() const { return fileCalls_; }
  FileFault FileCallFault(FileCall call, const std::string& path) override;

  // --- Observation -------------------------------------------------------------------------
  // Every byte the caller was sent (taken by the line), in order (dropped sends excluded).
  const std::string& Sent() const { return sent_; }
  std::string TakeSent();  // returns Sent() and forgets it
  const std::string& Errors() const { return errors_; }
  bool LineOpen() const { return lineOpen_; }
  const LineRequest& LastLineRequest() const { return lineRequest_; }
  int LineOpenCount() const { return lineOpens_; }
  int LineCloseCount() const { return lineCloses_; }
  bool Dtr() const { return dtr_; }
  // Every change of DTR: the elapsed tick and the new state.
  const std::vector<std::pair<std::uint64_t, bool>>& DtrChanges() const { return dtrChanges_; }
  int InputPurges() const { return inputPurges_; }
  int OutputPurges() const { return outputPurges_; }
  std::size_t PendingCallerBytes() const { return lineInput_.size(); }
  std::size_t PendingKeys() const { return keyboard_.size(); }
  const std::vector<std::string>& ProgramsRun() const { return programsRun_; }
  // The visible console as text: 25 lines of 80 characters, bytes as stored.
  std::string ScreenText() const;
  std::string RowText(int row) const;

 private:
  struct Scheduled {
    std::uint64_t when;
    std::uint64_t order;
    Action action;
  };
  struct SentTrigger {
    std::string text;
    std::string window;  // what was sent since the trigger was set, trimmed as it goes
    Action action;
  };

  void Poll();  // counts a poll for the spin guard
  void Progress() { pollsSinceProgress_ = 0; }
  // Counts a send or a poll of the keyboard or the line and runs the OnSendOrPoll action.
  void Event();
  void RunDue();
  void CheckSentTriggers(std::string_view justSent);
  void AdvanceOneTick();
  void DeliverOutput();  // moves what the line takes from the output queue to sent_
  void DrawConsole();
  void FlushConsole();
  long ConsoleTakes(std::string_view bytes);

  std::string directory_;
  std::uint32_t ticks_;
  CalendarDate date_;
  std::uint64_t elapsed_ = 0;
  std::uint64_t steadyDays_ = 0;  // SteadyTicks is steadyDays_ * kTicksPerDay + steadyTick_
  std::uint32_t steadyTick_;
  std::uint64_t waits_ = 0;
  std::uint64_t timeLimit_ = 2ull * 1573040;
  std::uint64_t spinLimit_ = 5000;
  std::uint64_t pollsSinceProgress_ = 0;
  std::uint64_t order_ = 0;
  std::uint64_t events_ = 0;
  Action onEvent_;
  std::uint64_t fileCalls_ = 0;
  FileFaultRule fileRule_;

  std::vector<Scheduled> schedule_;
  std::vector<SentTrigger> sentTriggers_;
  std::vector<Action> everyWait_;

  std::deque<KeyStroke> keyboard_;
  VideoMemory video_;

  bool lineOpen_ = false;
  std::optional<std::string> consoleDevice_;
  bool consoleOnLine_ = false;
  int consoleOpens_ = 0;
  bool terminationRequested_ = false;
  long timeSlicesReleased_ = 0;
  std::string consoleOpenFailure_;
  ConsoleTerminal consoleTerminal_ = ConsoleTerminal::kTakes;
  ConsoleOutput consoleOutput_{kConsoleCapacity};
  std::array<std::uint8_t, kPageBytes> consoleDrawn_{};  // video memory at the last drawing
  bool consoleRepaint_ = true;
  std::vector<std::string> consoleRows_ =
      std::vector<std::string>(kScreenRows, std::string(80, ' '));
  std::string consolePartial_;  // a row record the terminal has taken only part of
  bool consoleCaughtUp_ = false;
  int consoleGiveUps_ = 0;
  std::uint64_t consoleGivenUpAt_ = 0;
  std::optional<ConsoleOfferRequest> consoleOffer_;
  std::string consoleOfferFailure_;
  ConsoleOfferResult consoleOfferResult_ = ConsoleOfferResult::kOffered;
  LineRequest lineRequest_;
  int lineOpens_ = 0;
  int lineCloses_ = 0;
  std::string lineOpenFailure_;
  std::deque<std::uint8_t> lineInput_;
  std::string sent_;
  std::string outputQueue_;        // handed to LineSend, not yet taken by the line
  bool lineAccepting_ = true;      // the line takes every byte
  std::size_t lineAllowance_ = 0;  // while not accepting: bytes the line still takes
  bool carrier_ = true;
  bool dtr_ = true;
  std::vector<std::pair<std::uint64_t, bool>> dtrChanges_;
  int inputPurges_ = 0;
  int outputPurges_ = 0;

  std::map<std::string, std::string, std::less<>> environment_;
  std::function<int(const std::string&, std::string&)> runHandler_;
  const ProgramWatch* runningWatch_ = nullptr;  // the watch of the program running now
  std::string programNotices_;
  std::vector<std::string> programsRun_;
  std::string errors_;
  std::string terminalWrites_;
};

// The date after `date` on the Gregorian calendar; the date before it.
CalendarDate NextDay(CalendarDate date);
CalendarDate PreviousDay(CalendarDate date);

}  // namespace wirefox::pc
