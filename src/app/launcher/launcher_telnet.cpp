#include "app/launcher/launcher_telnet.h"

namespace mm {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr unsigned char kSb = 250, kSe = 240;
constexpr unsigned char kEcho = 1, kSuppressGoAhead = 3, kBinary = 0;
constexpr char kBell = 7;

}  // namespace

std::string TelnetGreeting() {
  const unsigned char bytes[] = {kIac, kWill, kEcho,   kIac, kWill, kSuppressGoAhead,
                                 kIac, kDo,   kBinary, kIac, kWill, kBinary};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

NameReader::Step NameReader::Take(unsigned char byte, std::string& echo) {
  switch (state_) {
    case State::kCommand:
      if (byte == kIac) break;  // an escaped 255 is not a printable name character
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
      state_ = byte == kSe ? State::kData : State::kSubnegotiation;
      return Step::kMore;
    case State::kData:
      if (byte == kIac) {
        state_ = State::kCommand;
        return Step::kMore;
      }
      break;
  }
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
  if (byte < 32 || byte > 126 || typed_.size() >= kMaxCallerName) {
    echo += kBell;
    return Step::kMore;
  }
  typed_ += static_cast<char>(byte);
  echo += static_cast<char>(byte);
  return Step::kMore;
}

std::string NameReader::Name() const {
  std::size_t first = typed_.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::size_t last = typed_.find_last_not_of(' ');
  return typed_.substr(first, last - first + 1);
}

}  // namespace mm
