/*
 * Checks what each field of a GTUSER.BBS line sets in DoorState: the security level from the
 * privilege letter, the names, the speed pair, colour and the time left. Time left is worked out
 * from the door's clock and the logon time. ReadGtUserLine writes one line into a fresh TestDoor,
 * whose clock defaults to 20:19:02, reads it and returns the state.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

DoorState ReadGtUserLine(const std::string& line, ClockReading now = {2026, 12, 10, 20, 19, 2}) {
  TestDoor t(now);
  WriteBytes(t.dir / "GTUSER.BBS", line + "\r\n");
  t.door.state.DropFilePath = "GTUSER.BBS";
  ReadDropFile(t.door);
  return t.door.state;
}

TEST(GtUser, FixtureFillsTheCallerFromItsFields) {
  TestDoor t;
  CopyFixture(t, "gtuser.bbs", "gtuser.bbs");
  t.door.state.DropFilePath = "GTUSER.BBS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropGtUser);
  EXPECT_EQ(s.SecurityLevel, 52);
  EXPECT_EQ(s.FirstName, "Joe");
  EXPECT_EQ(s.LastName, "Sample");
  EXPECT_EQ(s.UserName, "Joe Sample");
  EXPECT_EQ(s.DteRate, "38400");
  EXPECT_EQ(s.BaudRate, "2400");
  EXPECT_EQ(s.ColourCapable, kYes);
  EXPECT_EQ(s.LastDateOn, "01-15-95");
  EXPECT_EQ(s.LogonTime, "20:05");
  EXPECT_EQ(s.LogonMinute, 20 * 60 + 5);
  // The smaller of 60 left and a 45 limit, less the 14 minutes since logon.
  EXPECT_EQ(s.TimeLeftMinutes, 31);
  EXPECT_EQ(s.LocalDisplay, kYes);
}

struct PrivilegeCase {
  std::string first;
  int32_t level;
};

class GtUserPrivilege : public ::testing::TestWithParam<PrivilegeCase> {};

TEST_P(GtUserPrivilege, LetterGivesTheSecurityLevel) {
  DoorState s = ReadGtUserLine(GetParam().first + " Joe Sample 1 2400 ANSI 01-15-95 60 45 20:05");
  EXPECT_EQ(s.SecurityLevel, GetParam().level) << GetParam().first;
}

// Digits, capitals and small letters count down from 62 to 1: "0" is 62, "9" is 53, "A" 52 through
// "Z" 27, "a" 26 through "z" 1; any other character, such as "#", is 63.
INSTANTIATE_TEST_SUITE_P(Letters, GtUserPrivilege,
                         ::testing::Values(PrivilegeCase{"0", 62}, PrivilegeCase{"9", 53},
                                           PrivilegeCase{"A", 52}, PrivilegeCase{"Z", 27},
                                           PrivilegeCase{"a", 26}, PrivilegeCase{"z", 1},
                                           PrivilegeCase{"#", 63}));

TEST(GtUser, EmptyLineIsLevelSixtyThreeAndNoCrash) {
  DoorState s = ReadGtUserLine("");
  EXPECT_EQ(s.SecurityLevel, 63);
  // The user name is expected to be a single blank even when no names were read.
  EXPECT_EQ(s.UserName, " ");
}

struct SpeedCase {
  std::string field;
  std::string dteRate, baudRate;
  int localMode;
};

class GtUserSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(GtUserSpeed, SpeedFieldGivesBothSpeeds) {
  // ";" in the last-name place gives a last name of one blank, unlike a missing field, and "TTY"
  // leaves colour off.
  DoorState s = ReadGtUserLine("A Joe ; 1 " + GetParam().field + " TTY 01-15-95 60 45 20:05");
  EXPECT_EQ(s.DteRate, GetParam().dteRate);
  EXPECT_EQ(s.BaudRate, GetParam().baudRate);
  EXPECT_EQ(s.LocalMode, GetParam().localMode);
  EXPECT_EQ(s.LastName, " ");
  EXPECT_EQ(s.ColourCapable, kNo);
}

// A comma splits the field into DTE rate and connect speed; without one the DTE rate stays empty,
// and LOCAL as connect speed sets local mode.
INSTANTIATE_TEST_SUITE_P(Fields, GtUserSpeed,
                         ::testing::Values(SpeedCase{"38400,2400", "38400", "2400", 0},
                                           SpeedCase{"9600", "", "9600", 0},
                                           SpeedCase{"LOCAL", "", "LOCAL", 1},
                                           SpeedCase{"38400,LOCAL", "38400", "LOCAL", 1}));

TEST(GtUser, LogonBeforeMidnightCountsMinutesNotADay) {
  DoorState s = ReadGtUserLine("A Joe Sample 1 2400 ANSI 01-15-95 60 90 23:50",
                               ClockReading{2026, 12, 11, 0, 10, 0});
  // The 90-minute limit is above the 60 left, so 60 counts; 23:50 to 00:10 is 20 minutes used,
  // giving 40 rather than a day's worth.
  EXPECT_EQ(s.TimeLeftMinutes, 40);
}

// A logon up to 90 minutes ahead of the door's clock (board clock skew, a clock put back an
// hour) has used no time yet; any other difference means midnight has passed since.
TEST(GtUser, OnlyALogonUpTo90MinutesAheadCountsNoTime) {
  struct Case {
    const char* logon;
    ClockReading now;
    int left;
  };
  // Worked: "12:01" at 00:00 is 721 minutes ahead, so it is taken as yesterday and 1440 - 721 =
  // 719 minutes are used; "00:01" at 23:59:30 is ahead across midnight and uses none; "21:30" at
  // 20:00 is exactly 90 ahead and uses none, but "21:31" is 91 ahead and uses 1349. Time left may
  // go below zero.
  for (const Case& c : {Case{"23:50", {2026, 12, 11, 0, 10, 0}, 40},
                        Case{"12:01", {2026, 12, 11, 0, 0, 0}, 60 - 719},
                        Case{"20:20", {2026, 12, 10, 20, 19, 2}, 60},
                        Case{"02:30", {2026, 10, 25, 1, 40, 0}, 60},
                        Case{"00:01", {2026, 12, 10, 23, 59, 30}, 60},
                        Case{"21:30", {2026, 12, 10, 20, 0, 0}, 60},
                        Case{"21:31", {2026, 12, 10, 20, 0, 0}, 60 - 1349},
                        Case{"20:00", {2026, 12, 10, 8, 0, 0}, 60 - 720},
                        Case{"20:05", {2026, 12, 10, 20, 19, 2}, 46}}) {
    DoorState s =
        ReadGtUserLine(std::string("A Joe Sample 1 2400 ANSI 01-15-95 60 90 ") + c.logon, c.now);
    EXPECT_EQ(s.TimeLeftMinutes, c.left) << c.logon;
  }
}

TEST(GtUser, TooFewBlanksReadsWhatIsThere) {
  DoorState s = ReadGtUserLine("B Ann");
  // "B" is one level below "A"; with the later fields missing, the last name is empty rather than
  // the single blank ";" gives.
  EXPECT_EQ(s.SecurityLevel, 51);
  EXPECT_EQ(s.FirstName, "Ann");
  EXPECT_EQ(s.LastName, "");
}

}  // namespace
}  // namespace mm::test
