// The three remote systems a call can reach: the closed government system that takes any password
// and pretends to trace the line, the news uplink that waits in vain for an upload, and the
// bulletin board's front end with its new-user questionnaire. Nothing the caller types is kept:
// answers are read and dropped, except that an empty answer can end the questionnaire.
//
// Each sets its own flag in GameState.outcomeUsed near its end, so a system abandoned earlier by
// the Esc watcher counts as not played.
#include <array>
#include <string>

#include "game/game_script.h"
#include "game/game_state.h"
#include "wirefox/input/line_input.h"
#include "wirefox/main/door_state.h"
#include "wirefox/output/screen_file.h"

namespace wirefox {

namespace {

// One question of the front end's questionnaire.
struct Question {
  const char* prompt;
  int maximum;     // the field's width, also the longest answer
  bool emptyEnds;  // an empty answer skips the rest, straight to the goodbye screen
};

const std::array<Question, 21> kQuestions = {{
    {"Please Enter your First Name> ", 30, true},
    {"Please Enter your Last Name> ", 30, true},
    {"Please Enter your Middle Name> ", 30, true},
    {"Please Enter your Street Address> ", 40, true},
    {"Please Enter your City> ", 30, true},
    {"Please Enter your Zip-Code> ", 10, true},
    {"Please Enter your Home Phone Number> ", 20, true},
    {"Please Enter your Business Number> ", 20, true},
    {"Please Enter your Modem Line Number> ", 20, true},
    {"Please Enter a Password> ", 10, true},
    {"Please Re-Enter Password for Verication> ", 10, true},
    {"Please Enter your Mothers Maiden Name> ", 30, true},
    {"Please Enter your SEX> ", 30, true},
    {"Please Enter your Birth Date> ", 30, true},
    {"Please Enter your Height> ", 30, true},
    {"Please Enter your Weight> ", 30, true},
    {"Please Enter your Hair Color> ", 30, true},
    {"Please Enter your Eye Color> ", 30, true},
    {"Please Enter your Race> ", 30, true},
    {"Are you new to bbsing [YES/NO] > ", 3, true},
    {"Have you ever called here before [YES/NO] > ", 3, false},
}};

// A screen file the sysop may provide beside the door; C cuts it short. What stopped it does not
// matter, and a missing file only shows the missing-file message.
// They are looked up in the folder --screens names, else in the working directory.
void ShowSysopScreen(const std::string& base) {
  std::string answer;
  ShowScreenFile(InFolder(CallerInfo.ScreenFolder, base), "c", answer, 1);
  StepBoundary();
}

// The questionnaire: true when every question was answered as far as it needs to be, false when
// an empty answer ended it early.
bool AskQuestionnaire() {
  for (const Question& question : kQuestions) {
    std::string answer;
    LineInput(AnsiYellow + question.prompt, answer, 4, 1, question.maximum);
    StepBoundary();
    GameLineEnds(1);
    if (answer.empty() && question.emptyEnds) return false;
  }
  return true;
}

}  // namespace

GameScreen UucpSystem() {
  GameLineEnds(2);
  GameSend("CONNECT");
  GamePause(2);
  GameSend(" Handshaking in progress Standby..");
  GamePause(5);
  GameSend("  300 Baud");
  GamePause(1);
  GameLine("  N,8,1");
  GamePause(3);
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiWhite);
  GameLineEnds(1);
  TypeOut("********* U.U.C.P.  System Link Federal Bureau of Weights and Measures *");
  GameLineEnds(1);
  TypeOut("This is a closed system......");
  GameLineEnds(1);
  TypeOut("Please enter system logon password");
  GameLineEnds(1);
  std::string password;  // any password, or none, is as good as another
  LineInput("> ", password, 0, 1, 8);
  StepBoundary();
  GameLineEnds(2);
  TypeOut("This is an outdated password.");
  GameLineEnds(1);
  TypeOut("Instituting Phone line trace location verification. DO NOT drop carrier.");
  GameLineEnds(1);
  for (int dot = 1; dot <= 15; ++dot) {
    GamePause(2);
    GameSend(".");
  }
  GameLineEnds(2);
  GameLine(AnsiBlink);
  TypeOut(AnsiRed + "** WARNING **");
  GameLine(AnsiReset);
  GameSend(AnsiBold);
  TypeOut(AnsiWhite +
          "***** This system can not verify this phone line location in system data banks!");
  GameLineEnds(1);
  TypeOut("This system has entered this line number into system data banks!");
  GameLineEnds(1);
  TypeOut("Any further attempts to enter this system will be deemed ILLEGAL Tampering");
  GameLineEnds(1);
  TypeOut("and WILL BE reported to the Federal Bureau of Investigation immediatly!");
  GameLineEnds(2);
  TypeOut("Dropping carrier...............");
  GameLine(AnsiBlackBack);
  GameState.outcomeUsed[kUucpSystem] = 1;
  GameLineEnds(1);
  return WelcomeBack();
}

GameScreen NewsUplink() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiWhite);
  GameLineEnds(2);
  GameSend("CONNECT");
  GamePause(2);
  GameSend(" Handshaking in progress Standby...");
  GamePause(7);
  GameSend(" 1200 Baud");
  GamePause(1);
  GameLine("  N,8,1");
  GamePause(4);
  GameLineEnds(1);
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiWhite);
  TypeOutFast("Welcome to the World News Net Satellite transfer uplink depository.");
  GameLineEnds(2);
  TypeOutFast("Please Standby.");
  GameLineEnds(1);
  GamePause(5);
  TypeOutFast("System Ready to receive transfer. Begin your NEWS File upload now.");
  GameLineEnds(1);
  GamePause(15);
  GameLineEnds(3);
  TypeOutFast("Not receiving your Transfer?");
  GameLineEnds(1);
  TypeOutFast("Please try again. This system will only accept file transfers with the");
  GameLineEnds(1);
  TypeOutFast("TcIp203 Transfer proticol issued to your Agency.");
  GameLineEnds(2);
  TypeOutFast("System Ready to receive transfer. Begin your NEWS File upload now.");
  GameLineEnds(1);
  GamePause(15);
  GameLineEnds(3);
  TypeOutFast("File Transfer failure! Please re read the instructions that came with your");
  GameLineEnds(1);
  TypeOutFast("registered software Package. Or contact your Company for help.");
  GameLineEnds(1);
  TypeOutFast("Logging you off this system.");
  GameLineEnds(1);
  GamePause(5);
  GameState.outcomeUsed[kNewsUplink] = 1;
  return EndOfCall();
}

GameScreen BbsFrontEnd() {
  GameLineEnds(2);
  GameSend("CONNECT");
  GamePause(2);
  GameSend(" Handshaking in progress Standby.. ");
  GamePause(5);
  GameSend(CallerInfo.CallerSpeed);
  GamePause(1);
  GamePause(3);
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiWhite);
  GameLineEnds(1);
  GameLine("You have connected to the Tarnwick BBS Front End Mailer ver 2c");
  GameLineEnds(1);
  GameLine("Press any Key to let me know you are a human and enter the Kettlecrest BBS");
  GameWaitKey();
  ShowSysopScreen("welcome");
  GameCursorTo(17, 1);
  GameLine(AnsiWhite + "Press Any Key To Continue.....");
  GameWaitKey();
  GameLineEnds(1);
  GameSend(AnsiBold);
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiCyan + "We need the following information to begin an account for you here.");
  GameLineEnds(1);
  GameLine(AnsiWhite + "Enter a BLANK line to quit and Logoff!");
  GameLineEnds(2);
  if (AskQuestionnaire()) {
    GameLine(AnsiCyan + "Please standby while I check users file against your info.....");
    GamePause(3);
    GameLineEnds(1);
    GameLine("Ok, you're all set! Standby while the BBS loads......");
    GameLineEnds(1);
    GameLine(AnsiYellow + "Loading Kettlecrest");
    GamePause(3);
    ShowSysopScreen("Menu");
    GameWaitKey();
    GameLineEnds(1);
    GameSend(AnsiBold);
    GameClearScreen();
    GameSend(AnsiBold);
    GameLine(AnsiYellow + "I'm Sorry, New user time is up! Please call back tommorro........");
    GamePause(4);
  }
  ShowSysopScreen("goodbye");
  GameCursorTo(23, 1);
  GameLine(AnsiWhite + "Press Any Key To Continue.....");
  GameWaitKey();
  GameLineEnds(1);
  GameLine("Dropping Carrier....................");
  GameState.outcomeUsed[kBbsFrontEnd] = 1;
  return WelcomeBack();
}

GameScreen WelcomeBack() {
  GamePause(5);
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiWhite);
  GameLine("Welcome back to the Wirefox! Did you find anything good?");
  GameLineEnds(1);
  GameLine("Press any key to continue.....");
  GameWaitKey();
  return EndOfCall();
}

}  // namespace wirefox
