#include "display/pause.h"

#include <array>
#include <span>

namespace mm {

void PauseSeconds(Door& door, int seconds, bool keyEndsPause) {
  if (seconds <= 0) return;
  const int64_t deadline = door.clock.MonotonicMillis() + int64_t{seconds} * 1000;
  // Without the early end the key descriptor stays out of the wait: a pending key would
  // otherwise wake the poll at once, over and over.
  const std::array<int, 1> keys = {keyEndsPause ? door.console.KeyDescriptor() : -1};
  for (;;) {
    int64_t left = deadline - door.clock.MonotonicMillis();
    if (left <= 0) return;
    if (door.clock.WaitReadable(std::span<const int>(keys), static_cast<int>(left)) &&
        keyEndsPause) {
      return;
    }
  }
}

}  // namespace mm
