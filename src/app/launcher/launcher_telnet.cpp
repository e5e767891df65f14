/*
 * Builds the opening telnet negotiation and reads the caller's name one byte at a time.
 * NameReader::Take is a small state machine. IAC switches to command state, WILL through DONT
 * consume one more option byte, and SB skips everything until IAC SE. Every other byte goes to the
 * line editor, which builds the typed name and the echo. Name() returns that text with its blanks
 * trimmed.
 */
#include "app/launcher/launcher_telnet.h"

namespace mm {
namespace {

using telnet::kBinary, telnet::kDont, telnet::kEcho, telnet::kIac, telnet::kSb, telnet::kSe,
    telnet::kSuppressGoAhead, telnet::kWill;
constexpr char kBell = 7;

}  // namespace

std::string TelnetGreeting(TelnetOptions& options) {
  std::string out;
  options.Offer(kEcho, out);
  options.Offer(kSuppressGoAhead, out);
  options.AskClient(kBinary, out);
  options.Offer(kBinary, out);
  return out;
}

NameReader::Step NameReader::Take(unsigned char byte, std::string& echo) {
  switch (state_) {
    case State::kCommand:
      // IAC IAC falls through to line editing as byte 255, which is above 126 and so is refused
      // with a bell.
      if (byte == kIac) break;  // an escaped 255 is not a printable name character
      // WILL, WONT, DO and DONT are consecutive codes, so this one range check covers all four.
      if (byte >= kWill && byte <= kDont) {
        state_ = State::kOption;
      } else {
        state_ = byte == kSb ? State::kSubnegotiation : State::kData;
      }
      return Step::kMore;
    case State::kOption:
      state_ = State::kData;
      return Step::kMore;
    case State::kSubnegotiation:
      if (byte == kIac) state_ = State::kSubnegotiationIac;
      return Step::kMore;
    case State::kSubnegotiationIac:
      // Inside a subnegotiation, IAC followed by anything other than SE goes back to skipping.
      state_ = byte == kSe ? State::kData : State::kSubnegotiation;
      return Step::kMore;
    case State::kData:
      if (byte == kIac) {
        state_ = State::kCommand;
        return Step::kMore;
      }
      break;
  }
  // Every byte that reaches the line editor leaves the reader in data state.
  state_ = State::kData;
  if (byte == '\r' || byte == '\n') {
    endedWithCr_ = byte == '\r';
    echo += "\r\n";
    return Step::kDone;
  }
  if (byte == 8 || byte == 127) {
    if (!typed_.empty()) {
      typed_.pop_back();
      echo += "\b \b";
    }
    return Step::kMore;
  }
  if (byte == 0) return Step::kMore;  // telnet pads with NUL; not a key
  // Once 25 characters are held, each further printable key only rings the bell.
  if (byte < 32 || byte > 126 || typed_.size() >= kMaxCallerName) {
    echo += kBell;
    return Step::kMore;
  }
  typed_ += static_cast<char>(byte);
  echo += static_cast<char>(byte);
  return Step::kMore;
}

std::string NameReader::Name() const {
  // Only the outer blanks are removed: "  Ann Lee " gives "Ann Lee".
  std::size_t first = typed_.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::size_t last = typed_.find_last_not_of(' ');
  return typed_.substr(first, last - first + 1);
}

}  // namespace mm
