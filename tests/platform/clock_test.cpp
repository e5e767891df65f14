#include "platform/system/clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>

namespace mm {
namespace {

// Both clocks' waits say which descriptor is ready for what; the test clock also moves on.
TEST(ClockPoll, SaysWhichDescriptorIsReadyForWhat) {
  SystemClock system;
  FakeClock fake(ClockReading{});
  for (Clock* clock : {static_cast<Clock*>(&system), static_cast<Clock*>(&fake)}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::array<pollfd, 3> polls{pollfd{ends[0], POLLIN, 0}, pollfd{ends[1], POLLOUT, 0},
                                pollfd{-1, POLLIN, 0}};
    EXPECT_EQ(clock->Poll(polls, 20), 1) << "only the write end is ready";
    EXPECT_EQ(polls[0].revents, 0);
    EXPECT_EQ(polls[1].revents, POLLOUT);
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_EQ(clock->Poll(polls, 20), 2);
    EXPECT_EQ(polls[0].revents, POLLIN);
    ::close(ends[0]);
    ::close(ends[1]);
  }
  EXPECT_EQ(fake.MonotonicMillis(), 40);
}

}  // namespace
}  // namespace mm
