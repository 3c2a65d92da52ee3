#include "wirefox/pc/console_keys.h"

#include <curses.h>

#include <array>

#include "wirefox/pc/cp437.h"

namespace wirefox::pc {

namespace {

constexpr std::uint8_t kEscape = 27;

// The scan code of the key that types the ASCII character `c` on a US keyboard, 0 for none.
std::uint8_t ScanCodeOf(std::uint8_t c) {
  static constexpr char kRow1[] = "1234567890-=";  // 02h ..
  static constexpr char kRow2[] = "qwertyuiop[]";  // 10h ..
  static constexpr char kRow3[] = "asdfghjkl;'`";  // 1Eh ..
  static constexpr char kRow4[] = "\\zxcvbnm,./";  // 2Bh ..
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  static constexpr char kShifted1[] = "!@#$%^&*()_+";
  static constexpr char kShifted2[] = "QWERTYUIOP{}";
  static constexpr char kShifted3[] = "ASDFGHJKL:\"~";
  static constexpr char kShifted4[] = "|ZXCVBNM<>?";
  struct Row {
    const char* plain;
    const char* shifted;
    std::uint8_t first;
  };
  static constexpr Row kRows[] = {{kRow1, kShifted1, 0x02},
                                  {kRow2, kShifted2, 0x10},
                                  {kRow3, kShifted3, 0x1E},
                                  {kRow4, kShifted4, 0x2B}};
  for (const Row& row : kRows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      if (row.plain[i] == static_cast<char>(c) || row.shifted[i] == static_cast<char>(c))
        return static_cast<std::uint8_t>(row.first + i);
    }
  }
  switch (c) {
    case kEscape:
      return 0x01;
    case 8:
      return 0x0E;
    case 9:
      return 0x0F;
    case 13:
    case 10:
      return 0x1C;
    case ' ':
      return 0x39;
    default:
      break;
  }
  // Control characters: Ctrl with a letter gives that letter's key.
  if (c >= 1 && c <= 26) return ScanCodeOf(static_cast<std::uint8_t>(c - 1 + 'a'));
  return 0;
}

// The PC's extended key for a key code of the terminal library; 0 for a key the PC lacks.
std::uint8_t ExtendedScanCode(int keyCode) {
  switch (keyCode) {
    case KEY_UP:
      return 0x48;
    case KEY_DOWN:
      return 0x50;
    case KEY_RIGHT:
      return 0x4D;
    case KEY_LEFT:
      return 0x4B;
    case KEY_HOME:
      return 0x47;
    case KEY_END:
      return 0x4F;
    case KEY_IC:
      return 0x52;
    case KEY_DC:
      return 0x53;
    case KEY_PPAGE:
      return 0x49;
    case KEY_NPAGE:
      return 0x51;
    case KEY_F(11):
      return 0x85;
    case KEY_F(12):
      return 0x86;
    default:
      break;
  }
  if (keyCode >= KEY_F(1) && keyCode <= KEY_F(10))
    return static_cast<std::uint8_t>(0x3B + keyCode - KEY_F(1));
  return 0;
}

// The Alt combination of the ASCII key `c`; nothing (scan 0) when the PC had none.
KeyStroke AltKey(std::uint8_t c) {
  KeyStroke key{0, 0, true};
  if (c >= '1' && c <= '9') {
    key.scan = static_cast<std::uint8_t>(0x78 + c - '1');
  } else if (c == '0') {
    key.scan = 0x81;
  } else if (c == '-') {
    key.scan = 0x82;
  } else if (c == '=') {
    key.scan = 0x83;
  } else if (c >= 0x21 && c <= 0x7E) {
    key.scan = ScanCodeOf(c);
  }
  return key;
}

bool IsText(const TerminalInput& input, char c) {
  return !input.isKeyCode && input.value == c;
}

}  // namespace

int Cp437FromUnicode(char32_t codePoint) {
  // ASCII text is itself; the glyphs of the control bytes are never typed as such.
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  if (codePoint == 0xA0) return 255;
  for (int byte = 128; byte < 255; ++byte) {
    if (Cp437Glyph(static_cast<std::uint8_t>(byte)) == codePoint) return byte;
  }
  return -1;
}

void DecodeConsoleKeys(const std::vector<TerminalInput>& burst, std::deque<KeyStroke>& keys) {
  for (std::size_t i = 0; i < burst.size(); ++i) {
    const TerminalInput& input = burst[i];
    if (input.isKeyCode) {
      if (input.value == KEY_BACKSPACE) {
        keys.push_back(KeyStroke{8, 0x0E, false});
      } else if (input.value == KEY_ENTER) {
        keys.push_back(KeyStroke{13, 0x1C, false});
      } else if (const std::uint8_t scan = ExtendedScanCode(input.value); scan != 0) {
        keys.push_back(KeyStroke{0, scan, false});
      }
      continue;
    }
    const int byte = Cp437FromUnicode(static_cast<char32_t>(input.value));
    if (byte < 0) continue;
    const auto c = static_cast<std::uint8_t>(byte);
    if (c == kEscape && i + 2 < burst.size() && IsText(burst[i + 1], '[')) {
      // A control sequence the terminal library did not know (Ctrl with a cursor key, say):
      // ESC [, parameter and intermediate bytes, one final byte. Dropped whole, so that none of it
      // reaches the door as typed keys.
      std::size_t k = i + 2;
      while (k < burst.size() && !burst[k].isKeyCode && burst[k].value >= 0x20 &&
             burst[k].value <= 0x3F)
        ++k;
      if (k < burst.size() && !burst[k].isKeyCode && burst[k].value >= 0x40 &&
          burst[k].value <= 0x7E) {
        i = k;
        continue;
      }
    }
    if (c == 127) {  // the terminal's Backspace key, when its description says otherwise
      keys.push_back(KeyStroke{8, 0x0E, false});
      continue;
    }
    if (c == kEscape && i + 1 < burst.size() && !burst[i + 1].isKeyCode &&
        burst[i + 1].value >= 0x21 && burst[i + 1].value <= 0x7E) {
      const KeyStroke alt = AltKey(static_cast<std::uint8_t>(burst[i + 1].value));
      if (alt.scan != 0) {
        keys.push_back(alt);
        ++i;
        continue;
      }
    }
    keys.push_back(KeyStroke{c, ScanCodeOf(c), false});
  }
}

}  // namespace wirefox::pc
