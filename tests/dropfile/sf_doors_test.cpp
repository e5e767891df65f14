/*
 * Round-trips SFDOORS.DAT through the drop-file reader and writer. A whole fixture is read through
 * the kind-detecting ReadDropFile, and after two field changes the rewrite must match an expected
 * fixture byte for byte. Parameterised cases then edit one line and round-trip it through
 * ReadSfDoors and WriteSfDoors.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"
#include "platform/system/text_file.h"

namespace mm::test {
namespace {

// Returns the lines without their DOS line ends, so a case can replace one by its zero-based index
// and write them back with DosLines.
std::vector<std::string> SfDoorsLines() {
  return SplitDosText(ReadBytes(FixturePath("sfdoors.dat")));
}

TEST(SfDoors, FixtureComesBackWithTheCallsChanges) {
  // The clock's 20:19 gives the expected LogonMinute of 20 * 60 + 19 = 1219.
  TestDoor t(ClockReading{2026, 12, 10, 20, 19, 2});
  CopyFixture(t, "sfdoors.dat", "SFDOORS.DAT");
  t.door.state.DropFilePath = "SFDOORS.DAT";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropSfDoors);
  EXPECT_EQ(s.BaudRate, "14400");
  EXPECT_EQ(s.AnsiCapable, kYes);
  EXPECT_EQ(s.ColourCapable, kYes);
  EXPECT_EQ(s.LogonSecond, 32700);
  EXPECT_EQ(s.LogonTime, "9:5");
  EXPECT_EQ(s.LogonMinute, 20 * 60 + 19);  // the door's start, not line 15
  EXPECT_EQ(s.LastDateOn, "12-10-26");
  EXPECT_EQ(s.ErrorCorrecting, kYes);
  EXPECT_EQ(s.SfDoorsLine16, 60);
  EXPECT_EQ(s.TimesOn, 1);

  t.door.state.TimeLeftNow = 41;
  t.door.state.SecurityLevel = 60;
  // Only TimeLeftNow and SecurityLevel changed, so every other line must come back as it was read.
  WriteDropFile(t.door);
  EXPECT_EQ(ReadBytes(t.dir / "SFDOORS.DAT"), ReadBytes(FixturePath("sfdoors.dat.expected")));
}

struct SpeedCase {
  std::string line5;
  std::string baudRate;
  std::string writtenBack;
};

class SfDoorsSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SfDoorsSpeed, ZeroSpeedIsALocalCall) {
  TestDoor t;
  auto lines = SfDoorsLines();
  // Index 4 is the fifth line, the speed. "0", "LOCAL" and an empty line all read as LOCAL and are
  // written back as "0".
  lines[4] = GetParam().line5;
  WriteBytes(t.dir / "SFDOORS.DAT", DosLines(lines));
  t.door.state.DropFilePath = "SFDOORS.DAT";
  ReadSfDoors(t.door);
  EXPECT_EQ(t.door.state.BaudRate, GetParam().baudRate);
  WriteSfDoors(t.door);
  EXPECT_EQ(SplitDosText(ReadBytes(t.dir / "SFDOORS.DAT"))[4], GetParam().writtenBack);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SfDoorsSpeed,
                         ::testing::Values(SpeedCase{"0", "LOCAL", "0"},
                                           SpeedCase{"LOCAL", "LOCAL", "0"},
                                           SpeedCase{"", "LOCAL", "0"},
                                           SpeedCase{"14400", "14400", "14400"}));

struct KeptTimeCase {
  std::string line16;
  int32_t kept;
  std::string writtenBack;
};

class SfDoorsLine16 : public ::testing::TestWithParam<KeptTimeCase> {};

TEST_P(SfDoorsLine16, WholeMinutesComeBackAsRead) {
  TestDoor t;
  auto lines = SfDoorsLines();
  lines[15] = GetParam().line16;
  // The fixture has 32 lines, and this one past them must survive the write at index 32.
  lines.push_back("EXTRA");
  WriteBytes(t.dir / "SFDOORS.DAT", DosLines(lines));
  t.door.state.DropFilePath = "SFDOORS.DAT";
  ReadSfDoors(t.door);
  EXPECT_EQ(t.door.state.SfDoorsLine16, GetParam().kept);
  WriteSfDoors(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "SFDOORS.DAT"));
  ASSERT_EQ(written.size(), 33u);
  EXPECT_EQ(written[15], GetParam().writtenBack);
  EXPECT_EQ(written[32], "EXTRA");
}

INSTANTIATE_TEST_SUITE_P(Values, SfDoorsLine16,
                         ::testing::Values(KeptTimeCase{"0", 0, "0"},
                                           KeptTimeCase{"3600", 60, "3600"},
                                           KeptTimeCase{"-120", -2, "-120"},
                                           KeptTimeCase{"37530", 626, "37560"},
                                           KeptTimeCase{"2147483640", 35791394, "2147483640"}));

}  // namespace
}  // namespace mm::test
