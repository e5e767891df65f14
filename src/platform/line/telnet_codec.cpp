#include "platform/line/telnet_codec.h"

namespace mm {
namespace {

constexpr unsigned char kSe = 240;    // end of sub-negotiation
constexpr unsigned char kSb = 250;    // start of sub-negotiation
constexpr unsigned char kWill = 251;  // WILL, WONT, DO, DONT: 251 to 254, each with one option
constexpr unsigned char kDont = 254;

}  // namespace

void TelnetDecoder::SetTransferMode(bool on) {
  transferMode_ = on;
  afterCr_ = false;
}

void TelnetDecoder::Decode(std::string_view wire, std::string& out) {
  for (char c : wire) {
    auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kData:
        if (byte == kTelnetIac) {
          state_ = State::kIac;
          continue;
        }
        break;
      case State::kIac:
        state_ = State::kData;
        if (byte == kTelnetIac) break;  // an escaped 0xFF is data
        if (byte == kSb) state_ = State::kSub;
        if (byte >= kWill && byte <= kDont) state_ = State::kOption;
        continue;  // any other command (NOP, GA, AYT, ...) is dropped
      case State::kOption:
        state_ = State::kData;
        continue;
      case State::kSub:
        if (byte == kTelnetIac) state_ = State::kSubIac;
        continue;
      case State::kSubIac:
        state_ = byte == kSe ? State::kData : State::kSub;
        continue;
    }
    if (!transferMode_) {
      bool dropped = afterCr_ && (byte == '\n' || byte == '\0');
      afterCr_ = byte == '\r';
      if (dropped) continue;
    }
    out.push_back(c);
  }
}

std::string TelnetEncode(std::string_view data) {
  std::string wire;
  wire.reserve(data.size());
  for (char c : data) {
    wire.push_back(c);
    if (static_cast<unsigned char>(c) == kTelnetIac) wire.push_back(c);
  }
  return wire;
}

}  // namespace mm
