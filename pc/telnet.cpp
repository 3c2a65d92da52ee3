#include "wirefox/pc/telnet.h"

namespace wirefox::pc {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// The options the door does on its own side.
bool DoorDoes(std::uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead || option == telnet::kBinary;
}

// The options the door lets the client do.
bool ClientMay(std::uint8_t option) {
  return option == telnet::kBinary || option == telnet::kSuppressGoAhead;
}

void Append(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(static_cast<char>(telnet::kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

void TelnetCodec::WaitForPeer() {
  parse_ = kWatching;
  speaking_ = false;
}

std::string TelnetCodec::Offer() {
  std::string offer;
  for (const std::uint8_t option : {telnet::kEcho, telnet::kSuppressGoAhead, telnet::kBinary}) {
    if (door_[option].state != kNo) continue;
    door_[option].state = kWantYes;
    Append(offer, telnet::kWill, option);
  }
  if (client_[telnet::kBinary].state == kNo) {
    client_[telnet::kBinary].state = kWantYes;
    Append(offer, telnet::kDo, telnet::kBinary);
  }
  return offer;
}

void TelnetCodec::Decode(std::string_view received, std::string& data, std::string& answers) {
  for (const char c : received) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (parse_) {
      case kData:
        if (byte == telnet::kIac) {
          parse_ = kCommand;
          continue;
        }
        break;  // a data byte
      case kCommand:
        if (byte != telnet::kIac) {
          Command(byte);
          continue;
        }
        parse_ = kData;
        break;  // IAC IAC: the data byte 255
      case kOption:
        parse_ = kData;
        Negotiate(verb_, byte, answers);
        continue;
      case kSub:
        if (byte == telnet::kIac) parse_ = kSubCommand;
        continue;
      case kSubCommand:
        if (byte == telnet::kSe) {
          parse_ = kData;
        } else if (byte == telnet::kIac) {
          parse_ = kSub;  // IAC IAC inside: a 255 of the subnegotiation, not its end
        } else {
          Command(byte);  // a broken subnegotiation ends at the next command
        }
        continue;
      case kWatching:
        if (byte == telnet::kIac) {
          parse_ = kWatchingIac;
        } else {
          data.push_back(static_cast<char>(byte));
        }
        continue;
      case kWatchingIac:
        if (byte == telnet::kIac) {
          parse_ = kWatching;
          data.push_back(static_cast<char>(byte));  // IAC IAC: one 255
        } else if (byte >= telnet::kNop) {
          speaking_ = true;  // the peer speaks telnet: this is its first command
          Command(byte);
        } else {
          parse_ = kWatching;  // a 255 that starts no command, and the byte after it: data
          data.push_back(static_cast<char>(telnet::kIac));
          data.push_back(static_cast<char>(byte));
        }
        continue;
    }
    // The data byte: CR NUL and CR LF are one CR.
    if (afterCr_ && (byte == 0 || byte == kLf)) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = byte == kCr;
    data.push_back(static_cast<char>(byte));
  }
}

// The byte after IAC, other than IAC.
void TelnetCodec::Command(std::uint8_t byte) {
  switch (byte) {
    case telnet::kWill:
    case telnet::kWont:
    case telnet::kDo:
    case telnet::kDont:
      verb_ = byte;
      parse_ = kOption;
      return;
    case telnet::kSb:
      parse_ = kSub;
      return;
    default:
      parse_ = kData;  // NOP, GA, DM, BRK, IP, AO, AYT, EC, EL, a stray SE: dropped
      return;
  }
}

void TelnetCodec::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& answers) {
  const bool doorSide = verb == telnet::kDo || verb == telnet::kDont;
  Option& state = doorSide ? door_[option] : client_[option];
  const std::uint8_t yes = doorSide ? telnet::kWill : telnet::kDo;
  const std::uint8_t no = doorSide ? telnet::kWont : telnet::kDont;
  if (verb == telnet::kDo || verb == telnet::kWill) {
    // A request to turn the option on, or the answer to the door's own offer.
    switch (state.state) {
      case kYes:
      case kRefused:
        return;
      case kWantYes:
        state.state = kYes;
        ++state.turnsOn;
        return;
      case kNo:
        if ((doorSide ? DoorDoes(option) : ClientMay(option)) && state.turnsOn < kMaxTurnsOn) {
          state.state = kYes;
          ++state.turnsOn;
          Append(answers, yes, option);
        } else {
          state.state = kRefused;
          Append(answers, no, option);
        }
        return;
    }
    return;
  }
  // A request to turn the option off, or the refusal of the door's own offer.
  switch (state.state) {
    case kYes:
      state.state = kNo;
      Append(answers, no, option);
      return;
    case kWantYes:
      state.state = kNo;
      return;
    case kNo:
    case kRefused:
      return;
  }
}

void TelnetCodec::Escape(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  for (const char c : bytes) {
    out.push_back(c);
    if (static_cast<std::uint8_t>(c) == telnet::kIac) out.push_back(c);
  }
}

}  // namespace wirefox::pc
