/*
 * Tests DORINFOx.DEF: its caller fields, the node taken from the file name, and how a bad port or
 * an oddly formed speed line is read and written back. Each test takes the fixture's lines from
 * DorInfoLines, optionally changes some, then reads with ReadDorInfo or ReadDropFile. The
 * round-trip test compares the written bytes with an expected fixture, and the others compare
 * single lines.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"
#include "platform/system/text_file.h"

namespace mm::test {
namespace {

std::vector<std::string> DorInfoLines() {
  return SplitDosText(ReadBytes(FixturePath("dorinfo3.def")));
}

TEST(DorInfo, FixtureComesBackWithSignPositions) {
  TestDoor t;
  CopyFixture(t, "dorinfo3.def", "ra/dorinfo3.def");
  // A drive letter with no backslash still maps onto the ra directory under the test root.
  t.door.state.DropFilePath = "C:RA\\DORINFO3.DEF";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropDorInfo);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.UserName, "JOE SAMPLE");
  EXPECT_EQ(s.FirstName, "JOE");
  EXPECT_EQ(s.BaudRate, "2400");
  EXPECT_EQ(s.DteRate, "2400");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.LocalMode, 0);
  EXPECT_EQ(s.ColourCapable, kYes);
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LastDateOn, "01-01-80");
  EXPECT_EQ(s.LogonTime, "20:19");

  t.door.state.TimeLeftNow = 41;
  t.door.state.SecurityLevel = 60;
  WriteDropFile(t.door);
  EXPECT_EQ(ReadBytes(t.dir / "ra" / "dorinfo3.def"),
            ReadBytes(FixturePath("dorinfo3.def.expected")));
}

struct NodeCase {
  std::string path;
  int16_t node;
};

class DorInfoNode : public ::testing::TestWithParam<NodeCase> {};

// The node is the character just before .DEF. Digits 1-9 are used as is, while 0, a letter or no
// character at all give node 1. A leading X or a directory does not change this.
TEST_P(DorInfoNode, NodeIsTheCharacterOfTheFileName) {
  TestDoor t;
  std::string name = GetParam().path;
  // The DOS path becomes a relative path under the test directory, so X\XDORINFO9.DEF is written
  // into X/.
  std::replace(name.begin(), name.end(), '\\', '/');
  WriteBytes(t.dir / name, DosLines(DorInfoLines()));
  t.door.state.DropFilePath = GetParam().path;
  ReadDropFile(t.door);
  EXPECT_EQ(t.door.state.NodeNumber, GetParam().node) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Names, DorInfoNode,
                         ::testing::Values(NodeCase{"DORINFO1.DEF", 1}, NodeCase{"DORINFO3.DEF", 3},
                                           NodeCase{"DORINFO.DEF", 1}, NodeCase{"DORINFOA.DEF", 1},
                                           NodeCase{"DORINFO0.DEF", 1},
                                           NodeCase{"X\\XDORINFO9.DEF", 9}));

TEST(DorInfo, BadPortMakesTheCallLocalAndGoesBackAsCom0) {
  TestDoor t;
  auto lines = DorInfoLines();
  lines[3] = "COM0";
  lines[10] = "-5";
  lines.resize(12);
  WriteBytes(t.dir / "DORINFO1.DEF", DosLines(lines));
  t.door.state.DropFilePath = "DORINFO1.DEF";
  ReadDorInfo(t.door);
  EXPECT_EQ(t.door.state.ComPort, 0);
  EXPECT_EQ(t.door.state.LocalMode, 1);
  EXPECT_EQ(t.door.state.BaudRate, "LOCAL");
  t.door.state.TimeLeftNow = 0;
  WriteDorInfo(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "DORINFO1.DEF"));
  ASSERT_EQ(written.size(), 12u);
  EXPECT_EQ(written[3], "COM0");
  EXPECT_EQ(written[10], "-5");
  // Time left is written with a leading blank, so 0 comes out as " 0", and the 12 read lines come
  // back as 12.
  EXPECT_EQ(written[11], " 0");
}

TEST(DorInfo, SpeedWithoutBlankLeavesTheSpeedEmptyOnAGoodPort) {
  TestDoor t;
  auto lines = DorInfoLines();
  lines[4] = "2400";
  lines[9] = "0";
  WriteBytes(t.dir / "DORINFO1.DEF", DosLines(lines));
  t.door.state.DropFilePath = "DORINFO1.DEF";
  ReadDorInfo(t.door);
  EXPECT_EQ(t.door.state.BaudRate, "");
  EXPECT_EQ(t.door.state.DteRate, "");
  EXPECT_EQ(t.door.state.LocalMode, 0);
  EXPECT_EQ(t.door.state.ColourCapable, kNo);
}

}  // namespace
}  // namespace mm::test
