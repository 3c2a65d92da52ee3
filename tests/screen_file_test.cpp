// Screen files and paged text files: which file is shown, the pieces and the keys between them
// (stop, pause, listed keys), the More prompt, and a whole picture on the real platform.
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/terminal_io.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/open_door.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/door/sysop_console.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/setup.h"
#include "wirefox/pc/linux_platform.h"

namespace wirefox {
namespace {

// Piece `n` (from 1) of a test file: 12 bytes that occur nowhere else in it.
std::string Piece(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10) +
         std::string(10, '-');
}
// The first `count` pieces.
std::string Pieces(int count) {
  std::string pieces;
  for (int n = 1; n <= count; ++n)
    pieces += Piece(n);
  return pieces;
}

std::string Line(int n) {
  return "line " + Piece(n).substr(0, 2);
}
// A text file of `count` lines with CR LF line ends.
std::string Lines(int count) {
  std::string lines;
  for (int n = 1; n <= count; ++n)
    lines += Line(n) + "\r\n";
  return lines;
}

class ScreenFile : public test::CallTest {
 protected:
  // Opens the door afresh for one case of a table: the session back to its first values and
  // nothing left over from the case before on either side.
  void Afresh(int emulation = 1, bool local = false) { ReopenCall(emulation, local); }
  // Once `text` has been sent, the caller sends `key` (or the sysop presses it on the console),
  // and the moment is noted.
  void PressWhenSent(const std::string& text, const std::string& key, bool console = false) {
    sim.WhenSent(text, [this, key, console](pc::SimPlatform& s) {
      pressedAt = s.Elapsed();
      if (console)
        s.PressKeys(key);
      else
        s.CallerSends(key);
    });
  }
  // Notes the moment `text` has been sent.
  void NoteWhenSent(const std::string& text) {
    sim.WhenSent(text, [this](pc::SimPlatform& s) { notedAt = s.Elapsed(); });
  }

  std::uint64_t pressedAt = 0;
  std::uint64_t notedAt = 0;
};

// --- Choosing the screen file ------------------------------------------------------------------

// ANSI and AVATAR callers get the .ANS file when there is one, else the .ASC file; an ASCII
// caller only ever gets the .ASC file. Names are found without regard to case, and a name that
// matches two files (differing only in case) is no file.
TEST_F(ScreenFile, ChoosesTheFileByTheCallersEmulation) {
  struct Case {
    const char* what;
    int emulation;
    std::vector<std::string> files;  // written with their names as the content
    std::string base;
    std::string shown;  // "" for none
  };
  const Case cases[] = {
      {"ANSI, both", 1, {"welcome.ans", "welcome.asc"}, "welcome", "welcome.ans"},
      {"ANSI, only .ASC", 1, {"welcome.asc"}, "welcome", "welcome.asc"},
      {"AVATAR, both", 2, {"welcome.ans", "welcome.asc"}, "welcome", "welcome.ans"},
      {"ASCII, both", 0, {"welcome.ans", "welcome.asc"}, "welcome", "welcome.asc"},
      {"ASCII, only .ANS", 0, {"welcome.ans"}, "welcome", ""},
      {"negative emulation is ASCII", -1, {"welcome.ans", "welcome.asc"}, "welcome", "welcome.asc"},
      {"upper-case files, lower-case base", 1, {"WELCOME.ANS"}, "welcome", "WELCOME.ANS"},
      {"mixed case", 1, {"Menu.Ans", "MENU.ASC"}, "menu", "Menu.Ans"},
      {"mixed case, ASCII", 0, {"Menu.Ans", "MENU.ASC"}, "MeNu", "MENU.ASC"},
      {".ANS twice in different case",
       1,
       {"goodbye.ans", "GOODBYE.ANS", "goodbye.asc"},
       "Goodbye",
       "goodbye.asc"},
      {"neither", 1, {"other.ans"}, "welcome", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(c.emulation);
    const std::string folder = "case" + std::to_string(++n) + "/";
    for (const std::string& file : c.files)
      dir.Write(folder + file, "<" + file + ">");
    std::string answer = "untouched";
    const std::uint64_t start = sim.Elapsed();
    ShowScreenFile(folder + c.base, "c", answer, 1);
    if (c.shown.empty()) {
      EXPECT_EQ(sim.TakeSent(), texts.missingFile + "\r\n");
      EXPECT_EQ(answer, "untouched");
      EXPECT_EQ(sim.Elapsed() - start, 72u);
    } else {
      EXPECT_EQ(sim.TakeSent(), "<" + c.shown + ">");
      EXPECT_EQ(answer, "C");
    }
  }
}

// Kind 0 shows the picture and then waits for a listed key; kind 1 returns when it is shown; a
// kind of 2 or more shows the picture as kind 1 does (never the file's name).
TEST_F(ScreenFile, TheKindSaysWhetherAKeyIsAwaitedAfterThePicture) {
  struct Case {
    int kind;
    bool waits;
  };
  const Case cases[] = {{-1, true}, {0, true}, {1, false}, {2, false}, {9, false}};
  dir.Write("menu.ans", Pieces(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Afresh(1);
    const std::uint64_t start = sim.Elapsed();
    sim.After(40, [](pc::SimPlatform& s) { s.CallerSends("xn"); });
    std::string answer;
    ShowScreenFile("menu", "yn", answer, c.kind);
    EXPECT_EQ(sim.TakeSent(), Pieces(3));
    EXPECT_EQ(answer, c.waits ? "N" : "YN");
    EXPECT_EQ(sim.Elapsed() - start, c.waits ? 40u : 0u);
  }
}

// The game's "c": C in either case, from either side, stops the picture after the current
// 12-byte piece, purges the line's pending output and answers "C"; the caller's list is left as
// it was. Other keys do not stop it, and nothing pressed answers "C" too.
TEST_F(ScreenFile, CStopsThePictureAfterTheCurrentPiece) {
  struct Case {
    const char* what;
    std::string key;  // pressed once piece 3 has gone out
    bool console;
    int piecesSent;
  };
  const Case cases[] = {
      {"the caller's c", "c", false, 3}, {"the sysop's C", "C", true, 3},
      {"the caller's C", "C", false, 3}, {"the sysop's c", "c", true, 3},
      {"another key", "x", false, 8},    {"S is no stop key here", "s", false, 8},
      {"nothing", "", false, 8},
  };
  dir.Write("WELCOME.ANS", Pieces(8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    const int purgesBefore = sim.OutputPurges();
    if (!c.key.empty()) PressWhenSent(Piece(3), c.key, c.console);
    const std::string keys = "c";
    std::string answer;
    ShowScreenFile("welcome", keys, answer, 1);
    EXPECT_EQ(sim.TakeSent(), Pieces(c.piecesSent));
    EXPECT_EQ(answer, "C");
    EXPECT_EQ(keys, "c");
    EXPECT_EQ(sim.OutputPurges() - purgesBefore, c.piecesSent < 8 ? 1 : 0);
    EXPECT_EQ(sim.PendingKeys() + sim.PendingCallerBytes(), 0u) << "every key was read";
  }
}

// --- Missing files -----------------------------------------------------------------------------

TEST_F(ScreenFile, AMissingFileShowsTheMessageAndWaits) {
  struct Case {
    const char* what;
    std::function<void()> show;
  };
  std::string answer = "before";
  const Case cases[] = {
      {"ShowScreenFile", [&answer] { ShowScreenFile("nothing", "c", answer, 0); }},
      {"ShowFile", [] { ShowFile("nothing.txt", 0); }},
      {"ShowFileMore", [] { ShowFileMore("nothing.txt", 0); }},
      {"DisplayText mode 4",
       [] {
         int mode = 4;
         std::string keys = "yn";
         DisplayText("nothing.txt", mode, keys);
         EXPECT_EQ(keys, "YN");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    const std::uint64_t start = sim.Elapsed();
    c.show();
    EXPECT_EQ(sim.TakeSent(), "\r\n\r\nData file not found.\r\n\r\n");
    EXPECT_EQ(sim.Elapsed() - start, 72u);
  }
  EXPECT_EQ(answer, "before");
}

// --- Keys during the piece display -------------------------------------------------------------

// What a key does after piece 3 of 8, mode by mode: S stops modes 6 (and 8); listed keys stop
// modes 4, 5 and above 9; P pauses modes 6 and 7 only (elsewhere no time passes).
TEST_F(ScreenFile, KeysBetweenPiecesByMode) {
  struct Case {
    const char* what;
    int mode;
    std::string key;
    bool console;
    int piecesSent;
    bool pauses;
  };
  const Case cases[] = {
      {"6: S stops", 6, "s", false, 3, false},
      {"6: the sysop's S stops", 6, "S", true, 3, false},
      {"6: a listed key does not", 6, "c", false, 8, false},
      {"6: P pauses", 6, "p", false, 8, true},
      {"7: S is ignored", 7, "s", false, 8, false},
      {"7: the sysop's P pauses", 7, "P", true, 8, true},
      {"5: a listed key stops", 5, "c", false, 3, false},
      {"5: S does not", 5, "s", false, 8, false},
      {"5: P does not pause", 5, "p", false, 8, false},
      {"4: a listed key stops, nothing is awaited", 4, "C", false, 3, false},
      {"12: a listed key stops", 12, "c", false, 3, false},
  };
  dir.Write("show.txt", Pieces(8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    PressWhenSent(Piece(3), c.key, c.console);
    const int purgesBefore = sim.OutputPurges();
    const std::uint64_t start = sim.Elapsed();
    int mode = c.mode;
    std::string keys = "c";
    DisplayText("SHOW.TXT", mode, keys);
    const std::string hint = c.mode == 6   ? WithCallerClears(texts.stopPauseHint) + "\r\n"
                             : c.mode == 7 ? WithCallerClears(texts.pauseHint) + "\r\n"
                                           : "";
    EXPECT_EQ(sim.TakeSent(), hint + Pieces(c.piecesSent));
    EXPECT_EQ(keys, "C");
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(sim.OutputPurges() - purgesBefore, c.piecesSent < 8 ? 1 : 0);
    const std::uint64_t took = sim.Elapsed() - start;
    if (c.pauses) {
      EXPECT_GE(took, 15u * 18 - 17);
      EXPECT_LE(took, 15u * 18);
    } else {
      EXPECT_EQ(took, 0u);
    }
  }
}

// A pause lasts `ScreenPauseSeconds` or until the next key, which is dropped (here an S, which
// would otherwise stop the display), and so is whatever was typed ahead of the pause. Nothing is
// sent while paused. A pause begun a few seconds before midnight ends on time as well.
TEST_F(ScreenFile, APauseEndsAfterItsSecondsOrAtTheNextKeyWhichIsDropped) {
  struct Case {
    const char* what;
    int startSecondOfDay;
    std::string pressed;                 // from the caller once piece 2 has gone out
    std::optional<std::uint64_t> keyAt;  // ticks into the pause: the caller sends "s"
    int pauseSeconds;
    std::uint64_t minTicks, maxTicks;
  };
  const Case cases[] = {
      {"15 seconds", 3600, "p", std::nullopt, 15, 15 * 18 - 17, 15 * 18},
      {"a key after 100 ticks", 3600, "p", 100, 15, 100, 101},
      {"typed ahead with the P", 3600, "ps", std::nullopt, 15, 15 * 18 - 17, 15 * 18},
      {"5 seconds", 3600, "p", std::nullopt, 5, 5 * 18 - 17, 5 * 18},
      // The day's last clock second is two ticks long and its first follows it: a pause across
      // midnight may run up to a second longer.
      {"5 seconds before midnight", 86395, "p", std::nullopt, 15, 15 * 18 - 17, 16 * 18},
      {"1 second before midnight", 86399, "p", std::nullopt, 15, 15 * 18 - 17, 16 * 18},
  };
  dir.Write("show.txt", Pieces(4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.SetTimeOfDay(c.startSecondOfDay / 3600, c.startSecondOfDay / 60 % 60,
                     c.startSecondOfDay % 60);
    Afresh(1);
    DoorState[ScreenPauseSeconds] = static_cast<std::int16_t>(c.pauseSeconds);
    PressWhenSent(Piece(2), c.pressed);
    NoteWhenSent(Piece(3));
    if (c.keyAt)
      sim.WhenSent(Piece(2), [&c](pc::SimPlatform& s) {
        s.After(*c.keyAt, [](pc::SimPlatform& t) { t.CallerSends("s"); });
      });
    ShowFile("show.txt", 0);
    EXPECT_EQ(sim.TakeSent(), WithCallerClears(texts.stopPauseHint) + "\r\n" + Pieces(4));
    EXPECT_GE(notedAt - pressedAt, c.minTicks);
    EXPECT_LE(notedAt - pressedAt, c.maxTicks);
    EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  }
}

// The sysop's hot keys still work during a pause.
TEST_F(ScreenFile, TheSysopCanLeaveDuringAPause) {
  Afresh(1);
  dir.Write("show.txt", Pieces(4));
  PressWhenSent(Piece(2), "p");
  sim.WhenSent(Piece(2), [](pc::SimPlatform& s) {
    s.After(50, [](pc::SimPlatform& t) { t.PressKey(test::AltKey(test::kScanX)); });
  });
  EXPECT_EQ(RunDoor([] { ShowFile("show.txt", 0); }), 0);
  EXPECT_EQ(sim.Sent().find(Piece(3)), std::string::npos);
  EXPECT_LE(sim.Elapsed() - pressedAt, 60u);
}

// ShowFile and ShowFileMore choose their modes from the no-stop flag: the hint names the keys.
TEST_F(ScreenFile, TheNoStopFlagChoosesTheHintAndWhetherSStops) {
  struct Case {
    const char* what;
    bool more;
    int noStop;
    bool stops;
  };
  const Case cases[] = {
      {"ShowFile 0", false, 0, true},     {"ShowFile 1", false, 1, false},
      {"ShowFile 2", false, 2, true},     {"ShowFileMore 0", true, 0, true},
      {"ShowFileMore 1", true, 1, false}, {"ShowFileMore 2", true, 2, false},
  };
  dir.Write("pieces.txt", Pieces(6));
  dir.Write("lines.txt", Lines(6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    PressWhenSent(c.more ? Line(3) : Piece(3), "s");
    if (c.more)
      ShowFileMore("lines.txt", c.noStop);
    else
      ShowFile("pieces.txt", c.noStop);
    const std::string hint = c.stops ? WithCallerClears(texts.stopPauseHint) : WithCallerClears(texts.pauseHint);
    const std::string shown = c.more ? Lines(c.stops ? 3 : 6) : Pieces(c.stops ? 3 : 6);
    EXPECT_EQ(sim.TakeSent(), hint + "\r\n" + shown);
  }
}

// --- Listed keys and prompts -------------------------------------------------------------------

// ShowPrompt: kind 0 shows the text and waits for a key of the list (the caller's other keys are
// read and ignored, keys typed during the text count); an empty list does not wait; other kinds
// show the text only and read no key at all.
TEST_F(ScreenFile, ShowPromptWaitsForAListedKeyOnlyForKindZero) {
  struct Case {
    const char* what;
    int kind;
    std::string keys;
    std::string typedBefore;  // by the caller, before the prompt
    std::string typedAt40;    // by the caller, 40 ticks in
    std::string answer;
    std::uint64_t ticks;
    std::size_t leftUnread;
  };
  const Case cases[] = {
      {"kind 0", 0, "yn", "", "xn", "N", 40, 0},
      {"kind 0, typed ahead", 0, "yn", "sy", "", "Y", 0, 0},
      {"kind 0, an empty list", 0, "", "", "", "", 0, 0},
      {"kind 0: the list and the key are upper-cased", 0, "aBc", "", "b", "B", 40, 0},
      {"kind 1", 1, "yn", "n", "", "YN", 0, 1},
      {"kind 2: P and S are no keys here", 2, "yn", "ps", "", "YN", 0, 2},
      {"kind 5", 5, "yn", "y", "", "YN", 0, 1},
  };
  const std::string text = "Do you want to go on? (this text is longer than 12)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    sim.CallerSends(c.typedBefore);
    if (!c.typedAt40.empty())
      sim.After(40, [&c](pc::SimPlatform& s) { s.CallerSends(c.typedAt40); });
    const std::uint64_t start = sim.Elapsed();
    std::string keys = c.keys;
    std::string answer = "old";
    ShowPrompt(text, keys, answer, c.kind);
    EXPECT_EQ(sim.TakeSent(), text);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(keys, c.answer);
    EXPECT_EQ(sim.Elapsed() - start, c.ticks);
    EXPECT_EQ(sim.PendingCallerBytes(), c.leftUnread);
  }
}

// Mode 4 with an empty list waits until the housekeeping ends the call.
TEST_F(ScreenFile, ModeFourWithAnEmptyListWaitsUntilTheCallEnds) {
  Afresh(1);
  dir.Write("menu.ans", Pieces(2));
  sim.After(10, [](pc::SimPlatform& s) { s.CallerSends("yn\r"); });
  int mode = 4;
  std::string keys;
  EXPECT_EQ(RunDoor([&] { DisplayText("menu.ans", mode, keys); }), 0);
  EXPECT_NE(sim.Sent().find(texts.idleHangup), std::string::npos);
  EXPECT_GT(sim.Elapsed(), 300u * 18);
}

// With the pause keys off, file displays read no key while they run: S, P and a listed key stay
// unread (modes 5 to 9), and mode 4 still waits for a listed key afterwards, which then answers
// at once.
TEST_F(ScreenFile, WithPauseKeysOffNoKeyIsReadDuringAFile) {
  struct Case {
    const char* what;
    int mode;
    std::string key;  // from the caller after piece or line 3
    std::string sentAfterHint;
    std::string keysAfter;
    std::size_t leftUnread;
  };
  const Case cases[] = {
      {"6: S", 6, "s", Pieces(6), "C", 1},
      {"6: P", 6, "p", Pieces(6), "C", 1},
      {"5: a listed key", 5, "c", Pieces(6), "C", 1},
      {"8: S", 8, "s", Lines(6), "C", 1},
      {"4: a listed key answers the wait", 4, "c", Pieces(6), "C", 0},
  };
  dir.Write("show.txt", Pieces(6));
  dir.Write("lines.txt", Lines(6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    SetPauseKeys(0);
    EXPECT_EQ(DoorSession.PauseKeysEnabled, 0);
    PressWhenSent(c.mode == 8 ? Line(3) : Piece(3), c.key);
    const std::uint64_t start = sim.Elapsed();
    int mode = c.mode;
    std::string keys = "c";
    DisplayText(c.mode == 8 ? "lines.txt" : "show.txt", mode, keys);
    const std::string hint = c.mode >= 6 ? WithCallerClears(texts.stopPauseHint) + "\r\n" : "";
    EXPECT_EQ(sim.TakeSent(), hint + c.sentAfterHint);
    EXPECT_EQ(keys, c.keysAfter);
    EXPECT_EQ(sim.PendingCallerBytes(), c.leftUnread);
    EXPECT_EQ(sim.Elapsed() - start, 0u);
  }
}

// --- The line display and its More prompt ------------------------------------------------------

// What the caller sees of a file of `lines` lines when the More prompt comes before the lines in
// `promptBefore` and is answered in turn with `answers` (the key that counts: "\r", "Y" or "N").
std::string Paged(const test::CallTexts& texts, int lines, const std::vector<int>& promptBefore,
                  const std::vector<std::string>& answers) {
  std::string shown = WithCallerClears(texts.pauseHint) + "\r\n";
  std::size_t prompt = 0;
  for (int n = 1; n <= lines; ++n) {
    if (prompt < promptBefore.size() && promptBefore[prompt] == n) {
      const std::string& answer = answers.at(prompt++);
      shown += texts.morePrompt + (answer == "\r" ? "" : answer) + texts.moreErase;
      if (answer == "N") return shown;
    }
    shown += Line(n) + "\r\n";
  }
  return shown;
}

// With `WindowBottomRow` 23 the first prompt comes before line 21 and then every 22 lines. Enter
// and Y go on, N ends the display; Y and N are echoed in upper case, Enter is not; other keys are
// ignored while the prompt waits.
TEST_F(ScreenFile, TheMorePromptPagesTheFile) {
  struct Case {
    const char* what;
    int bottomRow;
    int lines;
    std::vector<std::string> typed;  // by the caller at each prompt in turn
    std::vector<int> promptBefore;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"Enter, Enter", 23, 50, {"\r", "\r"}, {21, 43}, {"\r", "\r"}},
      {"y, Y", 23, 50, {"y", "Y"}, {21, 43}, {"Y", "Y"}},
      {"n", 23, 50, {"n"}, {21}, {"N"}},
      {"Y, then N", 23, 50, {"Y", "N"}, {21, 43}, {"Y", "N"}},
      {"other keys first", 23, 50, {"xq \r", "z\x1by"}, {21, 43}, {"\r", "Y"}},
      {"20 lines: no prompt", 23, 20, {}, {}, {}},
      {"21 lines: one", 23, 21, {"\r"}, {21}, {"\r"}},
      {"bottom row 5", 5, 10, {"\r", "y"}, {3, 7}, {"\r", "Y"}},
      {"bottom row 2: never", 2, 50, {}, {}, {}},
  };
  dir.Write("lines.txt", Lines(50));
  dir.Write("twenty.txt", Lines(20));
  dir.Write("twentyone.txt", Lines(21));
  dir.Write("ten.txt", Lines(10));
  // Each prompt is answered while the door waits at it.
  const std::vector<std::string>* typed = nullptr;
  std::size_t answered = 0;
  sim.EveryWait([&](pc::SimPlatform& s) {
    const int prompts = test::Count(s.Sent(), texts.morePrompt);
    if (typed != nullptr && answered < typed->size() && prompts > static_cast<int>(answered))
      s.CallerSends((*typed)[answered++]);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(1);
    DoorState[WindowBottomRow] = static_cast<std::int16_t>(c.bottomRow);
    typed = &c.typed;
    answered = 0;
    const char* name = c.lines == 20   ? "twenty.txt"
                       : c.lines == 21 ? "twentyone.txt"
                       : c.lines == 10 ? "ten.txt"
                                       : "lines.txt";
    int mode = 9;
    std::string keys;
    DisplayText(name, mode, keys);
    EXPECT_EQ(sim.TakeSent(), Paged(texts, c.lines, c.promptBefore, c.answers));
    EXPECT_EQ(answered, c.typed.size());
    EXPECT_EQ(mode, 7) << "the line display turns 9 into 7";
    EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  }
}

// Line display in mode 8: S stops after the current line, P pauses; the mode becomes 6.
TEST_F(ScreenFile, LineDisplayStopsAndPauses) {
  dir.Write("lines.txt", Lines(10));
  Afresh(1);
  PressWhenSent(Line(4), "s");
  int mode = 8;
  std::string keys;
  DisplayText("lines.txt", mode, keys);
  EXPECT_EQ(mode, 6);
  EXPECT_EQ(sim.TakeSent(), WithCallerClears(texts.stopPauseHint) + "\r\n" + Lines(4));
  EXPECT_EQ(sim.OutputPurges(), 1);

  Afresh(1);
  PressWhenSent(Line(4), "p");
  NoteWhenSent(Line(5));
  mode = 8;
  DisplayText("lines.txt", mode, keys);
  EXPECT_EQ(sim.TakeSent(), WithCallerClears(texts.stopPauseHint) + "\r\n" + Lines(10));
  EXPECT_GE(notedAt - pressedAt, 15u * 18 - 17);
  EXPECT_LE(notedAt - pressedAt, 15u * 18);
}

// The line display ends the file at a ^Z: the part of its line before it is shown, nothing after
// (nothing at all when the ^Z starts a line). The piece display sends every byte.
TEST_F(ScreenFile, ControlZEndsTheLineDisplayOnly) {
  struct Case {
    const char* what;
    std::string file;
    std::string lines;  // what the line display shows after the hint
  };
  const Case cases[] = {
      {"in the middle of a line", "one\r\ntwo\x1athree\r\nfour\r\n", "one\r\ntwo\r\n"},
      {"after the last line end", "one\r\ntwo\r\n\x1a", "one\r\ntwo\r\n"},
      {"at the start of a line, more after it", "one\r\n\x1a\r\nafter\r\n", "one\r\n"},
      {"first byte", "\x1a\r\nall\r\n", ""},
      {"none: a last line without its end", "one\r\ntwo", "one\r\ntwo\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("eof.txt", c.file);
    Afresh(1);
    ShowFileMore("eof.txt", 1);
    EXPECT_EQ(sim.TakeSent(), WithCallerClears(texts.pauseHint) + "\r\n" + c.lines);
    ShowFile("eof.txt", 1);
    EXPECT_EQ(sim.TakeSent(), WithCallerClears(texts.pauseHint) + "\r\n" + c.file);
  }
}

// --- Purging ---------------------------------------------------------------------------------

TEST_F(ScreenFile, OnlyTheHandedOverConnectionIsPurged) {
  struct Case {
    int portMode;
    int purges;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.portMode);
    Afresh(1);
    const int before = sim.OutputPurges();
    DoorSession.PortMode = static_cast<std::int16_t>(c.portMode);
    PurgeOutput();
    EXPECT_EQ(sim.OutputPurges() - before, c.purges);
  }
}

// --- The real platform -------------------------------------------------------------------------

// A 100 KiB ANSI picture: colour changes, blocks of code page 437 and line ends.
std::string AnsiPicture() {
  std::string picture;
  const char* colours[] = {"\x1b[1;31m", "\x1b[0;32m", "\x1b[1;33;44m", "\x1b[0;36m"};
  for (int n = 0; picture.size() < 100 * 1024; ++n) {
    picture += colours[n % 4];
    picture += std::string(static_cast<std::size_t>(n % 60 + 1), static_cast<char>(0xB0 + n % 3));
    if (n % 3 == 0) picture += "\r\n";
  }
  picture.resize(100 * 1024);
  return picture;
}

// The door in a process of its own on pc::LinuxPlatform, with the caller on a socket pair and the
// sysop's console on a pseudo-terminal, shows a 100 KiB picture in 12-byte pieces: the caller
// receives every byte in order, and the console is drawn far less often than once a piece. The
// caller reads slowly, so the display lasts long enough for the console to be drawn while it
// runs, at most every 50 ms.
TEST(ScreenFileOnLinux, APictureReachesTheCallerWholeWithoutAConsoleDrawingPerPiece) {
  test::TempDir dir;
  const std::string picture = AnsiPicture();
  dir.Write("WELCOME.ANS", picture);
  PseudoTerminal sysop;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);

  int caller = -1;
  const pid_t child = ForkDoorOnSocket(caller, [&] {
    ::close(report[0]);
    if (::chdir(dir.Path().c_str()) != 0) return 4;
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("DOOR_CONSOLE", sysop.Path().c_str(), 1);
    pc::LinuxPlatform platform;
    pc::ScopedPlatform installed(platform);
    CallerInfo.CallerName = "Ada Lovelace";
    CallerInfo.CallerSpeed = "38400 Baud";
    CallerInfo.ComPortText = "1";
    CallerInfo.GraphicsText = "1";
    CallerInfo.MinutesText = "60";
    SetFixedStrings();
    SetAnsiAttributeStrings(CallerInfo.GraphicsText);
    DoorTextTable texts;
    DoorStateTable states;
    BuildDoorTables(texts, states);
    std::int16_t irq = 0;
    OpenDoor(texts, states, 0, 0, irq);
    if (!platform.ConsoleShown()) return 5;
    const std::uint64_t before = platform.ConsoleDrawings();
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    ShowScreenFile("welcome", "c", answer, 1);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    const std::uint64_t drawings = platform.ConsoleDrawings() - before;
    const std::string line =
        std::to_string(drawings) + " " + std::to_string(millis) + " " + answer + "\n";
    if (::write(report[1], line.data(), line.size()) < 0) return 6;
    CallerLine.Close();
    CloseSysopConsole();
    return 0;
  });
  ASSERT_GT(child, 0);
  ::close(report[1]);
  // The sysop's terminal is read all the time, so that drawing never waits for it. The reader
  // starts only now: a process forked while another thread runs may inherit a lock that thread
  // held (the sanitizers' allocator's among them), and its child would wait for it for ever.
  std::atomic<bool> done{false};
  std::thread sysopReader([&] {
    char buffer[65536];
    while (!done) {
      pollfd p{sysop.Master(), POLLIN, 0};
      if (::poll(&p, 1, 20) == 1 && ::read(sysop.Master(), buffer, sizeof buffer) <= 0) break;
    }
  });
  std::string received;
  char buffer[65536];
  ssize_t n = 1;
  // A pause after every read: the socket holds only so many of the door's small writes, so the
  // door waits for the caller now and then, as it would for a modem. A door that never ends is
  // stopped after a minute (the picture takes well under ten seconds, under the sanitizers too).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool stopped = false;
  while (n > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      stopped = true;
      break;
    }
    pollfd p{caller, POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) continue;
    n = ::read(caller, buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    ::poll(nullptr, 0, 10);
  }
  ::close(caller);
  std::string reported;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
    reported.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  done = true;
  sysopReader.join();

  ASSERT_FALSE(stopped) << "the door had not ended a minute on";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The door cleared the caller's screen when it opened; the picture follows, whole.
  ASSERT_GE(received.size(), picture.size());
  EXPECT_EQ(received.substr(0, received.size() - picture.size()), "\x1b[0m\x1b[2J\x1b[H");
  EXPECT_TRUE(received.substr(received.size() - picture.size()) == picture)
      << "the picture arrived changed";
  unsigned long long drawings = 0, millis = 0;
  char answer[8] = {};
  ASSERT_EQ(std::sscanf(reported.c_str(), "%llu %llu %7s", &drawings, &millis, answer), 3)
      << reported;
  EXPECT_STREQ(answer, "C");
  const unsigned long long pieces = (picture.size() + 11) / 12;
  EXPECT_EQ(pieces, 8534u);
  EXPECT_GE(millis, 150u) << "the slow caller held the display up";
  EXPECT_GE(drawings, 2u) << "the console followed the picture while it was sent";
  EXPECT_LE(drawings, millis / 50 + 2) << drawings << " drawings in " << millis << " ms";
  std::printf("%llu console drawings for %llu pieces in %llu ms\n", drawings, pieces, millis);
  EXPECT_LT(drawings * 10, pieces) << drawings << " drawings";
}

}  // namespace
}  // namespace wirefox
