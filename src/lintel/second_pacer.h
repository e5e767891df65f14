#pragma once
// Paces a waiting loop to the seconds of the wall clock, which is only read in whole seconds:
// it narrows down when each second begins and sleeps until just after the next one, so the
// watches that look at the clock's seconds see every one of them without spinning.
#include <cstdint>

namespace mm {

class SecondPacer {
 public:
  // Notes the clock's second of the day as seen at a monotonic moment.
  void Observe(int32_t secondOfDay, int64_t monotonicMillis);
  // How long to sleep from that moment (1 to 1000 ms).
  int WaitMillis(int64_t monotonicMillis) const;

 private:
  int32_t second_ = -1;
  int64_t lastSeenMillis_ = 0;
  // The current second began after startLow_ and no later than startHigh_.
  int64_t startLow_ = 0;
  int64_t startHigh_ = 0;
};

}  // namespace mm
