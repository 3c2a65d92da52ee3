// The caller's character set: CP437 out as UTF-8, UTF-8 in as CP437 keys, and the probe that
// asks the caller's terminal which it shows, on the simulated platform.
#include "wirefox/door/caller_charset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/call_fixture.h"
#include "tests/support/door_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/open_door.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/line_input.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/setup.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/cp437.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

// The UTF-8 of one character, written out so that a fault in the door's encoder cannot hide
// in a shared helper.
std::string U8(const char* bytes) {
  return bytes;
}

// Checks that CP437 glyph lookup and reverse lookup agree on bytes 1 to 254, and pins the edge
// bytes by code point. A code point with no CP437 byte gives -1.
TEST(Cp437ByteOf, GivesBackTheByteOfEveryGlyph) {
  // Bytes 0 and 255 are left out of the round trip; 255 is checked on its own below by its code
  // point.
  for (int byte = 1; byte <= 254; ++byte) {
    EXPECT_EQ(pc::Cp437ByteOf(pc::Cp437Glyph(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(pc::Cp437ByteOf(U' '), 32) << "a blank is 32, never 0 or 255";
  EXPECT_EQ(pc::Cp437ByteOf(0x00A0), 255);
  EXPECT_EQ(pc::Cp437ByteOf(0x20AC), -1) << "the euro sign has no byte";
  EXPECT_EQ(pc::Cp437ByteOf(0x1F600), -1);
}

// --- Out: CP437 to UTF-8 ------------------------------------------------------------------------

struct OutCase {
  const char* name;
  std::string cp437;
  std::string utf8;
};

// Lets gtest print a case by its name instead of dumping its raw bytes.
void PrintTo(const OutCase& c, std::ostream* out) {
  *out << c.name;
}

// The names double as test names through the INSTANTIATE name generator, so each must be unique
// and made only of letters and digits.
const OutCase kOutCases[] = {
    {"Ascii", "Hello, World! 0123 ~{|}", "Hello, World! 0123 ~{|}"},
    {"DoubleBox", "\xC9\xCD\xBB\xBA\xC8\xBC", U8("\u2554\u2550\u2557\u2551\u255A\u255D")},
    {"SingleBox", "\xDA\xC4\xBF\xB3\xC0\xD9\xC5", U8("\u250C\u2500\u2510\u2502\u2514\u2518\u253C")},
    {"Blocks", "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF",
     U8("\u2591\u2592\u2593\u2588\u2584\u258C\u2590\u2580")},
    {"AccentedLetters", "Caf\x82 \x81\x84\x94 \xA4 \x8E\x99\x9A \xE1",
     U8("Caf\u00E9 \u00FC\u00E4\u00F6 \u00F1 \u00C4\u00D6\u00DC \u00DF")},
    {"Symbols", "\x9C\x9D\xF8\xF1\xFB\xE3\xAB", U8("\u00A3\u00A5\u00B0\u00B1\u221A\u03C0\u00BD")},
    {"ControlGlyphs", "\x01\x02\x03\x04\x05\x06\x0B\x0E\x0F\x10\x11",
     U8("\u263A\u263B\u2665\u2666\u2663\u2660\u2642\u266B\u263C\u25BA\u25C4")},
    {"MoreControlGlyphs", "\x12\x13\x14\x15\x17\x18\x19x\x1A\x1C\x1D\x1E\x1F",
     U8("\u2195\u203C\u00B6\u00A7\u21A8\u2191\u2193x\u2192\u221F\u2194\u25B2\u25BC")},
    // The console draws ^V and ^Y as glyphs for a caller who is not AVATAR: so does the terminal.
    {"AvatarCodesAreGlyphsForOthers", "\x16\x19", U8("\u25AC\u2193")},
    {"HouseAndLastByte", "\x7F\xFF", U8("\u2302\u00A0")},
    {"ControlsTheConsoleActsOn", std::string("\0\a\b\t\n\f\r", 7),
     std::string("\0\a\b\t\n\f\r", 7)},
    {"ColourSequence", "\x1b[1;33;44m\xDB\x1b[0m", U8("\x1b[1;33;44m\u2588\x1b[0m")},
    {"CursorAndClear", "\x1b[2J\x1b[10;20H\xC4\x1b[K\x1b[5C",
     U8("\x1b[2J\x1b[10;20H\u2500\x1b[K\x1b[5C")},
    {"PrivateParameters", "\x1b[?25l\x1b[6n", "\x1b[?25l\x1b[6n"},
    {"EscapeAndOneByte",
     "\x1b"
     "7\x1b"
     "8\x1bM\xB3",
     U8("\x1b"
        "7\x1b"
        "8\x1bM\u2502")},
    // A high byte cannot be part of a sequence: the sequence ends and the byte is a glyph.
    {"HighByteEndsASequence", "\x1b[1\xC4", U8("\x1b[1\u2500")},
    {"HighByteAfterEsc", "\x1b\xC4", U8("\x1b\u2500")},
    {"ControlGlyphEndsASequence", "\x1b[\x01", U8("\x1b[\u263A")},
    {"EscInsideASequenceStartsAnother", "\x1b[1\x1b[2J\xB0", U8("\x1b[1\x1b[2J\u2591")},
};

// DoorTest supplies the simulated platform `sim` and the door globals; the parameter supplies one
// OutCase.
class CallerCharsetOut : public test::DoorTest, public ::testing::WithParamInterface<OutCase> {};

// Runs the same bytes through the caller line twice on one open door, switching CallerCharset in
// between. This shows the setting is read on each send, not fixed at opening.
TEST_P(CallerCharsetOut, SendsTheGlyphsAsUtf8AndKeepsControlsAndSequences) {
  const OutCase& c = GetParam();
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  SendToCaller(c.cp437);
  // TakeSent also clears what was sent, so the second check sees only the second send.
  EXPECT_EQ(sim.TakeSent(), c.utf8);
  // The same bytes through a door that does not translate go out as they are.
  DoorSession.CallerCharset = kCharsetCp437;
  SendToCaller(c.cp437);
  EXPECT_EQ(sim.TakeSent(), c.cp437);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallerCharsetOut, ::testing::ValuesIn(kOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CallerCharsetTest : public test::DoorTest {};

// Cuts one string at every position from 0 to its full length, including an empty first or second
// half. The encoder must keep the state of a half-read escape sequence between two SendString
// calls, or a high byte right after the cut would be misread.
TEST_F(CallerCharsetTest, ASequenceSplitBetweenSendsAtAnyPointStaysWhole) {
  const std::string text = "\x1b[1;34m\xDB\x1b[12;1H\xB3\x1bM\xC4\x1b[?7h\xFF";
  const std::string whole = U8("\x1b[1;34m\u2588\x1b[12;1H\u2502\x1bM\u2500\x1b[?7h\u00A0");
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  for (std::size_t split = 0; split <= text.size(); ++split) {
    // The cut can land inside an escape sequence, for example between ESC and '['.
    CallerLine.SendString(text.substr(0, split));
    CallerLine.SendString(text.substr(split));
    EXPECT_EQ(sim.TakeSent(), whole) << "split at " << split;
  }
}

// SendText feeds both sinks: the console row keeps the raw CP437 bytes while the line carries
// their UTF-8 form. Translation therefore sits only on the caller's side.
TEST_F(CallerCharsetTest, TheConsoleIsFedCp437WhileTheCallerGetsUtf8) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  // The blank and 'e'-acute show that plain ASCII passes unchanged between translated glyphs.
  SendText("\xC9\xCD\xBB \x82");
  EXPECT_EQ(sim.TakeSent(), U8("\u2554\u2550\u2557 \u00E9"));
  EXPECT_EQ(sim.RowText(1).substr(0, 5), "\xC9\xCD\xBB \x82");
}

// Emulation 2 is the case named Avatar in the settle table. Even with CallerCharset set to UTF-8,
// neither direction is translated.
TEST_F(CallerCharsetTest, AnAvatarCallerIsNeverTranslated) {
  OpenDoorForTest(2);
  DoorSession.CallerCharset = kCharsetUtf8;
  const std::string avatar = "\x16\x01\x1F\xC9\x19\xCD\x05\x16\x08\x0C\x01";
  SendToCaller(avatar);
  EXPECT_EQ(sim.TakeSent(), avatar);
  sim.CallerSends("\xC3\xA9");
  // CharWaiting answers 1 here although two bytes wait, so these tests treat it as "something
  // waiting", not as a count.
  ASSERT_EQ(CallerLine.CharWaiting(), 1);
  // Without decoding, the two UTF-8 bytes come back as two separate keys.
  EXPECT_EQ(CallerLine.ReadChar(), 0xC3);
  EXPECT_EQ(CallerLine.ReadChar(), 0xA9);
  EXPECT_FALSE(CallerLine.TranslatesCharset());
}

// The second OpenDoorForTest argument opens a local door. There is no line to send on, and no keys
// are waiting.
TEST_F(CallerCharsetTest, ALocalDoorSendsNothingWhateverTheCharset) {
  OpenDoorForTest(1, true);
  DoorSession.CallerCharset = kCharsetUtf8;
  SendText("\xC9");
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(CallerLine.CharWaiting(), 0);
}

// --- In: UTF-8 to CP437 keys --------------------------------------------------------------------

struct InCase {
  const char* name;
  std::string utf8;
  std::string keys;
};

void PrintTo(const InCase& c, std::ostream* out) {
  *out << c.name;
}

// Each malformed or unmappable sequence yields one '?'. A byte that ends a broken sequence without
// belonging to it is then read as its own key. For example, "\xC3\r" gives "?\r", and
// "\xC3\xC3\xA9" gives '?' followed by the decoded 'e'-acute.
const InCase kInCases[] = {
    {"Ascii", "abc XYZ 019\r", "abc XYZ 019\r"},
    {"ControlsAndCursorKeys", "\x1b[A\b\x7F\t\x03", "\x1b[A\b\x7F\t\x03"},
    {"AccentedLetters", U8("\u00E9\u00FC\u00C4\u00F1\u00DF"), "\x82\x81\x8E\xA4\xE1"},
    {"BoxAndBlock", U8("\u2554\u2591\u2588\u2500"), "\xC9\xB0\xDB\xC4"},
    {"NoBreakSpaceIs255", U8("\u00A0"), "\xFF"},
    {"NoGlyph", U8("\u20AC\u00E3\u0416"), "???"},
    {"FourBytesNoGlyph", U8("a\U0001F600b"), "a?b"},
    // Glyphs of control bytes would become control keys.
    {"ControlGlyphs", U8("\u263A\u2302\u266A\u2190"), "????"},
    {"C1Control", "\xC2\x85", "?"},
    {"LoneContinuationBytes", "\x80\xBFx", "??x"},
    {"BytesNoUtf8Holds", "\xF8\xFF\xFEx", "???x"},
    {"Overlong", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAF", "????"},
    {"Surrogate", "\xED\xA0\x80\xED\xBF\xBF", "??"},
    {"BeyondUnicode", "\xF4\x90\x80\x80\xF5\x80\x80\x80", "??"},
    {"LeadByteThenEnter", "\xC3\r", "?\r"},
    {"BrokenThreeByteThenLetter",
     "\xE2\x96"
     "A",
     "?A"},
    {"LeadByteThenAWholeCharacter", "\xC3\xC3\xA9", "?\x82"},
    {"BrokenCharacterThenEsc", "\xF0\x9F\x1b[B", "?\x1b[B"},
};

// The same DoorTest, parameterised by InCase.
class CallerCharsetIn : public test::DoorTest, public ::testing::WithParamInterface<InCase> {
 protected:
  // Drains every key that is ready. It stops as soon as CharWaiting reports nothing, so a
  // half-received character stays inside the decoder.
  std::string ReadAll() {
    std::string keys;
    while (CallerLine.CharWaiting() != 0)
      keys += static_cast<char>(CallerLine.ReadChar());
    return keys;
  }
};

// Decodes each case twice: once with all bytes on the line together, then again with one byte per
// send, draining keys after each. Both runs must give the same keys, so the decoder has to hold
// partial state between reads.
TEST_P(CallerCharsetIn, DecodesWholeAndByteByByte) {
  const InCase& c = GetParam();
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  sim.CallerSends(c.utf8);
  EXPECT_EQ(ReadAll(), c.keys) << "all at once";
  std::string keys;
  for (const char byte : c.utf8) {
    sim.CallerSends(std::string(1, byte));
    keys += ReadAll();
  }
  EXPECT_EQ(keys, c.keys) << "one byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Cases, CallerCharsetIn, ::testing::ValuesIn(kInCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lead byte and one continuation byte produce no key. Waiting does not flush them as '?'; the
// key appears only when the third byte arrives.
TEST_F(CallerCharsetTest, ACharacterSplitBetweenReadsWaitsForItsLastByte) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  sim.CallerSends("\xE2\x95");
  EXPECT_EQ(CallerLine.CharWaiting(), 0);
  // Lets simulated time pass with no new bytes, to show there is no timeout on a half character.
  sim.Wait();
  EXPECT_EQ(CallerLine.CharWaiting(), 0) << "still waiting for the last byte";
  sim.CallerSends("\x94z");
  ASSERT_EQ(CallerLine.CharWaiting(), 1);
  // The three bytes together become one CP437 key, and the 'z' behind them follows in order.
  EXPECT_EQ(CallerLine.ReadChar(), 0xC9);
  EXPECT_EQ(CallerLine.ReadChar(), 'z');
  EXPECT_EQ(CallerLine.CharWaiting(), 0);
}

// PurgeInput drops the decoder's pending lead byte along with queued input. The continuation byte
// that follows is therefore malformed on its own.
TEST_F(CallerCharsetTest, APurgeForgetsAHalfCharacter) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  sim.CallerSends("\xC3");
  EXPECT_EQ(CallerLine.CharWaiting(), 0);
  CallerLine.PurgeInput();
  sim.CallerSends("\xA9");
  ASSERT_EQ(CallerLine.CharWaiting(), 1);
  EXPECT_EQ(CallerLine.ReadChar(), '?') << "a continuation byte on its own";
}

// The whole path through the line editor: typed UTF-8 is decoded to CP437 keys, stored as CP437 in
// the answer, and echoed to the caller re-encoded as UTF-8. The unmappable euro sign becomes '?'
// in all three places.
TEST_F(CallerCharsetTest, ALineEditorTakesTypedUtf8AsCp437AndEchoesItAsUtf8) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetUtf8;
  // The caller types at tick 2, after LineInput has started waiting.
  sim.After(2, [](pc::SimPlatform& s) { s.CallerSends(U8("Caf\u00E9 \u2591\u20AC\r")); });
  std::string answer;
  LineInput("", answer, 7, 0, 20);
  EXPECT_EQ(answer, "Caf\x82 \xB0?");
  // find is used because the echo may be surrounded by other editor output.
  EXPECT_NE(sim.Sent().find(U8("Caf\u00E9 \u2591?")), std::string::npos) << sim.Sent();
  // The console echo holds the CP437 bytes, not UTF-8.
  EXPECT_EQ(sim.RowText(1).substr(0, 7), "Caf\x82 \xB0?");
}

// --- The probe ----------------------------------------------------------------------------------

constexpr const char* kAsk = "\x1b[6n";
// Expected transcript of a probe that gets its first answer: carriage return, position query,
// 'e'-acute in UTF-8, second query, then return and erase-line. The erase removes whatever the
// caller's terminal drew.
const std::string kProbeWithAnswers = std::string("\r\x1b[6n") + "\xC3\xA9" + "\x1b[6n\r\x1b[K";
// Without a first answer the door sends neither the character nor the second query; only the
// cleanup follows.
const std::string kProbeUnanswered = "\r\x1b[6n\r\x1b[K";

// The terminal's answer to the first question, and to the second after the character.
void Answer(pc::SimPlatform& sim, std::string first, std::string second) {
  sim.WhenSent(kAsk, [first](pc::SimPlatform& s) { s.CallerSends(first); });
  sim.WhenSent("\xC3\xA9\x1b[6n", [second](pc::SimPlatform& s) { s.CallerSends(second); });
}

// One probe case: the two cursor reports, the charset the door should settle on, the expected
// transcript and the elapsed ticks.
struct ProbeCase {
  const char* name;
  const char* first;  // "" for no answer
  const char* second;
  int charset;
  // Points at one of the two transcript constants above.
  const std::string* sent;
  std::uint64_t ticks;  // how long the probe took
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
  *out << c.name;
}

// Worked example: a report of row 5, column 1, then row 5, column 2, means the two UTF-8 bytes
// moved the cursor one column, so the terminal decoded them as one character and the result is
// UTF-8. Column 3 means two characters, so CP437. A changed row is not a one-column step on the
// same row, so it also gives CP437.
const ProbeCase kProbeCases[] = {
    {"OneColumnIsUtf8", "\x1b[5;1R", "\x1b[5;2R", kCharsetUtf8, &kProbeWithAnswers, 0},
    {"TwoColumnsIsCp437", "\x1b[5;1R", "\x1b[5;3R", kCharsetCp437, &kProbeWithAnswers, 0},
    {"BigNumbers", "\x1b[120;1R", "\x1b[120;2R", kCharsetUtf8, &kProbeWithAnswers, 0},
    {"AnotherRowIsCp437", "\x1b[25;1R", "\x1b[26;2R", kCharsetCp437, &kProbeWithAnswers, 0},
    {"NoAnswerIsCp437AfterASecond", "", "", kCharsetCp437, &kProbeUnanswered, kCharsetProbeTicks},
    {"NoSecondAnswerIsCp437", "\x1b[5;1R", "", kCharsetCp437, &kProbeWithAnswers,
     kCharsetProbeTicks},
};

class CharsetProbe : public test::DoorTest, public ::testing::WithParamInterface<ProbeCase> {};

// Starts from kCharsetFindOut and runs SettleCallerCharset directly, then checks the result, the
// transcript, the time spent, the absence of leftover keys and an unchanged console.
TEST_P(CharsetProbe, TellsTheTerminalByTheCursorStep) {
  const ProbeCase& c = GetParam();
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  // An empty first answer means no trigger is installed, so the terminal stays silent.
  if (c.first[0] != '\0') Answer(sim, c.first, c.second);
  const std::uint64_t start = sim.Elapsed();
  // Snapshot of the console before the probe, to show the probe writes nothing there.
  const std::string screen = sim.ScreenText();
  SettleCallerCharset();
  EXPECT_EQ(DoorSession.CallerCharset, c.charset);
  EXPECT_EQ(sim.Sent(), *c.sent);
  EXPECT_EQ(sim.Elapsed() - start, c.ticks) << "an answer is taken at once; silence costs 18 ticks";
  EXPECT_EQ(CallerLine.CharWaiting(), 0) << "the answers never become keys";
  EXPECT_EQ(sim.ScreenText(), screen) << "the console never shows the probe";
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetProbe, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each answer arrives 17 ticks after its question. Settling on UTF-8 after 34 ticks shows that
// each question gets its own wait of more than 17 ticks, not one wait shared by both.
TEST_F(CallerCharsetTest, TheProbeWaitsForASlowAnswerUpToASecond) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  sim.WhenSent(kAsk, [](pc::SimPlatform& s) {
    s.After(17, [](pc::SimPlatform& t) { t.CallerSends("\x1b[3;1R"); });
  });
  sim.WhenSent("\xC3\xA9\x1b[6n", [](pc::SimPlatform& s) {
    s.After(17, [](pc::SimPlatform& t) { t.CallerSends("\x1b[3;2R"); });
  });
  SettleCallerCharset();
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetUtf8);
  EXPECT_EQ(sim.Elapsed(), 34u);
}

// Keys typed before the first report must survive as keys, in order, and must not spoil the
// report. The report split across two sends at ticks 2 and 4 must be reassembled.
TEST_F(CallerCharsetTest, KeysTypedAroundTheAnswersStayKeysInOrder) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  // Before the first answer: a letter, a cursor key, an "é" typed in UTF-8 and a lone ESC; the
  // second answer comes in two pieces with a key behind it.
  sim.WhenSent(kAsk, [](pc::SimPlatform& s) { s.CallerSends("x\x1b[A\xC3\xA9\x1b\x1b[7;1Ry"); });
  sim.WhenSent("\xC3\xA9\x1b[6n", [](pc::SimPlatform& s) {
    s.After(2, [](pc::SimPlatform& t) { t.CallerSends("\x1b[7;"); });
    s.After(4, [](pc::SimPlatform& t) { t.CallerSends("2Rz"); });
  });
  SettleCallerCharset();
  ASSERT_EQ(DoorSession.CallerCharset, kCharsetUtf8);
  std::string keys;
  while (CallerLine.CharWaiting() != 0)
    keys += static_cast<char>(CallerLine.ReadChar());
  // The ESC that begins no report stays a key. The UTF-8 'e'-acute typed before the answer is
  // decoded only after UTF-8 is settled, giving CP437 0x82.
  EXPECT_EQ(keys, "x\x1b[A\x82\x1byz")
      << "the \u00E9 typed is read as a CP437 key once UTF-8 is known";
}

// A fragment that starts like a report but never finishes is given back as ordinary keys, together
// with the key typed after it.
TEST_F(CallerCharsetTest, KeysTypedDuringAnUnansweredProbeStayKeys) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  sim.After(3, [](pc::SimPlatform& s) { s.CallerSends("\x1b[5;"); });  // not a report after all
  sim.After(6, [](pc::SimPlatform& s) { s.CallerSends("q"); });
  SettleCallerCharset();
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetCp437);
  std::string keys;
  while (CallerLine.CharWaiting() != 0)
    keys += static_cast<char>(CallerLine.ReadChar());
  EXPECT_EQ(keys, "\x1b[5;q");
}

// Carrier drops two ticks after the first question. The probe gives up at once and settles on
// CP437 without sending the character or the cleanup.
TEST_F(CallerCharsetTest, ALostCarrierEndsTheProbe) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  sim.WhenSent(kAsk, [](pc::SimPlatform& s) {
    s.After(2, [](pc::SimPlatform& t) { t.SetCarrier(false); });
  });
  SettleCallerCharset();
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetCp437);
  EXPECT_LE(sim.Elapsed(), 3u);
  EXPECT_EQ(sim.Sent(), "\r\x1b[6n");
}

// What a caller types without pause: letters, never an ESC, so none of it can be taken for an
// answer. Byte `i` of the flood is Typed(i).
char Typed(std::size_t i) {
  return static_cast<char>('a' + i % 26);
}

// A caller who types faster than the door reads, from before the probe until `until` ticks have
// passed: whenever the line holds less than 64 bytes, 4 KB more arrive.
void Flood(pc::SimPlatform& sim, std::uint64_t until) {
  // Held in a shared_ptr so every copy of the hook shares one counter, and the flood's byte
  // indices continue across refills.
  auto sentSoFar = std::make_shared<std::size_t>(0);
  sim.OnSendOrPoll([until, sentSoFar](pc::SimPlatform& s) {
    if (s.Elapsed() >= until || s.PendingCallerBytes() >= 64) return;
    std::string more(4096, ' ');
    for (char& c : more)
      c = Typed((*sentSoFar)++);
    s.CallerSends(more);
  });
}

// One flood case: an optional action at tick 5, and the leave reason expected if that action ends
// the door.
struct FloodCase {
  const char* name;
  // Empty for the case where nothing happens at tick 5.
  std::function<void(pc::SimPlatform&)> atTick5;
  const char* leaveReason;  // nullptr: the probe ends by itself
};

void PrintTo(const FloodCase& c, std::ostream* out) {
  *out << c.name;
}

// Alt-X, Alt-H and a termination request must each be served during the flood, as in the door's
// normal loop.
const FloodCase kFloodCases[] = {
    {"ProbeEndsAtItsDeadline", nullptr, nullptr},
    {"SysopsAltX", [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); },
     "sysop: back to the BBS"},
    {"SysopsAltH", [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanH)); },
     "sysop: hang-up"},
    {"Sigterm", [](pc::SimPlatform& s) { s.RequestTermination(); }, "asked to end by a signal"},
};

class CharsetProbeFlood : public test::DoorTest, public ::testing::WithParamInterface<FloodCase> {};

// The probe must neither be kept waiting by endless typing nor keep the sysop's keys or a signal
// waiting. Keys kept from the flood are capped at kProbeKeptBytes.
TEST_P(CharsetProbeFlood, ACallerTypingWithoutPauseNeitherHoldsTheProbeNorKeepsTheSysopOut) {
  const FloodCase& c = GetParam();
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  // The flood stops before the deadline, so that every byte read during the probe is counted.
  Flood(sim, kCharsetProbeTicks - 4);
  // The sysop key or signal is scheduled for tick 5, after the flood has started.
  if (c.atTick5) sim.After(5, c.atTick5);
  int exitCode = -1;
  try {
    SettleCallerCharset();
  } catch (const pc::ProgramExit& exit) {
    exitCode = exit.code;
  }
  // Removes the hook so the checks below, which read keys, do not trigger more refills.
  sim.OnSendOrPoll(nullptr);
  if (c.leaveReason != nullptr) {
    EXPECT_EQ(exitCode, 0) << "the door left the usual way";
    EXPECT_EQ(DoorLog.leaveReason, c.leaveReason);
    // Served at the pass after the key, not after the flood (a hang-up then holds DTR low).
    const std::uint64_t served =
        sim.DtrChanges().empty() ? sim.Elapsed() : sim.DtrChanges().front().first;
    // The action came at tick 5, so it must be handled no later than the next pass at tick 6.
    EXPECT_LE(served, 6u);
    return;
  }
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetCp437);
  EXPECT_EQ(sim.Elapsed(), kCharsetProbeTicks) << "no longer than an unanswered probe";
  // Every flooded byte was taken off the line during the probe, even those beyond the cap that
  // were dropped.
  EXPECT_EQ(sim.PendingCallerBytes(), 0u) << "the probe read the whole flood";
  std::string keys;
  while (CallerLine.CharWaiting() != 0)
    keys += static_cast<char>(CallerLine.ReadChar());
  ASSERT_EQ(keys.size(), kProbeKeptBytes) << "the rest of the flood is dropped";
  for (std::size_t i = 0; i < keys.size(); ++i)
    ASSERT_EQ(keys[i], Typed(i)) << "the first keys, in order; at " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetProbeFlood, ::testing::ValuesIn(kFloodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed keys run to three times the cap, an incomplete report among them also counts against the
// cap, and the real first report comes last. The probe must still find both answers, keep only the
// first kProbeKeptBytes keys, and keep the 'z' that follows the second answer.
TEST_F(CallerCharsetTest, KeysBeyondTheBoundAreDroppedAndTheAnswersStillFound) {
  OpenDoorForTest(1);
  DoorSession.CallerCharset = kCharsetFindOut;
  std::string typed(3 * kProbeKeptBytes, ' ');
  for (std::size_t i = 0; i < typed.size(); ++i)
    typed[i] = Typed(i);
  // A report cut short among the keys: its bytes count as keys too, past the bound here.
  Answer(sim, typed + "\x1b[4;" + typed + "\x1b[4;1R", "\x1b[4;2Rz");
  SettleCallerCharset();
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetUtf8);
  std::string keys;
  while (CallerLine.CharWaiting() != 0)
    keys += static_cast<char>(CallerLine.ReadChar());
  EXPECT_EQ(keys, typed.substr(0, kProbeKeptBytes) + "z")
      << "the first keys, then what followed the last answer on the line";
}

// One settle case: the emulation and local flag to open with, the CallerCharset asked for, and the
// value it should settle to.
struct SettleCase {
  const char* name;
  int emulation;
  bool local;
  int asked;
  int settled;
};

void PrintTo(const SettleCase& c, std::ostream* out) {
  *out << c.name;
}

// Only emulation 1 with kCharsetFindOut would probe, and no case here asks for that. Every case
// settles without sending anything. An explicit UTF-8 request is honoured for emulations 0 and 1
// on a remote line; local doors, emulation 2 or 3, and unknown values all fall back to CP437.
const SettleCase kSettleCases[] = {
    {"AsciiFindOutIsCp437", 0, false, kCharsetFindOut, kCharsetCp437},
    {"NegativeEmulationIsAscii", -1, false, kCharsetFindOut, kCharsetCp437},
    {"AvatarFindOutIsCp437", 2, false, kCharsetFindOut, kCharsetCp437},
    {"AvatarUtf8IsCp437", 2, false, kCharsetUtf8, kCharsetCp437},
    {"RipUtf8IsCp437", 3, false, kCharsetUtf8, kCharsetCp437},
    {"LocalFindOutIsCp437", 1, true, kCharsetFindOut, kCharsetCp437},
    {"LocalUtf8IsCp437", 1, true, kCharsetUtf8, kCharsetCp437},
    {"AnsiUtf8", 1, false, kCharsetUtf8, kCharsetUtf8},
    {"AsciiUtf8", 0, false, kCharsetUtf8, kCharsetUtf8},
    {"AnsiCp437", 1, false, kCharsetCp437, kCharsetCp437},
    {"UnknownValueIsCp437", 1, false, 7, kCharsetCp437},
};

class CharsetSettle : public test::DoorTest, public ::testing::WithParamInterface<SettleCase> {};

// An answering terminal is installed, yet no case may send the query. If one did, the empty Sent
// and zero elapsed time would fail.
TEST_P(CharsetSettle, OnlyAnAnsiCallerIsAskedAndAnAvatarCallerIsNeverTranslated) {
  const SettleCase& c = GetParam();
  OpenDoorForTest(c.emulation, c.local);
  DoorSession.CallerCharset = static_cast<std::int16_t>(c.asked);
  // A terminal that would answer UTF-8 if it were asked.
  Answer(sim, "\x1b[1;1R", "\x1b[1;2R");
  SettleCallerCharset();
  EXPECT_EQ(DoorSession.CallerCharset, c.settled);
  EXPECT_EQ(sim.Sent(), "") << "never asked";
  EXPECT_EQ(sim.Elapsed(), 0u);
  SendToCaller("\xDB");
  // The last send checks the settled value in use: nothing goes out locally, and one block glyph
  // goes out as UTF-8 or raw CP437 depending on the result.
  EXPECT_EQ(sim.Sent(), c.local ? "" : c.settled == kCharsetUtf8 ? U8("\u2588") : "\xDB");
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetSettle, ::testing::ValuesIn(kSettleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The probe as the door opens -------------------------------------------------------------

class CharsetAtOpening : public test::SimTest {
 protected:
  // Opens the door on COM1 (the connection the BBS handed over) for a caller with `graphics`.
  void Open(const char* port, const char* graphics, int charset) {
    // Prepares caller information and tables the way a real door opening would, then calls
    // OpenDoor. The probe, if any, runs inside that call.
    SetFixedStrings();
    CallerInfo.ComPortText = port;
    CallerInfo.GraphicsText = graphics;
    CallerInfo.CallerName = "Ada Lovelace";
    CallerInfo.CallerSpeed = "38400 Baud";
    CallerInfo.MinutesText = "30";
    SetAnsiAttributeStrings(graphics);
    DoorTextTable texts;
    DoorStateTable states;
    BuildDoorTables(texts, states);
    DoorSession.CallerCharset = static_cast<std::int16_t>(charset);
    // Port 0 stands for a local run here, which the sysop asks for.
    DoorSession.LocalRequested = std::string_view(port) == "0" ? 1 : 0;
    std::int16_t irq = 0;
    OpenDoor(texts, states, 0, 0, irq);
  }
};

// At opening, the probe goes first on the line while the console stays blank. Afterwards the
// console cursor is still at its home position, and later text is translated to UTF-8.
TEST_F(CharsetAtOpening, TheProbeGoesToTheCallerBeforeTheFirstScreenAndNeverToTheConsole) {
  std::string screenDuringProbe;
  Answer(sim, "\x1b[9;1R", "\x1b[9;2R");
  // The erase-line is the last part of the probe, so the screen captured at that moment is the
  // console as the probe left it.
  sim.WhenSent("\x1b[K", [&](pc::SimPlatform& s) { screenDuringProbe = s.ScreenText(); });
  Open("1", "1", kCharsetFindOut);
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetUtf8);
  EXPECT_EQ(sim.Sent().substr(0, kProbeWithAnswers.size()), kProbeWithAnswers)
      << "before anything else the caller is sent";
  std::string blank;
  // 25 rows of 80 blanks, each ending in a newline, is the ScreenText form of an empty console.
  for (int row = 1; row <= 25; ++row)
    blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(screenDuringProbe, blank) << "the console shows nothing of the probe";
  const std::string screen = sim.ScreenText();
  EXPECT_EQ(screen.find("6n"), std::string::npos);
  EXPECT_EQ(screen.find('\xC3'), std::string::npos);
  EXPECT_EQ(ConsoleState.CursorRow, 1);
  EXPECT_EQ(ConsoleState.CursorColumn, 1);
  sim.TakeSent();
  SendText("\xC9\xCD\xBB");
  EXPECT_EQ(sim.Sent(), U8("\u2554\u2550\u2557"));
  EXPECT_EQ(sim.RowText(1).substr(0, 3), "\xC9\xCD\xBB");
}

// One opening case: the port text and the graphics text to open with.
struct OpeningCase {
  const char* name;
  const char* port;
  const char* graphics;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
  *out << c.name;
}

class CharsetAtOpeningUnasked : public CharsetAtOpening,
                                public ::testing::WithParamInterface<OpeningCase> {};

// A terminal that would say UTF-8 is installed, but local, ASCII, empty-graphics and Avatar
// openings never send the query. So no answer arrives, nothing is left waiting as keys, and the
// result is CP437.
TEST_P(CharsetAtOpeningUnasked, IsCp437WithoutAQuestion) {
  const OpeningCase& c = GetParam();
  Answer(sim, "\x1b[1;1R", "\x1b[1;2R");  // a terminal that would say UTF-8 if it were asked
  Open(c.port, c.graphics, kCharsetFindOut);
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetCp437);
  EXPECT_EQ(sim.Sent().find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(CallerLine.CharWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetAtOpeningUnasked,
                         ::testing::Values(OpeningCase{"Local", "0", "1"},
                                           OpeningCase{"Ascii", "1", "0"},
                                           OpeningCase{"NoGraphicsText", "1", ""},
                                           OpeningCase{"Avatar", "1", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Carrier drops as soon as the first query is sent. The door must leave with exit code 0, as for a
// normal hang-up, without sending the character. The time bound shows it did not sit out the
// probe's full wait.
TEST_F(CharsetAtOpening, ALostCarrierDuringTheProbeIsTheDoorsUsualLostCarrier) {
  sim.WhenSent(kAsk, [](pc::SimPlatform& s) { s.SetCarrier(false); });
  int code = -1;
  try {
    Open("1", "1", kCharsetFindOut);
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 0) << "the door left as it does when the caller hangs up";
  EXPECT_EQ(DoorSession.CallerCharset, kCharsetCp437);
  EXPECT_EQ(sim.Sent().find("\xC3\xA9"), std::string::npos) << "the probe went no further";
  EXPECT_LT(sim.Elapsed(), kCharsetProbeTicks + 2 * 18) << "the probe did not wait out its second";
}

}  // namespace
}  // namespace wirefox
