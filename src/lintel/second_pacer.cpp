#include "lintel/second_pacer.h"

#include <algorithm>

namespace mm {

namespace {
constexpr int64_t kSecondMillis = 1000;
// Once the start of a second is known this closely, one wake-up per second is enough.
constexpr int64_t kCloseEnoughMillis = 20;
}  // namespace

void SecondPacer::Observe(int32_t secondOfDay, int64_t monotonicMillis) {
  const int64_t now = monotonicMillis;
  if (second_ < 0) {
    startLow_ = now - kSecondMillis;
    startHigh_ = now;
  } else if (secondOfDay != second_) {
    bool next = secondOfDay == second_ + 1;
    startLow_ = next ? std::max(lastSeenMillis_, startLow_ + kSecondMillis) : lastSeenMillis_;
    startHigh_ = now;
  } else {
    startLow_ = std::max(startLow_, now - kSecondMillis);
    if (startLow_ >= startHigh_) {  // the clock stood still or went back: start afresh
      startLow_ = now - kSecondMillis;
      startHigh_ = now;
    }
  }
  second_ = secondOfDay;
  lastSeenMillis_ = now;
}

int SecondPacer::WaitMillis(int64_t monotonicMillis) const {
  const int64_t nextLow = startLow_ + kSecondMillis;
  const int64_t nextHigh = startHigh_ + kSecondMillis;
  const int64_t middle = nextLow + (nextHigh - nextLow) / 2;
  int64_t target = nextHigh;
  if (nextHigh - nextLow > kCloseEnoughMillis && monotonicMillis < middle) target = middle;
  if (monotonicMillis >= nextHigh) return static_cast<int>(kSecondMillis);
  return static_cast<int>(std::clamp<int64_t>(target + 1 - monotonicMillis, 1, kSecondMillis));
}

}  // namespace mm
