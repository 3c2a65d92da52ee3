// wirefox-console: attaches the sysop's terminal to the console of one running door (a node), or
// lists the doors that offer one. See docs/wirefox-console.6.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "wirefox/pc/console_attach.h"
#include "wirefox/pc/process_signals.h"

#ifndef WIREFOX_VERSION
#define WIREFOX_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kUsage = "usage: wirefox-console [-C DIR] [NODE]\n";

constexpr std::string_view kHelp =
    "Attaches this terminal to the sysop's console of the door running on node NODE: it shows\n"
    "the caller's screen and the status rows, and the sysop's keys act on that door alone.\n"
    "Ctrl-] detaches and leaves the call running. Without NODE, lists the doors that offer a\n"
    "console (a door with no node number is named pidNNN, after its process).\n"
    "\n"
    "Options:\n"
    "  -C, --console-dir DIR  the folder of the doors' console sockets, as given to the doors\n"
    "                         (default /run/user/UID/wirefox, else /tmp/wirefox-UID)\n"
    "  -h, --help             show this text and end\n"
    "  -V, --version          show the version and end\n"
    "\n"
    "Exit codes: 0 detached, or the door ended (or a list shown); 1 no such node offers a\n"
    "console (none at all, for a list); 2 usage error; 3 refused (another user's door or\n"
    "folder, or the caller's own terminal); 4 busy (a console is shown already); 5 standard\n"
    "input and output are not a terminal.\n";

// Writes the message, the usage line and the help hint to standard error.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "wirefox-console: %s\n%sTry 'wirefox-console --help' for the options.\n",
               message.c_str(), std::string(kUsage).c_str());
  return wirefox::pc::kAttachUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Done before anything is opened, so a descriptor opened later cannot take the number of a
  // standard stream the parent left closed.
  wirefox::pc::OpenClosedStandardDescriptors();
  // Skips argv[0] only when it exists, so an argc of 0 gives an empty list rather than a range
  // past the end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string folder;
  std::vector<std::string> targets;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // After "--", and for an empty argument, a lone "-" or anything not starting with '-', the
    // argument is a node name.
    if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
      targets.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
    } else if (argument == "-h" || argument == "--help") {
      std::fputs((std::string(kUsage) + std::string(kHelp)).c_str(), stdout);
      return 0;
    } else if (argument == "-V" || argument == "--version") {
      std::fputs("wirefox-console " WIREFOX_VERSION "\n", stdout);
      return 0;
    } else if (argument == "-C" || argument == "--console-dir") {
      // The next argument is taken as the folder even when it starts with '-'.
      if (i + 1 >= arguments.size()) return UsageError("option '" + argument + "' needs a value");
      folder = arguments[++i];
      if (folder.empty()) return UsageError("empty value for " + argument);
    } else if (argument.rfind("-C", 0) == 0) {
      // Never empty, since a bare "-C" was matched by the branch above.
      folder = argument.substr(2);  // -CDIR
    } else if (argument.rfind("--console-dir=", 0) == 0) {
      // 14 is the length of "--console-dir=", so "--console-dir=" alone leaves the folder empty
      // and is refused.
      folder = argument.substr(14);
      if (folder.empty()) return UsageError("empty value for --console-dir");
    } else {
      // The name is cut at '=', so "--node=3" is reported as "--node".
      return UsageError("unknown option '" + argument.substr(0, argument.find('=')) + "'");
    }
  }
  // Several node names are refused rather than attaching to the first.
  if (targets.size() > 1) return UsageError("one node at a time");
  std::fflush(stdout);
  // An empty folder here means no -C or --console-dir was given; with no node name the consoles
  // are listed instead.
  if (targets.empty()) return wirefox::pc::ListConsoles(folder);
  return wirefox::pc::AttachToConsole(folder, targets.front());
}
