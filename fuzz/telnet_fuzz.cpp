// Fuzzes the telnet layer underneath the caller's line (TelnetCodec): whatever a client sends,
// - split anywhere between reads, it gives the same data for the door and the same answers as in
//   one piece;
// - the data is never more than what was received, and the answers never more than three bytes
//   per negotiation received (so never more than the bytes received): the door never loops;
// - sent again and again, it gets answers only while an option can still change: for each option
//   and side, at most what turning it on and off kMaxTurnsOn times and refusing it once costs;
// - the door's own bytes, escaped (every 255 doubled) and decoded, come back as they were, with
//   only the NUL or LF after a CR taken as part of the CR, and no answers; a codec that waits for
//   the peer to speak telnet gives them back exactly, and still waits.
//
// Input: the first byte holds the flags (bit 0: the door sends its opening offer first; bit 1:
// the codec waits for the peer instead, as on a socket the BBS left open) and the second the
// size of the pieces (1 to 256); the rest is what the client sends.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wirefox/pc/telnet.h"

namespace {

using wirefox::pc::TelnetCodec;

// A broken invariant: says which one, then aborts, so that libFuzzer keeps the input.
[[noreturn]] void Broken(int line) {
  std::fprintf(stderr, "%s:%d: invariant broken\n", __FILE__, line);
  std::abort();
}

struct Decoded {
  std::string data;
  std::string answers;
};

// `received` through a fresh codec in pieces of `piece` bytes (0: in one piece); `speaking`, when
// given, says whether the codec speaks telnet afterwards.
Decoded DecodeInPieces(std::string_view received, std::size_t piece, bool offer, bool wait,
                       bool* speaking = nullptr) {
  TelnetCodec codec;
  if (wait) {
    codec.WaitForPeer();
  } else if (offer) {
    codec.Offer();
  }
  Decoded out;
  const std::size_t step = piece == 0 ? std::max<std::size_t>(received.size(), 1) : piece;
  for (std::size_t at = 0; at < received.size(); at += step)
    codec.Decode(received.substr(at, step), out.data, out.answers);
  if (speaking != nullptr) *speaking = codec.Speaking();
  return out;
}

// The door's bytes as a client's telnet would hand them back: a NUL or LF right after a CR that
// stands is part of that CR.
std::string WithoutCrPartners(std::string_view bytes) {
  std::string out;
  bool afterCr = false;
  for (const char c : bytes) {
    if (afterCr && (c == '\0' || c == '\n')) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    out.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool offer = (data[0] & 1) != 0;
  const bool wait = (data[0] & 2) != 0;
  const std::size_t piece = 1 + data[1];
  const std::string_view received(reinterpret_cast<const char*>(data + 2), size - 2);

  // Split anywhere: in one piece, byte by byte and in pieces of the chosen size.
  const Decoded whole = DecodeInPieces(received, 0, offer, wait);
  for (const std::size_t split : {std::size_t{1}, piece}) {
    const Decoded pieces = DecodeInPieces(received, split, offer, wait);
    if (pieces.data != whole.data || pieces.answers != whole.answers) Broken(__LINE__);
  }
  if (whole.data.size() > received.size() || whole.answers.size() > received.size() ||
      whole.answers.size() % 3 != 0)
    Broken(__LINE__);

  // Again and again: the answers run out. Each option on each side can be turned on at most
  // kMaxTurnsOn times and off as often, and is refused once at the end: every change costs one
  // 3-byte answer. Forty rounds are more than a client needs to use that up, so a door that kept
  // answering a client who keeps asking would go past the bound for that option.
  if (!received.empty()) {
    TelnetCodec codec;
    if (wait) {
      codec.WaitForPeer();
    } else if (offer) {
      codec.Offer();
    }
    std::string ignored, answers;
    for (int round = 0; round < 40; ++round)
      codec.Decode(received, ignored, answers);
    if (answers.size() % 3 != 0) Broken(__LINE__);
    std::array<int, 512> perOption{};  // the door's side (WILL/WONT), then the client's (DO/DONT)
    for (std::size_t at = 0; at < answers.size(); at += 3) {
      const auto verb = static_cast<std::uint8_t>(answers[at + 1]);
      const auto option = static_cast<std::uint8_t>(answers[at + 2]);
      if (static_cast<std::uint8_t>(answers[at]) != 255 || verb < 251) Broken(__LINE__);
      const bool doorSide = verb == 251 || verb == 252;
      if (++perOption[(doorSide ? 0 : 256) + option] > 2 * TelnetCodec::kMaxTurnsOn + 1)
        Broken(__LINE__);
    }
  }

  // The door's own bytes round-trip through escaping.
  std::string escaped;
  TelnetCodec::Escape(received, escaped);
  std::size_t iacs = 0;
  for (const char c : received)
    iacs += static_cast<std::uint8_t>(c) == 255 ? 1 : 0;
  if (escaped.size() != received.size() + iacs) Broken(__LINE__);
  bool speaking = true;
  const Decoded back = DecodeInPieces(escaped, piece, offer, wait, &speaking);
  if (back.data != (wait ? std::string(received) : WithoutCrPartners(received)) ||
      !back.answers.empty() || speaking == wait)
    Broken(__LINE__);
  return 0;
}
