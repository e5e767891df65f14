#include "platform/transfer/cancel_watch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace mm {

// A run of five holds a pair, and a transfer's bulk holds almost none (ZMODEM never sends
// one), so sixteen bytes are tested at a time and only a hit is looked at closely.
std::size_t NextCancelPair(std::string_view bytes, std::size_t from) {
  using Lanes = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Lanes);
  const Lanes key = Lanes{} + static_cast<unsigned char>(kCancelKey);
  std::size_t at = from;
  for (; at + kLanes + 1 <= bytes.size(); at += kLanes) {
    Lanes here, next;
    std::memcpy(&here, bytes.data() + at, kLanes);
    std::memcpy(&next, bytes.data() + at + 1, kLanes);
    auto both = (here == key) & (next == key);
    std::array<uint64_t, 2> halves{};
    std::memcpy(halves.data(), &both, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  for (; at < bytes.size(); ++at) {
    if (bytes[at] == kCancelKey && (at + 1 == bytes.size() || bytes[at + 1] == kCancelKey)) {
      return at;
    }
  }
  return std::string_view::npos;
}

namespace {

constexpr char kBlockOf128 = 0x01;   // SOH
constexpr char kBlockOf1024 = 0x02;  // STX
constexpr char kAcknowledge = 0x06;  // ACK
constexpr char kNegative = 0x15;     // NAK: a block again, or checksums before the first
constexpr char kCrcRequest = 'C';

}  // namespace

bool CancelWatch::Seen(std::string_view bytes) {
  return framing_ == CancelFraming::kAnywhere ? SeenAnywhere(bytes) : SeenBetweenBlocks(bytes);
}

bool CancelWatch::SeenAnywhere(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Outside a run only the next pair matters: the search skips the bulk.
    if (run_ == 0) {
      at = NextCancelPair(bytes, at);
      if (at == std::string_view::npos) return false;
    }
    run_ = bytes[at] == kCancelKey ? run_ + 1 : 0;
    if (run_ >= kCancelRun) return true;
    ++at;
  }
  return false;
}

bool CancelWatch::SeenBetweenBlocks(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char byte = bytes[at];
    switch (place_) {
      case Place::kInBlock: {
        std::size_t skipped = std::min(blockLeft_, bytes.size() - at);
        at += skipped;
        blockLeft_ -= skipped;
        if (blockLeft_ == 0) place_ = Place::kBlockStart;
        break;
      }
      case Place::kNumber:
        number_ = static_cast<unsigned char>(byte);
        place_ = Place::kComplement;
        ++at;
        break;
      case Place::kComplement:
        if (static_cast<unsigned char>(number_ + static_cast<unsigned char>(byte)) == 0xFF) {
          place_ = Place::kInBlock;
          blockLeft_ = dataSize_ + checkBytes_;
          blockSeen_ = true;
          ++at;
        } else {
          place_ = Place::kBlockStart;  // no block after all: this byte is looked at afresh
        }
        break;
      case Place::kBlockStart:
        ++at;
        if (byte == kCancelKey) {
          if (++run_ >= kCancelRun) return true;
          break;
        }
        run_ = 0;
        if (byte == kBlockOf128 || byte == kBlockOf1024) {
          dataSize_ = byte == kBlockOf128 ? 128 : 1024;
          place_ = Place::kNumber;
        }
        break;
    }
  }
  return false;
}

void CancelWatch::Answered(std::string_view receiverBytes) {
  if (framing_ != CancelFraming::kBetweenBlocks) return;
  for (char byte : receiverBytes) {
    if (byte != kAcknowledge && byte != kNegative && byte != kCrcRequest) continue;
    if (!blockSeen_) checkBytes_ = byte == kNegative ? 1 : 2;
    if (place_ != Place::kBlockStart) {
      place_ = Place::kBlockStart;
      run_ = 0;
    }
  }
}

}  // namespace mm
