/*
 * Tests DOOR.SYS: which lines set port, speed, switches and logon time, how many lines are written
 * back, and what happens on bad numbers or a failed write. NumberedLines fills each line with its
 * own number, so a line that comes back unchanged shows it was copied, not rebuilt. Tests write
 * lines, call ReadDoorSys or ReadDropFile, then call WriteDoorSys or WriteDropFile and inspect the
 * file. The write must replace the file as a whole: either the new content or the old file
 * untouched, with no extra files left.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"
#include "platform/system/text_file.h"

namespace mm::test {
namespace {

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(std::to_string(i));
  lines[0] = "COM2:";
  return lines;
}

TEST(DoorSys, FixtureComesBackWithTheCallsChanges) {
  TestDoor t;
  CopyFixture(t, "door.sys", "door.sys");  // the board writes lower case
  t.door.state.DropFilePath = "DOOR.SYS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropDoorSys);
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.UserName, "Joe Sample");
  EXPECT_EQ(s.LastDateOn, "01-15-95");
  EXPECT_EQ(s.TimeLeftMinutes, 59);
  EXPECT_EQ(s.ColourCapable, kYes);
  EXPECT_EQ(s.LocalDisplay, kYes);
  EXPECT_EQ(s.PrinterOn, kNo);
  EXPECT_EQ(s.ErrorCorrecting, kYes);
  EXPECT_EQ(s.LogonTime, "20:05");
  EXPECT_EQ(s.LogonMinute, 20 * 60 + 5);
  EXPECT_EQ(s.MessagesLeft, 4);

  t.door.state.TimeLeftNow = 41;
  t.door.state.LocalDisplay = kNo;
  t.door.state.SecurityLevel = 60;
  // After writing, the directory must hold only the original lower-case door.sys. No upper-case
  // copy or temporary file may remain.
  WriteDropFile(t.door);
  EXPECT_EQ(ReadBytes(t.dir / "door.sys"), ReadBytes(FixturePath("door.sys.expected")));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"door.sys"});
}

struct LengthCase {
  int linesRead;
  bool mainDirectory, genDirectory;
  int linesWritten;
};

class DoorSysLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DoorSysLength, DirectoriesDecideHowManyLinesGoBack) {
  const LengthCase& c = GetParam();
  TestDoor t;
  auto lines = NumberedLines(c.linesRead);
  if (c.linesRead >= 33) lines[32] = c.mainDirectory ? "C:\\BBS\\" : "";
  if (c.linesRead >= 34) lines[33] = c.genDirectory ? "C:\\BBS\\GEN\\" : "";
  WriteBytes(t.dir / "DOOR.SYS", DosLines(lines));
  t.door.state.DropFilePath = "DOOR.SYS";
  ReadDoorSys(t.door);
  WriteDoorSys(t.door);

  auto written = SplitDosText(ReadBytes(t.dir / "DOOR.SYS"));
  ASSERT_EQ(static_cast<int>(written.size()), c.linesWritten);
  EXPECT_EQ(written[31], c.linesRead >= 32 ? "32" : "");
  if (c.linesWritten == 52) {
    EXPECT_EQ(written[51], "52");
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DoorSysLength,
                         ::testing::Values(LengthCase{31, false, false, 32},
                                           LengthCase{52, false, true, 32},
                                           LengthCase{52, true, false, 33},
                                           LengthCase{52, true, true, 52}));

struct PortCase {
  std::string line1;
  int16_t comPort;
  std::string baudRate;
  std::string writtenBack;
};

class DoorSysPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(DoorSysPort, PortLineDecidesLocalCalls) {
  const PortCase& c = GetParam();
  TestDoor t;
  auto lines = NumberedLines(52);
  lines[0] = c.line1;
  lines[1] = "14400";
  WriteBytes(t.dir / "DOOR.SYS", DosLines(lines));
  t.door.state.DropFilePath = "DOOR.SYS";
  ReadDoorSys(t.door);
  EXPECT_EQ(t.door.state.ComPort, c.comPort);
  EXPECT_EQ(t.door.state.BaudRate, c.baudRate);
  EXPECT_EQ(t.door.state.DoorSysLine2, "14400");
  WriteDoorSys(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "DOOR.SYS"));
  EXPECT_EQ(written[0], c.writtenBack);
  EXPECT_EQ(written[1], "14400");
}

INSTANTIATE_TEST_SUITE_P(Ports, DoorSysPort,
                         ::testing::Values(PortCase{"COM2:", 2, "14400", "COM2:"},
                                           PortCase{"LOCAL", 0, "LOCAL", "COM0:"},
                                           PortCase{"local", 0, "LOCAL", "COM0:"},
                                           PortCase{"COM0:", 0, "LOCAL", "COM0:"},
                                           PortCase{"COM16:", 0, "LOCAL", "COM16:"},
                                           PortCase{"COM15:", 15, "14400", "COM15:"}));

TEST(DoorSys, SwitchesAndGraphicsAreReadAsTheBoardSpellsThem) {
  TestDoor t;
  auto lines = NumberedLines(20);
  lines[5] = "y";  // only "Y" is yes
  lines[6] = "Y";
  lines[19] = "gr";
  WriteBytes(t.dir / "DOOR.SYS", DosLines(lines));
  t.door.state.DropFilePath = "DOOR.SYS";
  ReadDoorSys(t.door);
  EXPECT_EQ(t.door.state.LocalDisplay, kNo);
  EXPECT_EQ(t.door.state.PrinterOn, kYes);
  EXPECT_EQ(t.door.state.ColourCapable, kYes);
  WriteDoorSys(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "DOOR.SYS"));
  EXPECT_EQ(written[5], "N");
  EXPECT_EQ(written[6], "Y");
  EXPECT_EQ(written[19], "GR");
}

TEST(DoorSys, WithoutLogonTimeTheDoorsStartIsTaken) {
  // With only 32 lines there is no logon time, so the clock's 09:07:30 is used with the seconds
  // dropped: 9 * 60 + 7 = 547.
  TestDoor t(ClockReading{2026, 3, 4, 9, 7, 30});
  WriteBytes(t.dir / "DOOR.SYS", DosLines(NumberedLines(32)));
  t.door.state.DropFilePath = "DOOR.SYS";
  ReadDoorSys(t.door);
  EXPECT_EQ(t.door.state.LogonTime, "09:07");
  EXPECT_EQ(t.door.state.LogonMinute, 9 * 60 + 7);
}

TEST(DoorSys, NumberTooWideForItsFieldIsAReadError) {
  TestDoor t;
  auto lines = NumberedLines(20);
  lines[15] = "40000";  // number of calls, a 16-bit field
  WriteBytes(t.dir / "DOOR.SYS", DosLines(lines));
  t.door.state.DropFilePath = "DOOR.SYS";
  // The test expects error number 6 at the same location (30) that a missing DOOR.SYS reports.
  auto error = DoorErrorOf([&] { ReadDoorSys(t.door); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 6);
  EXPECT_EQ(error->location, 30);
}

TEST(DoorSys, WriteThatFailsPartWayLeavesTheOldFileWhole) {
  TestDoor t;
  WriteBytes(t.dir / "node" / "DOOR.SYS", DosLines(NumberedLines(52)));
  t.door.state.DropFilePath = "NODE\\DOOR.SYS";
  ReadDoorSys(t.door);
  std::string before = ReadBytes(t.dir / "node" / "DOOR.SYS");
  t.door.state.TimeLeftNow = 3;
  std::optional<DoorError> error;
  {
    // The limit applies only inside this block, so the ReadBytes checks after it are not cut
    // short.
    FileSizeLimit limit(16);  // the disk fills up after 16 bytes
    error = DoorErrorOf([&] { WriteDropFile(t.door); });
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 61);
  EXPECT_EQ(error->location, 9919);
  // The failed write must leave the old bytes in place and exactly one file in the node directory.
  EXPECT_EQ(ReadBytes(t.dir / "node" / "DOOR.SYS"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir / "node"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace mm::test
