// Selection menus: the caller (or the sysop at the console) picks one of a few choices with the
// cursor keys, keypad digits or the space bar and confirms with Return.
//
// Both menus read their keys with ReadNavKey, so a caller's ESC [ A / B / C / D / H / K moves them
// as the console's cursor keys do, and run the idle housekeeping before every key: the call
// clock, the inactivity time-out, the carrier watch and the sysop's hot keys stay active while a
// menu waits, and the call may end there (the menu then never returns).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wirefox {

// The most items SelectMenu shows.
inline constexpr int kSelectMenuItems = 10;

// Cuts `text` at every occurrence of `separator` into `list` (the first item in list[0]) and sets
// `count` to the number of items. After a separator found at some position the next item starts
// one character further on, so only one character of a longer separator is skipped. A text that
// is not empty ends with one more item, possibly empty: "QUIT;Dial Next Number" gives 2 items,
// "A;" gives "A" and "", and "" gives none. An empty separator cuts nothing: the whole text is
// one item.
void SplitItems(std::string_view text, std::vector<std::string>& list, int& count,
                std::string_view separator);

// A bar of choices on the current row, starting at the cursor: the items of `items` (separated by
// ";"), each in grey on blue with two blanks either side, one black column between them. The
// current item is framed by yellow brackets. Right, Down, space and "6" go to the next item, Left,
// Up and "4" to the one before (both wrap round), Home and "7" to the first, End and "1" to the
// last; Return ends the menu with `result` the chosen item's number (1 for the first). The colour
// is left at yellow on blue: the caller sets its own next.
//
// `initial` is the item chosen at first; one outside 1 .. the number of items is taken as the
// nearest item. A menu of no items or of more than kSelectMenuItems is a fault of the door that
// asks for it: the door leaves through FatalError with a message that says so.
//
// A plain-text caller (emulation 0 or less), whose terminal has no cursor movement, gets the
// numbered form instead, with no escape byte: the items one a line ("  1) QUIT"), then
// "Choice [i]: " with `initial` as the preset. The caller types an item's number and Return, or
// Return alone for the preset; a number that no further digit could make a larger item number
// chooses at once (any digit of a menu of up to 9 items). A number that names no item is rubbed
// out, Backspace (8 or DEL) takes a digit back, every other key (the cursor keys too) does
// nothing. The menu ends with a line end.
void SelectMenu(std::string_view items, int initial, int& result);

// A vertical list in a box centred on the screen from row `top` down, the title on the top border,
// the first letter of every item in the colour `hot`, the rest in `normal`, on `background`. A ">"
// and "<" pointer marks the current item; Up and "8" move it up, Down and "2" down (both wrap
// round), Home and "7" to the first item, End and "1" to the last. Return chooses the current
// item; the first character of an item, typed exactly (letter case counts), chooses that item at
// once (the first such item in the list). `result` is the chosen item's number (1 for the first)
// and the colour before the call is current again afterwards. `style` and `shadow` are those of
// DrawBox.
//
// Layout, rows from `top`: the border with the title from column left - 1; an empty row; the items,
// text from column left + 1 where left = (80 - width of the longest item) / 2, pointers in columns
// left - 1 and right + 2 (right = left + width); an empty row; the bottom border. The box spans
// columns left - 3 to right + 4 (two more with a shadow), so it fits an 80-column screen when no
// item is longer than 68 characters.
//
// `items` holds the items from items[0] on; `count` says how many to show. A count below 1 or
// beyond the list is a fault of the door that asks for it: the door leaves through FatalError.
//
// A plain-text caller (emulation 0 or less) gets no box and no escape byte: the title on a line of
// its own, then the numbered form of SelectMenu with item 1 as the preset. Digits are item
// numbers there; any other key that is an item's first character (letter case counts, the first
// such item) chooses that item at once, as in the box.
void BoxMenu(std::string_view title, const std::vector<std::string>& items, int count, int& result,
             int normal, int hot, int background, int top, int style, int shadow);

}  // namespace wirefox
