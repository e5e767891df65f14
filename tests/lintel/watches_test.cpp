/*
 * Tests CheckTime, the watch run while the door waits for keys, which handles keyboard time-outs,
 * used-up call time, idle re-initialisation of the line and lost carrier. Each test builds a
 * TestDoor, often at a fixed clock reading, and opens a remote call with MakeRemoteCall. It then
 * sets DoorState fields and calls CheckTime with the last-key time in seconds since midnight. The
 * test checks whether DoorExit is thrown, what reached the line output, and whether the line was
 * closed. The final test runs DoorStartup and PromptInput end to end to show that a hang-up still
 * writes the drop file back.
 */
#include "lintel/watches.h"

#include <gtest/gtest.h>

#include <string>

#include "lintel/caller_port.h"
#include "lintel/case_name.h"
#include "lintel/door_sys_fixture.h"
#include "lintel/prompt_input.h"
#include "lintel/remote_call.h"
#include "lintel/startup.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::TestDoor;

// Gives seconds since midnight, the same scale SecondsOfDay uses; for example, Seconds(0, 2, 0) is
// 120.
constexpr int32_t Seconds(int h, int m, int s) { return h * 3600 + m * 60 + s; }

using test::MakeRemoteCall;

// One row of the time-out table: the KeyboardTimeout setting in seconds, how long ago the last key
// came, whether the call must end, and the text it must show.
struct TimeoutCase {
  const char* name;
  int16_t keyboardTimeout;
  int32_t idleSeconds;
  bool ends;
  const char* message;
};

class KeyboardTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(KeyboardTimeout, EndsTheCallOnlyOnceTheSilenceIsLongerThanAllowed) {
  const TimeoutCase& c = GetParam();
  // The clock reads 00:02:00, so any silence longer than 120 seconds started on the previous day.
  TestDoor t(ClockReading{2026, 12, 10, 0, 2, 0});
  MakeRemoteCall(t);
  t.door.state.KeyboardTimeout = c.keyboardTimeout;
  // AcrossMidnight: 120 - 125 = -5, which wraps to 86395, so CheckTime must measure the silence
  // across the day boundary as 125 seconds.
  int32_t lastKey = Seconds(0, 2, 0) - c.idleSeconds;
  if (lastKey < 0) lastKey += 86400;  // the silence began before midnight
  if (c.ends) {
    EXPECT_THROW(CheckTime(t.door, lastKey), DoorExit);
    EXPECT_NE(t.lineState.output.find(c.message), std::string::npos) << t.lineState.output;
    // The notice must be followed straight away by a bell character.
    EXPECT_NE(t.lineState.output.find(std::string(c.message) + "\a"), std::string::npos);
    EXPECT_TRUE(t.lineState.closed);
  } else {
    EXPECT_NO_THROW(CheckTime(t.door, lastKey));
    EXPECT_FALSE(t.lineState.closed);
  }
}

// A silence equal to the setting (240 of 240) keeps the call, and one second more ends it. A
// setting of 30 acts as 300: 200 seconds keeps the call, 301 ends it with the five-minute text.
INSTANTIATE_TEST_SUITE_P(Silences, KeyboardTimeout,
                         ::testing::Values(TimeoutCase{"FourMinutesAllowed", 240, 240, false, ""},
                                           TimeoutCase{"OneSecondMore", 240, 241, true,
                                                       "Keyboard timeout after 4.0 minutes . . ."},
                                           TimeoutCase{"NinetySeconds", 90, 91, true,
                                                       "Keyboard timeout after 1.50 minutes . . ."},
                                           TimeoutCase{"TooShortBecomesFiveMinutes", 30, 301, true,
                                                       "Keyboard timeout after 5.0 minutes . . ."},
                                           TimeoutCase{"TooShortIsNotUsedAsIs", 30, 200, false, ""},
                                           TimeoutCase{"AcrossMidnight", 60, 125, true,
                                                       "Keyboard timeout after 1.0 minutes . . ."}),
                         test::CaseName());

// A last-key value of 0 is taken as unset: CheckTime writes the current seconds of day back
// through the reference instead of timing out.
TEST(CheckTime, AnUnsetLastKeyCountsAsNow) {
  TestDoor t;
  MakeRemoteCall(t);
  t.door.state.KeyboardTimeout = 240;
  int32_t lastKey = 0;
  CheckTime(t.door, lastKey);
  EXPECT_EQ(lastKey, SecondsOfDay(t.clock.Now()));
}

TEST(CheckTime, TimeUsedUpEndsTheCallAtOnce) {
  // One minute or less left ends the call with the expiry notice and the goodbye; the case after
  // the loop shows that two minutes left does not.
  for (int16_t left : {1, 0}) {
    TestDoor t;
    MakeRemoteCall(t);
    t.door.state.KeyboardTimeout = 240;
    t.door.state.TimeLeftNow = left;
    int32_t lastKey = SecondsOfDay(t.clock.Now());
    EXPECT_THROW(CheckTime(t.door, lastKey), DoorExit);
    EXPECT_NE(t.lineState.output.find("Sorry, but your time has expired!\a"), std::string::npos);
    EXPECT_NE(t.lineState.output.find("Thank you for using"), std::string::npos);
  }
  TestDoor t;
  MakeRemoteCall(t);
  t.door.state.KeyboardTimeout = 240;
  t.door.state.TimeLeftNow = 2;
  int32_t lastKey = SecondsOfDay(t.clock.Now());
  EXPECT_NO_THROW(CheckTime(t.door, lastKey));
}

// The door started at 20:19 with 5 minutes, and 15 more are taken away. The time left would go
// below zero, and the test expects TimeLeftNow to read 0. The call ends while PromptInput waits,
// with the clock at 20:19:31, six seconds after the start.
TEST(CheckTime, TimeTakenBySysopRunsOutAtTheNextStatusRefresh) {
  TestDoor t(ClockReading{2026, 12, 10, 20, 19, 25});
  MakeRemoteCall(t);
  DoorState& s = t.door.state;
  s.KeyboardTimeout = 240;
  s.DoorStartMinute = 20 * 60 + 19;
  s.TimeLeftMinutes = 5;
  s.TimeAdjustMinutes = 15;  // three Down-arrow presses
  EXPECT_THROW(PromptInput(t.door, 1, 0, 7, 0, 1, "", 7, 0, 0, 0, 1), DoorExit);
  EXPECT_EQ(s.TimeLeftNow, 0);
  EXPECT_EQ(SecondsOfDay(t.clock.Now()), Seconds(20, 19, 31));
  EXPECT_NE(t.lineState.output.find("Sorry, but your time has expired!"), std::string::npos);
}

// The idle re-initialisation never closes the board's connection and never drops bytes.
struct IdleCase {
  const char* name;
  // Passed to MemoryLine as the line is made; the inherited cases expect the line never to be
  // reopened.
  bool inherited;
  int32_t idleSeconds;
  const char* waiting;  // bytes the caller has sent
  int opensAfter;       // line openings counted after start-up's one
};

class IdleLine : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleLine, ReinitialisesOnlyAQuietLineItMayClose) {
  const IdleCase& c = GetParam();
  TestDoor t;
  int opens = 0;
  // Each line the kit opens is counted, and all of them share one lineState. Bytes queued there
  // therefore survive a reopen, and opens - 1 counts only the reopenings after start-up.
  t.kit.SetFactory([&](int, bool) {
    ++opens;
    return std::make_unique<MemoryLine>(t.lineState, c.inherited);
  });
  MakeRemoteCall(t);
  t.door.state.KeyboardTimeout = 240;
  t.door.state.BaudRate = "38400";
  t.lineState.input = c.waiting;
  int32_t lastKey = SecondsOfDay(t.clock.Now()) - c.idleSeconds;
  CheckTime(t.door, lastKey);
  EXPECT_EQ(opens - 1, c.opensAfter);
  // Whether or not a reopen happened, the line must end up open with its carrier event turned back
  // on.
  EXPECT_TRUE(t.kit.IsOpen());
  EXPECT_TRUE(t.kit.CarrierEventEnabled());
  std::string received;
  while (int ch = t.kit.ReadChar()) received += static_cast<char>(ch);
  EXPECT_EQ(received, c.waiting);
}

// Idle times of 50 and 115 seconds fall in the reopen windows, and 49 and 56 fall outside them. At
// 53 seconds a waiting byte stops the reopen. An inherited line is never reopened at any time.
INSTANTIATE_TEST_SUITE_P(
    Lines, IdleLine,
    ::testing::Values(IdleCase{"InheritedNeverClosed", true, 50, "", 0},
                      IdleCase{"InheritedKeepsBytes", true, 112, "hi", 0},
                      IdleCase{"DeviceReopenedInFirstWindow", false, 50, "", 1},
                      IdleCase{"DeviceReopenedInSecondWindow", false, 115, "", 1},
                      IdleCase{"DeviceWithBytesWaitingLeftAlone", false, 53, "q", 0},
                      IdleCase{"DeviceOutsideWindows", false, 49, "", 0},
                      IdleCase{"DeviceBetweenWindows", false, 56, "", 0}),
    test::CaseName());

// The last key was 50 seconds ago, in the idle window where the line is checked. A missing carrier
// there ends the call and closes the line.
TEST(CheckTime, ACarrierFoundGoneInTheIdleWindowEndsTheCall) {
  TestDoor t;
  MakeRemoteCall(t);
  t.door.state.KeyboardTimeout = 240;
  t.door.state.BaudRate = "38400";
  t.lineState.carrier = false;
  int32_t lastKey = SecondsOfDay(t.clock.Now()) - 50;
  EXPECT_THROW(CheckTime(t.door, lastKey), DoorExit);
  EXPECT_TRUE(t.lineState.closed);
}

// A whole call: the caller hangs up while a screen is being sent.
TEST(CarrierLost, HangingUpMidScreenEndsTheCallAndStillHandsBackTheDropFile) {
  TestDoor t(ClockReading{2026, 12, 10, 20, 19, 2});
  // The config's first line names the drop file. DoorStartup reads it along with the DOOR.SYS
  // written next to it.
  std::ofstream(t.dir / "gallery.cfg") << "door.sys\r\nMural Board\r\nA\r\nB\r\n";
  test::WriteDoorSys(t.dir / "DOOR.SYS", test::RemoteDoorSysLines());
  t.door.state.ProgramName = "MURALMAKER";
  t.door.state.KeyboardTimeout = 240;
  DoorStartup(t.door, "gallery.cfg /FD");
  // The line hangs up 1000 bytes past what start-up has already sent, partway through the
  // 2000-byte screen below.
  t.lineState.hangUpAfterOutput = t.lineState.output.size() + 1000;

  std::string screen(2000, 'x');
  EXPECT_THROW(PromptInput(t.door, 1, 0, 7, 0, 1, screen, 7, 0, 0, 0, 1), DoorExit);
  auto lines = test::ReadLines(t.dir / "DOOR.SYS");
  ASSERT_GE(lines.size(), 32u);
  // The nineteenth line of DOOR.SYS holds the minutes left, written back even though the call
  // ended by hang-up.
  EXPECT_EQ(lines[18], "60");  // the minutes left, written back
  EXPECT_TRUE(t.lineState.closed);
  std::string row10;
  // Columns 20 to 35 of row 10 on the local console hold the 16 characters of the carrier-lost
  // notice.
  for (int column = 20; column < 36; ++column) {
    row10 += static_cast<char>(t.door.console.Screen().At(10, column).ch);
  }
  EXPECT_EQ(row10, "Carrier lost ...");
  // Once the carrier is gone, no goodbye text is sent to the line.
  EXPECT_EQ(t.lineState.output.find("Thank you"), std::string::npos);
}

}  // namespace
}  // namespace mm
