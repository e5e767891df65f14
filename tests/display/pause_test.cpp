#include "display/pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/test_door.h"

namespace mm::test {
namespace {

TEST(PauseSeconds, WaitsTheWholeTimeInTheClock) {
  for (auto [seconds, keyEnds, waitedMillis] :
       {std::tuple{3, false, 3000}, std::tuple{2, true, 2000}, std::tuple{0, false, 0},
        std::tuple{-4, true, 0}}) {
    TestDoor t;
    PauseSeconds(t.door, seconds, keyEnds);
    EXPECT_EQ(t.clock.MonotonicMillis(), waitedMillis) << seconds;
  }
}

constexpr int kKeyDescriptor = 42;

// A local terminal whose keyboard always has a key waiting.
class KeyWaitingTerminal final : public LocalTerminal {
 public:
  void Render(LocalScreen&) override {}
  void Bell() override {}
  std::string ReadBytes() override { return "x"; }
  int KeyDescriptor() const override { return kKeyDescriptor; }
  void Release() override {}
  void Reacquire() override {}
};

// Answers "readable" whenever the key descriptor is waited on; otherwise sleeps the time out.
class KeyClock final : public Clock {
 public:
  ClockReading Now() override { return {}; }
  int64_t MonotonicMillis() override { return millis; }
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override {
    ++waits;
    if (std::find(fds.begin(), fds.end(), kKeyDescriptor) != fds.end()) return true;
    millis += timeoutMillis;
    return false;
  }
  int64_t millis = 0;
  int waits = 0;
};

TEST(PauseSeconds, WaitingKeyEndsThePauseOnlyWhenAsked) {
  for (bool keyEnds : {true, false}) {
    KeyClock clock;
    MapEnvironment env;
    SerialKit kit;
    LocalConsole console(std::make_unique<KeyWaitingTerminal>(), &clock);
    TempDir dir;
    Door door(clock, env, kit, console, dir.path());
    PauseSeconds(door, 4, keyEnds);
    // Either way a single blocking wait: a waiting key never makes the pause spin.
    EXPECT_EQ(clock.waits, 1) << keyEnds;
    EXPECT_EQ(clock.millis, keyEnds ? 0 : 4000) << keyEnds;
  }
}

}  // namespace
}  // namespace mm::test
