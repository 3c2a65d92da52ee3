// Wirefox: a BBS door. The BBS starts it with the name of its configuration file.
#include <string>

#include "main/program.h"
#include "pc/linux_platform.h"

int main(int argc, char** argv) {
  // The command tail: every argument after the program's name, joined by single blanks.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += argv[i];
  }
  wirefox::pc::LinuxPlatform platform;
  wirefox::pc::ScopedPlatform installed(platform);
  return wirefox::RunProgram(tail);
}
