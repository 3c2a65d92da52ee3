// Fuzzes start-up with arbitrary configuration and drop files: whatever the bytes, start-up must
// either fill CallerInfo or end with a clean message, never crash or read out of bounds.
//
// The first byte picks the drop-file kind (DOOR32.SYS in lower case, as some BBSes write it); the
// rest is split at the first 0xFF byte into the configuration file and the drop file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch_files.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/startup.h"
#include "wirefox/pc/program_exit.h"
#include "wirefox/pc/sim_platform.h"

namespace {

using wirefox::fuzz::ScratchDir;
using wirefox::fuzz::WriteFile;

const char* const kDropNames[] = {"DORINFO1.DEF", "DOOR.SYS",    "INFO.BBS",
                                  "CALLINFO.BBS", "SFDOORS.DAT", "CHAIN.TXT",
                                  "PCBOARD.SYS",  "door32.sys",  "LOCAL"};
constexpr std::size_t kDropNameCount = sizeof kDropNames / sizeof kDropNames[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string dir = ScratchDir("wirefox-fuzz");
  // Bit 3 picks the configuration below; the other bits pick the drop file's name.
  const char* dropName = kDropNames[((data[0] & 7) | ((data[0] >> 1) & 0x78)) % kDropNameCount];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\xff');
  std::string config = rest.substr(0, split);
  const std::string drop = split == std::string::npos ? std::string() : rest.substr(split + 1);
  // Half of the inputs get a well-formed configuration naming the drop file, so that the drop
  // readers are reached often.
  if (data[0] & 8) {
    config = std::string("a\nb\nc\nd\n0\nf\nNO\n") + dropName + "\n0\n0\n";
  }
  WriteFile(dir + "/wirefox.cfg", config);
  WriteFile(dir + "/" + dropName, drop);

  wirefox::pc::SimPlatform sim(dir);
  wirefox::pc::ScopedPlatform installed(sim);
  wirefox::CallerInfo = wirefox::CallerInfoRecord{};
  try {
    wirefox::StartUp("wirefox.cfg");
  } catch (const wirefox::pc::ProgramExit&) {
  }
  return 0;
}
