// Fuzzes the door's reading of the caller's keys on the simulated platform: whatever bytes the
// caller sends, in whatever pieces and at whatever pace, ReadNavKey and WaitKey must never crash
// or spin, every byte the caller sent must be taken and accounted for, every key is 1 or 2 bytes,
// and the only 2-byte keys a caller can produce are the named cursor keys.
//
// Input: the first byte holds the flags (bit 0: the caller's terminal is UTF-8, so the line
// decodes UTF-8 into CP437 keys; bit 1: read with WaitKey instead of ReadNavKey), the second the
// piece size (1 to 256 bytes), the third the pause between pieces (0 to 3 ticks; 0 delivers
// everything before the first read); the rest is what the caller sends.
//
// What each key accounts for is checked against the caller's keys: the bytes themselves, or with
// UTF-8 decoding on, the keys a separate decoder makes of them.
// - WaitKey gives those keys one by one, in order.
// - ReadNavKey gives a plain key as it is; a cursor key's sequence (ESC [ or ESC O and A B C D H
//   K F, ESC [ 1 ~ and the like) as the named key; ESC alone (nothing within a tick), ESC and
//   anything but "[" or "O", and any other sequence (ESC [, parameter bytes, a final byte) as
//   nothing. Without UTF-8 decoding the bytes each call took are known, so every call is checked;
//   with it, the keys given must be the caller's keys in order with only ESC groups left out, and
//   when everything arrived at once they must be exactly what the rule above makes of them.
// - A stream that ends inside a sequence leaves ReadNavKey waiting for its end: the carrier is
//   dropped once the door has waited 40 ticks with everything taken, and the door must then leave
//   (ProgramExit) with exactly that start of a sequence untaken by any key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_door.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/caller_charset.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/program_exit.h"
#include "wirefox/pc/sim_platform.h"

namespace {

using wirefox::pc::SimPlatform;

constexpr char kEsc = '\x1b';

// A broken invariant: says which one, then aborts, so that libFuzzer keeps the input.
[[noreturn]] void Broken(int line) {
  std::fprintf(stderr, "%s:%d: invariant broken\n", __FILE__, line);
  std::abort();
}

// The keys the caller's bytes make: the bytes themselves, or their UTF-8 decoded into CP437.
std::string CallerKeys(const std::string& bytes, bool utf8) {
  if (!utf8) return bytes;
  wirefox::Utf8DecoderState state;
  std::string keys;
  for (const char c : bytes)
    wirefox::DecodeFromCaller(state, static_cast<std::uint8_t>(c), keys);
  return keys;
}

// The named key a final byte stands for after ESC [ or ESC O (ANSI-BBS terminals send ESC [ K
// for End, xterm-like ones ESC [ F); empty for any other byte.
std::string KeyOfFinal(char c) {
  using namespace wirefox;
  switch (c) {
    case 'A':
      return KeyUp;
    case 'B':
      return KeyDown;
    case 'C':
      return KeyRight;
    case 'D':
      return KeyLeft;
    case 'H':
      return KeyHome;
    case 'K':
    case 'F':
      return KeyEnd;
    default:
      return {};
  }
}

// Whether `key` is one of the named cursor keys.
bool IsNamed(const std::string& key) {
  for (const char c : {'A', 'B', 'C', 'D', 'H', 'K'})
    if (key == KeyOfFinal(c)) return true;
  return false;
}

constexpr std::size_t kLongestSequence = 16;  // bytes after ESC [ that one sequence may take
bool Parameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}

// One sequence that starts with ESC at `at` in `keys`, decoded as ReadNavKey decodes it when
// every byte is there (no lone ESC but at the very end): sets `key` and `length` (the bytes the
// sequence takes), or returns false when the keys end inside it, where ReadNavKey waits.
bool Sequence(const std::string& keys, std::size_t at, std::string& key, std::size_t& length) {
  key.clear();
  if (at + 1 == keys.size()) {  // a lone ESC
    length = 1;
    return true;
  }
  const char introducer = keys[at + 1];
  if (introducer == 'O') {
    if (at + 2 == keys.size()) return false;
    key = KeyOfFinal(keys[at + 2]);
    length = 3;
    return true;
  }
  if (introducer != '[') {
    length = 2;
    return true;
  }
  std::string parameters;
  for (std::size_t k = 0; k < kLongestSequence; ++k) {
    const std::size_t p = at + 2 + k;
    if (p == keys.size()) return false;
    const char c = keys[p];
    length = k + 3;
    if (Parameter(c)) {
      parameters += c;
      continue;
    }
    if (c < 0x40 || c > 0x7E) return true;  // not a sequence after all: dropped with it
    if (c == '~') {
      if (parameters == "1" || parameters == "7") key = wirefox::KeyHome;
      if (parameters == "4" || parameters == "8") key = wirefox::KeyEnd;
    } else if (parameters.empty()) {
      key = KeyOfFinal(c);
    }
    return true;
  }
  return true;  // as long as a sequence may be: taken, and nothing
}

// Whether ReadNavKey may give `result` for `taken`, the keys one call took.
bool NavResultFits(const std::string& taken, const std::string& result) {
  if (taken.empty()) return result.empty();
  if (taken[0] != kEsc) return taken.size() == 1 && result == taken;
  std::string key;
  std::size_t length = 0;
  if (taken.size() == 1) return result.empty();  // a lone ESC
  return Sequence(taken, 0, key, length) && length == taken.size() && result == key;
}

// ReadNavKey's rule over keys that are all there at once; `ends` is set when the keys end inside
// a sequence, where ReadNavKey waits.
std::vector<std::string> NavKeysAllAtOnce(const std::string& keys, bool& ends) {
  std::vector<std::string> out;
  ends = false;
  for (std::size_t at = 0; at < keys.size();) {
    if (keys[at] != kEsc) {
      out.push_back(keys.substr(at, 1));
      ++at;
      continue;
    }
    std::string key;
    std::size_t length = 0;
    if (!Sequence(keys, at, key, length)) {
      ends = true;
      break;
    }
    if (!key.empty()) out.push_back(key);
    at += length;
  }
  return out;
}

// Whether `tail` is the start of a sequence ReadNavKey waits inside: ESC O, or ESC [ and
// parameter bytes.
bool PendingSequence(const std::string& tail) {
  if (tail == "\x1bO") return true;
  if (tail.size() < 2 || tail.compare(0, 2, "\x1b[") != 0) return false;
  if (tail.size() - 2 >= kLongestSequence) return false;
  for (std::size_t k = 2; k < tail.size(); ++k)
    if (!Parameter(tail[k])) return false;
  return true;
}

// Whether `given` is `keys` with only whole ESC groups left out: each plain key is the next one
// of its kind, each named key the decoding of a sequence that starts at a later ESC; nothing is
// made up and the order is the caller's.
bool InOrder(const std::vector<std::string>& given, const std::string& keys) {
  std::size_t at = 0;
  for (const std::string& key : given) {
    if (!IsNamed(key)) {
      const std::size_t found = keys.find(key, at);
      if (found == std::string::npos) return false;
      at = found + 1;
      continue;
    }
    bool found = false;
    for (std::size_t esc = keys.find(kEsc, at); esc != std::string::npos;
         esc = keys.find(kEsc, esc + 1)) {
      std::string decoded;
      std::size_t length = 0;
      if (Sequence(keys, esc, decoded, length) && decoded == key) {
        at = esc + length;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const bool waitKey = (data[0] & 2) != 0;
  const std::size_t piece = 1 + data[1];
  const std::string stream(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t pieces = (stream.size() + piece - 1) / piece;
  // The pause between pieces, kept so that a whole input lasts under five minutes of the call.
  std::uint64_t pause = data[2] & 3;
  if (pieces > 0 && pause * pieces > 5000) pause = 5000 / pieces;

  SimPlatform sim(".");
  wirefox::pc::ScopedPlatform installed(sim);
  // Taking a key is no progress to the spin guard, which counts polls between waits and sends:
  // reading a flood that is all there at once costs a few polls a key, so the guard gets room
  // for that on top of its usual limit, and still catches a read that never ends.
  sim.SetSpinLimit(5000 + 32 * stream.size());
  if (!wirefox::fuzz::OpenFuzzDoor(utf8 ? wirefox::kCharsetUtf8 : wirefox::kCharsetCp437))
    Broken(__LINE__);

  std::size_t delivered = 0;
  if (pause == 0) {
    sim.CallerSends(stream);
    delivered = stream.size();
  } else {
    for (std::size_t k = 0; k < pieces; ++k) {
      const std::string part = stream.substr(k * piece, piece);
      sim.At(1 + k * pause, [part, &delivered](SimPlatform& s) {
        s.CallerSends(part);
        delivered += part.size();
      });
    }
  }
  // The carrier drops when the door has waited 40 ticks with everything taken from the line: only
  // a read left waiting inside a sequence sees that.
  int idle = 0;
  sim.EveryWait([&](SimPlatform& s) {
    if (delivered == stream.size() && s.PendingCallerBytes() == 0 && ++idle == 40)
      s.SetCarrier(false);
  });

  const std::string allKeys = CallerKeys(stream, utf8);
  std::vector<std::string> given;
  std::size_t taken = 0;  // bytes taken from the line so far, when the line does not decode
  bool left = false;
  try {
    for (long rounds = 0;; ++rounds) {
      if (rounds > 20000 + 8 * static_cast<long>(stream.size())) Broken(__LINE__);  // no progress
      const bool everything = delivered == stream.size() && sim.PendingCallerBytes() == 0;
      if (everything && wirefox::CallerLine.CharWaiting() == 0) break;
      if (waitKey && wirefox::CallerLine.CharWaiting() == 0) {
        sim.Wait();  // WaitKey would wait for ever: let the caller's next piece arrive
        continue;
      }
      const std::size_t before = delivered - sim.PendingCallerBytes();
      const std::string key = waitKey ? wirefox::WaitKey() : wirefox::ReadNavKey();
      const std::size_t after = delivered - sim.PendingCallerBytes();
      if (key.size() > 2) Broken(__LINE__);
      // A caller makes no 2-byte key but the named cursor keys (KeyDelete is the console's).
      if (key.size() == 2 && (waitKey || !IsNamed(key))) Broken(__LINE__);
      if (!utf8) {
        const std::string took = stream.substr(before, after - before);
        if (waitKey ? key != took : !NavResultFits(took, key)) Broken(__LINE__);
        taken = after;
      }
      if (!key.empty()) given.push_back(key);
      if (key.empty() && after == before) sim.Wait();  // nothing waiting: let time pass
    }
  } catch (const wirefox::pc::ProgramExit&) {
    left = true;
  } catch (const wirefox::pc::SpinDetected&) {
    Broken(__LINE__);
  } catch (const wirefox::pc::SimulatedTimeExhausted&) {
    Broken(__LINE__);
  }

  if (left) {
    // Only a read waiting inside a sequence (ESC O, or ESC [ and parameters) may see the carrier
    // drop; the door took everything the caller sent.
    if (waitKey || delivered != stream.size() || sim.PendingCallerBytes() != 0) Broken(__LINE__);
    const std::size_t lastEsc = allKeys.rfind(kEsc);
    if (lastEsc == std::string::npos || !PendingSequence(allKeys.substr(lastEsc))) Broken(__LINE__);
    if (!utf8 && !PendingSequence(stream.substr(taken))) Broken(__LINE__);
  } else if (sim.PendingCallerBytes() != 0 || delivered != stream.size()) {
    Broken(__LINE__);
  }

  if (waitKey) {
    std::string joined;
    for (const std::string& key : given)
      joined += key;
    if (joined != allKeys) Broken(__LINE__);
  } else {
    if (!InOrder(given, allKeys)) Broken(__LINE__);
    if (pause == 0) {
      bool ends = false;
      if (NavKeysAllAtOnce(allKeys, ends) != given || ends != left) Broken(__LINE__);
    }
  }
  wirefox::CallerLine.Close();
  return 0;
}
