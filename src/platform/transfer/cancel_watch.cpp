#include "platform/transfer/cancel_watch.h"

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

bool CancelWatch::Seen(std::string_view bytes) {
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

}  // namespace mm
