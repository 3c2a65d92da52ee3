// Output to the caller and the console.
//
// Every byte for the caller leaves through SendText: the line first, then the console's
// interpreter (so the sysop sees the caller's screen, rendered from the same bytes), then one
// step of the call clock. Text for the sysop alone goes through ConsoleWrite; the status rows are
// written cell by cell with PutConsoleText, below the interpreter's window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wirefox {

// Line, console, one clock step. The clock step may end the call.
void SendText(std::string_view text);
// Line and console, without the clock step (the clock's own messages use it).
void SendTextNoRefresh(std::string_view text);
// The text and a line end, in one send.
void SendLine(std::string_view text);
// `count` line ends, one send each; nothing below 1.
void SendBlankLines(int count);
// Clears the caller's screen, then redraws the status rows. An ANSI caller gets "\e[0m\e[2J\e[H":
// ANSI-BBS terminals home the cursor on ESC [ 2 J, xterm-like ones do not, so the cursor is sent
// home as well. AVATAR and plain-text callers get ^L.
void ClearScreen();
// `text` as an ANSI caller's terminal takes a clear: each form feed (^L, which clears an ANSI-BBS
// terminal but not an xterm-like one) becomes "\e[2J\e[H". For AVATAR and plain-text callers,
// whose clear is ^L, the text as it is. For texts that clear with a form feed (the chat's opening,
// the pause hints).
std::string WithCallerClears(std::string_view text);
// Blanks all 25 rows of the console's screen and puts the hardware cursor at row 1, column 1.
// Nothing is sent to the caller and the interpreter's own cursor stays where it is.
void ClearLocalScreen();

// Feeds the text to the console's interpreter and then places the hardware cursor on its cursor,
// once per text.
void ConsoleWrite(std::string_view text);

// Writes the text as cells of one attribute straight into video memory from (row, column) on,
// uninterpreted, running on into the next row past column 80. Cells past the visible page land
// in memory that is never shown; nothing is ever written outside video memory.
void PutConsoleText(std::string_view text, int row, int column, int attribute);

// The text-video segment PutConsoleText writes to (B800h colour, B000h monochrome). On Linux both
// name the one console screen; the value is kept for the set-up code that chooses it.
void SetVideoWriterSegment(std::uint16_t segment);

// The display adapter: on Linux the console is always a colour screen, reported as 7 (VGA,
// colour). A test may set another code to reach the monochrome paths.
int VideoAdapterType();
void SetVideoAdapterTypeForTesting(int code);

// The video writer's segment and adapter code as a fresh process has them (0: not chosen yet).
void ResetVideoWriter();

}  // namespace wirefox
