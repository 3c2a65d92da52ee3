// Wirefox: a BBS door. The BBS starts it with the name of its configuration file, after any
// options (wirefox --help lists them).
#include <cstdio>
#include <string>
#include <vector>

#include "wirefox/main/program.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/process_signals.h"

int main(int argc, char** argv) {
  wirefox::pc::OpenClosedStandardDescriptors();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  wirefox::pc::LinuxPlatform platform;
  wirefox::pc::ScopedPlatform installed(platform);
  std::string output;
  const int code = wirefox::RunProgramWithArguments(arguments, output);
  if (!output.empty()) std::fputs(output.c_str(), stdout);
  return code;
}
