// Fuzzes DOOR32.SYS, line by line: the input is the file's lines, so that every input reaches the
// lines deep in the file (the numbers on lines 1, 2 and 10, the names on 6 and 7), which random
// bytes given to start-up as a whole file seldom do. Whatever the lines, reading the caller's data
// must either fill CallerInfo with what the lines say or fail with a message that names the file
// and the line at fault; never crash.
//
// Input: the first byte holds the flags (bit 0: CR LF line ends, else LF; bit 1: the name in upper
// case, DOOR32.SYS, else door32.sys; bit 2: no line end after the last line); the rest is the
// file's lines, split at LF (a CR at the end of a line is dropped, since it belongs to the line
// end).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/scratch_files.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/drop_files.h"
#include "wirefox/main/startup.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/sim_platform.h"

namespace {

using wirefox::fuzz::ScratchDir;
using wirefox::fuzz::WriteFile;

// A broken invariant: says which one, then aborts, so that libFuzzer keeps the input.
[[noreturn]] void Broken(int line) {
  std::fprintf(stderr, "%s:%d: invariant broken\n", __FILE__, line);
  std::abort();
}

// The number a line holds when it is a whole number with blanks around it allowed (at most nine
// digits after an optional minus), else nothing.
bool WholeNumber(const std::string& line, long& value) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string text = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
  const std::size_t sign = text[0] == '-' ? 1 : 0;
  if (text.size() == sign || text.size() - sign > 9) return false;
  if (text.find_first_not_of("0123456789", sign) != std::string::npos) return false;
  value = std::stol(text);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool crlf = (data[0] & 1) != 0;
  const std::string name = (data[0] & 2) != 0 ? "DOOR32.SYS" : "door32.sys";
  const bool lastEndless = (data[0] & 4) != 0;

  // The lines, numbered from 1 as in the file.
  std::vector<std::string> line(1);
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find('\n', at);
    if (end == std::string::npos) end = rest.size();
    std::string text = rest.substr(at, end - at);
    while (!text.empty() && text.back() == '\r')
      text.pop_back();
    line.push_back(text);
    at = end + 1;
  }
  // Without a line end after it, an empty last line is no line at all: the file ends with the
  // line before.
  while (lastEndless && line.size() > 1 && line.back().empty())
    line.pop_back();
  std::string file;
  for (std::size_t k = 1; k < line.size(); ++k) {
    file += line[k];
    if (k + 1 < line.size() || !lastEndless) file += crlf ? "\r\n" : "\n";
  }
  const std::size_t lines = line.size() - 1;

  const std::string dir = ScratchDir("wirefox-door32-fuzz");
  WriteFile(dir + "/wirefox.cfg", "a\nb\nc\nd\n0\nf\nNO\n" + name + "\n0\n0\n");
  // One drop file at a time: the name in the other case from an input before would make two.
  std::filesystem::remove(dir + "/" + ((data[0] & 2) != 0 ? "door32.sys" : "DOOR32.SYS"));
  WriteFile(dir + "/" + name, file);
  wirefox::pc::SimPlatform sim(dir);
  wirefox::pc::ScopedPlatform installed(sim);
  wirefox::CallerInfo = wirefox::CallerInfoRecord{};

  std::string failure;
  try {
    wirefox::LoadCallerData("wirefox.cfg");
  } catch (const wirefox::StartupFailure& error) {
    failure = error.what();
  }

  long commType = -1, handle = 0, emulation = 0;
  const bool numbers = lines >= 11 && WholeNumber(line[1], commType) &&
                       WholeNumber(line[2], handle) && WholeNumber(line[10], emulation);
  const bool good = numbers && commType >= 0 && commType <= 2;
  if (!failure.empty()) {
    const auto wrongMessage = [&failure](int at) {
      std::fprintf(stderr, "the message: %s\n", failure.c_str());
      Broken(at);
    };
    // A message names the file, as the configuration names it, and either the line at fault or
    // where the file ended too soon.
    if (failure.find(name + ": ") == std::string::npos) wrongMessage(__LINE__);
    if (lines < 11) {
      if (failure.find("Input past end of file") == std::string::npos) wrongMessage(__LINE__);
      return 0;
    }
    bool namesALine = false;
    for (int k = 1; k <= 11; ++k)
      namesALine |= failure.find("line " + std::to_string(k) + ":") != std::string::npos;
    if (!namesALine) wrongMessage(__LINE__);
    // A file that reads right may still be refused by a later check, but never for lines 1, 2
    // or 10, and a file that does not read right must be refused.
    if (good && (failure.find("line 1:") != std::string::npos ||
                 failure.find("line 2:") != std::string::npos ||
                 failure.find("line 10:") != std::string::npos))
      wrongMessage(__LINE__);
    return 0;
  }

  // Read: the file has eleven lines whose numbers are whole, and the caller's data is theirs.
  if (!good) Broken(__LINE__);
  const auto& c = wirefox::CallerInfo;
  if (c.DropKind != wirefox::kDropDoor32) Broken(__LINE__);
  if (c.LineHandleType != commType) Broken(__LINE__);
  if (c.LineHandle != (commType == 0 ? -1 : handle)) Broken(__LINE__);
  if (c.ComPortText != (commType == 0 ? "0" : "1")) Broken(__LINE__);
  if (c.CallerSpeed != line[3] + " Baud") Broken(__LINE__);
  if (c.CallerName != (line[6].empty() ? line[7] : line[6])) Broken(__LINE__);
  if (c.MinutesText != line[9]) Broken(__LINE__);
  const std::string graphics = emulation == 1 || emulation == 3 || emulation == 4 ? "1"
                               : emulation == 2                                   ? "2"
                                                                                  : "";
  if (c.GraphicsText != graphics) Broken(__LINE__);
  if (c.Node != line[11]) Broken(__LINE__);
  return 0;
}
