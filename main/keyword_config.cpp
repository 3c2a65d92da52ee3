/*
 * Reads a door's keyword file one line at a time into a KeywordSettings, then MergeKeywordSettings
 * copies some of those settings into ProgramOptions. Each line is trimmed and skipped if blank or
 * a comment, then split at its first '='. The key is normalised and checked for repeats, then
 * given to the library's keys first and the door's own keywords second. Any fault throws
 * StartupFailure naming the file and line, so a file is either taken whole or not at all.
 */
#include "wirefox/main/keyword_config.h"

#include <string_view>

#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/dos_files.h"

namespace wirefox {

namespace {

// Spaces and tabs only; an all-blank text gives an empty view rather than a bad substr.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The key as it is compared: lower case, '-' as '_'.
std::string KeyForm(std::string_view key) {
  // ASCII letters only are lowered: "Drop-File" becomes "drop_file".
  std::string form;
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    form += c == '-' ? '_' : c;
  }
  return form;
}

// Puts one library key's value into `settings`. Returns false when `key` is not a library key;
// otherwise sets `error` when the value is not one the key takes.
bool LibraryKey(const std::string& key, const std::string& value, KeywordSettings& settings,
                std::string& error) {
  // The empty value is stored too, but the error set here makes the caller throw, so it is never
  // used.
  auto text = [&](std::optional<std::string>& slot) {
    if (value.empty()) error = "no value for " + key;
    slot = value;
  };
  auto bad = [&](const char* allowed) {
    error = "invalid value '" + pc::PrintablePath(value) + "' for " + key + " (" + allowed + ")";
  };
  if (key == "drop_file") {
    text(settings.dropFile);
  } else if (key == "node") {
    text(settings.node);
  } else if (key == "log") {
    text(settings.logFile);
  } else if (key == "screens") {
    text(settings.screenFolder);
  } else if (key == "console_dir") {
    text(settings.consoleDir);
  } else if (key == "sysop_name") {
    text(settings.sysopName);
  } else if (key == "bbs_name") {
    text(settings.bbsName);
  } else if (key == "charset") {
    settings.charset = CharsetValue(value);
    if (!settings.charset) bad("cp437, utf8 or auto");
  } else if (key == "telnet") {
    settings.telnet = TelnetValue(value);
    if (!settings.telnet) bad("auto, on or off");
  } else if (key == "emulation") {
    settings.emulation = EmulationValue(value);
    if (!settings.emulation) bad("ascii, ansi or avatar");
  } else {
    // False, not an error, so the caller can go on to the door's own keywords.
    return false;
  }
  return true;
}

}  // namespace

KeywordSettings LoadKeywordConfig(const std::string& path, const DoorInfo& door) {
  pc::InputFile file;
  if (!file.Open(path)) throw StartupFailure(path, file.Error());
  KeywordSettings settings;
  std::vector<std::pair<std::string, int>> seen;  // each key and the line that set it
  std::string line;
  for (int number = 1; file.ReadLine(line); ++number) {
    // Throws, never returns: the steps after each call to it rely on that, as the dereference of
    // own does.
    auto fail = [&](const std::string& problem) {
      throw StartupFailure(path, "line " + std::to_string(number) + ": " + problem);
    };
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    // Only the first '=' splits, so "a = b=c" gives the value "b=c".
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      fail("not a setting: '" + pc::PrintablePath(content) + "' (a line is key = value)");
    }
    const std::string_view keyText = Trimmed(content.substr(0, equals));
    if (keyText.empty()) fail("no key before '='");
    const std::string key = KeyForm(keyText);
    const std::string value(Trimmed(content.substr(equals + 1)));
    for (const auto& [earlier, where] : seen) {
      if (earlier == key) {
        fail("'" + pc::PrintablePath(keyText) + "' is set already on line " +
             std::to_string(where));
      }
    }
    seen.emplace_back(key, number);
    std::string error;
    if (!LibraryKey(key, value, settings, error)) {
      const DoorKeyword* own = nullptr;
      // No break: if two door keywords share a KeyForm, the later one is used.
      for (const DoorKeyword& keyword : door.keywords)
        if (KeyForm(keyword.key) == key) own = &keyword;
      if (own == nullptr) fail("unknown key '" + pc::PrintablePath(keyText) + "'");
      // A keyword without apply is accepted and its value ignored; apply reports a fault as a
      // non-empty string.
      if (own->apply) error = own->apply(value);
    }
    if (!error.empty()) fail(error);
  }
  // ReadLine also stops on a read error, which only Failed tells apart from the end of the file.
  if (file.Failed()) throw StartupFailure(path, "cannot be read: " + file.Error());
  return settings;
}

void MergeKeywordSettings(const KeywordSettings& settings, ProgramOptions& options) {
  auto merge = [](auto& slot, const auto& value) {
    // A slot the command line already set, or a setting the file left empty, stays as it is.
    if (!slot && value) slot = value;
  };
  merge(options.dropFile, settings.dropFile);
  merge(options.node, settings.node);
  merge(options.logFile, settings.logFile);
  merge(options.screenFolder, settings.screenFolder);
  merge(options.consoleDir, settings.consoleDir);
  merge(options.charset, settings.charset);
  merge(options.telnet, settings.telnet);
  merge(options.emulation, settings.emulation);
}

}  // namespace wirefox
