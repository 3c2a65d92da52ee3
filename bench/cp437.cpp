/*
 * Turns code page 437 text into UTF-8: bytes below 20h pass through as their own code, and every
 * other byte is looked up as its glyph and encoded as one to three UTF-8 bytes.
 */
#include "bench/cp437.h"

#include <cstdint>

#include "wirefox/pc/cp437.h"

namespace wirefox::bench {

namespace {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // Two bytes cover U+0080 to U+07FF; for example, U+00C7 becomes C3 87.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {  // every glyph lies in the Basic Multilingual Plane
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    AppendUtf8(out, byte < 0x20 ? char32_t{byte} : pc::Cp437Glyph(byte));
  }
  return out;
}

}  // namespace wirefox::bench
