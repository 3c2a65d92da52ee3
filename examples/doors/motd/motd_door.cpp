#include "motd_door.h"

#include <string>

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/input/keys.h"
#include "wirefox/main/run_door.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_file.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/dos_files.h"

namespace motd {

using namespace wirefox;

Settings settings;

namespace {

// The value of --motd and of the motd key: a file name, checked when the door shows it.
std::string TakeFile(const std::string& value) {
  if (value.empty()) return "no file named";
  settings.file = value;
  return {};
}

}  // namespace

const DoorInfo& Info() {
  static const DoorInfo info = [] {
    DoorInfo door;
    door.programName = "motd_door";
    door.version = "1.0";
    door.title = "Message of day";
    door.description =
        "The message of the day: the sysop's text file, page by page. The BBS starts it with its\n"
        "drop file: motd_door --drop-file PATH [--motd FILE].\n";
    door.callerCharset = 0;  // the text is sent as it is written
    door.options.push_back(
        {"--motd", 'm', "FILE", "the text file shown (default MOTD.TXT)", TakeFile});
    door.options.push_back({"--no-wait", 0, "",
                            "back to the BBS at the end of the text, with no key",
                            [](const std::string&) {
                              settings.wait = false;
                              return std::string();
                            }});
    door.keywords.push_back({"motd", "the text file shown", TakeFile});
    return door;
  }();
  return info;
}

void ShowMessage() {
  std::string trouble;
  if (pc::FindFiles(settings.file, trouble).size() != 1) {
    // The sysop hears which file is missing; the caller is told in a word and goes back.
    ReportToSysop("motd_door: " + pc::PrintablePath(settings.file) + ": " +
                  (trouble.empty() ? std::string("File not found") : trouble) + "\n");
    SendLine("There is no message today.");
    SetLeaveReason("motd: no message");
    return;
  }
  ClearScreen();
  ShowFileMore(settings.file, 0);  // More Y/N between pages; the caller may stop it
  if (settings.wait) {
    SendBlankLines(1);
    SendText("Press any key to return to the BBS.");
    WaitKey();
  }
  SetLeaveReason("motd: shown");
}

int RunMotdDoor(const std::vector<std::string>& arguments, std::string* output) {
  settings = Settings{};
  std::string printed;
  const int code = RunDoorWithArguments(arguments, Info(), ShowMessage, printed);
  if (output != nullptr) *output = printed;
  return code;
}

}  // namespace motd
