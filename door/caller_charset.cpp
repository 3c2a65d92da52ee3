#include "wirefox/door/caller_charset.h"

#include <algorithm>
#include <optional>

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/cp437.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

constexpr std::uint8_t kEsc = 27;

// The control bytes a caller's terminal gets as they are: the console acts on them (BS, TAB, LF,
// FF, CR, ESC) or they mean the same to any terminal (NUL, BEL). ^V and ^Y are AVATAR codes only
// for AVATAR callers, who are never translated; for everyone else the console draws them as
// glyphs, and so the caller's terminal gets those glyphs too.
bool PassesAsControl(std::uint8_t c) {
  switch (c) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case kEsc:
      return true;
    default:
      return false;
  }
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A byte of text (not inside an escape sequence).
void EncodeTextByte(Utf8EncoderState& state, std::uint8_t c, std::string& out) {
  if (c == kEsc) {
    state.escape = 1;
    out += static_cast<char>(c);
  } else if (PassesAsControl(c) || (c >= 0x20 && c < 0x7F)) {
    out += static_cast<char>(c);
  } else if (c == 0xFF) {
    AppendUtf8(0x00A0, out);  // the PC's second blank: a no-break space, one column
  } else {
    AppendUtf8(pc::Cp437Glyph(c), out);
  }
}

// The smallest character that needs `length` bytes: anything below it is an overlong form.
constexpr std::array<char32_t, 5> kSmallestOfLength = {0, 0, 0x80, 0x800, 0x10000};

void FinishCharacter(const Utf8DecoderState& state, std::string& keys) {
  char32_t c = state.bytes[0] & (0x7F >> state.need);
  for (int i = 1; i < state.need; ++i)
    c = (c << 6) | (state.bytes[static_cast<std::size_t>(i)] & 0x3F);
  const bool malformed = c < kSmallestOfLength[static_cast<std::size_t>(state.need)] ||
                         (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
  const int byte = malformed ? -1 : pc::Cp437ByteOf(c);
  // Only bytes 128-255: a glyph of a control byte (a face, the house) must not become a control
  // key.
  keys += byte >= 0x80 ? static_cast<char>(byte) : '?';
}

}  // namespace

void EncodeForCaller(Utf8EncoderState& state, std::string_view cp437, std::string& out) {
  out.reserve(out.size() + cp437.size() * 2);
  for (const char ch : cp437) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (state.escape == 1) {
      // ESC and one more byte stay whole; after ESC [ the parameters follow.
      if (c == '[') {
        state.escape = 2;
        out += static_cast<char>(c);
        continue;
      }
      state.escape = 0;
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
        continue;
      }
    } else if (state.escape == 2) {
      // Parameter and intermediate bytes (0x20-0x3F), then the final byte (0x40-0x7E). Any other
      // byte ends the sequence and counts as text.
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
        if (c >= 0x40) state.escape = 0;
        continue;
      }
      state.escape = 0;
    }
    EncodeTextByte(state, c, out);
  }
}

void DecodeFromCaller(Utf8DecoderState& state, std::uint8_t byte, std::string& keys) {
  if (state.have > 0) {
    if ((byte & 0xC0) == 0x80) {
      state.bytes[static_cast<std::size_t>(state.have)] = byte;
      if (++state.have == state.need) {
        FinishCharacter(state, keys);
        state.have = 0;
      }
      return;
    }
    // The character is broken off: it counts as one "?", and this byte starts afresh.
    keys += '?';
    state.have = 0;
  }
  if (byte < 0x80) {
    keys += static_cast<char>(byte);
    return;
  }
  int need = 0;
  if ((byte & 0xE0) == 0xC0) {
    need = 2;
  } else if ((byte & 0xF0) == 0xE0) {
    need = 3;
  } else if ((byte & 0xF8) == 0xF0) {
    need = 4;
  }
  if (need == 0) {  // a continuation byte on its own, or a byte no UTF-8 ever holds
    keys += '?';
    return;
  }
  state.bytes[0] = byte;
  state.have = 1;
  state.need = need;
}

// --- The probe ---------------------------------------------------------------------------------

namespace {

struct CursorReport {
  int row = 0;
  int column = 0;
};

// Picks the terminal's cursor reports (ESC [ row ; column R) out of what the caller sends; the
// caller's other bytes are kept, in order, for the door to read as keys, the first
// kProbeKeptBytes of them; the rest are dropped.
struct ReportScanner {
  std::string candidate;  // the start of what may be a report
  std::string held;       // the caller's other bytes
  std::size_t dropped = 0;
};

void Keep(ReportScanner& scanner, std::string_view bytes) {
  const std::size_t room = kProbeKeptBytes - scanner.held.size();
  const std::size_t kept = std::min(room, bytes.size());
  scanner.held.append(bytes.substr(0, kept));
  scanner.dropped += bytes.size() - kept;
}

constexpr std::size_t kMostDigits = 5;

// 0: `s` cannot begin a report; 1: it can; 2: it is a whole report.
int ReportShape(std::string_view s) {
  if (s.empty() || s[0] != '\x1b') return 0;
  if (s.size() == 1) return 1;
  if (s[1] != '[') return 0;
  std::size_t i = 2;
  for (int part = 0; part < 2; ++part) {
    const std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      ++i;
    if (i - first > kMostDigits) return 0;
    if (i == s.size()) return 1;
    if (i == first) return 0;  // a report has digits in both places
    if (s[i] != (part == 0 ? ';' : 'R')) return 0;
    ++i;
    if (part == 1) return i == s.size() ? 2 : 0;
    if (i == s.size()) return 1;
  }
  return 0;
}

CursorReport ReadReport(std::string_view s) {
  CursorReport report;
  std::size_t i = 2;
  for (; s[i] != ';'; ++i)
    report.row = report.row * 10 + (s[i] - '0');
  for (++i; s[i] != 'R'; ++i)
    report.column = report.column * 10 + (s[i] - '0');
  return report;
}

// Takes one byte; a report when it completes one.
std::optional<CursorReport> Scan(ReportScanner& scanner, char byte) {
  if (scanner.candidate.empty() && byte != '\x1b') {
    Keep(scanner, std::string_view(&byte, 1));
    return std::nullopt;
  }
  scanner.candidate += byte;
  switch (ReportShape(scanner.candidate)) {
    case 2: {
      const CursorReport report = ReadReport(scanner.candidate);
      scanner.candidate.clear();
      return report;
    }
    case 1:
      return std::nullopt;
    default:
      break;
  }
  // Not a report after all: its bytes are the caller's, and the last one is looked at afresh
  // (it may be the ESC of the report that follows).
  scanner.candidate.pop_back();
  Keep(scanner, scanner.candidate);
  scanner.candidate.clear();
  return Scan(scanner, byte);
}

enum class AwaitEnd { kReport, kSilence, kCarrierLost };

// The most bytes taken from the line between two waits: a caller who types faster than the
// probe reads cannot keep it from its deadline, nor from the sysop's keys.
constexpr int kBytesPerPass = 1024;

// Reads the caller's bytes until a cursor report comes, kCharsetProbeTicks pass, or the carrier
// goes, however much the caller sends meanwhile. Every pass serves the sysop's hot keys and the
// request to end (CheckSysopKeys), which may end the call here. Bytes after the report stay on
// the line.
AwaitEnd AwaitReport(ReportScanner& scanner, CursorReport& report) {
  const std::uint32_t start = BiosTicks();
  for (;;) {
    for (int n = 0; n < kBytesPerPass && CallerLine.CharWaiting() != 0; ++n) {
      if (auto found = Scan(scanner, static_cast<char>(CallerLine.ReadChar()))) {
        report = *found;
        return AwaitEnd::kReport;
      }
    }
    if (CallerLine.CarrierLost() != 0) return AwaitEnd::kCarrierLost;
    CheckSysopKeys();
    if (pc::TicksBetween(start, BiosTicks()) >= kCharsetProbeTicks) return AwaitEnd::kSilence;
    pc::Current().Wait();
  }
}

constexpr std::string_view kAskCursor = "\x1b[6n";
// U+00E9 in UTF-8: one column on a UTF-8 terminal, two CP437 glyphs (and columns) on any other.
constexpr std::string_view kTwoByteCharacter = "\xC3\xA9";
constexpr std::string_view kEraseRow = "\r\x1b[K";

}  // namespace

namespace {

struct ProbeOutcome {
  int charset = kCharsetCp437;
  const char* how = "";  // for the log
};

ProbeOutcome Probe() {
  // The probe's bytes go out and come in as they are.
  const std::int16_t asked = DoorSession.CallerCharset;
  DoorSession.CallerCharset = kCharsetFindOut;
  ReportScanner scanner;
  CursorReport before;
  CursorReport after;
  ProbeOutcome outcome{kCharsetCp437, "no answer from the terminal"};
  // From the row's first column, so that the character cannot meet the right margin.
  SendToCaller(std::string("\r") + std::string(kAskCursor));
  AwaitEnd end = AwaitReport(scanner, before);
  if (end == AwaitEnd::kReport) {
    SendToCaller(std::string(kTwoByteCharacter) + std::string(kAskCursor));
    end = AwaitReport(scanner, after);
    if (end == AwaitEnd::kReport) {
      const bool oneColumn = after.row == before.row && after.column == before.column + 1;
      outcome = {oneColumn ? kCharsetUtf8 : kCharsetCp437, "the terminal's answer"};
    }
  }
  if (end == AwaitEnd::kCarrierLost) outcome.how = "the carrier went";
  if (end != AwaitEnd::kCarrierLost) SendToCaller(kEraseRow);
  // A report cut short is the caller's bytes after all.
  Keep(scanner, scanner.candidate);
  CallerLine.ReturnInput(scanner.held);
  DoorSession.CallerCharset = asked;
  return outcome;
}

}  // namespace

int ProbeCallerCharset() {
  if (!CallerLine.IsOpen()) return kCharsetCp437;
  return Probe().charset;
}

void SettleCallerCharsetUnasked() {
  const int asked = DoorSession.CallerCharset;
  int settled = kCharsetCp437;
  if (DoorSession.LocalMode == 0 && CallerLine.IsOpen() && DoorSession.Emulation < 2) {
    if (asked == kCharsetUtf8) {
      settled = kCharsetUtf8;
    } else if (asked == kCharsetFindOut && DoorSession.Emulation == 1) {
      settled = kCharsetFindOut;
    }
  }
  DoorSession.CallerCharset = static_cast<std::int16_t>(settled);
}

void SettleCallerCharset() {
  SettleCallerCharsetUnasked();
  if (DoorSession.CallerCharset != kCharsetFindOut) return;
  const ProbeOutcome outcome = Probe();
  DoorSession.CallerCharset = static_cast<std::int16_t>(outcome.charset);
  LogEvent(std::string("charset: ") + (outcome.charset == kCharsetUtf8 ? "UTF-8" : "CP437") + ", " +
           outcome.how);
}

}  // namespace wirefox
