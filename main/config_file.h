// The door's configuration file: ten free-format items.
//
// An item ends at a comma or at the end of a line, so a line may hold several items and an empty
// line is an empty item. Leading blanks (spaces and tabs) are skipped; the rest of the item is
// kept as written, inner and trailing blanks included. An item that starts with a double quote
// runs to the closing quote and may contain commas; anything between the closing quote and the
// next comma or line end is dropped, and a quote left open closes at the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wirefox {

namespace pc {
class InputFile;
}

struct ConfigItemText {
  std::string text;
  int line = 0;  // the file line the item was read from, from 1
};

// Splits one line into its items and appends them to `items`, up to `wanted` items in all.
void SplitConfigLine(std::string_view line, int lineNumber, std::vector<ConfigItemText>& items,
                     std::size_t wanted);

// Reads items from the file until `wanted` have been read or the file ends.
std::vector<ConfigItemText> ReadConfigItems(pc::InputFile& file, std::size_t wanted);

// Reads the configuration file `configPath` into CallerInfo: the ten items, the sysop's names and
// the three numbers of items 5, 9 and 10. Throws StartupFailure naming the file when it is
// missing or unreadable, holds fewer than ten items, or a number item does not fit in 16 bits.
void LoadConfiguration(const std::string& configPath);

}  // namespace wirefox
