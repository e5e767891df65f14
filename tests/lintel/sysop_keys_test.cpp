/*
 * Checks ApplySysopKey, which acts on the key code left in DoorState::LastKeyCode. Each test sets
 * up a remote call with PrepareCall, presses keys through Press, and then compares DoorState
 * fields, the status area on row 25 of the sysop's console and the bytes sent to the caller. The
 * cases cover time and security changes, the legend switches, the Home legend, the next-step flag,
 * Escape in chat, keys that change nothing, F8 and F9.
 */
#include "lintel/sysop_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "display/status_line.h"
#include "lintel/case_name.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::TestDoor;

// A remote call with the status area showing and half an hour left.
void PrepareCall(TestDoor& t) {
  // Door start and logon are both set to the clock's current minute, so no time has passed.
  // UpdateTimeAccounting then sets TimeLeftNow to 30 and draws the status area that each test
  // measures its result against.
  t.OpenLine();
  auto& s = t.door.state;
  s.LocalDisplay = kYes;
  s.AnsiCapable = kYes;
  s.TimeLeftMinutes = 30;
  s.KeyboardTimeout = 240;
  s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(t.clock.Now()));
  s.LogonMinute = s.DoorStartMinute;
  s.NodeNumber = 1;
  s.UserName = "ANN ARBOR";
  s.CursorRow = 1;
  s.CursorColumn = 1;
  UpdateTimeAccounting(t.door);
}

// ApplySysopKey takes no key argument and reads LastKeyCode instead, so each key is stored there
// first and the keys are applied in order.
void Press(Door& door, const std::vector<int32_t>& keys) {
  for (int32_t key : keys) {
    door.state.LastKeyCode = key;
    ApplySysopKey(door);
  }
}

// Returns the characters of one row from fromColumn to toColumn, both included and 1-based.
std::string ScreenText(TestDoor& t, int row, int fromColumn, int toColumn) {
  std::string text;
  for (int column = fromColumn; column <= toColumn; ++column) {
    text += static_cast<char>(t.console.Screen().At(row, column).ch);
  }
  return text;
}

// expectAdjust is the net change in TimeAdjustMinutes, where a positive value takes time away. By
// the cases each Up gives -5 and each Down +5, so Up three times and Down once is -15+5 = -10;
// each Left or Right moves SecurityLevel by one.
struct TimeLevelCase {
  const char* name;
  friend void PrintTo(const TimeLevelCase& c, std::ostream* os) { *os << c.name; }
  std::vector<int32_t> keys;
  int expectAdjust;
  int expectLevel;
};

class TimeAndLevelKeys : public ::testing::TestWithParam<TimeLevelCase> {};

TEST_P(TimeAndLevelKeys, ChangeTheCallAndRedrawTheStatus) {
  const TimeLevelCase& c = GetParam();
  TestDoor t;
  PrepareCall(t);

  Press(t.door, c.keys);

  EXPECT_EQ(t.door.state.TimeAdjustMinutes, c.expectAdjust);
  EXPECT_EQ(t.door.state.SecurityLevel, c.expectLevel);
  // Time left is 30 minus the adjustment, so an adjustment of -10 gives 40.
  const int left = 30 - c.expectAdjust;
  EXPECT_EQ(t.door.state.TimeLeftNow, left);
  // Time left is drawn right-aligned in columns 71 to 73, so 40 shows as " 40" and a value of 100
  // or more fills all three columns.
  EXPECT_EQ(ScreenText(t, 25, 71, 73), (left < 100 ? " " : "") + std::to_string(left));
}

INSTANTIATE_TEST_SUITE_P(
    SysopKeys, TimeAndLevelKeys,
    ::testing::Values(TimeLevelCase{"UpThriceDownOnce", {kKeyUp, kKeyUp, kKeyUp, kKeyDown}, -10, 0},
                      TimeLevelCase{"DownTakesTime", {kKeyDown}, 5, 0},
                      TimeLevelCase{"LeftBelowZero", {kKeyLeft}, 0, -1},
                      TimeLevelCase{"RightRaises", {kKeyRight, kKeyRight}, 0, 2}),
    test::CaseName());

// field points at the DoorState member the key flips, and legendColumn is where the legend on row
// 25 shows that member as Y or N.
struct LegendSwitchCase {
  const char* name;
  friend void PrintTo(const LegendSwitchCase& c, std::ostream* os) { *os << c.name; }
  int32_t key;
  int DoorState::*field;
  int legendColumn;
};

class LegendSwitchKeys : public ::testing::TestWithParam<LegendSwitchCase> {};

TEST_P(LegendSwitchKeys, FlipTheSwitchAndShowItInTheLegend) {
  const LegendSwitchCase& c = GetParam();
  TestDoor t;
  PrepareCall(t);

  // The first press sets kYes and brings up the legend; the second press sets kNo, and the legend
  // stays up.
  Press(t.door, {c.key});
  EXPECT_EQ(t.door.state.*c.field, kYes);
  EXPECT_EQ(t.door.state.StatusHelpShown, 1);
  EXPECT_EQ(t.console.Screen().At(25, c.legendColumn).ch, 'Y');

  Press(t.door, {c.key});
  EXPECT_EQ(t.door.state.*c.field, kNo);
  EXPECT_EQ(t.door.state.StatusHelpShown, 1);
  EXPECT_EQ(t.console.Screen().At(25, c.legendColumn).ch, 'N');
}

INSTANTIATE_TEST_SUITE_P(
    SysopKeys, LegendSwitchKeys,
    ::testing::Values(LegendSwitchCase{"F3Printer", kKeyF3, &DoorState::PrinterOn, 12},
                      LegendSwitchCase{"F4PageBell", kKeyF4, &DoorState::PageBell, 24},
                      LegendSwitchCase{"F7CallerAlarm", kKeyF7, &DoorState::CallerAlarm, 47}),
    test::CaseName());

// Home swaps row 25 between the legend, which starts "F3=Print" at column 3, and the normal page,
// with "HOME=Help" in columns 60 to 68.
TEST(SysopKeys, HomeSwitchesBetweenLegendAndNormalPage) {
  TestDoor t;
  PrepareCall(t);

  Press(t.door, {kKeyHome});
  EXPECT_EQ(t.door.state.StatusHelpShown, 1);
  EXPECT_EQ(ScreenText(t, 25, 3, 10), "F3=Print");

  Press(t.door, {kKeyHome});
  EXPECT_EQ(t.door.state.StatusHelpShown, 0);
  EXPECT_EQ(ScreenText(t, 25, 60, 68), "HOME=Help");
}

struct NextFlagCase {
  const char* name;
  friend void PrintTo(const NextFlagCase& c, std::ostream* os) { *os << c.name; }
  int dropKind;
  std::vector<int32_t> keys;
  const char* expectFlag;
};

class SysopNextFlagKeys : public ::testing::TestWithParam<NextFlagCase> {};

// SysopNextFlag starts as a blank. By the cases, on kDropPcboardSys Alt-X sets the flag and a
// second Alt-X clears it again, and Alt-N after Alt-X leaves "N". A door.sys call keeps the blank
// whatever is pressed.
TEST_P(SysopNextFlagKeys, OnlyThePcboardKindsCarryTheFlag) {
  const NextFlagCase& c = GetParam();
  TestDoor t;
  PrepareCall(t);
  t.door.state.DropFileKind = c.dropKind;
  t.door.state.SysopNextFlag = " ";

  Press(t.door, c.keys);

  EXPECT_EQ(t.door.state.SysopNextFlag, c.expectFlag);
}

INSTANTIATE_TEST_SUITE_P(
    SysopKeys, SysopNextFlagKeys,
    ::testing::Values(NextFlagCase{"AltXTwice", kDropPcboardSys, {kKeyAltX, kKeyAltX}, " "},
                      NextFlagCase{"AltXThenAltN", kDropPcboardSys, {kKeyAltX, kKeyAltN}, "N"},
                      NextFlagCase{"UsersSysAltX", kDropUsersSys, {kKeyAltX}, "X"},
                      NextFlagCase{"DoorSysIgnored", kDropDoorSys, {kKeyAltX, kKeyAltN}, " "}),
    test::CaseName());

// Outside chat, Escape leaves the half-typed InputResult alone and does not end input. With
// ChatActive set, it replaces the input with kChatEscapeText and SysopKeyEndsInput reports true.
TEST(SysopKeys, EscapeEndsOnlyAChatLine) {
  TestDoor t;
  PrepareCall(t);
  t.door.state.InputResult = "half";

  Press(t.door, {kKeyEscape});
  EXPECT_EQ(t.door.state.InputResult, "half");
  EXPECT_FALSE(SysopKeyEndsInput(t.door.state));

  t.door.state.ChatActive = 1;
  Press(t.door, {kKeyEscape});
  EXPECT_EQ(t.door.state.InputResult, kChatEscapeText);
  EXPECT_TRUE(SysopKeyEndsInput(t.door.state));
}

struct InertKeyCase {
  const char* name;
  friend void PrintTo(const InertKeyCase& c, std::ostream* os) { *os << c.name; }
  int32_t key;
  int chatActive;
};

class InertKeys : public ::testing::TestWithParam<InertKeyCase> {};

TEST_P(InertKeys, ChangeNothingAndSendNothing) {
  const InertKeyCase& c = GetParam();
  TestDoor t;
  PrepareCall(t);
  t.door.state.ChatActive = c.chatActive;
  t.door.state.InputResult = "half";
  // The whole state and every console cell are copied before the key, so the test can show that
  // the press changes nothing, either on screen or on the line.
  const DoorState before = t.door.state;
  const auto cellsBefore = t.console.Screen().AllCells();

  Press(t.door, {c.key});

  const DoorState& after = t.door.state;
  EXPECT_EQ(t.TakeOutput(), "");
  EXPECT_EQ(after.InputResult, before.InputResult);
  EXPECT_EQ(after.TimeAdjustMinutes, before.TimeAdjustMinutes);
  EXPECT_EQ(after.SecurityLevel, before.SecurityLevel);
  EXPECT_EQ(after.LocalDisplay, before.LocalDisplay);
  EXPECT_EQ(after.StatusHelpShown, before.StatusHelpShown);
  EXPECT_EQ(after.ChatActive, before.ChatActive);
  EXPECT_TRUE(t.console.Screen().AllCells() == cellsBefore);
}

// F10 is checked inside chat and F5 without a local terminal, as the case names say.
INSTANTIATE_TEST_SUITE_P(SysopKeys, InertKeys,
                         ::testing::Values(InertKeyCase{"PrintableKey", 'a', 0},
                                           InertKeyCase{"F1", 15104, 0},
                                           InertKeyCase{"F10InsideChat", kKeyF10, 1},
                                           InertKeyCase{"F5WithoutLocalTerminal", kKeyF5, 0}),
                         test::CaseName());

TEST(SysopKeys, F8SendsTheCallerBackToTheBoard) {
  TestDoor t;
  PrepareCall(t);

  // F8 closes the line and leaves through DoorExit, which sends the caller back to the board.
  EXPECT_THROW(Press(t.door, {kKeyF8}), DoorExit);
  EXPECT_TRUE(t.lineState.closed);
}

TEST(SysopKeys, F9TurnsTheLocalDisplayOffAndOn) {
  TestDoor t;
  PrepareCall(t);
  t.console.Write("picture");

  // Turning the display off hides the cursor and blanks the door's rows, so "picture" is gone.
  Press(t.door, {kKeyF9});
  EXPECT_EQ(t.door.state.LocalDisplay, kNo);
  EXPECT_FALSE(t.console.Screen().CursorVisible());
  EXPECT_EQ(ScreenText(t, 1, 1, 7), "       ");
  EXPECT_EQ(t.console.Screen().At(24, 1).attr, 0x07);

  // Turning the display back on restores the cursor and redraws the status area. The scroll window
  // ends at row 23, so the door's text stays above rows 24 and 25.
  Press(t.door, {kKeyF9});
  EXPECT_EQ(t.door.state.LocalDisplay, kYes);
  EXPECT_TRUE(t.console.Screen().CursorVisible());
  EXPECT_EQ(t.console.Screen().At(25, 80).attr, 0x70);
  EXPECT_EQ(ScreenText(t, 25, 60, 68), "HOME=Help");
  EXPECT_EQ(t.console.Screen().WindowBottom(), 23);
  EXPECT_EQ(t.TakeOutput(), "") << "the caller never sees the display switch";
}

}  // namespace
}  // namespace mm
