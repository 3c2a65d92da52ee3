// Fuzzes the console's screen interpreter: whatever the bytes, fed in whatever pieces, the
// interpreter must keep its cursor inside the window, write nothing outside the window, leave
// the same screen and record as the same bytes fed one at a time, and keep to its work bound: no
// n bytes (every prefix of the stream, byte by byte or in pieces) cost more than
// kConsoleWorkPerByte * n.
//
// The first four bytes choose the window (left, top, right, bottom) and the fifth whether AVATAR
// codes are obeyed (an AVATAR caller with LocalAvatar on or off) and the piece size for
// ConsolePutText; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wirefox/door/door_tables.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/sim_platform.h"

namespace {

constexpr std::uint8_t kFill = 0xB1;

void Start(wirefox::pc::SimPlatform& sim, const std::uint8_t* window) {
  auto& bytes = sim.Video().bytes;
  bytes.fill(0);
  for (std::size_t i = 0; i < wirefox::pc::kPageBytes; i += 2) {
    bytes[i] = kFill;
    bytes[i + 1] = kFill;
  }
  wirefox::ResetConsole();
  wirefox::SetConsoleWindow(window[0] % 82, window[1] % 27, window[2] % 82, window[3] % 27);
}

void CheckWindow(const wirefox::pc::VideoMemory& video) {
  const auto& s = wirefox::ConsoleState;
  if (s.CursorColumn < s.WindowLeft || s.CursorColumn > s.WindowRight ||
      s.CursorRow < s.WindowTop || s.CursorRow > s.WindowBottom)
    std::abort();
  for (int row = 1; row <= wirefox::pc::kScreenRows; ++row) {
    for (int column = 1; column <= wirefox::pc::kScreenColumns; ++column) {
      const bool inside = row >= s.WindowTop && row <= s.WindowBottom && column >= s.WindowLeft &&
                          column <= s.WindowRight;
      if (!inside && (video.CharAt(row, column) != kFill || video.AttrAt(row, column) != kFill))
        std::abort();
    }
  }
  for (std::size_t i = wirefox::pc::kPageBytes; i < video.bytes.size(); ++i) {
    if (video.bytes[i] != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  static wirefox::pc::SimPlatform sim(".");
  static wirefox::pc::ScopedPlatform installed(sim);
  wirefox::DoorSession.Emulation = 2;
  wirefox::DoorSession.LocalAvatar = static_cast<std::int16_t>(data[4] & 1);
  const std::size_t piece = 1 + (data[4] >> 1) * 40;
  const std::string_view stream(reinterpret_cast<const char*>(data + 5), size - 5);

  Start(sim, data);
  std::uint64_t given = 0;
  for (const char c : stream) {
    wirefox::ConsolePutChar(static_cast<std::uint8_t>(c));
    if (wirefox::ConsoleState.Work > wirefox::kConsoleWorkPerByte * ++given) std::abort();
  }
  CheckWindow(sim.Video());
  const auto expected = sim.Video().bytes;
  const wirefox::ConsoleStateRecord record = wirefox::ConsoleState;

  Start(sim, data);
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::string_view text = stream.substr(at, piece);
    wirefox::ConsolePutText(text);
    if (wirefox::ConsoleState.Work > wirefox::kConsoleWorkPerByte * (at + text.size()))
      std::abort();
  }
  const auto& got = wirefox::ConsoleState;
  if (sim.Video().bytes != expected || got.CursorRow != record.CursorRow ||
      got.CursorColumn != record.CursorColumn || got.Attribute != record.Attribute ||
      got.EscapeState != record.EscapeState || got.AvatarState != record.AvatarState ||
      got.InsertMode != record.InsertMode || got.Parameters != record.Parameters ||
      got.Number != record.Number || got.ParameterCount != record.ParameterCount)
    std::abort();
  return 0;
}
