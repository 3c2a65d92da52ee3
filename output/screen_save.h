// The console screen as an ANSI picture: code-page-437 bytes and ANSI colour sequences, 80
// columns, the way screen files are drawn, so that any ANSI viewer (or ansilove, which turns it
// into a PNG) shows what the sysop's console showed.
#pragma once

#include <string>

#include "wirefox/pc/video.h"

namespace wirefox {

// The 25 rows of `video`, top to bottom. Each attribute change starts with ESC [ 0 m and then
// sets bright (1), blink (5), the foreground (30-37) and the background (40-47). A row ends with
// CR LF, except a row whose last cell is not a plain blank: it fills all 80 columns and the
// viewer moves on to the next row by itself. Blanks in the default colours (light grey on black)
// at the end of a row are left out. The picture ends with ESC [ 0 m.
//
// A cell holds a byte that shows as a glyph on the console but that an ANSI viewer would act on
// as a control (BEL, BS, TAB, LF, FF, CR, ^Z, ESC): it is saved as "?". Byte 0 is saved as a
// blank.
std::string ScreenAsAnsi(const pc::VideoMemory& video);

// Writes the console's screen (the installed platform's video memory) to `path` as above. On
// failure returns false and says why in `error`, naming the file.
bool SaveScreenAsAnsi(const std::string& path, std::string& error);

}  // namespace wirefox
