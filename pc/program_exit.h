// Ending the program from deep inside the door.
//
// The door's ways out (leaving for the BBS, a start-up that cannot go on) never return to the code
// that called them. They throw ProgramExit, which nothing but `main` catches: every frame between
// is unwound, so the terminal, the line and open files are given back by their owners on the way.
// ProgramExit deliberately does not derive from std::exception, so that a handler written for
// ordinary errors can never swallow a way out of the door.
#pragma once

namespace wirefox::pc {

struct ProgramExit {
  int code = 0;
};

// Exit codes of the program. The BBS sees 0 on every way out of a call; the other codes are for
// a door that could not start because its configuration or drop file is unusable, and for a fault
// in the program itself.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitBadSetup = 1;
inline constexpr int kExitInternalError = 2;
// A command line the program cannot read (an unknown option, a missing value).
inline constexpr int kExitUsage = 2;

}  // namespace wirefox::pc
