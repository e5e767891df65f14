/*
 * Tests how animation bytes are paced to the speed of the caller's line. LinePace turns a line
 * speed and start time into bytes carried so far and the wait until a count is reached.
 * AnimationBitsPerSecond picks the speed from an environment setting, then the connect rate, then
 * 38400. SendPaced sends bytes no faster than that pace, sends the rest at once when either side
 * presses a key (returning true), and still ends the call by throwing DoorExit when time runs out
 * or the carrier drops. ScriptedDoor runs one sysop script step per keyboard read, which lets
 * tests sample progress while playback is under way.
 */
#include "lintel/paced_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lintel/remote_call.h"
#include "lintel/scripted_terminal.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::ScriptedDoor;
using test::TestDoor;

// Distinct bytes, so a byte out of place or missing shows.
std::string Frames(std::size_t size) {
  // Each frame is a cursor-up, a running number and a cursor-down. resize then cuts the last frame
  // to the exact size, possibly mid-sequence.
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) {
    bytes += "\x1b[A" + std::to_string(i) + "\x1b[B";
  }
  bytes.resize(size);
  return bytes;
}

TEST(LinePace, TenBitsABytePerSecondOfLine) {
  struct Case {
    int64_t bitsPerSecond, elapsedMillis;
    std::size_t carried;
  };
  // Ten bits per byte: 2400 bps carries 240 bytes a second, so 1000 ms gives 240. At 300 bps, 33
  // ms gives 0.99, which floors to 0, while 34 ms gives 1.02, which is 1. 115200 bps for 10 ms
  // gives 115.2, so 115. Zero or negative elapsed time carries nothing. An hour at 2400 bps is
  // 864000.
  for (const Case& c : {Case{2400, 1000, 240}, Case{2400, 10'000, 2400}, Case{300, 1000, 30},
                        Case{300, 33, 0}, Case{300, 34, 1}, Case{115200, 10, 115},
                        Case{38400, 0, 0}, Case{38400, -5, 0}, Case{2400, 3'600'000, 864'000}}) {
    const LinePace pace(c.bitsPerSecond, 5000);
    EXPECT_EQ(pace.BytesCarried(5000 + c.elapsedMillis), c.carried)
        << c.bitsPerSecond << " bps after " << c.elapsedMillis << " ms";
    if (c.carried > 0) {
      // The moment a count is reached agrees with the count carried then.
      const int64_t reached = 5000 + pace.MillisUntil(c.carried, 5000);
      // reached must be the first millisecond with the full count, so one millisecond earlier must
      // carry fewer bytes.
      EXPECT_EQ(pace.BytesCarried(reached), c.carried);
      EXPECT_LT(pace.BytesCarried(reached - 1), c.carried);
      // Once the count is passed, no further wait remains.
      EXPECT_EQ(pace.MillisUntil(c.carried, reached + 7), 0);
    }
  }
}

TEST(AnimationSpeed, SettingThenConnectSpeedThenDefault) {
  struct Case {
    const char* setting;  // nullptr: not set
    const char* baudRate;
    int64_t bitsPerSecond;
  };
  // A setting that reads as a non-negative whole number wins, even 0 or 110. A non-number, a
  // negative, an empty or an overflowing setting falls back to the connect rate. The connect rate
  // counts only from 300 to 115200 after trimming blanks; anything else, such as 299, 230400,
  // LOCAL or "14400 N", gives 38400.
  for (const Case& c :
       {Case{nullptr, "2400", 2400}, Case{nullptr, "115200", 115200}, Case{nullptr, "300", 300},
        Case{nullptr, " 9600 ", 9600}, Case{nullptr, "299", 38400}, Case{nullptr, "230400", 38400},
        Case{nullptr, "LOCAL", 38400}, Case{nullptr, "", 38400}, Case{nullptr, "14400 N", 38400},
        Case{"0", "2400", 0}, Case{"1200", "9600", 1200}, Case{"110", "LOCAL", 110},
        Case{"fast", "2400", 2400}, Case{"-5", "2400", 2400}, Case{"", "2400", 2400},
        Case{"99999999999999999999", "2400", 2400}}) {
    MapEnvironment env;
    if (c.setting) env.Set("MURAL_ANIMATION_BPS", c.setting);
    EXPECT_EQ(AnimationBitsPerSecond(env, c.baudRate), c.bitsPerSecond)
        << (c.setting ? c.setting : "(unset)") << " / " << c.baudRate;
  }
}

// The sysop's script runs one step per pass of the playback; each step notes how far the
// caller's copy has come by then.
struct Sample {
  // Monotonic clock reading when the step ran.
  int64_t millis;
  // Bytes on the caller's line at that moment.
  std::size_t sent;
};

TEST(SendPaced, BytesLeaveNoFasterThanTheLineAndAllArriveInTime) {
  ScriptedDoor d;
  d.OpenLine();
  const std::string bytes = Frames(1200);
  std::vector<Sample> samples;
  for (int pass = 0; pass < 2000; ++pass) {
    // Each of the 2000 script steps runs on one keyboard read during playback and records a
    // sample.
    d.sysop->Do([&] { samples.push_back({d.clock.MonotonicMillis(), d.lineState.output.size()}); });
  }
  const int64_t start = d.clock.MonotonicMillis();

  // false: the whole playback ran without a key ending it.
  EXPECT_FALSE(SendPaced(d.door, bytes, 2400));

  EXPECT_EQ(d.lineState.output, bytes);
  const LinePace pace(2400, start);
  ASSERT_GT(samples.size(), 50u);
  for (const Sample& s : samples) {
    // The caller's copy is never ahead of the line, and never more than 40 ms behind it.
    EXPECT_LE(s.sent, pace.BytesCarried(s.millis)) << "at " << s.millis - start << " ms";
    EXPECT_GE(s.sent, pace.BytesCarried(s.millis - 40)) << "at " << s.millis - start << " ms";
  }
  // 1200 bytes at 240 a second.
  EXPECT_NEAR(static_cast<double>(d.clock.MonotonicMillis() - start), 5000.0, 40.0);
  // The sysop's screen played the same bytes.
  EXPECT_EQ(d.console.Screen().At(1, 1).ch, static_cast<uint8_t>(bytes[3]));
}

TEST(SendPaced, AKeyFromEitherSideSendsTheRestAtOnceAndIsUsedUp) {
  struct Case {
    const char* side;
    bool caller;
  };
  // Both cases must stop the pacing the same way, whether the key comes down the line or from the
  // sysop's keyboard.
  for (const Case& c : {Case{"caller", true}, Case{"sysop", false}}) {
    ScriptedDoor d;
    d.OpenLine();
    const std::string bytes = Frames(2400);
    // Twenty quiet passes let some bytes go out before the key, so sentBeforeKey is above zero.
    for (int pass = 0; pass < 20; ++pass) d.sysop->Do([] {});
    std::size_t sentBeforeKey = 0;
    int64_t keyMillis = 0;
    d.sysop->Do([&] {
      sentBeforeKey = d.lineState.output.size();
      keyMillis = d.clock.MonotonicMillis();
      if (c.caller) d.lineState.input += "\x1b[A";
    });
    // The sysop's key is a separate step, so it is read on the pass after the recording step.
    if (!c.caller) d.sysop->Key("\x1b[A");
    d.sysop->Local("q");  // typed after the playback; must still be there

    // true: a key ended the playback, and the remaining bytes were sent at once.
    EXPECT_TRUE(SendPaced(d.door, bytes, 2400)) << c.side;

    EXPECT_EQ(d.lineState.output, bytes) << c.side;
    EXPECT_GT(sentBeforeKey, 0u) << c.side;
    EXPECT_LT(sentBeforeKey, bytes.size() / 4) << c.side;
    // The fake clock wakes the door no sooner than its step; a real key wakes it at once.
    EXPECT_LE(d.clock.MonotonicMillis() - keyMillis, 40) << c.side << ": ended at the next wake-up";
    // The caller's arrow sequence is consumed entirely, leaving nothing for a later prompt.
    EXPECT_EQ(d.lineState.input, "") << c.side;
    EXPECT_EQ(d.console.ReadKey(), "q") << c.side << ": the key that ended it is used up";
  }
}

TEST(SendPaced, NoSpeedSendsEverythingAtOnce) {
  TestDoor t;
  t.OpenLine();
  t.door.state.LocalDisplay = kYes;
  const std::string bytes = Frames(5000);

  // A speed of 0 means no pacing: all 5000 bytes go out and the fake clock never moves.
  EXPECT_FALSE(SendPaced(t.door, bytes, 0));

  EXPECT_EQ(t.lineState.output, bytes);
  EXPECT_EQ(t.clock.MonotonicMillis(), 0);
}

TEST(SendPaced, TheCallStillEndsWhenTimeRunsOutOrTheCarrierGoes) {
  struct Case {
    const char* name;
    int16_t minutesLeft;
    std::size_t hangUpAfter;
  };
  for (const Case& c : {Case{"time runs out", 3, std::string::npos}, Case{"carrier drops", 60, 300}}) {
    TestDoor t;
    test::MakeRemoteCall(t);
    DoorState& s = t.door.state;
    s.TimeLeftMinutes = s.TimeLeftNow = c.minutesLeft;
    s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(t.clock.Now()));
    t.lineState.hangUpAfterOutput = c.hangUpAfter;
    // Ten minutes of animation at 300 bps.
    const std::string bytes = Frames(18'000);

    // 18000 bytes at 300 bps is 30 bytes a second, or 600 s. With 3 minutes left, or a hang-up
    // after 300 bytes, the call must end long before that.
    EXPECT_THROW(SendPaced(t.door, bytes, 300), DoorExit) << c.name;

    EXPECT_LT(t.clock.MonotonicMillis(), 200'000) << c.name;
    // Offset 6000 would go out at 200 s (6000 / 30), so finding none of it shows the playback
    // stopped before then.
    EXPECT_EQ(t.lineState.output.find(bytes.substr(6000, 100)), std::string::npos) << c.name;
    EXPECT_TRUE(t.lineState.closed) << c.name;
  }
}

}  // namespace
}  // namespace mm
