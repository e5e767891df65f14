#pragma once
// Output at an emulated line speed: an ANSI animation was drawn to be watched arriving over
// a modem, and over today's connections it would otherwise land in one frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "call/door.h"
#include "platform/system/environment.h"

namespace mm {

// A line carrying ten bits a byte (start bit, eight data bits, stop bit) from a start moment.
class LinePace {
 public:
  LinePace(int64_t bitsPerSecond, int64_t startMillis)
      : bitsPerSecond_(bitsPerSecond), startMillis_(startMillis) {}
  // How many bytes the line has carried by `nowMillis`.
  std::size_t BytesCarried(int64_t nowMillis) const;
  // Milliseconds from `nowMillis` until the line has carried `count` bytes (0 once it has).
  int64_t MillisUntil(std::size_t count, int64_t nowMillis) const;

 private:
  int64_t bitsPerSecond_;
  int64_t startMillis_;
};

// The speed an animation plays at: MURAL_ANIMATION_BPS when it is a whole number (0: at
// once), else the call's connect speed when it is a number from 300 to 115200, else 38400.
int64_t AnimationBitsPerSecond(const Environment& env, std::string_view baudRate);

// Sends `bytes` to the caller (unless the call is local) and to the local screen (when it is
// shown) at `bitsPerSecond`, both copies in step. The time, carrier and status watches keep
// running; a key from the caller or the sysop sends the rest at once and is used up. 0 sends
// everything at once. Returns true when a key ended it early.
bool SendPaced(Door& door, std::string_view bytes, int64_t bitsPerSecond);

}  // namespace mm
