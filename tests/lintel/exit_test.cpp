/*
 * Tests ExitDoor, which ends a call and always throws DoorExit once the farewell is sent, the drop
 * file is handed back and the port is closed. Tests check the bytes the caller received
 * (lineState.output), whether the line was closed, and what the sysop's local screen shows. The
 * plain farewell is centred with leading blanks by FarewellMargin. The ANSI farewell is placed by
 * cursor positioning instead. A local run, a run with no drop file read, a DOOR.SYS call and a
 * carrier loss each take their own path.
 */
#include "lintel/exit.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colour_print.h"
#include "lintel/door_sys_fixture.h"
#include "lintel/farewell.h"
#include "lintel/startup.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::TestDoor;

// Each screen row ends in '\n', so a phrase found with find cannot straddle two rows.
std::string ScreenText(Door& door) {
  std::string text;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      text += static_cast<char>(door.console.Screen().At(row, column).ch);
    }
    text += '\n';
  }
  return text;
}

// Margin is half of what is left of 80 columns, with halves going to the even number. For example
// 21 long leaves 59, and 29.5 becomes 30, while 23 long leaves 57, and 28.5 becomes 28. Text of 78
// or more still gets 1 blank.
TEST(FarewellMargin, HalvesRoundToTheEvenNumber) {
  struct Case {
    std::size_t length;
    int margin;
  };
  for (Case c : {Case{30, 25}, Case{21, 30}, Case{23, 28}, Case{22, 29}, Case{0, 40}, Case{78, 1},
                 Case{120, 1}}) {
    EXPECT_EQ(FarewellMargin(std::string(c.length, 'x')), c.margin) << c.length;
  }
}

// A remote caller on a plain terminal; GTUSER.BBS so no drop file is touched.
class ExitPlainCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    t.OpenLine();
    DoorState& s = t.door.state;
    s.ProgramName = "MURALMAKER";
    // The blanks around the board name do not reach the caller: the farewell shows "Mural Board"
    // alone.
    s.BbsName = "  Mural Board  ";
    s.DropFileKind = kDropGtUser;
    s.CommandLine = "GALLERY.CFG";
    s.CursorRow = s.CursorColumn = 1;
  }
  TestDoor t;
};

TEST_F(ExitPlainCaller, FarewellIsCentredByMarginBlanksAndThePortCloses) {
  EXPECT_THROW(ExitDoor(t.door, "y"), DoorExit);
  std::string board = "Please wait while Mural Board reloads.";  // measure text 38 long: 21
  // The thank-you line is 30 long, so (80 - 30) / 2 = 25 blanks come before it.
  EXPECT_EQ(t.lineState.output, "\r\n" + std::string(25, ' ') +
                                    "Thank you for using MURALMAKER\r\n\r\n" +
                                    std::string(21, ' ') + board + " \r\n");
  EXPECT_TRUE(t.lineState.closed);
  EXPECT_FALSE(t.kit.IsOpen());
}

// Mode "n" sends no farewell text, yet the line is still closed.
TEST_F(ExitPlainCaller, ModeNSaysNothing) {
  EXPECT_THROW(ExitDoor(t.door, "n"), DoorExit);
  EXPECT_EQ(t.lineState.output, "");
  EXPECT_TRUE(t.lineState.closed);
}

// With ANSI the terminal is told to place the text at row 2, column 25 (ESC[2;25f), the same
// column the plain margin of 25 gives, rather than being sent leading blanks.
TEST_F(ExitPlainCaller, AnsiFarewellIsCentredByTheTerminal) {
  t.door.state.AnsiCapable = kYes;
  t.door.state.ColourCapable = kYes;
  EXPECT_THROW(ExitDoor(t.door, "Y"), DoorExit);
  const std::string& out = t.lineState.output;
  EXPECT_NE(out.find("\x1b[2;25f\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40mMURALMAKER"),
            std::string::npos);
  EXPECT_NE(out.find("\x1b[1;35;40mMural Board\x1b[0m"), std::string::npos);
}

// DoorStartup with "LOCAL" makes a local run. Only the local screen is checked, and it shows
// neither the caller's farewell nor a drop-file write error.
TEST(ExitDoor, LocalRunOnlySaysReturningToDos) {
  TestDoor t;
  DoorStartup(t.door, "LOCAL");
  EXPECT_THROW(ExitDoor(t.door, "Y"), DoorExit);
  EXPECT_NE(ScreenText(t.door).find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(ScreenText(t.door).find("Thank you"), std::string::npos);
  EXPECT_EQ(ScreenText(t.door).find("Error writing"), std::string::npos);
}

// DropFileKind is left unset, so writing back fails. The error appears on the local screen only,
// while the port is still closed.
TEST(ExitDoor, NoDropFileReadReportsTheWriteErrorAndStillCloses) {
  TestDoor t;
  t.OpenLine();
  t.door.state.CommandLine = "GALLERY.CFG";
  t.door.state.LocalDisplay = kYes;
  EXPECT_THROW(ExitDoor(t.door, "N"), DoorExit);
  std::string row20;
  // Columns 20 through 46 are 27 cells, the length of the error message.
  for (int column = 20; column < 47; ++column) {
    row20 += static_cast<char>(t.door.console.Screen().At(20, column).ch);
  }
  EXPECT_EQ(row20, "Error writing System File!!");
  EXPECT_TRUE(t.lineState.closed);
  EXPECT_EQ(t.lineState.output, "");  // the caller sees none of it
}

// DOOR.SYS call: the hand-back writes the minutes left.
class ExitDoorSysCall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first line of the configuration names the drop file that DoorStartup reads.
    std::ofstream(t.dir / "gallery.cfg") << "DOOR.SYS\r\nBoard\r\nA\r\nB\r\n";
    test::WriteDoorSys(t.dir / "DOOR.SYS", test::RemoteDoorSysLines());
    t.door.state.ProgramName = "MURALMAKER";
    t.door.state.KeyboardTimeout = 240;
    DoorStartup(t.door, "gallery.cfg /FD");
    // Set after startup so the value written back differs from the fixture's entry at index 18,
    // which is "60".
    t.door.state.TimeLeftMinutes = t.door.state.TimeLeftNow = 17;
  }
  TestDoor t;
};

TEST_F(ExitDoorSysCall, TheDropFileIsWrittenBackWithTheMinutesLeft) {
  EXPECT_THROW(ExitDoor(t.door, "Y"), DoorExit);
  auto lines = test::ReadLines(t.dir / "DOOR.SYS");
  ASSERT_GE(lines.size(), 32u);
  // Index 18 is the entry that held 60 in the fixture; finding 17 there shows the minutes left
  // were written over it.
  EXPECT_EQ(lines[18], "17");
  EXPECT_TRUE(t.lineState.closed);
}

TEST_F(ExitDoorSysCall, CarrierLostDuringTheFarewellHandsBackOnceAndEnds) {
  // The line drops 10 bytes into the farewell. The drop file is still written with 17, the text
  // containing "reloads" never reaches the caller, and the sysop sees the carrier loss.
  t.lineState.hangUpAfterOutput = t.lineState.output.size() + 10;
  EXPECT_THROW(ExitDoor(t.door, "Y"), DoorExit);
  EXPECT_EQ(test::ReadLines(t.dir / "DOOR.SYS")[18], "17");
  EXPECT_EQ(t.lineState.output.find("reloads"), std::string::npos);
  EXPECT_NE(ScreenText(t.door).find("Carrier lost ..."), std::string::npos);
}

}  // namespace
}  // namespace mm
