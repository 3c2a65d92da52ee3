// hello_door: the BBS starts it with the name of its configuration file.
#include <cstdio>
#include <exception>
#include <string>

#include "hello_door.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/process_signals.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard output must not become the log's number.
  wirefox::pc::OpenClosedStandardDescriptors();
  std::string tail;  // the command tail: the configuration file's name
  for (int i = 1; i < argc; ++i)
    tail += (i > 1 ? " " : "") + std::string(argv[i]);
  wirefox::pc::LinuxPlatform platform;
  wirefox::pc::ScopedPlatform installed(platform);
  try {
    return hello::RunHelloDoor(tail);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hello_door: internal error: %s\n", error.what());
    return 2;
  }
}
