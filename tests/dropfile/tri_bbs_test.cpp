/*
 * Round-trips TRIBBS.SYS through the drop-file reader and writer. The whole fixture must come back
 * byte for byte after two field changes, and edited copies of its lines check how names, switches
 * and zero speeds are read and written back.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"
#include "platform/system/text_file.h"

namespace mm::test {
namespace {

std::vector<std::string> TriBbsLines() {
  return SplitDosText(ReadBytes(FixturePath("tribbs.sys")));
}

TEST(TriBbs, FixtureComesBackAsWritten) {
  TestDoor t;
  // The copy's mixed-case name differs from the upper-case DropFilePath, yet the file is found and
  // rewritten under its own name.
  CopyFixture(t, "tribbs.sys", "TriBBS.sys");
  // The file's sysop name replaces this preset one and is split at its blank into a first and a
  // last name.
  t.door.state.SysopName = "Config Sysop";
  t.door.state.DropFilePath = "TRIBBS.SYS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropTriBbs);
  EXPECT_EQ(s.UserName, "Joe Sample");
  EXPECT_EQ(s.FirstName, "Joe");
  EXPECT_EQ(s.City, "Springfield, IL ");  // lines are not trimmed
  EXPECT_EQ(s.AnsiCapable, kYes);
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.DteRate, "38400");
  EXPECT_EQ(s.SysopName, "Sam Sysop");
  EXPECT_EQ(s.SysopFirstName, "Sam");
  EXPECT_EQ(s.SysopLastName, "Sysop");
  EXPECT_EQ(s.LastDateOn, "01-01-80");

  t.door.state.TimeLeftNow = 41;
  t.door.state.SecurityLevel = 60;
  WriteDropFile(t.door);
  EXPECT_EQ(ReadBytes(t.dir / "TriBBS.sys"), ReadBytes(FixturePath("tribbs.sys.expected")));
}

TEST(TriBbs, LeadingBlankOfTheNameLeavesTheFirstNameEmpty) {
  TestDoor t;
  auto lines = TriBbsLines();
  // With a leading blank, the name keeps that blank and the first name comes out empty.
  lines[1] = " Joe Sample";
  lines[4] = " Y ";
  lines[5] = "Y ";  // switches are trimmed
  WriteBytes(t.dir / "TRIBBS.SYS", DosLines(lines));
  t.door.state.DropFilePath = "TRIBBS.SYS";
  ReadTriBbs(t.door);
  EXPECT_EQ(t.door.state.UserName, " Joe Sample");
  EXPECT_EQ(t.door.state.FirstName, "");
  EXPECT_EQ(t.door.state.ExpertMode, "Y");
  EXPECT_EQ(t.door.state.AnsiCapable, kYes);
}

TEST(TriBbs, ZeroSpeedsAreALocalCall) {
  TestDoor t;
  auto lines = TriBbsLines();
  // Indexes 12 and 13 hold the two speeds; zero reads as LOCAL and is written back as zero.
  lines[12] = "0";
  lines[13] = "0";
  WriteBytes(t.dir / "TRIBBS.SYS", DosLines(lines));
  t.door.state.DropFilePath = "TRIBBS.SYS";
  ReadTriBbs(t.door);
  EXPECT_EQ(t.door.state.BaudRate, "LOCAL");
  EXPECT_EQ(t.door.state.DteRate, "LOCAL");
  WriteTriBbs(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "TRIBBS.SYS"));
  EXPECT_EQ(written[12], "0");
  EXPECT_EQ(written[13], "0");
}

}  // namespace
}  // namespace mm::test
