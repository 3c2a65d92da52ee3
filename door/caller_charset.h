// The caller's character set: what the door sends is CP437, and most terminals today show UTF-8.
//
// For a caller whose terminal is UTF-8 (DoorSession.CallerCharset 1) the serial line translates
// both ways (door/serial_line.h):
// - out: every byte the console draws as a glyph goes out as the UTF-8 of that glyph (box and
//   block characters, accented letters, the faces and arrows of bytes 1-31, the house for 127,
//   a no-break space for 255; ^V and ^Y, which the console draws as glyphs for callers who are
//   not AVATAR). The bytes the console acts on go out as they are: NUL, BEL, BS,
//   TAB, LF, FF, CR and ESC; so do whole escape sequences (ESC [,
//   parameters, the final byte; ESC and one more byte), even split between two sends.
// - in: UTF-8 typed by the caller comes back as CP437 keys. A character whose glyph is one of
//   bytes 128-255 becomes that byte; a character with no glyph, one whose glyph is a control byte
//   (the faces, the house), a surrogate, an overlong or otherwise malformed sequence becomes "?".
//   A character split between two reads waits for its last byte. A lead byte followed by a byte
//   that cannot continue it gives "?", and that byte is then read afresh, so the Enter or Esc
//   that follows a stray byte is never lost.
//
// The translation is never used for AVATAR callers: their codes carry bytes of any value.
//
// "Find out" (DoorSession.CallerCharset 2) asks the caller's terminal when the door opens, before
// the first screen; see SettleCallerCharset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wirefox {

// The values of DoorSession.CallerCharset.
enum CallerCharsetKind : int {
  kCharsetCp437 = 0,
  kCharsetUtf8 = 1,
  kCharsetFindOut = 2,
};

// Where the encoder stands in the caller-bound stream: in text, just after an ESC, or inside an
// ESC [ sequence. Kept across sends, since a sequence may be split between two of them.
struct Utf8EncoderState {
  int escape = 0;  // 0 text, 1 after ESC, 2 inside ESC [
  friend bool operator==(const Utf8EncoderState&, const Utf8EncoderState&) = default;
};

// Appends `cp437` to `out` as the UTF-8 a caller's terminal shows the same way.
void EncodeForCaller(Utf8EncoderState& state, std::string_view cp437, std::string& out);

// The bytes of a UTF-8 character received so far.
struct Utf8DecoderState {
  std::array<std::uint8_t, 4> bytes{};
  int have = 0;  // bytes received of the character under way; 0 between characters
  int need = 0;  // how many bytes it has in all
  friend bool operator==(const Utf8DecoderState&, const Utf8DecoderState&) = default;
};

// Feeds one byte from the caller; appends the keys it completes (none, one, or two when a
// broken sequence gives "?" and the byte itself stands alone) to `keys`.
void DecodeFromCaller(Utf8DecoderState& state, std::uint8_t byte, std::string& keys);

// How long the probe waits for each of the terminal's answers: 18 ticks, about a second.
inline constexpr std::uint32_t kCharsetProbeTicks = 18;

// The most bytes the caller types during the probe that are kept for the door to read as keys:
// the first ones, in order. The rest are dropped, as a flood of keys is at any prompt.
inline constexpr std::size_t kProbeKeptBytes = 256;

// Settles DoorSession.CallerCharset to 0 (CP437) or 1 (UTF-8) once the line is open, before the
// first screen:
// - local mode, no open line, and AVATAR callers: 0, whatever was asked;
// - 1 asked: 1 for ASCII and ANSI callers;
// - 2 asked: an ANSI caller's terminal is asked (ProbeCallerCharset); ASCII callers get 0;
// - anything else: 0.
// After asking the terminal it logs "charset: UTF-8" or "charset: CP437" and how it was found
// ("the terminal's answer", "no answer from the terminal", "the carrier went"). Asking may end
// the call (the sysop's hot keys and the request to end are served while the probe waits); the
// call clock should be running by then.
void SettleCallerCharset();

// The same without asking the terminal: DoorSession.CallerCharset is left at 2 when
// SettleCallerCharset would ask, and is otherwise settled as above. Never waits, sends nothing.
void SettleCallerCharsetUnasked();

// Asks the caller's terminal whether it shows UTF-8, on the open line, sending to the caller only:
// CR, ESC [ 6 n; the cursor report ESC [ row ; column R; the two bytes of U+00E9; ESC [ 6 n again.
// A step of one column on the same row is a UTF-8 terminal (1); two columns, any other answer, no
// answer within kCharsetProbeTicks of either question, or a lost carrier is CP437 (0). Then CR and
// ESC [ K erase what the probe drew (not after a lost carrier, when nothing more is sent). The
// reports never become keys; whatever else the caller sent meanwhile is handed back to the line
// (the first kProbeKeptBytes bytes; the rest are dropped) and read first, in order, and decoded
// once the charset is settled. The probe's bytes go out and come in untranslated whatever
// DoorSession.CallerCharset says, which it leaves as it found it.
//
// Each question ends within kCharsetProbeTicks whatever the caller sends: the probe reads at most
// a bounded number of bytes between two waits in pc::Current().Wait(), and every pass serves the
// sysop's hot keys, the request to end (SIGTERM) and the carrier watch (CheckSysopKeys), so
// Alt-X, Alt-H or a signal during the probe end the call the usual way, and it does not return.
// The CR first keeps the test character away from the right margin.
int ProbeCallerCharset();

}  // namespace wirefox
