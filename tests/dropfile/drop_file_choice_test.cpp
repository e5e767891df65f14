/*
 * Tests how the drop-file path picks a format and how ReadDropFile and WriteDropFile fail. The
 * file name at the end of the path chooses the format, matched case-sensitively as a suffix. A
 * missing file, a directory or an unknown name each fails in its own way, and the test checks the
 * message, error number, location, bell and clock wait each produces. Writing is skipped for
 * read-only formats and reports an error for an unread one.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

struct NameCase {
  std::string path;
  int kind;
};

class DropFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DropFileName, EndOfThePathChoosesTheFormat) {
  // DropFileIsGtUser must agree with the kind for every path.
  EXPECT_EQ(DropFileKindForPath(GetParam().path), GetParam().kind) << GetParam().path;
  EXPECT_EQ(DropFileIsGtUser(GetParam().path), GetParam().kind == kDropGtUser);
}

// Names must be upper case ("door.sys" gives no format) and match at the end of the path, so
// MYDOOR.SYS is DOOR.SYS. DORINFO must be in the file name, not a directory.
INSTANTIATE_TEST_SUITE_P(
    Paths, DropFileName,
    ::testing::Values(
        NameCase{"C:\\BBS\\PCBOARD.SYS", kDropPcboardSys}, NameCase{"PCBOARD.SYS", kDropPcboardSys},
        NameCase{"PCBOARD.SY", kDropNone}, NameCase{"C:\\PCB\\USERS.SYS", kDropUsersSys},
        NameCase{"DOOR.SYS", kDropDoorSys}, NameCase{"MYDOOR.SYS", kDropDoorSys},
        NameCase{"\\NODE1\\DOOR32.SYS", kDropDoor32}, NameCase{"CALLINFO.BBS", kDropCallInfo},
        NameCase{"DORINFO1.DEF", kDropDorInfo}, NameCase{"DORINFO.DEF", kDropDorInfo},
        NameCase{"XDORINFO3.DEF", kDropDorInfo}, NameCase{"C:\\DORINFO\\X.DEF", kDropNone},
        NameCase{"SFDOORS.DAT", kDropSfDoors}, NameCase{"USERINFO.DAT", kDropUserInfo},
        NameCase{"D:\\GT\\GTUSER.BBS", kDropGtUser}, NameCase{"TRIBBS.SYS", kDropTriBbs},
        NameCase{"door.sys", kDropNone}, NameCase{"", kDropNone}));

TEST(ReadDropFile, UnknownNameShowsTheConfigurationErrorAndEnds) {
  TestDoor t;
  t.door.state.DropFilePath = "C:\\BBS\\EXITINFO.BBS";
  int64_t before = t.clock.MonotonicMillis();
  EXPECT_THROW(ReadDropFile(t.door), DoorExit);
  EXPECT_TRUE(
      ScreenShows(t, "Configuration error!  You must specify the path to one of the following:"));
  EXPECT_TRUE(ScreenShows(t, "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"));
  EXPECT_TRUE(ScreenShows(t, "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"));
  EXPECT_EQ(t.console.Screen().TakeBells(), 1);
  // The message stays up for exactly 3000 ms of test clock before DoorExit ends the door, and the
  // kind stays unset.
  EXPECT_EQ(t.clock.MonotonicMillis() - before, 3000);
  EXPECT_EQ(t.door.state.DropFileKind, kDropNone);
}

struct MissingCase {
  std::string path;
  int16_t location;
};

class MissingDropFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingDropFile, IsErrorFiftyThreeAtTheReadersLocation) {
  TestDoor t;
  t.door.state.DropFilePath = GetParam().path;
  auto error = DoorErrorOf([&] { ReadDropFile(t.door); });
  ASSERT_TRUE(error) << GetParam().path;
  EXPECT_EQ(error->number, 53);
  EXPECT_EQ(error->location, GetParam().location);
  EXPECT_TRUE(ScreenShows(t, "Error reading System File!!"));
  // The message sits on screen row 19 starting at column 20; substr takes 0-based offset 19.
  EXPECT_EQ(ScreenRow(t, 19).substr(19, 27), "Error reading System File!!");
}

INSTANTIATE_TEST_SUITE_P(
    Readers, MissingDropFile,
    ::testing::Values(MissingCase{"CALLINFO.BBS", 20}, MissingCase{"DOOR.SYS", 30},
                      MissingCase{"DORINFO1.DEF", 40}, MissingCase{"GTUSER.BBS", 45},
                      MissingCase{"PCBOARD.SYS", 50}, MissingCase{"TRIBBS.SYS", 73},
                      MissingCase{"SFDOORS.DAT", 120}, MissingCase{"USERINFO.DAT", 30},
                      MissingCase{"DOOR32.SYS", 32}, MissingCase{"NODE7\\DOOR.SYS", 30}));

// Once the DOOR.SYS beside it reads, a missing USERINFO.DAT fails at location 75 instead of 30.
TEST(ReadDropFile, UserInfoWithItsDoorSysButNoUserInfoFailsAtItsOwnLocation) {
  TestDoor t;
  CopyFixture(t, "door.sys", "node1/DOOR.SYS");
  t.door.state.DropFilePath = "NODE1\\USERINFO.DAT";
  auto error = DoorErrorOf([&] { ReadDropFile(t.door); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 53);
  EXPECT_EQ(error->location, 75);
}

TEST(ReadDropFile, ADirectoryIsNotADropFile) {
  TestDoor t;
  std::filesystem::create_directory(t.dir / "DOOR.SYS");
  t.door.state.DropFilePath = "DOOR.SYS";
  auto error = DoorErrorOf([&] { ReadDropFile(t.door); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 53);
  EXPECT_EQ(error->location, 30);
}

TEST(WriteDropFile, ReadOnlyFormatsWriteNothingAndShowNothing) {
  // Kind 5 behaves like GTUSER.BBS and DOOR32.SYS here: the file is unchanged, no file is added,
  // and there is no bell or wait.
  for (int kind : std::vector<int>{kDropGtUser, kDropDoor32, 5}) {
    TestDoor t;
    CopyFixture(t, "gtuser.bbs", "GTUSER.BBS");
    t.door.state.DropFilePath = "GTUSER.BBS";
    t.door.state.DropFileKind = kind;
    std::string before = ReadBytes(t.dir / "GTUSER.BBS");
    WriteDropFile(t.door);
    EXPECT_EQ(ReadBytes(t.dir / "GTUSER.BBS"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(t.console.Screen().TakeBells(), 0) << kind;
    EXPECT_EQ(t.clock.MonotonicMillis(), 0) << kind;
  }
}

TEST(WriteDropFile, NoFormatReadShowsTheWritingErrorAndGoesOn) {
  // Any kind with no writer, including out-of-range values, shows the error on row 20, rings once
  // and waits 4000 ms. It does not throw, and it does not create the file.
  for (int kind : std::vector<int>{kDropNone, 12, -1}) {
    TestDoor t;
    t.door.state.DropFilePath = "DOOR.SYS";
    t.door.state.DropFileKind = kind;
    EXPECT_NO_THROW(WriteDropFile(t.door));
    EXPECT_EQ(ScreenRow(t, 20).substr(19, 27), "Error writing System File!!") << kind;
    EXPECT_EQ(t.console.Screen().TakeBells(), 1);
    EXPECT_EQ(t.clock.MonotonicMillis(), 4000);
    EXPECT_FALSE(std::filesystem::exists(t.dir / "DOOR.SYS"));
  }
}

}  // namespace
}  // namespace mm::test
