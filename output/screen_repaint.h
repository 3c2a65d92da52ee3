// Repainting the caller's screen from the console's mirror of it.
//
// The console's interpreter (output/console_state.h) reads every byte sent to the caller as the
// caller's terminal reads it, so the console's window rows (1 to DoorSession.WindowBottomRow)
// hold the caller's screen, with its cursor and current colour in ConsoleState. When something
// has drawn over the caller's screen (the sysop's chat or shell), the screen can be given back:
// copy it before, put the copy back on the console after, and send it to the caller again.
#pragma once

#include <array>
#include <cstdint>

#include "wirefox/pc/video.h"

namespace wirefox {

// The caller's screen as the console shows it: the cells of the window rows, the cursor and the
// current colour.
struct CallerScreenCopy {
  std::array<std::uint8_t, pc::kPageBytes> cells{};  // rows past `rows` are not used
  int rows = 0;                                      // window rows held; 0: nothing copied
  std::int16_t cursorRow = 1;
  std::int16_t cursorColumn = 1;
  std::int16_t attribute = 7;
};

// Copies the caller's screen from the console.
CallerScreenCopy CopyCallerScreen();

// Sends the caller the screen the console holds: the screen cleared (ANSI ESC [ 0 m ESC [ 2 J
// ESC [ H; AVATAR ^L), then every row from its first column with its colours (only the changes
// of attribute are sent, as SetColor sends them; blanks on black at the end of a row are left to
// the clear), then the cursor where the console's is and the console's current colour. Cells
// holding a byte the caller's terminal would act on rather than show (NUL, BEL; ^V and ^Y for
// AVATAR; for a caller whose line does not translate to UTF-8, every control byte) are sent as
// blanks. Goes to the caller only, in one send (SendToCaller, which translates for a UTF-8
// caller): the console already shows it. ANSI and AVATAR callers only: a plain-text caller (and
// a local run, where nothing is sent) gets nothing.
void RepaintCallerScreen();

// For an ANSI or AVATAR caller: puts `copy` back on the console (cells, cursor, colour; the
// hardware cursor on the cursor; the status rows are left alone) and repaints the caller's screen
// from it. For a plain-text caller, or an empty copy, does nothing: the caller's screen cannot be
// repainted, and the console goes on mirroring it as it is.
void RestoreCallerScreen(const CallerScreenCopy& copy);

}  // namespace wirefox
