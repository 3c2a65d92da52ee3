// Telnet byte strings for tests: B({kIac, kDo, kEcho}) and Cmd(kDo, kEcho).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "wirefox/pc/telnet.h"

namespace wirefox::test {

// Options the door never does, which a client asks for all the same.
inline constexpr std::uint8_t kNaws = 31;
inline constexpr std::uint8_t kTerminalType = 24;

// Bytes from numbers.
inline std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes)
    out.push_back(static_cast<char>(b));
  return out;
}

// One negotiation command: IAC, the verb, the option.
inline std::string Cmd(std::uint8_t verb, std::uint8_t option) {
  return B({pc::telnet::kIac, verb, option});
}

}  // namespace wirefox::test
