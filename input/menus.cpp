#include "wirefox/input/menus.h"

#include <algorithm>
#include <string>

#include "wirefox/door/housekeeping.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/boxes.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {

namespace {

std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

bool IsDigit(const std::string& key) {
  return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}

bool IsBackspaceKey(const std::string& key) {
  return key == "\b" || key == "\x7f";
}

// The plain-text form of both menus, for a caller whose terminal has no cursor movement: the
// items one a line, numbered from 1, then "Choice [p]: " on the next. The caller types an item's
// number (echoed; Backspace takes a digit back) and Return, or Return alone for item `preset`; a
// number that no further digit could make a larger item number chooses at once, so that a menu
// of up to 9 items takes one key. A number that names no item is rubbed out. With `hotKeys`, a
// key other than a digit that is the first character of an item (letter case counts; the first
// such item) chooses it at once, while no digit is typed. Cursor keys do nothing here. Ends with
// a line end; returns the item's number.
int PlainMenu(const std::vector<std::string>& list, int count, int preset, bool hotKeys) {
  if (ConsoleState.CursorColumn > ConsoleState.WindowLeft) SendBlankLines(1);
  const int digits = static_cast<int>(NumText(count).size());
  for (int i = 1; i <= count; ++i) {
    const std::string number = NumText(i);
    SendLine(Blanks(2 + digits - static_cast<int>(number.size())) + number + ") " +
             list[static_cast<std::size_t>(i - 1)]);
  }
  SendText("Choice [" + NumText(preset) + "]: ");
  std::string typed;
  const auto chosen = [](int number) {
    SendBlankLines(1);
    return number;
  };
  for (;;) {
    const std::string key = WaitNavKey();
    if (IsDigit(key)) {
      typed += key;
      SendText(key);
      const long value = std::stol(typed);
      if (value * 10 <= count && value > 0) continue;  // a longer number may follow
      if (value >= 1 && value <= count) return chosen(static_cast<int>(value));
      EraseLeft(static_cast<int>(typed.size()));
      typed.clear();
    } else if (key == "\r") {
      if (typed.empty()) return chosen(preset);
      // Only a number that could still grow is left typed, and that is an item's number.
      return chosen(std::stoi(typed));
    } else if (IsBackspaceKey(key)) {
      if (!typed.empty()) {
        typed.pop_back();
        EraseLeft(1);
      }
    } else if (hotKeys && typed.empty() && key.size() == 1) {
      for (int i = 1; i <= count; ++i) {
        const std::string& text = list[static_cast<std::size_t>(i - 1)];
        if (!text.empty() && text[0] == key[0]) {
          SendText(key);
          return chosen(i);
        }
      }
    }
  }
}

}  // namespace

void SplitItems(std::string_view text, std::vector<std::string>& list, int& count,
                std::string_view separator) {
  list.clear();
  count = 0;
  std::size_t position = 0;
  if (!separator.empty()) {
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, position)) {
      list.emplace_back(text.substr(position, found - position));
      position = found + 1;
    }
  }
  if (!text.empty()) list.emplace_back(text.substr(std::min(position, text.size())));
  count = static_cast<int>(list.size());
}

void SelectMenu(std::string_view items, int initial, int& result) {
  const int start = ConsoleState.CursorColumn;
  std::vector<std::string> list;
  int n = 0;
  SplitItems(items, list, n, ";");
  if (n < 1 || n > kSelectMenuItems) {
    FatalError("SelectMenu was given " + NumText(n) + " items; it shows 1 to " +
               NumText(kSelectMenuItems));
  }
  if (GetEmulation() <= 0) {
    result = PlainMenu(list, n, std::clamp(initial, 1, n), false);
    SetColor(14, 1);
    return;
  }
  // Item i (from 0) starts `offset[i]` columns after the bar's start: each item takes its length
  // plus four blanks, and one black column follows it.
  std::vector<int> offset(list.size(), 0);
  for (std::size_t i = 1; i < list.size(); ++i)
    offset[i] = offset[i - 1] + static_cast<int>(list[i - 1].size()) + 5;
  const auto item = [&list](int number) -> const std::string& {
    return list[static_cast<std::size_t>(number - 1)];
  };
  const auto bracketColumn = [&](int number) {
    return start + offset[static_cast<std::size_t>(number - 1)] + 1;
  };

  for (const std::string& text : list) {
    SetColor(7, 1);
    SendText("  " + text + "  ");
    SetColor(7, 0);
    SendText(" ");
  }
  SetColor(15, 1);

  int current = std::clamp(initial, 1, n);
  int shown = 0;
  for (;;) {
    if (shown != current) {
      const int row = ConsoleState.CursorRow;
      if (shown != 0) {
        SetColor(7, 1);
        MoveCursor(row, bracketColumn(shown));
        SendText(" " + item(shown) + " ");
      }
      MoveCursor(row, bracketColumn(current));
      SetColor(14, 1);
      SendText("[");
      SetColor(15, 1);
      SendText(item(current));
      SetColor(14, 1);
      SendText("]");
      shown = current;
    }
    const std::string key = WaitNavKey();
    if (key == KeyRight || key == "6" || key == " " || key == KeyDown) {
      current = current < n ? current + 1 : 1;
    } else if (key == KeyLeft || key == "4" || key == KeyUp) {
      current = current > 1 ? current - 1 : n;
    } else if (key == KeyHome || key == "7") {
      current = 1;
    } else if (key == KeyEnd || key == "1") {
      current = n;
    } else if (key == "\r") {
      result = current;
      return;
    }
  }
}

void BoxMenu(std::string_view title, const std::vector<std::string>& items, int count, int& result,
             int normal, int hot, int background, int top, int style, int shadow) {
  if (count < 1 || static_cast<std::size_t>(count) > items.size()) {
    FatalError("BoxMenu was asked to show " + NumText(count) + " items of a list of " +
               NumText(static_cast<int>(items.size())));
  }
  const int oldForeground = ConsoleState.Attribute % 16;
  const int oldBackground = ConsoleState.Attribute / 16;
  if (GetEmulation() <= 0) {
    SendLine(title);
    result = PlainMenu(items, count, 1, true);
    return;
  }
  const auto item = [&items](int number) -> const std::string& {
    return items[static_cast<std::size_t>(number - 1)];
  };
  int width = 0;
  for (int i = 1; i <= count; ++i)
    width = std::max(width, static_cast<int>(item(i).size()));
  const int left = (80 - width) / 2;
  const int right = left + width;
  const int bottom = top + count;

  SetColor(normal, background);
  DrawBox(left - 3, top, right + 4, bottom + 3, style, shadow);
  MoveCursor(top, left - 1);
  SendText(title);
  MoveCursor(top + 1, left - 2);
  SendText(Blanks(width + 6));
  for (int i = 1; i <= count; ++i) {
    const std::string& text = item(i);
    MoveCursor(top + i + 1, left - 2);
    SendText(Blanks(3));
    SetColor(hot, background);
    SendText(text.substr(0, 1));
    SetColor(normal, background);
    SendText((text.empty() ? std::string() : text.substr(1)) +
             Blanks(width - static_cast<int>(text.size()) + 3));
  }
  MoveCursor(top + count + 2, left - 2);
  SendText(Blanks(width + 6));

  int selected = 1;
  int pointed = 0;
  const auto drawPointer = [&] {
    if (selected == pointed) return;
    MoveCursor(top + pointed + 1, left - 1);
    SendText(" ");
    MoveCursor(top + pointed + 1, right + 2);
    SendText(" ");
    MoveCursor(top + selected + 1, left - 1);
    SendText(">");
    MoveCursor(top + selected + 1, right + 2);
    SendText("<\x1b[D");  // back onto the "<", whatever the emulation
    pointed = selected;
  };
  drawPointer();

  for (;;) {
    IdleTick();
    std::string key = ReadNavKey();
    if (key == KeyUp || key == "8") {
      --selected;
    } else if (key == KeyDown || key == "2") {
      ++selected;
    } else if (key == KeyHome || key == "7") {
      selected = 1;
    } else if (key == KeyEnd || key == "1") {
      selected = count;
    }
    if (selected < 1) selected = count;
    if (selected > count) selected = 1;
    drawPointer();
    // Hot keys: an item's first character, letter case and all; the first such item wins.
    if (key.size() == 1) {
      for (int i = 1; i <= count; ++i) {
        if (!item(i).empty() && item(i)[0] == key[0]) {
          selected = i;
          key = "\r";
          break;
        }
      }
    }
    if (key == "\r") {
      result = selected;
      SetColor(oldForeground, oldBackground);
      return;
    }
  }
}

}  // namespace wirefox
