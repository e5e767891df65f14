#pragma once
// The one way the door reads time and waits, so tests can drive a fake clock.
#include <poll.h>

#include <cstdint>
#include <span>

namespace mm {

struct ClockReading {
  int year = 1980, month = 1, day = 1;  // local date
  int hour = 0, minute = 0, second = 0;  // local time of day
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  // Monotonic milliseconds, for waits and time-outs that must not jump.
  virtual int64_t MonotonicMillis() = 0;
  // Block until one of the descriptors is readable or the time-out passes.
  // Returns true when something became readable. Negative descriptors are ignored.
  virtual bool WaitReadable(std::span<const int> fds, int timeoutMillis) = 0;
  // Block until one of the descriptors is ready for what it asks or the time-out passes, and
  // say which in `revents`: one wait where a busy loop cannot afford a second look. The count
  // ready. A test clock waits its way (readable only) and then looks.
  virtual int Poll(std::span<pollfd> polls, int timeoutMillis);
};

// The host's clock: local time, CLOCK_MONOTONIC and poll().
class SystemClock final : public Clock {
 public:
  ClockReading Now() override;
  int64_t MonotonicMillis() override;
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override;
  int Poll(std::span<pollfd> polls, int timeoutMillis) override;
};

// Test clock: time moves only when told to, or when the door waits.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(ClockReading start) : now_(start) {}
  ClockReading Now() override { return now_; }
  int64_t MonotonicMillis() override { return millis_; }
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override;
  void Advance(int64_t millis);
  void Set(ClockReading reading) { now_ = reading; }

 private:
  ClockReading now_;
  int64_t millis_ = 0;
  int64_t subSecondMillis_ = 0;
};

inline int32_t SecondsOfDay(const ClockReading& r) { return r.hour * 3600 + r.minute * 60 + r.second; }
inline int MinuteOfDay(const ClockReading& r) { return r.hour * 60 + r.minute; }

}  // namespace mm
