/*
 * Runs a byte-at-a-time state machine whose state survives between Decode calls, so an IAC
 * sequence split across reads is finished on the next one. Option commands go to TelnetOptions,
 * which appends its answers to replies_ until TakeReplies takes them. Sub-negotiation bodies are
 * collected with doubled IACs undone and handed over at IAC SE.
 */
#include "platform/line/telnet_codec.h"

namespace mm {
namespace {

// WILL, WONT, DO and DONT are 251 to 254, each followed by one option.
using telnet::kDont, telnet::kSb, telnet::kSe, telnet::kWill;

}  // namespace

void TelnetDecoder::KeepSubnegotiationByte(char c) {
  // A client that never ends its sub-negotiation costs no more than this.
  if (sub_.size() < kLongestSubnegotiation) {
    sub_.push_back(c);
  } else {
    // An over-long body is then thrown away at IAC SE rather than parsed cut short.
    subTooLong_ = true;
  }
}

std::string TelnetDecoder::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

void TelnetDecoder::SetTransferMode(bool on) {
  transferMode_ = on;
  // A CR seen before the switch must not swallow the first byte of the new mode.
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
        if (byte == kSb) {
          state_ = State::kSub;
          sub_.clear();
          subTooLong_ = false;
        }
        if (byte >= kWill && byte <= kDont) {
          state_ = State::kOption;
          verb_ = byte;
        }
        continue;  // any other command (NOP, GA, AYT, ...) is dropped
      case State::kOption:
        state_ = State::kData;
        options_.Command(verb_, byte, replies_);
        continue;
      case State::kSub:
        if (byte == kTelnetIac) {
          state_ = State::kSubIac;
        } else {
          KeepSubnegotiationByte(c);
        }
        continue;
      case State::kSubIac:
        state_ = State::kSub;
        // IAC IAC inside a body is one data byte; any other command byte except SE is dropped.
        if (byte == kTelnetIac) KeepSubnegotiationByte(c);
        if (byte == kSe) {
          state_ = State::kData;
          if (!subTooLong_) options_.Subnegotiation(sub_, replies_);
        }
        continue;
    }
    if (!transferMode_) {
      // For example, CR LF passes the CR and sets afterCr_, then drops the LF.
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
