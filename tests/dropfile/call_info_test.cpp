/*
 * Tests reading and writing the CALLINFO.BBS drop file: which lines set the caller's speed, local
 * mode, colour and error correction, and how the file goes back to disk. Tests either copy the
 * fixture or rewrite selected lines of it, then call ReadCallInfo or ReadDropFile. After that they
 * call WriteCallInfo or WriteDropFile and compare the bytes or lines written. Unread and unchanged
 * lines must come back exactly as they were, and a short file comes back padded to 36 lines.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"
#include "platform/system/text_file.h"

namespace mm::test {
namespace {

std::vector<std::string> CallInfoLines(int count) {
  auto lines = SplitDosText(ReadBytes(FixturePath("callinfo.bbs")));
  // resize both truncates and pads, so callers get exactly count lines, with empty strings past
  // the fixture's end.
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

TEST(CallInfo, FixtureComesBackWithTheCallsChanges) {
  TestDoor t;
  CopyFixture(t, "callinfo.bbs", "wildcat/CALLINFO.BBS");
  // An upper-case DOS path with a backslash must still reach the fixture copied into the
  // lower-case wildcat directory.
  t.door.state.DropFilePath = "WILDCAT\\CALLINFO.BBS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropCallInfo);
  EXPECT_EQ(s.UserName, "JOE SAMPLE");
  EXPECT_EQ(s.BaudRate, "9600");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.LocalMode, 0);
  EXPECT_EQ(s.ColourCapable, kYes);
  EXPECT_EQ(s.MinutesUsed, 12);
  EXPECT_EQ(s.LogonTime, "20:05");
  EXPECT_EQ(s.LogonMinute, 20 * 60 + 5);
  EXPECT_EQ(s.LastDateOn, "01-15-95");
  EXPECT_EQ(s.DteRate, "38400");
  EXPECT_EQ(s.ErrorCorrecting, kYes);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.LocalDisplay, kYes);

  // Only the fields changed here may differ from the input. The expected fixture holds the exact
  // bytes after the round trip.
  t.door.state.TimeLeftNow = 41;
  t.door.state.MinutesUsed = 17;
  t.door.state.SecurityLevel = 60;
  WriteDropFile(t.door);
  EXPECT_EQ(ReadBytes(t.dir / "wildcat" / "CALLINFO.BBS"),
            ReadBytes(FixturePath("callinfo.bbs.expected")));
}

struct SpeedCase {
  std::string line2, line28, line29;
  std::string baudRate;
  int localMode;
  std::string writtenBack;
};

class CallInfoSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(CallInfoSpeed, CodeLocalLineAndPortDecideTheSpeed) {
  const SpeedCase& c = GetParam();
  TestDoor t;
  auto lines = CallInfoLines(36);
  lines[1] = c.line2;
  lines[27] = c.line28;
  lines[28] = c.line29;
  WriteBytes(t.dir / "CALLINFO.BBS", DosLines(lines));
  t.door.state.DropFilePath = "CALLINFO.BBS";
  ReadCallInfo(t.door);
  EXPECT_EQ(t.door.state.BaudRate, c.baudRate);
  EXPECT_EQ(t.door.state.LocalMode, c.localMode);
  WriteCallInfo(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "CALLINFO.BBS"));
  EXPECT_EQ(written[1], c.writtenBack);
  EXPECT_EQ(written[27], c.line28);
  EXPECT_EQ(written[28], c.line29);
}

INSTANTIATE_TEST_SUITE_P(Codes, CallInfoSpeed,
                         ::testing::Values(SpeedCase{"0", "REMOTE", "COM1", "2400", 0, "0"},
                                           SpeedCase{"1", "REMOTE", "COM1", "300", 0, "1"},
                                           SpeedCase{"2", "REMOTE", "COM1", "1200", 0, "2"},
                                           SpeedCase{"3", "REMOTE", "COM1", "9600", 0, "3"},
                                           SpeedCase{"4", "REMOTE", "COM1", "19200", 0, "4"},
                                           SpeedCase{"5", "REMOTE", "COM1", "LOCAL", 1, "5"},
                                           SpeedCase{"7", "REMOTE", "COM1", "7", 0, "7"},
                                           SpeedCase{"3", "Local", "COM1", "LOCAL", 1, "5"},
                                           SpeedCase{"3", "REMOTE", "COM0", "LOCAL", 1, "5"},
                                           SpeedCase{"3", "REMOTE", "COM16", "LOCAL", 1, "5"}));

TEST(CallInfo, ShortFileStillGoesBackWithAllLines) {
  TestDoor t;
  // Only 30 of the 36 lines exist, so later fields take defaults: node 1, no DTE rate and no error
  // correction.
  auto lines = CallInfoLines(30);
  lines[5] = "color";  // only "COLOR" means colour
  WriteBytes(t.dir / "CALLINFO.BBS", DosLines(lines));
  t.door.state.DropFilePath = "CALLINFO.BBS";
  ReadCallInfo(t.door);
  EXPECT_EQ(t.door.state.NodeNumber, 1);
  EXPECT_EQ(t.door.state.DteRate, "");
  EXPECT_EQ(t.door.state.ColourCapable, kNo);
  EXPECT_EQ(t.door.state.ErrorCorrecting, kNo);
  WriteCallInfo(t.door);
  auto written = SplitDosText(ReadBytes(t.dir / "CALLINFO.BBS"));
  ASSERT_EQ(written.size(), 36u);
  EXPECT_EQ(written[5], "color");
  EXPECT_EQ(written[30], "");
  EXPECT_EQ(written[34], "1");
}

TEST(CallInfo, ErrorCorrectionOnlyFromMnp) {
  for (const auto& [line33, expected] :
       std::vector<std::pair<std::string, int>>{{"ARQ/V42BIS", kNo}, {"MNP5", kYes}}) {
    TestDoor t;
    auto lines = CallInfoLines(36);
    lines[32] = line33;
    WriteBytes(t.dir / "CALLINFO.BBS", DosLines(lines));
    t.door.state.DropFilePath = "CALLINFO.BBS";
    ReadCallInfo(t.door);
    EXPECT_EQ(t.door.state.ErrorCorrecting, expected) << line33;
  }
}

}  // namespace
}  // namespace mm::test
