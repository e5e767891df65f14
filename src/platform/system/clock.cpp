/*
 * Implements the clock with localtime_r, CLOCK_MONOTONIC and poll(). Waits interrupted by signals
 * retry against a fixed deadline, so a time-out never stretches. Clock::Poll builds on
 * WaitReadable and then looks with a zero-wait poll, so FakeClock, whose time moves only when told
 * to or when the door waits, can serve Poll callers. FakeClock::Advance carries milliseconds into
 * seconds and seconds into the time of day.
 */
#include "platform/system/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace mm {

ClockReading SystemClock::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return ClockReading{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t SystemClock::MonotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 12 s and 345678901 ns give 12345.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Clock::Poll(std::span<pollfd> polls, int timeoutMillis) {
  std::vector<int> readable;
  for (const pollfd& p : polls) {
    // Only entries asking for POLLIN take part in the wait; others are reported only by the look
    // afterwards.
    if (p.fd >= 0 && (p.events & POLLIN) != 0) readable.push_back(p.fd);
  }
  WaitReadable(readable, timeoutMillis);
  // A failed look (-1) is reported as nothing ready.
  return std::max(::poll(polls.data(), polls.size(), 0), 0);
}

int SystemClock::Poll(std::span<pollfd> polls, int timeoutMillis) {
  // poll treats a negative time-out as waiting forever, so it is clamped to an immediate check.
  if (timeoutMillis < 0) timeoutMillis = 0;
  int64_t deadline = MonotonicMillis() + timeoutMillis;
  for (;;) {
    int n = ::poll(polls.data(), polls.size(), timeoutMillis);
    if (n >= 0) return n;
    // Failures other than EINTR count as nothing ready.
    if (errno != EINTR) return 0;
    timeoutMillis = static_cast<int>(std::max<int64_t>(deadline - MonotonicMillis(), 0));
  }
}

bool SystemClock::WaitReadable(std::span<const int> fds, int timeoutMillis) {
  std::vector<pollfd> polls;
  for (int fd : fds) {
    if (fd >= 0) polls.push_back(pollfd{fd, POLLIN, 0});
  }
  if (timeoutMillis < 0) timeoutMillis = 0;
  int64_t deadline = MonotonicMillis() + timeoutMillis;
  for (;;) {
    int left = static_cast<int>(deadline - MonotonicMillis());
    if (left < 0) left = 0;
    int n = poll(polls.data(), polls.size(), left);
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool FakeClock::WaitReadable(std::span<const int>, int timeoutMillis) {
  // Advances at least 1 ms, so a loop polling with a zero time-out still sees time move.
  Advance(timeoutMillis > 0 ? timeoutMillis : 1);
  return false;
}

void FakeClock::Advance(int64_t millis) {
  millis_ += millis;
  subSecondMillis_ += millis;
  // subSecondMillis_ 900 plus 250 gives 1150: one second carried, 150 kept.
  int64_t seconds = subSecondMillis_ / 1000;
  subSecondMillis_ %= 1000;
  if (seconds == 0) return;
  int64_t total = SecondsOfDay(now_) + seconds;
  int64_t days = total / 86400;
  total %= 86400;
  now_.hour = static_cast<int>(total / 3600);
  now_.minute = static_cast<int>(total / 60 % 60);
  now_.second = static_cast<int>(total % 60);
  // Day rollover is kept simple: tests cross at most one midnight per month end.
  now_.day += static_cast<int>(days);
}

}  // namespace mm
