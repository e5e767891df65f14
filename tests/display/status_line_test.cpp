/*
 * Tests the two-row status bar at the foot of the local screen, the time accounting it refreshes,
 * and the help legend that can be toggled over it. Each test builds a StatusDoor, changes a few
 * DoorState fields and calls DrawStatusLine, UpdateTimeAccounting or ToggleStatusHelp. It then
 * reads back the emulated LocalScreen cell by cell through RowText and At. Drawing updates
 * MinutesInDoor, MinutesUsed and TimeLeftNow in the shared state, so time is checked alongside the
 * text. ToggleStatusHelp flips StatusHelpShown, and a second call brings the normal bar back.
 */
#include "display/status_line.h"

#include <gtest/gtest.h>

#include "display_test_util.h"
#include "support/test_door.h"

namespace mm::test {
namespace {

// A PCBoard caller at 20:19:02 who logged on at 20:10 and entered the door at 20:15.
struct StatusDoor : TestDoor {
  // Every field the bar reads is set here, so each test only has to override the one field it is
  // about.
  StatusDoor() {
    DoorState& s = door.state;
    s.LocalDisplay = kYes;
    s.NodeNumber = 7;
    s.BaudRate = "38400";
    s.ErrorCorrecting = 1;
    s.UserName = "JOHN DOE";
    s.ProgramName = "MURALMAKER";
    s.ProgramVersion = " v1.0";
    s.LogonTime = "20:10";
    // Minutes past midnight: 20:10 is 1210. The draw compares this with the clock's 20:19 (1219).
    s.LogonMinute = 20 * 60 + 10;
    s.DoorStartMinute = 20 * 60 + 15;
    s.TimeLeftMinutes = 60;
    s.DropFileKind = kDropPcboardSys;
    s.SysopNextFlag = "N";
    s.AnsiCapable = kYes;
    s.LastDateOn = "12-09-26";
    s.SecurityLevel = 110;
    s.TimesOn = 12345;
    s.Uploads = 3;
    s.Downloads = 14;
    s.CursorRow = 12;
    s.CursorColumn = 7;
  }
  // Short accessor so that assertions read t.Screen() rather than reaching through the console.
  const LocalScreen& Screen() { return console.Screen(); }
};

// An 80-column row of blanks with pieces laid in at 1-based columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
  // Blank 80-column row, so a comparison also catches stray characters between the pieces.
  std::string row(80, ' ');
  // Columns are 1-based to match the screen, so the piece for column 1 goes at index 0.
  for (const auto& [column, text] : pieces) row.replace(column - 1, text.size(), text);
  return row;
}

TEST(DrawStatusLine, DrawsBothRowsCellByCell) {
  StatusDoor t;
  DrawStatusLine(t.door);
  // The door started at 1215 and the clock reads 1219, giving 4 minutes in the door. Logon was at
  // 1210, giving 9 minutes used. Time left is then 60 - 4 = 56.
  EXPECT_EQ(t.door.state.MinutesInDoor, 4);
  EXPECT_EQ(t.door.state.MinutesUsed, 9);
  EXPECT_EQ(t.door.state.TimeLeftNow, 56);

  EXPECT_EQ(RowText(t.Screen(), 24),
            Row({{1, "7 (38400E) JOHN DOE"}, {32, "MURALMAKER v1.0"}, {71, "  9N20:10"}}));
  EXPECT_EQ(RowText(t.Screen(), 25), Row({{1, "G (12-09-26)"},
                                          {15, "Sec(0)=110"},
                                          {27, "Times On=12,345  Up:Dn=3:14"},
                                          {60, "HOME=Help"},
                                          {71, " 56 20:19"}}));
  // Columns 1-2 (the node) and column 74 (the flag) get their own attributes. Every other cell on
  // both rows shares one attribute.
  for (int column = 1; column <= 80; ++column) {
    const uint8_t expected = column <= 2 ? 0x4E : column == 74 ? 0xF0 : 0x70;
    EXPECT_EQ(t.Screen().At(24, column).attr, expected) << "row 24 column " << column;
    EXPECT_EQ(t.Screen().At(25, column).attr, 0x70) << "row 25 column " << column;
  }
  // Drawing the bar must leave the scroll window at rows 1-23 and put the cursor back at the
  // stored row 12, column 7, visible. Otherwise caller output would overwrite the bar.
  EXPECT_EQ(t.Screen().WindowTop(), 1);
  EXPECT_EQ(t.Screen().WindowBottom(), 23);
  EXPECT_EQ(t.Screen().CursorRow(), 12);
  EXPECT_EQ(t.Screen().CursorColumn(), 7);
  EXPECT_TRUE(t.Screen().CursorVisible());
  EXPECT_EQ(t.Screen().Attribute(), 0x0F);
}

TEST(DrawStatusLine, FieldWidthsAndVariants) {
  struct Case {
    const char* what;
    void (*set)(DoorState&);
    int row, column;
    const char* expected;
  };
  // Each case overrides one field of the standard caller and checks only the stretch of row it
  // affects. Used minutes right-align in four columns, so 999 gets a leading blank and 1000 fills
  // the field. Times On gets thousands commas, and a long name pushes the title right. Time left
  // is not capped: 2000 - 4 shows as 1996.
  const Case cases[] = {
      {"no error correction", [](DoorState& s) { s.ErrorCorrecting = 0; }, 24, 3, "(38400) J"},
      {"local never shows E", [](DoorState& s) { s.LocalMode = 1; }, 24, 3, "(38400) J"},
      {"two-digit node", [](DoorState& s) { s.NodeNumber = 12; }, 24, 1, "12("},
      {"used 999", [](DoorState& s) { s.LogonMinute = 20 * 60 + 19 - 999; }, 24, 70, " 999"},
      {"used 1000", [](DoorState& s) { s.LogonMinute = 20 * 60 + 19 - 1000; }, 24, 70,
       "1000"},
      {"DOOR.SYS has no flag", [](DoorState& s) { s.DropFileKind = kDropDoorSys; }, 24, 73,
       "9 20:10"},
      {"times on 5", [](DoorState& s) { s.TimesOn = 5; }, 25, 27, "Times On= 5   Up:Dn"},
      {"times on 1234", [](DoorState& s) { s.TimesOn = 1234; }, 25, 27, "Times On=1,234  Up"},
      {"times on 42", [](DoorState& s) { s.TimesOn = 42; }, 25, 27, "Times On=42  Up"},
      {"plain caller", [](DoorState& s) { s.AnsiCapable = kNo; }, 25, 1, "A ("},
      {"long name pushes the title",
       [](DoorState& s) { s.UserName = "A VERY LONG CALLER NAME INDEED"; }, 24, 36,
       "INDEED  MURALMAKER"},
      {"time left over 999", [](DoorState& s) { s.TimeLeftMinutes = 2000; }, 25, 70, "1996"},
  };
  for (const Case& c : cases) {
    StatusDoor t;
    c.set(t.door.state);
    DrawStatusLine(t.door);
    const std::string expected = c.expected;
    // The compared range runs from c.column for the length of the expected text, so nothing
    // outside that stretch matters in a case.
    EXPECT_EQ(RowText(t.Screen(), c.row, c.column, c.column + int(expected.size()) - 1), expected)
        << c.what;
  }
}

// With the local display off the bar is skipped but the counters still move: 30 - 4 gives 26. Row
// 24 keeps its initial blanks and attribute.
TEST(DrawStatusLine, DisplayOffDrawsNothingButStillCountsTime) {
  StatusDoor t;
  t.door.state.LocalDisplay = kNo;
  t.door.state.TimeLeftMinutes = 30;
  DrawStatusLine(t.door);
  EXPECT_EQ(t.door.state.TimeLeftNow, 26);
  EXPECT_EQ(RowText(t.Screen(), 24), std::string(80, ' '));
  EXPECT_EQ(t.Screen().At(24, 1).attr, 0x07);
}

// Each case sets the clock and the stored minutes, then checks the three derived counts. Times
// wrap at midnight: 1430 to 00:10 is 10 - 1430 + 1440 = 20 minutes. A logon up to 90 minutes ahead
// of the clock reads as the board clock being fast and counts as 0 used. At 91 minutes ahead it is
// taken as a midnight crossing: 540 - 631 + 1440 = 1349. Logon 00:01 seen at 23:59 is 1438 minutes
// on, which counts as 2 minutes ahead, so 0. Time left is TimeLeftMinutes - in door - adjust,
// floored at 0. For example, 10 - 0 + 20 = 30, and 5 - 2 - 15 gives 0.
TEST(UpdateTimeAccounting, CountsAcrossMidnightAndNeverGoesNegative) {
  struct Case {
    const char* what;
    int logonMinute, doorStartMinute, hour, minute, timeLeft, adjust;
    int inDoor, used, left;
  };
  const Case cases[] = {
      {"logon and start 23:50, now 00:10", 1430, 1430, 0, 10, 60, 0, 20, 20, 40},
      {"logon 23:55, start 00:05, now 00:10", 1435, 5, 0, 10, 60, 0, 5, 15, 55},
      {"30 left from 23:50, now 00:00", 1430, 1430, 0, 0, 30, 0, 10, 10, 20},
      {"sysop took more than was left", 600, 600, 10, 2, 5, 15, 2, 2, 0},
      {"one minute left", 600, 600, 10, 4, 5, 0, 4, 4, 1},
      {"time used up", 600, 600, 10, 5, 5, 0, 5, 5, 0},
      {"sysop gave time", 600, 600, 10, 0, 10, -20, 0, 0, 30},
      {"board clock a minute ahead", 601, 600, 10, 0, 30, 0, 0, 0, 30},
      {"board clock put back an hour", 660, 600, 10, 30, 30, 0, 30, 0, 0},
      {"logon 00:01 seen at 23:59", 1, 1439, 23, 59, 30, 0, 0, 0, 30},
      {"logon 90 minutes ahead", 630, 540, 9, 0, 30, 0, 0, 0, 30},
      {"logon 91 minutes ahead: midnight passed", 631, 540, 9, 0, 600, 0, 0, 1349, 600},
  };
  for (const Case& c : cases) {
    StatusDoor t;
    t.clock.Set(ClockReading{2026, 12, 11, c.hour, c.minute, 0});
    DoorState& s = t.door.state;
    s.LogonMinute = static_cast<int16_t>(c.logonMinute);
    s.DoorStartMinute = static_cast<int16_t>(c.doorStartMinute);
    s.TimeLeftMinutes = static_cast<int16_t>(c.timeLeft);
    s.TimeAdjustMinutes = static_cast<int16_t>(c.adjust);
    UpdateTimeAccounting(t.door);
    EXPECT_EQ(s.MinutesInDoor, c.inDoor) << c.what;
    EXPECT_EQ(s.MinutesUsed, c.used) << c.what;
    EXPECT_EQ(s.TimeLeftNow, c.left) << c.what;
    // Accounting derives TimeLeftNow but must leave the allowance read from the drop file
    // unchanged.
    EXPECT_EQ(s.TimeLeftMinutes, c.timeLeft) << c.what;
  }
}

// A PCBOARD.SYS caller gets the short legend. The bracketed toggles reflect PrinterOn, PagerOn and
// CallerAlarm as they stand. Row 24 keeps the node in columns 1-2, and the legend from column 3
// uses the plain bar attribute.
TEST(ToggleStatusHelp, ShowsTheLegendWithTogglesAndGoesBack) {
  StatusDoor t;
  t.door.state.PrinterOn = kYes;
  t.door.state.CallerAlarm = kYes;
  DrawStatusLine(t.door);
  ToggleStatusHelp(t.door);
  EXPECT_EQ(t.door.state.StatusHelpShown, 1);
  EXPECT_EQ(RowText(t.Screen(), 24),
            "7 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   "
            "\x1a = Level+   \x1b = Level- ");
  EXPECT_EQ(RowText(t.Screen(), 25),
            "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  "
            "F9=Display  F10=Chat ");
  EXPECT_EQ(t.Screen().At(24, 3).attr, 0x70);
  EXPECT_EQ(t.Screen().WindowBottom(), 23);

  // The second toggle redraws the normal bar, so HOME=Help is back at column 60.
  ToggleStatusHelp(t.door);
  EXPECT_EQ(t.door.state.StatusHelpShown, 0);
  EXPECT_EQ(RowText(t.Screen(), 25, 60, 68), "HOME=Help");
}

// DOOR.SYS, unlike PCBOARD.SYS, gets the longer arrow-key legend with no ALT or function keys.
TEST(ToggleStatusHelp, OtherDropFilesGetTheLongLegend) {
  StatusDoor t;
  t.door.state.DropFileKind = kDropDoorSys;
  ToggleStatusHelp(t.door);
  EXPECT_EQ(RowText(t.Screen(), 24),
            "7  \x18 = Add Time     \x19 = Subtract Time     "
            "\x1a = Add Level     \x1b = Subtract Level  ");
}

// With the display off, only StatusHelpShown changes and the screen rows stay blank.
TEST(ToggleStatusHelp, DisplayOffOnlyFlipsTheFlag) {
  StatusDoor t;
  t.door.state.LocalDisplay = kNo;
  ToggleStatusHelp(t.door);
  EXPECT_EQ(t.door.state.StatusHelpShown, 1);
  EXPECT_EQ(RowText(t.Screen(), 25), std::string(80, ' '));
}

}  // namespace
}  // namespace mm::test
