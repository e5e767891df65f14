#include "platform/line/caller_keys.h"

#include <array>

#include "platform/pc_codes/key_decoder.h"

namespace mm {
namespace {

// Bytes looked at per look for a key: input that makes no key (NULs, sequences that are
// dropped) hands the caller's loop back its clock this often, however fast it comes.
constexpr int kBytesPerLook = 256;

}  // namespace

std::string CallerKeys::Read(SerialKit& line, Clock& clock) {
  int budget = kBytesPerLook;
  for (;;) {
    if (bytes_.empty() && !Pull(line, budget)) return "";
    DecodedKey key = DecodeFront(false);
    if (key.kind == DecodedKey::Kind::kIncomplete) key = AwaitRest(line, clock, budget);
    // A sequence still coming when the look is used up is finished at the next look.
    if (key.kind == DecodedKey::Kind::kIncomplete) return "";
    bytes_.erase(0, key.consumed);
    std::string text = key.kind == DecodedKey::Kind::kKey ? ForAnswer(key.text) : "";
    if (key.kind != DecodedKey::Kind::kKey) afterCarriageReturn_ = false;
    if (!text.empty()) return text;
  }
}

// One byte at a time, so what follows a key stays on the line for whoever reads next.
bool CallerKeys::Pull(SerialKit& line, int& budget) {
  while (budget > 0 && line.CharWaiting() != 0) {
    --budget;
    const int c = line.ReadChar();
    if (c != 0) {
      bytes_ += static_cast<char>(c);
      return true;
    }
  }
  return false;
}

DecodedKey CallerKeys::DecodeFront(bool noMoreComing) const {
  // The line hands over code page 437: a byte above 127 is a character of its own.
  if (static_cast<unsigned char>(bytes_[0]) >= 0x80) {
    return {DecodedKey::Kind::kKey, bytes_.substr(0, 1), 1};
  }
  // Only CSI and SS3 sequences are keys here: an escape before anything else is the Escape
  // key, and what follows it (Enter, a letter typed quickly) is a key of its own.
  if (bytes_.size() > 1 && bytes_[0] == '\x1b' && bytes_[1] != '[' && bytes_[1] != 'O') {
    return {DecodedKey::Kind::kKey, "\x1b", 1};
  }
  return DecodeKey(bytes_, noMoreComing);
}

DecodedKey CallerKeys::AwaitRest(SerialKit& line, Clock& clock, int& budget) {
  // The wait starts once the line has nothing more: a sequence whose bytes are all there
  // costs no look at the clock.
  int64_t start = -1;
  for (;;) {
    while (Pull(line, budget)) {
      DecodedKey key = DecodeFront(false);
      if (key.kind != DecodedKey::Kind::kIncomplete) return key;
    }
    if (budget == 0) return {DecodedKey::Kind::kIncomplete, {}, 0};
    const int64_t now = clock.MonotonicMillis();
    if (start < 0) start = now;
    const int64_t waited = now - start;
    if (waited >= kEscapeWaitMillis || line.CarrierDropped() != 0) break;
    const std::array<int, 1> fds{line.WaitDescriptor()};
    clock.WaitReadable(fds, static_cast<int>(kEscapeWaitMillis - waited));
  }
  return DecodeFront(true);
}

std::string CallerKeys::ForAnswer(const std::string& key) {
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = key == "\r";
  if (key == "\n") return afterCarriageReturn ? "" : "\r";
  if (key.size() == 2 && key[0] == '\0') {
    return static_cast<uint8_t>(key[1]) == kDeleteScanCode ? "\b" : "";
  }
  return key;
}

}  // namespace mm
