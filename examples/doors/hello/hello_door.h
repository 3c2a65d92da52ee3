// The "hello" door: a screen file, one question, the answer in a box, back to the BBS.
#pragma once

#include <string_view>

namespace hello {

inline constexpr std::string_view kQuestion = "What brings you here today? ";
inline constexpr int kAnswerWidth = 40;

// The whole door, from the command tail (the configuration file's name) to the exit code: 0 for
// every way out of a call, 1 when the configuration or drop file cannot be used or the line
// cannot be opened. Runs on the installed platform (pc::ScopedPlatform).
int RunHelloDoor(std::string_view commandTail);

}  // namespace hello
