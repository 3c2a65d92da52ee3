// Telnet underneath the caller's line: what a TCP connection from a telnet client carries besides
// the caller's keys and the door's output. Pure byte handling, no input or output of its own; the
// Linux line (linux_line.h) runs every received byte through a TelnetCodec, sends its answers at
// once and escapes everything it sends.
//
// What the door does with telnet:
//
// - When the line opens it offers to echo (IAC WILL ECHO) and to suppress go-ahead (IAC WILL SGA),
//   so a telnet client leaves line mode and local echo and sends each key as it is typed, and
//   binary both ways (IAC WILL BINARY, IAC DO BINARY), so the CP437 bytes pass unchanged.
//
// - Received bytes: IAC IAC is the data byte 255. IAC WILL/WONT/DO/DONT <option> is negotiation
//   and never data. A subnegotiation, IAC SB ... IAC SE, is skipped whole without being kept, so
//   it costs no memory however long it is; IAC IAC inside it does not end it, and an IAC followed
//   by anything other than SE or IAC ends it as a broken one and is taken as the command it
//   starts (a client that never sends IAC SE then cannot swallow the rest of the call). Every
//   other command (NOP, GA, DM, BRK, IP, AO, AYT, EC, EL, a stray SE) is dropped: an answer to
//   AYT ("are you there") would be drawn into the middle of the caller's screen, and the client
//   sees that the door is there from its output anyway. CR NUL and CR LF are one CR, whatever
//   lies between the reads and whatever commands stand between the two bytes; CR followed by
//   anything else is CR and then that byte. (A client in binary mode sends a lone CR; the rule
//   costs nothing then, since the door never waits for a LF after a CR.)
//
// - Negotiation, one small state per option and side in the manner of RFC 1143 (without its
//   queue), so the door answers only when an option's state changes and never loops:
//     on the door's side it does ECHO, SGA and BINARY: DO x turns x on with WILL x; DONT x turns
//     it off with WONT x;
//     on the client's side it accepts BINARY and SGA: WILL x turns x on with DO x; WONT x turns it
//     off with DONT x;
//     anything else is refused once (DO x gets WONT x, WILL x gets DONT x); the same request again
//     gets no answer;
//     a request for what is already so, and the client's acknowledgement of the door's own offer
//     (DO ECHO after WILL ECHO) or its refusal (DONT ECHO), get no answer.
//   A client that keeps turning an option on and off again gets its way kMaxTurnsOn times per
//   option and side; after that the option is refused once more and further requests to turn it
//   on get no answer, so even a hostile peer cannot keep the door answering.
//
// - Output: every 255 the door sends is doubled (IAC IAC).
//
// A codec told to wait for the peer (WaitForPeer) speaks no telnet until the peer does: it is for
// a connection that someone else (the BBS) has already negotiated, whose peer may or may not be
// a telnet client. Received bytes then pass unchanged, with one exception: a 255 is read
// together with the byte after it (which may come in a later call, and the 255 waits for it).
// IAC IAC is one 255, as it is for a telnet peer; IAC followed by a command byte (241 to 254:
// WILL, WONT, DO, DONT, SB, NOP, GA, AYT, ...) shows that the peer speaks telnet, and from that
// command on the codec decodes and answers as above (Speaking() turns true); a 255 followed by
// any other byte (0 to 240) is the data byte 255, and the byte after it is data too. The codec
// sends no offer of its own then: the peer, or the BBS before it, has settled the options.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wirefox::pc {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kDataMark = 242;
inline constexpr std::uint8_t kBreak = 243;
inline constexpr std::uint8_t kInterruptProcess = 244;
inline constexpr std::uint8_t kAbortOutput = 245;
inline constexpr std::uint8_t kAreYouThere = 246;
inline constexpr std::uint8_t kEraseCharacter = 247;
inline constexpr std::uint8_t kEraseLine = 248;
inline constexpr std::uint8_t kGoAhead = 249;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec {
 public:
  // How many times a client may turn one option on (per side) before the door refuses it.
  static constexpr int kMaxTurnsOn = 8;

  // Makes a new codec wait for the peer to speak telnet first (see above). Call it before
  // anything is decoded; Offer() is not used then.
  void WaitForPeer();
  // Whether telnet is spoken: from the start, or, for a codec that waits for the peer, since the
  // peer's first command. Only then is the door's output escaped.
  bool Speaking() const { return speaking_; }

  // The door's opening offer, to send first when the line opens. The codec then takes the
  // client's DO/DONT ECHO, SGA, BINARY and WILL/WONT BINARY as answers to it.
  std::string Offer();

  // Decodes bytes received from the client, continuing from where the previous call stopped (a
  // command may be split anywhere between calls). Bytes for the door are appended to `data`,
  // answers for the client (to send as they are, before any later output) to `answers`.
  void Decode(std::string_view received, std::string& data, std::string& answers);

  // Appends `bytes` to `out` as they go to the client: every 255 doubled.
  static void Escape(std::string_view bytes, std::string& out);

  // Whether an option is on: on the door's side (it said WILL and the client DO), or on the
  // client's side (the client said WILL and the door DO).
  bool DoorOption(std::uint8_t option) const { return door_[option].state == kYes; }
  bool ClientOption(std::uint8_t option) const { return client_[option].state == kYes; }

 private:
  enum Parse : std::uint8_t {
    kData,        // between commands
    kCommand,     // after IAC
    kOption,      // after IAC WILL/WONT/DO/DONT: the option comes next
    kSub,         // inside IAC SB ... IAC SE
    kSubCommand,  // after IAC inside a subnegotiation
    kWatching,    // waiting for the peer to speak telnet: bytes pass unchanged
    kWatchingIac  // ... after a 255, which the next byte decides about
  };
  enum State : std::uint8_t {
    kNo,
    kYes,
    kWantYes,  // the door asked for it and waits for the client's answer
    kRefused   // refused once: further requests to turn it on get no answer
  };
  struct Option {
    State state = kNo;
    std::uint8_t turnsOn = 0;
  };

  void Command(std::uint8_t byte);
  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& answers);

  Parse parse_ = kData;
  bool speaking_ = true;
  std::uint8_t verb_ = 0;  // the WILL/WONT/DO/DONT waiting for its option
  bool afterCr_ = false;   // the last data byte was CR: a NUL or LF next belongs to it
  std::array<Option, 256> door_{};
  std::array<Option, 256> client_{};
};

}  // namespace wirefox::pc
