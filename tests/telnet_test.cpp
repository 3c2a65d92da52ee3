// The telnet codec on its own: received streams and what becomes data and answers, negotiation
// with well-behaved and hostile peers, and output escaping.
#include "wirefox/pc/telnet.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/telnet_bytes.h"

namespace wirefox {
namespace {

using namespace pc::telnet;

using test::B;
using test::Cmd;
using test::kNaws;
using test::kTerminalType;

// The two outputs of one `Decode` call, kept apart; the defaulted equality lets the split tests
// compare a whole result, data and answers together, in one check.
struct Decoded {
  std::string data;
  std::string answers;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Both strings start empty, so the result holds only what this call produced. The codec's state
// carries over from earlier calls, which the split and step tests depend on.
Decoded Decode(pc::TelnetCodec& codec, std::string_view received) {
  Decoded out;
  codec.Decode(received, out.data, out.answers);
  return out;
}

// A codec as the line uses it: its offer has been sent.
pc::TelnetCodec Offered() {
  // The bytes `Offer` returns are dropped. What matters is that the codec now counts its options
  // as asked for, which changes how later requests are answered (compare the offered and unoffered
  // negotiation cases).
  pc::TelnetCodec codec;
  codec.Offer();
  return codec;
}

// Printable form of a byte string for failure messages.
std::string Show(std::string_view bytes) {
  // Printable ASCII is kept as it is and every other byte becomes its decimal value in angle
  // brackets, so CR shows as "<13>" and IAC as "<255>".
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 32 && b < 127) {
      out.push_back(c);
    } else {
      out += "<" + std::to_string(b) + ">";
    }
  }
  return out;
}

// A second `Offer` on the same codec returns nothing, because the options it asked for are
// remembered as asked.
TEST(TelnetCodec, OffersEchoSuppressGoAheadAndBinaryBothWays) {
  pc::TelnetCodec codec;
  EXPECT_EQ(Show(codec.Offer()), Show(Cmd(kWill, kEcho) + Cmd(kWill, kSuppressGoAhead) +
                                      Cmd(kWill, kBinary) + Cmd(kDo, kBinary)));
  EXPECT_EQ(codec.Offer(), "") << "what is already asked for is not asked again";
}

// One received stream, with the data and the answers a freshly offered codec must produce from it.
struct StreamCase {
  const char* name;
  std::string received;
  std::string data;
  std::string answers;
};

// Received streams on a line whose offer has gone out.
const std::vector<StreamCase>& Streams() {
  // The function-local static is built on first use and shared by the whole-stream test and the
  // split test, so both run exactly the same cases.
  static const std::vector<StreamCase> cases = {
      {"PlainBytesPassUnchanged", "Hello\x01\x7f\x80\xfe", "Hello\x01\x7f\x80\xfe", ""},
      {"IacIacIsTheByte255", "a" + B({kIac, kIac}) + "b",
       "a\xff"
       "b",
       ""},
      {"TwoEscaped255s", B({kIac, kIac, kIac, kIac}), "\xff\xff", ""},
      {"OtherCommandsAreDropped",
       "a" + B({kIac, kNop}) + "b" + B({kIac, kGoAhead}) + "c" + B({kIac, kDataMark}) + "d" +
           B({kIac, kBreak}) + "e" + B({kIac, kInterruptProcess}) + "f" + B({kIac, kAbortOutput}) +
           "g" + B({kIac, kAreYouThere}) + "h" + B({kIac, kEraseCharacter}) + "i" +
           B({kIac, kEraseLine}) + "j" + B({kIac, kSe}) + "k",
       "abcdefghijk", ""},
      {"NegotiationIsNeverData", Cmd(kDo, kEcho) + Cmd(kWill, kNaws) + "k", "k", Cmd(kDont, kNaws)},
      {"SubnegotiationIsSkippedWhole",
       B({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}) + "k" +
           B({kIac, kSb, kTerminalType, 0, 'x', 't', 'e', 'r', 'm', kIac, kSe}) + "l",
       "kl", ""},
      {"IacIacInsideASubnegotiationIsNotItsEnd",
       B({kIac, kSb, kNaws, 0, kIac, kIac, kSe, 'x', 0, 24, kIac, kSe}) + "k", "k", ""},
      {"ABrokenSubnegotiationEndsAtTheNextCommand",
       B({kIac, kSb, kTerminalType, 'a'}) + Cmd(kWill, kNaws) + "k", "k", Cmd(kDont, kNaws)},
      {"ABrokenSubnegotiationEndedByNop", B({kIac, kSb, kTerminalType, 'a', kIac, kNop}) + "k", "k",
       ""},
      {"CrNulIsOneCr", B({'a', 13, 0, 'b'}), "a\rb", ""},
      {"CrLfIsOneCr", B({'a', 13, 10, 'b'}), "a\rb", ""},
      {"CrThenAnythingElseIsBoth", B({13, 'a', 13, 13, 0, 13, kIac, kIac}),
       B({13, 'a', 13, 13, 13, 255}), ""},
      {"OnlyTheFirstNulOrLfAfterCrBelongsToIt", B({13, 10, 10, 13, 0, 0}), B({13, 10, 13, 0}), ""},
      {"CommandsBetweenCrAndLfLeaveThemOneCr",
       B({13, kIac, kNop, 10, 'x'}) + Cmd(kDo, kEcho) + B({13}) + Cmd(kWill, kNaws) + B({0}),
       "\rx\r", Cmd(kDont, kNaws)},
      {"LfAndNulOnTheirOwnAreData", B({'a', 10, 0, 'b'}), B({'a', 10, 0, 'b'}), ""},
      {"UnknownOptionsAreRefused", Cmd(kDo, kTerminalType) + Cmd(kWill, kTerminalType), "",
       Cmd(kWont, kTerminalType) + Cmd(kDont, kTerminalType)},
  };
  return cases;
}

// Each case gets a fresh offered codec, so no option state leaks from one case into the next.
TEST(TelnetCodec, DecodesReceivedStreams) {
  for (const StreamCase& c : Streams()) {
    SCOPED_TRACE(c.name);
    pc::TelnetCodec codec = Offered();
    const Decoded got = Decode(codec, c.received);
    EXPECT_EQ(Show(got.data), Show(c.data));
    EXPECT_EQ(Show(got.answers), Show(c.answers));
  }
}

// A command or a CR pair split between two reads decodes as it does in one.
TEST(TelnetCodec, AStreamSplitAnywhereDecodesAsInOnePiece) {
  for (const StreamCase& c : Streams()) {
    SCOPED_TRACE(c.name);
    pc::TelnetCodec whole = Offered();
    const Decoded expected = Decode(whole, c.received);
    // The split point runs from 0 to the full size inclusive, so an empty first read and an empty
    // second read are both tried. A three-byte command gives four split points.
    for (std::size_t at = 0; at <= c.received.size(); ++at) {
      pc::TelnetCodec codec = Offered();
      const std::string_view received = c.received;
      Decoded got = Decode(codec, received.substr(0, at));
      const Decoded rest = Decode(codec, received.substr(at));
      got.data += rest.data;
      got.answers += rest.answers;
      // The split result is compared with what the same stream decoded in one piece, not with the
      // case's expected strings. This test checks consistency; correctness is left to the test
      // above.
      EXPECT_EQ(got, expected) << "split at " << at;
    }
    // Feeding one byte per call forces the codec through every partial state, such as IAC alone or
    // CR waiting for its partner.
    pc::TelnetCodec byByte = Offered();
    Decoded got;
    for (const char b : c.received) {
      const Decoded one = Decode(byByte, std::string(1, b));
      got.data += one.data;
      got.answers += one.answers;
    }
    EXPECT_EQ(got, expected) << "byte by byte";
  }
}

// A subnegotiation is opened and never closed for 256 reads of 4096 bytes, which is 1 MiB of
// option data. Each read must yield neither data nor answers, and IAC SE must still end it so that
// "k" is data again.
TEST(TelnetCodec, ALongSubnegotiationIsSkippedInPieces) {
  pc::TelnetCodec codec = Offered();
  EXPECT_EQ(Decode(codec, B({kIac, kSb, kTerminalType})), Decoded{});
  const std::string piece(4096, 'x');
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(Decode(codec, piece), Decoded{});
  EXPECT_EQ(Decode(codec, B({kIac, kSe}) + "k").data, "k");
}

// One read fed to the codec and the answers expected from that read alone.
struct Step {
  std::string received;
  std::string answers;
};

struct NegotiationCase {
  const char* name;
  // When false, the codec never called `Offer`, so the client's requests reach a codec that has
  // asked for nothing.
  bool offered;  // the door's offer went out first
  std::vector<Step> steps;
};

// The steps of a case run on one codec, so each answer depends on the steps before it. In
// TheClientAsksAgainAfterRefusing, DONT ECHO turns echo off silently, the next DO ECHO is granted
// with WILL ECHO, and a repeated DO ECHO gets nothing.
TEST(TelnetCodec, AnswersOnlyWhenAnOptionChanges) {
  const std::vector<NegotiationCase> cases = {
      {"TheClientAcceptsTheOffer",
       true,
       {{Cmd(kDo, kEcho), ""},
        {Cmd(kDo, kSuppressGoAhead), ""},
        {Cmd(kDo, kBinary), ""},
        {Cmd(kWill, kBinary), ""},
        {Cmd(kDo, kEcho) + Cmd(kWill, kBinary), ""}}},
      {"TheClientRefusesTheOffer",
       true,
       {{Cmd(kDont, kEcho) + Cmd(kWont, kBinary), ""},
        {Cmd(kDont, kEcho) + Cmd(kWont, kBinary), ""}}},
      {"TheClientAsksAgainAfterRefusing",
       true,
       {{Cmd(kDont, kEcho), ""}, {Cmd(kDo, kEcho), Cmd(kWill, kEcho)}, {Cmd(kDo, kEcho), ""}}},
      {"TheClientTurnsAnOptionOff",
       true,
       {{Cmd(kDo, kEcho), ""},
        {Cmd(kDont, kEcho), Cmd(kWont, kEcho)},
        {Cmd(kDont, kEcho), ""},
        {Cmd(kDo, kEcho), Cmd(kWill, kEcho)}}},
      {"TheClientStopsBinary",
       true,
       {{Cmd(kWill, kBinary), ""},
        {Cmd(kWont, kBinary), Cmd(kDont, kBinary)},
        {Cmd(kWont, kBinary), ""},
        {Cmd(kWill, kBinary), Cmd(kDo, kBinary)}}},
      {"TheClientOffersSuppressGoAhead",
       true,
       {{Cmd(kWill, kSuppressGoAhead), Cmd(kDo, kSuppressGoAhead)},
        {Cmd(kWill, kSuppressGoAhead), ""}}},
      {"TheClientOffersToEchoAndIsRefusedOnce",
       true,
       {{Cmd(kWill, kEcho), Cmd(kDont, kEcho)}, {Cmd(kWill, kEcho), ""}, {Cmd(kWont, kEcho), ""}}},
      {"UnknownOptionsAreRefusedOnce",
       true,
       {{Cmd(kDo, kTerminalType), Cmd(kWont, kTerminalType)},
        {Cmd(kDo, kTerminalType), ""},
        {Cmd(kWill, kNaws), Cmd(kDont, kNaws)},
        {Cmd(kWill, kNaws), ""},
        {Cmd(kDont, kTerminalType) + Cmd(kWont, kNaws), ""},
        {Cmd(kDo, 200) + Cmd(kWill, 200), Cmd(kWont, 200) + Cmd(kDont, 200)}}},
      {"OffForWhatWasNeverOnGetsNoAnswer",
       true,
       {{Cmd(kDont, kTerminalType) + Cmd(kWont, kNaws) + Cmd(kWont, kSuppressGoAhead), ""}}},
      {"WithoutAnOfferTheClientsRequestsAreGranted",
       false,
       {{Cmd(kDo, kEcho), Cmd(kWill, kEcho)},
        {Cmd(kDo, kSuppressGoAhead) + Cmd(kDo, kBinary),
         Cmd(kWill, kSuppressGoAhead) + Cmd(kWill, kBinary)},
        {Cmd(kWill, kBinary), Cmd(kDo, kBinary)},
        {Cmd(kDo, kEcho) + Cmd(kWill, kBinary), ""}}},
  };
  for (const NegotiationCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::TelnetCodec codec;
    // Only the offered cases send the offer; without it the codec grants ECHO, SUPPRESS-GO-AHEAD
    // and BINARY when asked, as the last case shows.
    if (c.offered) codec.Offer();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(Show(Decode(codec, c.steps[i].received).answers), Show(c.steps[i].answers))
          << "step " << i << ": " << Show(c.steps[i].received);
    }
  }
}

// Trace of the stream: DO ECHO and DO SGA turn the door's options on, and DONT BINARY turns the
// door's binary off. WILL BINARY and WILL SGA turn the client's on. WILL ECHO is refused, so the
// client's echo stays off, and the unknown DO TERMINAL-TYPE leaves that option off.
TEST(TelnetCodec, KeepsTheStateOfEachOption) {
  pc::TelnetCodec codec = Offered();
  EXPECT_FALSE(codec.DoorOption(kEcho)) << "offered, not yet accepted";
  Decode(codec, Cmd(kDo, kEcho) + Cmd(kDo, kSuppressGoAhead) + Cmd(kDont, kBinary) +
                    Cmd(kWill, kBinary) + Cmd(kWill, kSuppressGoAhead) + Cmd(kWill, kEcho) +
                    Cmd(kDo, kTerminalType));
  EXPECT_TRUE(codec.DoorOption(kEcho));
  EXPECT_TRUE(codec.DoorOption(kSuppressGoAhead));
  EXPECT_FALSE(codec.DoorOption(kBinary));
  EXPECT_FALSE(codec.DoorOption(kTerminalType));
  EXPECT_TRUE(codec.ClientOption(kBinary));
  EXPECT_TRUE(codec.ClientOption(kSuppressGoAhead));
  EXPECT_FALSE(codec.ClientOption(kEcho));
}

// Splits a stream of answers into its commands (each IAC verb option).
std::vector<std::string> Commands(const std::string& answers) {
  // The loop takes only whole three-byte groups (IAC, verb, option). A size of 7 yields two
  // commands, and the check below reports the byte left over.
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 2 < answers.size(); i += 3)
    out.push_back(answers.substr(i, 3));
  EXPECT_EQ(answers.size() % 3, 0u) << Show(answers);
  return out;
}

using Side = std::function<std::string(const std::string&)>;

// Hands `toB` to b, b's answers to a, a's to b, and so on until one side has nothing to say;
// returns the number of messages that were handed over, or -1 when they still talk at `limit`.
int Settle(Side a, Side b, std::string toB, int limit) {
  // `messages` counts handovers. After each one the sides swap, so the side that just answered
  // receives next time. An empty `toB` at the start returns 0.
  for (int messages = 0; messages < limit; ++messages) {
    if (toB.empty()) return messages;
    toB = b(toB);
    std::swap(a, b);
  }
  // Still talking after `limit` handovers counts as a conversation that never ends.
  return -1;
}

TEST(TelnetCodec, TwoDoorsTalkingSettleAndAgree) {
  pc::TelnetCodec a;
  pc::TelnetCodec b;
  // Both lambdas capture the codecs by reference, so every message updates the same two codecs.
  const Side toA = [&](const std::string& in) { return Decode(a, in).answers; };
  const Side toB = [&](const std::string& in) { return Decode(b, in).answers; };
  // Both offers cross on the wire; then each side's answers go their way.
  const std::string offerOfA = a.Offer();
  const std::string offerOfB = b.Offer();
  // Each side decodes the other's offer before seeing any answer to its own, as when both offers
  // are on the wire at once.
  const std::string answersOfA = toA(offerOfB);
  const std::string answersOfB = toB(offerOfA);
  // The two conversations, one started by each side's answers, are settled one after the other;
  // each must end within 20 handovers.
  EXPECT_GE(Settle(toA, toB, answersOfA, 20), 0);
  EXPECT_GE(Settle(toB, toA, answersOfB, 20), 0);
  // For all 256 options, what one door believes it does must be what the other believes its client
  // does, and the other way round.
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<std::uint8_t>(option);
    EXPECT_EQ(a.DoorOption(o), b.ClientOption(o)) << option;
    EXPECT_EQ(b.DoorOption(o), a.ClientOption(o)) << option;
  }
  EXPECT_TRUE(a.DoorOption(kBinary) && a.ClientOption(kBinary)) << "binary both ways";
  EXPECT_TRUE(a.DoorOption(kSuppressGoAhead) && a.ClientOption(kSuppressGoAhead));
  // Each door offers WILL ECHO, and each refuses a peer's WILL ECHO (as in
  // TheClientOffersToEchoAndIsRefusedOnce), so echo ends off on both sides.
  EXPECT_FALSE(a.DoorOption(kEcho) || b.DoorOption(kEcho)) << "neither lets the other echo";
}

// A peer that answers every command with its opposite: it refuses every option the door turns
// on and asks again for every one the door refuses or turns off.
std::string Contrary(const std::string& received) {
  std::string out;
  for (const std::string& command : Commands(received)) {
    const auto verb = static_cast<std::uint8_t>(command[1]);
    const auto option = static_cast<std::uint8_t>(command[2]);
    // WILL becomes DONT, WONT becomes DO, DO becomes WONT, and any other verb (DONT) becomes WILL.
    // This peer never falls silent by itself, so only the door's refusal to answer repeats can end
    // the exchange.
    const std::uint8_t opposite = verb == kWill   ? kDont
                                  : verb == kWont ? kDo
                                  : verb == kDo   ? kWont
                                                  : kWill;
    out += Cmd(opposite, option);
  }
  return out;
}

// A peer that agrees to every command it receives, answers included.
std::string Agreeable(const std::string& received) {
  std::string out;
  for (const std::string& command : Commands(received)) {
    const auto verb = static_cast<std::uint8_t>(command[1]);
    const auto option = static_cast<std::uint8_t>(command[2]);
    // WILL becomes DO, WONT becomes DONT, DO becomes WILL, and anything else becomes WONT. Because
    // it even agrees to the door's answers, it sends every answer back, and only the door's
    // silence ends the exchange.
    const std::uint8_t agreement = verb == kWill   ? kDo
                                   : verb == kWont ? kDont
                                   : verb == kDo   ? kWill
                                                   : kWont;
    out += Cmd(agreement, option);
  }
  return out;
}

TEST(TelnetCodec, NoPeerKeepsTheDoorAnswering) {
  struct Opening {
    const char* name;
    std::string fromPeer;
  };
  const std::vector<Opening> openings = {
      {"Nothing", ""},
      {"AsksForEverythingOffered",
       Cmd(kDo, kEcho) + Cmd(kDo, kSuppressGoAhead) + Cmd(kDo, kBinary) + Cmd(kWill, kBinary)},
      {"RefusesEverythingOffered", Cmd(kDont, kEcho) + Cmd(kWont, kBinary)},
      {"AsksForUnknownOptions", Cmd(kDo, kTerminalType) + Cmd(kWill, kNaws)},
      {"TurnsOnWhatTheDoorTakes", Cmd(kWill, kSuppressGoAhead) + Cmd(kWill, kBinary)},
  };
  using Peer = std::string (*)(const std::string&);
  // The peers are plain function pointers, so `peer == Contrary` below picks the trace label by
  // comparing addresses.
  for (const Peer peer : {Peer{Contrary}, Peer{Agreeable}}) {
    for (const Opening& opening : openings) {
      SCOPED_TRACE(std::string(peer == Contrary ? "contrary peer, " : "agreeable peer, ") +
                   opening.name);
      pc::TelnetCodec door;
      const Side toDoor = [&](const std::string& in) { return Decode(door, in).answers; };
      // The door's offer goes out while the peer's opening is on its way in.
      const std::string first = door.Offer() + toDoor(opening.fromPeer);
      // The limit of 200 is far above the bound checked next; it only stops a conversation that
      // never ends from running forever.
      const int exchanges = Settle(toDoor, peer, first, 200);
      EXPECT_GE(exchanges, 0) << "still negotiating";
      // The allowed number of exchanges grows with the codec's own `kMaxTurnsOn` constant.
      EXPECT_LE(exchanges, 4 * pc::TelnetCodec::kMaxTurnsOn + 8);
    }
  }
}

TEST(TelnetCodec, EscapesEvery255AndNothingElse) {
  std::string out = "kept";
  // `Escape` appends to `out` and keeps what was already there. Each 255 is doubled, and CR NUL
  // passes untouched.
  pc::TelnetCodec::Escape(B({'a', 255, 'b', 255, 255, 13, 0}), out);
  EXPECT_EQ(Show(out), Show("kept" + B({'a', 255, 255, 'b', 255, 255, 255, 255, 13, 0})));

  std::string every;
  // All 256 byte values appear once, in order. Only the last one, 255, is doubled, so the escaped
  // string is the input plus one extra 0xff at the end.
  for (int b = 0; b < 256; ++b)
    every.push_back(static_cast<char>(b));
  std::string escaped;
  pc::TelnetCodec::Escape(every, escaped);
  EXPECT_EQ(escaped, every + "\xff");
  pc::TelnetCodec codec = Offered();
  // The round trip also covers CR: byte 13 is followed by 14, which is neither NUL nor LF, so both
  // bytes stay data.
  EXPECT_EQ(Decode(codec, escaped), (Decoded{every, ""})) << "what the door sends reads back";
}

// --- A codec that waits for the peer to speak telnet first -----------------------------------

struct WaitingCase {
  const char* name;
  std::string received;
  std::string data;
  std::string answers;
  // Whether the codec counts the peer as speaking telnet once the whole stream has been decoded.
  bool speaking;  // afterwards
};

const std::vector<WaitingCase>& WaitingStreams() {
  // Until the peer speaks telnet, IAC IAC still folds to one 255, but a 255 before a data byte
  // (even before SE) is kept as data, and CR NUL stays two bytes. A negotiation, subnegotiation or
  // other command switches the codec over.
  static const std::vector<WaitingCase> cases = {
      {"EveryOtherByteAndCrNulPassUnchanged", "a\r" + B({0}) + "b\r\n" + B({1, 127, 128, 240, 254}),
       "a\r" + B({0}) + "b\r\n" + B({1, 127, 128, 240, 254}), "", false},
      {"IacIacIsOne255", B({'x', kIac, kIac, 'y', kIac, kIac, kIac, kIac}), "x\xffy\xff\xff", "",
       false},
      {"A255BeforeADataByteIsData", B({kIac, 'a', kIac, 0, kIac, 13, kIac, kSe, 'z'}),
       B({kIac, 'a', kIac, 0, kIac, 13, kIac, kSe, 'z'}), "", false},
      {"ANegotiationMakesItSpeakTelnet",
       "ab" + Cmd(kWill, kNaws) + B({'c', kIac, kIac, 'd', kIac, kNop, 'e'}),
       B({'a', 'b', 'c', kIac, 'd', 'e'}), Cmd(kDont, kNaws), true},
      {"ItsRequestsAreAnsweredAsOnAnyTelnetLine", Cmd(kDo, kEcho) + Cmd(kDo, kTerminalType) + "k",
       "k", Cmd(kWill, kEcho) + Cmd(kWont, kTerminalType), true},
      {"ASubnegotiationFirst", B({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}) + "k", "k", "", true},
      {"AnyOtherCommandFirst", B({'a', kIac, kAreYouThere, 'b'}), "ab", "", true},
      {"CrNulIsOneCrOnlyOnceItSpeaks",
       B({13, 0}) + Cmd(kWill, kSuppressGoAhead) + B({13, 0, 'x', 13, 10, kIac, 'y'}),
       B({13, 0, 13, 'x', 13}), Cmd(kDo, kSuppressGoAhead), true},
      {"AStray255BeforeTheFirstCommand", B({kIac, 'a'}) + Cmd(kWill, kNaws) + "b",
       "\xff"
       "ab",
       Cmd(kDont, kNaws), true},
  };
  return cases;
}

pc::TelnetCodec Waiting() {
  // `WaitForPeer` instead of `Offer`: nothing is sent, and the codec decides from what the peer
  // sends.
  pc::TelnetCodec codec;
  codec.WaitForPeer();
  return codec;
}

TEST(WaitingTelnetCodec, SpeaksNoTelnetUntilThePeerDoes) {
  for (const WaitingCase& c : WaitingStreams()) {
    SCOPED_TRACE(c.name);
    pc::TelnetCodec codec = Waiting();
    // Every case starts from a codec not yet speaking, so a case whose `speaking` is true shows
    // the switch happening.
    EXPECT_FALSE(codec.Speaking());
    const Decoded got = Decode(codec, c.received);
    EXPECT_EQ(Show(got.data), Show(c.data));
    EXPECT_EQ(Show(got.answers), Show(c.answers));
    EXPECT_EQ(codec.Speaking(), c.speaking);
  }
}

// However the stream is cut between reads, even between a 255 and the byte that decides about
// it, the result is the same.
TEST(WaitingTelnetCodec, AStreamSplitAnywhereDecodesAsInOnePiece) {
  for (const WaitingCase& c : WaitingStreams()) {
    SCOPED_TRACE(c.name);
    const std::string_view received = c.received;
    // Unlike the offered split test, each split is compared with the case's own expected strings
    // and final state, including a cut between a 255 and the byte after it.
    for (std::size_t at = 0; at <= received.size(); ++at) {
      pc::TelnetCodec codec = Waiting();
      Decoded got = Decode(codec, received.substr(0, at));
      const Decoded rest = Decode(codec, received.substr(at));
      got.data += rest.data;
      got.answers += rest.answers;
      EXPECT_EQ(Show(got.data), Show(c.data)) << "split at " << at;
      EXPECT_EQ(Show(got.answers), Show(c.answers)) << "split at " << at;
      EXPECT_EQ(codec.Speaking(), c.speaking) << "split at " << at;
    }
  }
}

// A 255 that ends what has arrived waits for the next byte: only that one tells what it is.
TEST(WaitingTelnetCodec, ALast255WaitsForTheByteAfterIt) {
  // Each pair is the read that follows a lone trailing 255, and the data it must release: "a"
  // turns the held 255 into data, IAC makes it one escaped 255, and WILL NAWS makes it a
  // negotiation with no data.
  const std::pair<std::string, std::string> cases[] = {
      {"a",
       "\xff"
       "a"},
      {B({kIac}), "\xff"},
      {B({kWill, kNaws}), ""},
  };
  for (const auto& [next, data] : cases) {
    pc::TelnetCodec codec = Waiting();
    // The first read ends in IAC, so only "k" comes out; the 255 is held until the next byte
    // decides what it is.
    EXPECT_EQ(Decode(codec, B({'k', kIac})).data, "k");
    EXPECT_EQ(Show(Decode(codec, next).data), Show(data)) << Show(next);
  }
}

}  // namespace
}  // namespace wirefox
