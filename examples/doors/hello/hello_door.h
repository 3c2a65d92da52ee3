// The "hello" door: a screen file, one question, the answer in a box, back to the BBS.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wirefox/main/door_info.h"

namespace hello {

inline constexpr std::string_view kQuestion = "What brings you here today? ";
inline constexpr int kAnswerWidth = 40;

// The door's name, version and help text for the library's start-up.
const wirefox::DoorInfo& Info();

// The door's work, once the library has opened it: the screen, the question, the answer.
void Greet();

// The whole door as its `main` runs it, on the platform already installed (a test's simulated
// one), from the arguments after the program's name to the exit code: 0 for every way out of a
// call, 1 when the configuration or drop file cannot be used or the line cannot be opened, 2 for
// a bad command line. What --help and --version print goes into `output` when it is given.
int RunHelloDoor(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace hello
