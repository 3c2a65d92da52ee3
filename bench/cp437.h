// Code page 437 text as UTF-8: what a Unicode terminal has to be given to show the same screen as
// the console's video memory does.
#pragma once

#include <string>
#include <string_view>

namespace wirefox::bench {

// `cp437` with every byte from 20h up replaced by the UTF-8 form of its glyph (pc/cp437.h). Bytes
// below 20h stay as they are, so that the terminal still acts on CR, LF, ESC and the rest.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace wirefox::bench
