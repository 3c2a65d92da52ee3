// Code page 437: the PC's character set, as the sysop's terminal shows it.
#pragma once

#include <cstdint>

namespace wirefox::pc {

// The Unicode character that shows byte `byte` as the PC's screen did: the glyphs of bytes 1 to
// 31 and 127 (smiling faces, card suits, arrows, the house), the accented letters, the box and
// block characters. Byte 0 and byte 255 show as blanks. Never a control character.
char32_t Cp437Glyph(std::uint8_t byte);

// The byte whose glyph is `glyph`, 1 to 255, or -1 when no byte shows it. ASCII characters give
// themselves (a blank gives 32, never 0 or 255); U+00A0, the no-break space, gives 255, the
// blank byte that is not an ordinary blank.
int Cp437ByteOf(char32_t glyph);

}  // namespace wirefox::pc
