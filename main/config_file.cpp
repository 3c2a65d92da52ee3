/*
 * Reads the ten-item configuration file into CallerInfo. LoadConfiguration opens the file and asks
 * ReadConfigItems for ten items; ReadConfigItems feeds each line to SplitConfigLine, which appends
 * items tagged with their line number, so the line can be named in later errors. The item texts
 * then go to CallerInfo.ConfigItem 1 to 10, items 1 and 2 become the sysop's names, and items 5, 9
 * and 10 are turned into 16-bit numbers. Every failure throws StartupFailure naming the file.
 */
#include "wirefox/main/config_file.h"

#include "wirefox/main/door_state.h"
#include "wirefox/main/number_text.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/dos_files.h"

namespace wirefox {

void SplitConfigLine(std::string_view line, int lineNumber, std::vector<ConfigItemText>& items,
                     std::size_t wanted) {
  std::size_t i = 0;
  for (;;) {
    // Checked before every item, so once `wanted` items are in, the rest of this line is dropped.
    if (items.size() >= wanted) return;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    ConfigItemText item;
    item.line = lineNumber;
    // Example: for `"a,b" x, c` the quote closes at 4, giving "a,b"; the search from 5 finds the
    // comma at 7, so " x" is dropped and the next item is "c".
    if (i < line.size() && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        item.text = std::string(line.substr(i + 1));
        i = line.size();
      } else {
        item.text = std::string(line.substr(i + 1, close - i - 1));
        i = close + 1;
      }
      const std::size_t comma = line.find(',', i);
      i = comma == std::string_view::npos ? line.size() : comma;
    } else {
      const std::size_t comma = line.find(',', i);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      item.text = std::string(line.substr(i, end - i));
      i = end;
    }
    items.push_back(std::move(item));
    // A trailing comma ("a,") yields a last empty item: the loop runs once more with i at the line
    // end and pushes "". An empty line likewise yields one empty item.
    if (i >= line.size()) return;  // the line end closes the last item of the line
    ++i;                           // past the comma: another item follows on this line
  }
}

std::vector<ConfigItemText> ReadConfigItems(pc::InputFile& file, std::size_t wanted) {
  std::vector<ConfigItemText> items;
  std::string line;
  int lineNumber = 0;
  // Lines after the one holding the last wanted item are never read, so a longer file is accepted.
  while (items.size() < wanted && file.ReadLine(line)) {
    SplitConfigLine(line, ++lineNumber, items, wanted);
  }
  return items;
}

void LoadConfiguration(const std::string& configPath) {
  pc::InputFile file;
  if (!file.Open(configPath)) throw StartupFailure(configPath, file.Error());
  const std::vector<ConfigItemText> items = ReadConfigItems(file, kConfigItems);
  // This is checked before the item count, so a read error is reported as one and not as missing
  // items.
  if (file.Failed()) throw StartupFailure(configPath, "cannot be read: " + file.Error());
  file.Close();
  if (items.size() < static_cast<std::size_t>(kConfigItems)) {
    throw StartupFailure(configPath, "Input past end of file: the configuration has " +
                                         std::to_string(items.size()) + " items; item " +
                                         std::to_string(items.size() + 1) + " of " +
                                         std::to_string(kConfigItems) + " is missing");
  }
  // Index 0 of ConfigItem stays unused, so item k lands at index k.
  for (int k = 1; k <= kConfigItems; ++k)
    CallerInfo.ConfigItem[k] = items[k - 1].text;
  CallerInfo.SysopFirstName = CallerInfo.ConfigItem[1];
  CallerInfo.SysopLastName = CallerInfo.ConfigItem[2];

  // A bad number names both its item number and the line it came from.
  auto number = [&](int k) -> std::int16_t {
    const std::optional<std::int16_t> value = TextToInt16(items[k - 1].text);
    if (!value) {
      throw StartupFailure(configPath, "line " + std::to_string(items[k - 1].line) +
                                           ": Overflow: item " + std::to_string(k) + " (\"" +
                                           Printable(items[k - 1].text) +
                                           "\") does not fit in a 16-bit number");
    }
    return *value;
  };
  CallerInfo.IrqNumber = number(5);
  CallerInfo.PortRequest = number(9);
  CallerInfo.HandshakeMode = number(10);
}

}  // namespace wirefox
