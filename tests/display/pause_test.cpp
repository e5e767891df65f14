#include "display/pause.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mm::test
