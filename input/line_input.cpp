#include "wirefox/input/line_input.h"

#include <algorithm>
#include <cstddef>

#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/ascii.h"

namespace wirefox {

namespace {

constexpr char kBackspaceByte = 8;
constexpr char kReturnByte = 13;
constexpr char kEscapeByte = 27;
constexpr char kDeleteByte = 127;

// The widest LineInput field: the largest count a cursor movement can carry.
constexpr long long kWidestField = 32767;

std::string OneByte(char c) {
  return std::string(1, c);
}

// What an "x" slot takes: printable bytes, the code page's glyphs above 127 included; never a
// space (a blank slot is an empty one), a control byte or 127.
bool Printable(char c) {
  const auto code = static_cast<unsigned char>(c);
  return (code >= 33 && code <= 126) || code >= 128;
}

// Backspace: byte 8, or DEL (127), which Linux terminals, tmux and PuTTY send for that key.
bool IsBackspace(char c) {
  return c == kBackspaceByte || c == kDeleteByte;
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// The mask character at a 1-based position, or 0 outside the mask.
char MaskAt(std::string_view mask, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > mask.size()) return 0;
  return mask[static_cast<std::size_t>(position) - 1];
}

// Whether the key `c` may go into the slot that mask character `slot` describes.
bool SlotTakes(char slot, char c) {
  if (slot == '9') return Digit(c);
  if (slot == 'x') return Printable(c);
  return false;  // a literal, or past the end of the mask: nothing to type into
}

// Every slot of the mask holds something other than a blank.
bool MaskFilled(std::string_view mask, const std::string& result) {
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (IsMaskSlot(mask, static_cast<int>(i) + 1) == 1 && result[i] == ' ') return false;
  }
  return true;
}

// The break of a line that has outgrown `width` (1-based position of a space, 0 for none): for i
// = 1 to width - 1 the first space at or after position i, the last one found. That is the first
// space at or after position min(width - 1, last space), found here in one search.
int WrapBreak(const std::string& current, int width) {
  const std::size_t last = current.rfind(' ');
  if (width < 2 || last == std::string::npos) return 0;
  const std::size_t from = std::min(static_cast<std::size_t>(width - 1), last + 1);  // 1-based
  return static_cast<int>(current.find(' ', from - 1)) + 1;
}

}  // namespace

void LineInput(std::string_view prompt, std::string& result, int foreground, int background,
               int maximum) {
  const int remembered = ConsoleState.Attribute;
  SendText(prompt);
  result.clear();
  const bool upper = maximum < 0;
  const long long requested = upper ? -static_cast<long long>(maximum) : maximum;
  const auto width = static_cast<std::size_t>(std::min(requested, kWidestField));
  SetColor(foreground, background);
  // A plain-text terminal shows no field colour: its field is not painted, and the cursor stays
  // where the prompt left it.
  if (width > 0 && GetEmulation() > 0) {
    SendText(std::string(width, ' '));
    CursorLeft(static_cast<int>(width));  // ESC [ 0 D would still move one column
  }
  for (;;) {
    IdleTick();
    const std::string key = WaitEditKey();
    if (key.size() != 1) continue;  // a cursor key from either side, or another console key
    const char c = upper ? pc::AsciiUpper(key[0]) : key[0];
    if (c == 0) continue;  // a caller's NUL
    if (c == kReturnByte) {
      SetColor(remembered % 16, remembered / 16);
      SendBlankLines(1);
      return;
    }
    if (c == kEscapeByte) {
      EraseLeft(static_cast<int>(result.size()));
      result.clear();
    } else if (IsBackspace(c)) {
      if (!result.empty()) {
        result.pop_back();
        EraseLeft(1);
      }
    } else if (result.size() < width) {
      SendText(OneByte(c));
      result.push_back(c);
    }
  }
}

int IsMaskSlot(std::string_view mask, int position) {
  if (position < 1) return 0;
  if (static_cast<std::size_t>(position) > mask.size()) return 1;
  const char c = mask[static_cast<std::size_t>(position) - 1];
  return c == '9' || c == 'x' ? 1 : 0;
}

int MaskedInput(std::string_view mask, std::string& result) {
  const int length = static_cast<int>(mask.size());
  result.clear();
  for (int i = 1; i <= length; ++i) {
    const char shown = IsMaskSlot(mask, i) == 1 ? ' ' : MaskAt(mask, i);
    result.push_back(shown);
    SendText(OneByte(shown));
  }
  if (length > 0) CursorLeft(length);  // ESC [ 0 D would still move one column
  int pos = 1;
  for (;;) {
    while (IsMaskSlot(mask, pos) == 0) {
      SendText(OneByte(MaskAt(mask, pos)));
      ++pos;
    }
    const std::string key = WaitNavKey();
    if (key == KeyRight) {
      if (pos < length) {
        ++pos;
        CursorRight(1);
      }
    } else if (key == KeyLeft) {
      do {
        --pos;
        if (pos < 1) {
          pos = 1;
        } else {
          CursorLeft(1);
        }
      } while (pos > 1 && IsMaskSlot(mask, pos) == 0);
    } else if (key == KeyHome) {
      if (pos > 1) CursorLeft(pos - 1);
      pos = 1;
    } else if (key == KeyEnd) {
      if (const int n = length - pos; n > 0) {
        CursorRight(n);
        pos = length;
      }
    } else if (key.size() == 1) {
      const char c = key[0];
      if (IsBackspace(c)) {
        if (pos > 1) {
          do {
            --pos;
            if (IsMaskSlot(mask, pos) == 1) {
              EraseLeft(1);
              if (pos <= length) result[static_cast<std::size_t>(pos) - 1] = ' ';
            } else {
              CursorLeft(1);
            }
          } while (pos > 1 && IsMaskSlot(mask, pos) == 0);
        }
      } else if (c == kReturnByte) {
        if (MaskFilled(mask, result)) return 1;
      } else if (SlotTakes(MaskAt(mask, pos), c)) {
        SendText(key);
        result[static_cast<std::size_t>(pos) - 1] = c;
        ++pos;
      }
    }
  }
}

void TextBlockInput(std::vector<std::string>& lines, int maximumLines, int column, int width,
                    int escapeIgnored) {
  lines.clear();
  MoveCursor(ConsoleState.CursorRow, column);
  if (maximumLines < 1 || width < 1) return;  // no room for anything
  const auto full = static_cast<std::size_t>(width);
  const auto NextRow = [column] { MoveCursor(ConsoleState.CursorRow + 1, column); };
  std::string current;
  while (static_cast<int>(lines.size()) < maximumLines) {
    const std::string key = WaitEditKey();
    if (key.size() != 1) continue;  // a cursor key from either side, or another console key
    const char c = key[0];
    if (c == kReturnByte) {
      lines.push_back(current);
      current.clear();
      NextRow();
    } else if (IsBackspace(c)) {
      if (!current.empty()) {
        current.pop_back();
        SendText(Backspace);
      }
    } else if (c == kEscapeByte) {
      if (escapeIgnored == 0) {
        lines.push_back(current);
        return;
      }
    } else {
      current.push_back(c);
      const bool lastLine = static_cast<int>(lines.size()) == maximumLines - 1;
      if (current.size() > full && !lastLine) {
        const int s = WrapBreak(current, width);
        if (s > 0 && s < width) {
          lines.push_back(current.substr(0, static_cast<std::size_t>(s)));
          EraseLeft(width - s);
          NextRow();
          current.erase(0, static_cast<std::size_t>(s));
          SendText(current);
        } else {
          lines.push_back(current.substr(0, full));
          current = key;
          NextRow();
          SendText(current);
        }
      } else {
        SendText(key);
      }
      if (current.size() >= full && static_cast<int>(lines.size()) == maximumLines - 1) {
        lines.push_back(current);
        return;
      }
    }
  }
}

}  // namespace wirefox
