/*
 * Tests reading DOOR32.SYS, the eleven-line drop file that hands over the comm type, line handle,
 * speed and caller details. Door32Lines builds the eleven lines with the comm type and handle as
 * parameters, so each test varies just those or a couple of other lines. The LineCase table shows
 * how comm type, handle and a FOSSIL flag already set from the command line decide local mode, the
 * port, the speed and FossilMode.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

std::vector<std::string> Door32Lines(const std::string& commType, const std::string& handle) {
  // In order: comm type, handle, speed, BBS name, user record number, real name, alias, security,
  // minutes left, emulation and node.
  return {commType, handle, "38400", "Mystic BBS 1.12", "42", "Joe Sample", "JoeS", "50",
          "59",     "1",    "4"};
}

TEST(Door32, CallerFieldsFromTheElevenLines) {
  TestDoor t;
  WriteBytes(t.dir / "node4" / "door32.sys", DosLines(Door32Lines("2", "5")));
  t.door.state.DropFilePath = "NODE4\\DOOR32.SYS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropDoor32);
  EXPECT_EQ(s.UserRecordNumber, 42);
  EXPECT_EQ(s.UserName, "Joe Sample");
  EXPECT_EQ(s.FirstName, "Joe");
  EXPECT_EQ(s.AliasName, "JoeS");
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.TimeLeftMinutes, 59);
  EXPECT_EQ(s.AnsiCapable, kYes);
  EXPECT_EQ(s.ColourCapable, kYes);
  // The node comes from the last line (4), and the file is found under node4 from the upper-case
  // NODE4 path.
  EXPECT_EQ(s.NodeNumber, 4);
  EXPECT_EQ(s.LocalDisplay, kYes);
}

struct LineCase {
  std::string commType, handle;
  int fossilOnCommandLine;
  int commTypeAfter, handleAfter;
  std::string baudRate;
  int16_t comPort;
  int fossilMode;
};

class Door32Line : public ::testing::TestWithParam<LineCase> {};

// Comm type 0 makes the call local: the handle becomes -1, speed LOCAL and port 0, unless FOSSIL
// was already on. In that case the call stays remote at 38400 on port 1. A comm-type-2 call with
// no handle clears FossilMode unless FOSSIL was already on, and then the comm type drops to 0. An
// unknown comm type 9 is kept and leaves FossilMode off.
TEST_P(Door32Line, CommTypeAndHandleChooseTheCallersLine) {
  const LineCase& c = GetParam();
  TestDoor t;
  WriteBytes(t.dir / "DOOR32.SYS", DosLines(Door32Lines(c.commType, c.handle)));
  t.door.state.DropFilePath = "DOOR32.SYS";
  t.door.state.FossilMode = c.fossilOnCommandLine;
  ReadDropFile(t.door);
  const DoorState& s = t.door.state;
  EXPECT_EQ(s.Door32CommType, c.commTypeAfter);
  EXPECT_EQ(s.Door32Handle, c.handleAfter);
  EXPECT_EQ(s.BaudRate, c.baudRate);
  EXPECT_EQ(s.ComPort, c.comPort);
  EXPECT_EQ(s.FossilMode, c.fossilMode);
}

INSTANTIATE_TEST_SUITE_P(Handovers, Door32Line,
                         ::testing::Values(LineCase{"2", "5", 0, 2, 5, "38400", 1, 1},
                                           LineCase{"2", "0", 0, 2, 0, "38400", 1, 1},
                                           LineCase{"1", "7", 0, 1, 7, "38400", 1, 1},
                                           // No descriptor: remote all the same, so the
                                           // start-up stops on the missing line.
                                           LineCase{"2", "-1", 0, 2, -1, "38400", 1, 0},
                                           LineCase{"2", "-1", 1, 0, -1, "38400", 1, 1},
                                           LineCase{"0", "5", 0, 0, -1, "LOCAL", 0, 0},
                                           LineCase{"0", "-1", 1, 0, -1, "38400", 1, 1},
                                           LineCase{"9", "5", 0, 9, 5, "38400", 1, 0}));

// A remote call with a blank speed line still gets a speed that is neither empty nor LOCAL.
// Emulation 0 turns ANSI off.
TEST(Door32, RemoteCallWithoutSpeedIsNeverLocal) {
  TestDoor t;
  auto lines = Door32Lines("2", "3");
  lines[2] = "";
  lines[9] = "0";
  WriteBytes(t.dir / "DOOR32.SYS", DosLines(lines));
  t.door.state.DropFilePath = "DOOR32.SYS";
  ReadDropFile(t.door);
  EXPECT_NE(t.door.state.BaudRate, "LOCAL");
  EXPECT_FALSE(t.door.state.BaudRate.empty());
  EXPECT_EQ(t.door.state.AnsiCapable, kNo);
}

}  // namespace
}  // namespace mm::test
