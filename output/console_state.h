// The console's screen interpreter: the sysop's mirror of the caller's screen.
//
// Every byte sent to the caller (and every sysop-only text) is read here, byte by byte, as a
// terminal that understands ANSI escape sequences and the AVATAR codes ^V and ^Y would read it.
// Printable bytes are stored into the console's video memory at the console cursor in the
// current attribute; control bytes move the cursor; ESC [ sequences and AVATAR commands move the
// cursor, change the attribute and clear, scroll or fill parts of the screen.
//
// Everything happens inside a window of the 80 x 25 screen, by default columns 1 to 80 and rows
// 1 to 23: rows 24 and 25 belong to the status line and are never touched from here. After every
// byte the cursor lies inside the window and the video offset matches it; every cell store and
// every rectangle lies inside the window, whatever the bytes.
//
// The cursor and attribute kept here are also the program's record of the caller's cursor and
// colour: colour and cursor requests compare against them. Nothing here places the hardware
// cursor; the output primitive that feeds a text does that once per text.
//
// The state lives for the whole program: a sequence or an AVATAR command may be split across
// any number of calls and is completed by later bytes. Only the bytes themselves (and
// ResetConsole, and ResetConsoleRecord between calls) change the escape, music and AVATAR states.
//
// Plain bytes (escape state 0):
//   ^V          AVATAR command follows (AVATAR codes obeyed, see below; else a glyph)
//   ^Y c n      the character c, n times (AVATAR codes obeyed; else ^Y is a glyph)
//   ^L          attribute 3, then the window is cleared and the cursor goes to its top-left
//   ESC         starts an escape sequence
//   CR          column = window left
//   LF          row + 1; below the window bottom the window scrolls up one row instead
//   BS          right of window left: column - 1 and that cell blanked; else nothing
//   TAB         column = (column / 8) * 8 + 8, at most window right; nothing is erased
//   the rest    a glyph, bytes 0-7, 11, 14-21, 23, 24, 26, 28-31 and 127-255 included
//
// The AVATAR codes ^V and ^Y are obeyed only for a caller whose terminal speaks AVATAR
// (DoorSession.Emulation 2 or more) and only while DoorSession.LocalAvatar is not 0. Otherwise
// they are glyphs like the other C0 bytes, drawn as the caller's terminal draws them: an ANSI
// caller who types ^V ^Y sees them echoed as two symbols, and so does the sysop.
//
// ANSI: ESC [ n ; m H/f (position, relative to the window), A B C D (moves, 0 counts as 1),
// s u (save, restore), J (clear the window, whatever the parameter), K (clear to the end of the
// line), m (graphic renditions 0, 1, 5, 7, 30-37, 40-47), n (ignored), and ESC [ M F ... ^N
// (music: swallowed). A byte no state expects ends the sequence and is shown as a glyph; so is a
// digit that would follow a number of 199 or more. Parameters after the tenth are dropped.
//
// AVATAR (^V then the command): ^A attr, ^B blink, ^C ^D ^E ^F (cursor up, down, left, right),
// ^G clear to the end of the line, ^H row col, ^I insert mode on, ^J/^K lines top left bottom
// right (scroll an area up/down), ^L attr lines columns (clear an area), ^M attr char lines columns
// (fill an area), ^N delete a character, ^Y length pattern count (repeat a pattern). Parameter
// bytes are taken raw. Every command but ^I and ^Y switches insert mode off.
//
// Decisions on inputs that have no single right answer:
//
// - A repeat pattern of length 0 (^V ^Y 0) is an empty pattern: the count byte after it is still
//   read, so that the stream stays in step with the sender, and nothing is shown. A nested repeat
//   of length 0 inside a pattern likewise stands for nothing.
// - A scroll or clear rectangle whose corners are crossed after being brought into the window
//   (right left of left, or bottom above top; only ^V ^J and ^V ^K can give one) is empty: nothing
//   on the screen changes.
// - Repeats inside repeats. Before a pattern is shown, every complete nested repeat written
//   inside it (^V ^Y m, m bytes, k) is replaced by its inner pattern written k times; the result
//   is then fed through the interpreter `count` times, so a pattern may itself hold control
//   codes, sequences and further repeats. Repeats that complete while patterns are being fed run
//   at most kMaxRepeatDepth levels deep (the outermost repeat counts as one); a repeat that
//   completes at that depth is dropped: nothing is shown for it.
//
// The work bound. A byte could otherwise ask for unbounded work: nine bytes of nested repeats,
// ^V ^Y 5 ^V ^Y 1 ^L 255 255, ask for 65,025 window clears. The interpreter counts its work in
// ConsoleState.Work: one for every byte it reads (bytes fed by a repeat included), one for every
// cell it writes, blanks, moves or fills (a clear or scroll of a rectangle counts all its cells),
// and one for every byte of an expanded pattern. One outermost repeat command (^V ^Y, its length,
// its pattern and its count: length + 4 bytes) may spend at most kRepeatWorkPerByte for each of
// its bytes that the interpreter was given (bytes of it that an earlier repeat fed do not count),
// nested and completing repeats and ^Y character repeats met inside included. Before
// every byte a repeat feeds (and every glyph of a ^Y met inside) the spent work is compared with
// that allowance; once it is reached the rest of the repeat is cut: nothing more is shown for it,
// and the interpreter returns to plain text (escape, music and AVATAR states 0) so that the bytes
// after the command are read afresh. An expanded pattern is never built longer than the work
// left. The largest repeat without nesting (255 bytes, 255 times) stays well inside its
// allowance and is shown whole, and so is everything the door itself sends.
//
// Every byte outside a repeat costs at most kMaxByteWork (a ^Y character repeat of 255 glyphs
// that scrolls the whole screen every few glyphs), and a repeat may overrun its allowance by at
// most one such byte. So, from a fresh interpreter (or whenever no command is half read), any n
// bytes, in any pieces, cost at most kConsoleWorkPerByte * n.
//
// An expanded pattern holds at most 255 x 255 bytes, and one buffer per level is kept and
// reused, so memory stays bounded too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "wirefox/pc/video.h"

namespace wirefox {

// PC colour number for ANSI colour index 0 to 7.
inline constexpr std::array<std::uint8_t, 8> AnsiToPcColor = {0, 4, 2, 6, 1, 5, 3, 7};

// AVATAR commands whose parameter bytes are being gathered, beside the command bytes themselves
// (^A = 1, ^H = 8, ^J = 10, ^K = 11, ^L = 12, ^M = 13, and ^Y = 25, which gathers the pattern's
// length).
inline constexpr std::int16_t kAvatarRepeatCharacter = 256;  // plain ^Y: character and count
inline constexpr std::int16_t kAvatarPatternBytes = 257;     // ^V ^Y: the pattern itself
inline constexpr std::int16_t kAvatarPatternCount = 258;     // ^V ^Y: the count after the pattern

inline constexpr int kMaxRepeatDepth = 4;
// The work one outermost repeat command may spend for each of its bytes (see the work bound).
inline constexpr std::uint64_t kRepeatWorkPerByte = 8192;
// The most one byte outside a repeat costs: a ^Y count byte (1) showing 255 glyphs (255) that
// scroll the 80 x 25 screen at most 255 / width + 1 times (255 * 25 + 80 * 25 cells).
inline constexpr std::uint64_t kMaxByteWork = 1 + 255 + 255 * 25 + 80 * 25;  // 8631
// The work bound: n bytes cost at most this much times n. A repeat command of L >= 4 bytes costs
// at most L (read) + L * kRepeatWorkPerByte + kMaxByteWork (the overrun) <= L * (1 +
// kRepeatWorkPerByte + kMaxByteWork / 4); any other byte at most kMaxByteWork.
inline constexpr std::uint64_t kConsoleWorkPerByte = 16384;
static_assert(kConsoleWorkPerByte >= 1 + kRepeatWorkPerByte + kMaxByteWork / 4 + 1);
static_assert(kConsoleWorkPerByte >= kMaxByteWork);

inline constexpr int kConsoleParameters = 11;

// The console interpreter's state: one record for the program. Other parts of the door read the
// cursor and the attribute; only the operations below change the record.
struct ConsoleStateRecord {
  std::int16_t CursorColumn = 1;  // 1-based screen coordinates, always inside the window
  std::int16_t CursorRow = 1;
  std::int16_t WindowLeft = 1;  // the window, inclusive, 1-based
  std::int16_t WindowTop = 1;
  std::int16_t WindowRight = 80;
  std::int16_t WindowBottom = 23;
  std::int16_t SavedColumn = 1;  // cursor saved by ESC [ s
  std::int16_t SavedRow = 1;
  std::int16_t Attribute = 7;  // current PC text attribute
  std::int16_t PageOffset = 0;
  std::int16_t BytesPerRow = 160;
  // Byte offset of the cursor cell in video memory:
  // (CursorColumn - 1) * 2 + (CursorRow - 1) * BytesPerRow + PageOffset.
  std::int16_t VideoOffset = 0;
  std::int16_t EscapeState = 0;  // 0 plain text, 1 after ESC, 2 inside a sequence or command
  std::array<std::int16_t, kConsoleParameters> Parameters{};  // all 1 when ESC [ is read
  std::int16_t ParameterCount = 0;                            // 0 .. 10
  std::int16_t Number = 0;                                    // the number being read
  std::int16_t HaveNumber = 0;                                // 1 once a digit was seen
  std::int16_t MusicState = 0;     // 0 none, 1 after ESC [ M, 2 inside a music string
  std::int16_t AvatarState = 0;    // 0 none, -1 command byte expected, n > 0 bytes to gather
  std::int16_t AvatarCommand = 0;  // the command whose parameter bytes are being gathered
  std::string AvatarBytes;         // parameter bytes gathered so far
  std::int16_t InsertMode = 0;     // AVATAR insert mode, 0 or 1
  std::string Pattern;             // the pattern of a pending AVATAR repeat-pattern command

  // The video memory written to; chosen by ResetConsole and SelectConsoleVideo, and taken from
  // the installed platform on first use when neither ran.
  pc::VideoMemory* Video = nullptr;
  // The work done since ResetConsole (see the work bound): bytes read and cells touched.
  std::uint64_t Work = 0;
  // Bytes of the AVATAR command being read that were given from outside a repeat.
  std::uint64_t CommandBytes = 0;
  // Repeat-pattern bookkeeping: patterns being fed now, the value of Work at which the outermost
  // repeat is cut, whether it was, and one reusable buffer per level for the expanded patterns.
  int RepeatDepth = 0;
  std::uint64_t RepeatWorkEnd = 0;
  bool RepeatTruncated = false;
  std::array<std::string, kMaxRepeatDepth> RepeatScratch;

  friend bool operator==(const ConsoleStateRecord&, const ConsoleStateRecord&) = default;
};

extern ConsoleStateRecord ConsoleState;

// Interprets one byte (its low 8 bits).
void ConsolePutChar(int code);

// Feeds every byte of `text` to the interpreter, in order, into the installed platform's video
// memory (SelectConsoleVideo first). Same result as ConsolePutChar byte by byte, but a run of
// glyphs goes straight into video memory. The hardware cursor is not moved.
void ConsolePutText(std::string_view text);

// Makes the interpreter write into the installed platform's video memory.
void SelectConsoleVideo();

// Every field back to its initial value (attribute 7, all states 0, insert mode off), the
// installed platform's video memory selected, then SetConsoleWindow(1, 1, 80, 23).
void ResetConsole();

// The record as a fresh process has it, no video memory chosen (the installed platform's is taken
// on first use). Needs no installed platform: what is between calls uses this, what opens the
// door uses ResetConsole.
void ResetConsoleRecord();

// Page offset 0, 160 bytes per row and the window 1, 1, 80, 25; then, when 1 <= left <= right <=
// 80 and 1 <= top <= bottom <= 25, the given window instead. The cursor and the saved cursor go
// to the window's top-left corner. An invalid request thus leaves the whole screen as the window.
void SetConsoleWindow(int left, int top, int right, int bottom);

// --- Internal operations, on the console screen ------------------------------------------------

// Recomputes the video offset from the cursor.
void UpdateVideoOffset();
// Limits the column to window left..right and the row to window top..bottom.
void ClipToWindow(std::int16_t& column, std::int16_t& row);
// Blanks the window in the current attribute; the cursor goes to the window's top-left corner.
void ClearWindow();
// Scrolls the window up one row; the new bottom row is blank in the current attribute. The
// cursor does not move.
void ScrollWindowUp();
// Scrolls the rectangle (1-based, inclusive) up or down by `lines` rows, blanks in `attribute`.
// `lines` 0 stands for DoorSession.WindowBottomRow; the count then goes to the scroll as the BIOS
// register AL would hold it (its low 8 bits), and 0 there blanks the whole rectangle. A crossed
// rectangle is empty: nothing changes (see pc/video.h).
void ScrollArea(pc::ScrollDirection direction, int top, int left, int bottom, int right, int lines,
                int attribute);
// Expands the nested repeats inside `pattern` and feeds the result `count` times (0 shows
// nothing); see the limits and the work bound at the top of this file. Outside a repeat this is
// an outermost repeat, which may spend kRepeatWorkPerByte times `commandBytes` (the bytes of its
// command the interpreter was given); inside one it shares the outermost repeat's allowance.
void RepeatPattern(std::string_view pattern, int count, std::uint64_t commandBytes);

}  // namespace wirefox
