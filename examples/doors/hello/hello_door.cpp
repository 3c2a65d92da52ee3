#include "hello_door.h"

#include <string>

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/boxes.h"
#include "wirefox/input/line_input.h"
#include "wirefox/main/run_door.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_file.h"

namespace hello {

namespace {

using namespace wirefox;

// What the caller typed, fit to be sent back: a control byte the editor let through (a ^L would
// clear the caller's screen, a ^G ring the bell) shows as "?".
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return text;
}

void Answer(const std::string& answer) {
  const std::string reply =
      answer.empty() ? "Nothing at all? Fair enough." : "You said: " + Printable(answer);
  if (GetEmulation() <= 0) {  // a plain-text caller gets no box
    SendBlankLines(1);
    SendLine(reply);
    return;
  }
  SetColor(15, 1);
  DrawBox(10, 14, 70, 18, kBoxDouble, 1);
  MoveCursor(16, 12);
  SetColor(14, 1);
  SendText(reply);
  SetColor(7, 0);
  MoveCursor(21, 1);
}

}  // namespace

const DoorInfo& Info() {
  static const DoorInfo info = [] {
    DoorInfo door;
    door.programName = "hello_door";
    door.version = "1.0";
    door.title = "Hello door";
    door.configName = "HELLO.CFG";
    door.description =
        "The hello door: a greeting screen, one question, the answer in a box. The BBS starts it\n"
        "with its drop file (--drop-file) or with a configuration file that names one.\n";
    return door;
  }();
  return info;
}

void Greet() {
  std::string unused;
  ShowScreenFile("HELLO", "", unused, 1);  // HELLO.ANS or HELLO.ASC, no key awaited

  std::string answer;
  LineInput(kQuestion, answer, 15, 1, kAnswerWidth);  // the call may end in here
  Answer(answer);
  SendLine("Back to the BBS you go. Goodbye, " + DoorText[CallerName] + "!");
  SetLeaveReason("hello: answered");  // for the sysop's log
}  // back to the BBS

int RunHelloDoor(const std::vector<std::string>& arguments, std::string* output) {
  std::string printed;
  const int code = RunDoorWithArguments(arguments, Info(), Greet, printed);
  if (output != nullptr) *output = printed;
  return code;
}

}  // namespace hello
