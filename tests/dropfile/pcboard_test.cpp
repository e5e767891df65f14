/*
 * Tests reading PCBOARD.SYS and USERS.SYS and writing them back. PcboardNode lays out a node under
 * pcb/ from the images in pcboard_images.h, and each test points DropFilePath at a DOS-style path
 * and reads it. The round trips then change the state as ChangeAsACallDoes does, write, and
 * compare whole files byte for byte against images rebuilt with only the changed fields. The
 * failure tests expect a DoorError with a given number and location, or a DoorExit, and check that
 * no file changed. The date test converts YYMMDD dates to MM-DD-YY text and to day numbers.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"
#include "dropfile/pcboard_dates.h"
#include "dropfile/pcboard_images.h"

namespace mm::test {
namespace {

// A PCBoard node directory: PCBOARD.SYS, PCBOARD.DAT beside it, the users file below.
struct PcboardNode {
  explicit PcboardNode(TestDoor& door, const std::string& line78 = "0") : t(door) {
    WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(PcboardSysImage()));
    WriteBytes(t.dir / "pcb" / "pcboard.dat", PcboardDat("PCB\\MAIN\\USERS", line78));
    WriteBytes(t.dir / "pcb" / "main" / "users", UsersFile());
  }
  std::string PcboardSys() { return ReadBytes(t.dir / "pcb" / "PCBOARD.SYS"); }
  std::string Users() { return ReadBytes(t.dir / "pcb" / "main" / "users"); }
  std::string UsersSys() { return ReadBytes(t.dir / "pcb" / "USERS.SYS"); }
  TestDoor& t;
};

// Each change lands somewhere different on write: display, sysop flag, minutes used and time left
// in PCBOARD.SYS, security level in the users record.
void ChangeAsACallDoes(DoorState& s) {
  s.TimeLeftNow = 41;
  s.MinutesUsed = 17;
  s.LocalDisplay = kNo;
  s.SecurityLevel = 60;
  s.SysopNextFlag = "N";
}

// Byte 107 of the third record is the only byte the write-back is expected to change in the users
// file.
std::string UsersFileWithSecurity(uint8_t level) {
  Bytes record = UsersFileRecord();
  record[107] = level;
  return AsString(Patterned(400, 1)) + AsString(Patterned(400, 2)) + AsString(record);
}

// Matches ChangeAsACallDoes: kNo display written as " 0", flag "N", 17 minutes used at 54 and 41
// minutes left at 109; every other byte stays as read.
Bytes PcboardSysAfterTheCall() {
  Bytes b = PcboardSysImage();
  SetText(b, 0, 2, " 0");
  SetText(b, 8, 1, "N");
  SetInt16(b, 54, 17);
  SetInt16(b, 109, 41);
  return b;
}

TEST(PcboardSys, ReadsTheRecordsAndWritesBackOnlyTheDoorsFields) {
  TestDoor t;
  PcboardNode node(t);
  t.door.state.DropFilePath = "PCB\\PCBOARD.SYS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropPcboardSys);
  EXPECT_EQ(s.LocalDisplay, kYes);
  EXPECT_EQ(s.PrinterOn, kNo);
  EXPECT_EQ(s.ErrorCorrecting, kYes);
  EXPECT_EQ(s.SysopNextFlag, "");
  EXPECT_EQ(s.GraphicsText, "Y");
  EXPECT_EQ(s.ColourCapable, kYes);
  EXPECT_EQ(s.BaudRate, "14400");
  EXPECT_EQ(s.DteRate, "38400");
  EXPECT_EQ(s.UserRecordNumber, 3);
  EXPECT_EQ(s.FirstName, "JOE");
  EXPECT_EQ(s.UserName, "JOE SAMPLE");
  EXPECT_EQ(s.Password, "SECRET");
  // 1205 is 20:05 counted in minutes after midnight.
  EXPECT_EQ(s.LogonMinute, 1205);
  EXPECT_EQ(s.MinutesUsed, 14);
  EXPECT_EQ(s.DownloadBytesAllowed, 2048 * 1024);
  EXPECT_EQ(s.TimeLeftMinutes, 59);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.UsersFilePath, "PCB\\MAIN\\USERS");
  EXPECT_EQ(s.City, "SPRINGFIELD, IL");
  // The users record's "961231" comes back in MM-DD-YY form.
  EXPECT_EQ(s.LastDateOn, "12-31-96");
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.TimesOn, 117);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.ElapsedMinutesBefore, 33);
  EXPECT_EQ(s.ExpirationDate, "971231");

  ChangeAsACallDoes(t.door.state);
  WriteDropFile(t.door);
  EXPECT_EQ(node.PcboardSys(), AsString(PcboardSysAfterTheCall()));
  // Records 1 and 2 and the rest of record 3 are written back unchanged.
  EXPECT_EQ(node.Users(), UsersFileWithSecurity(60));
}

struct UsersSysCase {
  int version;
  std::string aliasFlag;
  std::size_t length;
  std::string alias;
  std::string aliasWritten;
};

class UsersSys : public ::testing::TestWithParam<UsersSysCase> {};

TEST_P(UsersSys, RecordLengthFollowsTheVersion) {
  const UsersSysCase& c = GetParam();
  TestDoor t;
  PcboardNode node(t);
  WriteBytes(t.dir / "pcb" / "USERS.SYS", AsString(UsersSysImage(c.version, c.aliasFlag)));
  t.door.state.DropFilePath = "PCB\\USERS.SYS";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropUsersSys);
  EXPECT_EQ(s.UsersSysVersion, c.version);
  EXPECT_EQ(s.UserName, "JOE SAMPLE");
  EXPECT_EQ(s.Password, "SECRET");
  EXPECT_EQ(s.ExpertMode, "Y");
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.DailyDownloadBytes, 123456);
  EXPECT_EQ(s.TotalDownloadBytes, 7000000);
  EXPECT_EQ(s.MessagesLeft, 77);
  EXPECT_EQ(s.AliasName, c.alias);
  EXPECT_EQ(s.MinutesUsed, 0);  // only PCBOARD.SYS callers take it from the file
  EXPECT_EQ(s.LastDateOn, "12-31-96");

  ChangeAsACallDoes(t.door.state);
  // Elapsed minutes at 220 are written back as the 33 read plus this adjustment.
  t.door.state.TimeAdjustMinutes = 5;
  WriteDropFile(t.door);

  Bytes usersSys = UsersSysImage(c.version, c.aliasFlag);
  // Expected after the call: byte 39 set to 1, the time at 134 set to the clock's 20:19, security
  // 60 at 145, and at 222 the day number of the expiration date "971231", which is the 35429 of
  // "961231" plus 365.
  usersSys[39] = 1;
  SetText(usersSys, 134, 6, "20:19");
  SetInt16(usersSys, 145, 60);
  SetInt16(usersSys, 220, 33 + 5);
  SetInt16(usersSys, 222, 35429 + 334 + 31);  // 12/31/97
  if (c.length == 285) SetText(usersSys, 259, 26, c.aliasWritten);
  ASSERT_EQ(node.UsersSys().size(), c.length);
  EXPECT_EQ(node.UsersSys(), AsString(usersSys));
  EXPECT_EQ(node.PcboardSys(), AsString(PcboardSysAfterTheCall()));
  EXPECT_EQ(node.Users(), UsersFileWithSecurity(60));
}

// Version 1499 gives the 258-byte record with no alias; from 1500 the alias is read only when the
// flag is "1", and with "0" it reads empty and its field is written back as blanks.
INSTANTIATE_TEST_SUITE_P(Versions, UsersSys,
                         ::testing::Values(UsersSysCase{1499, "1", 258, "", ""},
                                           UsersSysCase{1500, "1", 285, "JoeS", "JoeS"},
                                           UsersSysCase{1500, "0", 285, "", ""}));

// A level of 256 exceeds the single byte the users record holds it in; the write must raise error
// 5, at a location that depends on which drop file was read, and leave all three files unchanged.
TEST(PcboardSys, SecurityLevelTooBigForTheRecordChangesNoFile) {
  struct Case {
    std::string path;
    int16_t location;
  };
  for (const Case& c : {Case{"PCB\\PCBOARD.SYS", 9921}, Case{"PCB\\USERS.SYS", 9924}}) {
    TestDoor t;
    PcboardNode node(t);
    WriteBytes(t.dir / "pcb" / "USERS.SYS", AsString(UsersSysImage(1500)));
    t.door.state.DropFilePath = c.path;
    ReadDropFile(t.door);
    std::string pcboardSys = node.PcboardSys(), users = node.Users(), usersSys = node.UsersSys();
    t.door.state.SecurityLevel = 256;
    auto error = DoorErrorOf([&] { WriteDropFile(t.door); });
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->number, 5);
    EXPECT_EQ(error->location, c.location);
    EXPECT_EQ(node.PcboardSys(), pcboardSys);
    EXPECT_EQ(node.Users(), users);
    EXPECT_EQ(node.UsersSys(), usersSys);
  }
}

// A blank connect speed ends the read with DoorExit and no bell; PCBOARD.DAT and the users file
// are absent, so reaching them would raise a DoorError instead.
TEST(PcboardSys, EmptyConnectSpeedEndsAtOnceReadingNothingElse) {
  for (const std::string path : {"PCB\\PCBOARD.SYS", "PCB\\USERS.SYS"}) {
    TestDoor t;
    Bytes image = PcboardSysImage();
    SetText(image, 18, 5, "");
    WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(image));  // no PCBOARD.DAT, no users
    t.door.state.DropFilePath = path;
    EXPECT_THROW(ReadDropFile(t.door), DoorExit) << path;
    EXPECT_EQ(t.console.Screen().TakeBells(), 0);
  }
}

TEST(PcboardSys, LocalConnectSpeedIsUpperCased) {
  TestDoor t;
  PcboardNode node(t);
  Bytes image = PcboardSysImage();
  SetText(image, 18, 5, "Local");
  WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(image));
  t.door.state.DropFilePath = "PCB\\PCBOARD.SYS";
  ReadDropFile(t.door);
  EXPECT_EQ(t.door.state.BaudRate, "LOCAL");
}

TEST(UsersSys, MissingOrShortPcboardSysEndsWithItsOwnMessage) {
  // 127 is one byte short of the 128-byte record.
  for (std::size_t length : {std::size_t{0}, std::size_t{127}}) {
    TestDoor t;
    if (length > 0) {
      WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(PcboardSysImage()).substr(0, length));
    }
    WriteBytes(t.dir / "pcb" / "USERS.SYS", AsString(UsersSysImage(1499)));
    t.door.state.DropFilePath = "PCB\\USERS.SYS";
    EXPECT_THROW(ReadDropFile(t.door), DoorExit);
    EXPECT_TRUE(ScreenShows(t, "Error reading PCBOARD.SYS")) << length;
    // Unlike the blank-speed exit, this one rings once, and the test clock shows 4000 ms passed
    // before it.
    EXPECT_EQ(t.console.Screen().TakeBells(), 1);
    EXPECT_EQ(t.clock.MonotonicMillis(), 4000);
  }
}

TEST(PcboardDat, SysopWantsTheLineNextWhenLine78IsMinusOne) {
  TestDoor t;
  PcboardNode node(t, "-1");
  t.door.state.DropFilePath = "PCB\\PCBOARD.SYS";
  ReadDropFile(t.door);
  EXPECT_EQ(t.door.state.SysopNextFlag, "X");
}

TEST(PcboardDat, EnvironmentNamesItsPath) {
  TestDoor t;
  PcboardNode node(t);
  // The file is moved away from PCBOARD.SYS and renamed; getting the users path shows PCBDAT was
  // followed, the name matched whatever its case.
  std::filesystem::rename(t.dir / "pcb" / "pcboard.dat", t.dir / "CONFIG.DAT");
  t.env.Set("PCBDAT", "config.dat");
  t.door.state.DropFilePath = "PCB\\PCBOARD.SYS";
  ReadDropFile(t.door);
  EXPECT_EQ(t.door.state.UsersFilePath, "PCB\\MAIN\\USERS");
}

struct FailureCase {
  std::string what;
  std::function<void(TestDoor&)> spoil;
  int16_t number, location;
};

TEST(PcboardSys, BrokenFilesAreReadErrorsAtTheirLocation) {
  // Each case spoils one file of a working node. The number and location show which read failed,
  // and comparing the users file shows a failed read writes nothing. Record 0 and record 4, one
  // past the three records, fail with different numbers.
  std::vector<FailureCase> cases = {
      {"no PCBOARD.DAT",
       [](TestDoor& t) { std::filesystem::remove(t.dir / "pcb" / "pcboard.dat"); }, 53, 60},
      {"short PCBOARD.DAT",
       [](TestDoor& t) {
         WriteBytes(t.dir / "pcb" / "pcboard.dat", DosLines({"1", "2"}));
       },
       62, 60},
      {"no users file",
       [](TestDoor& t) { std::filesystem::remove(t.dir / "pcb" / "main" / "users"); }, 53, 70},
      {"record 0",
       [](TestDoor& t) {
         Bytes image = PcboardSysImage();
         SetInt16(image, 23, 0);
         WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(image));
       },
       63, 70},
      {"record past the end",
       [](TestDoor& t) {
         Bytes image = PcboardSysImage();
         SetInt16(image, 23, 4);
         WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(image));
       },
       62, 70},
      {"short PCBOARD.SYS",
       [](TestDoor& t) {
         WriteBytes(t.dir / "pcb" / "PCBOARD.SYS", AsString(PcboardSysImage()).substr(0, 100));
       },
       62, 50},
  };
  for (const auto& c : cases) {
    TestDoor t;
    PcboardNode node(t);
    c.spoil(t);
    std::string users = ReadBytes(t.dir / "pcb" / "main" / "users");
    t.door.state.DropFilePath = "PCB\\PCBOARD.SYS";
    auto error = DoorErrorOf([&] { ReadDropFile(t.door); });
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->number, c.number) << c.what;
    EXPECT_EQ(error->location, c.location) << c.what;
    EXPECT_EQ(ReadBytes(t.dir / "pcb" / "main" / "users"), users) << c.what;
  }
}

TEST(UsersSys, MissingUsersSysIsAReadErrorAtItsLocation) {
  TestDoor t;
  PcboardNode node(t);
  t.door.state.DropFilePath = "PCB\\USERS.SYS";
  auto error = DoorErrorOf([&] { ReadDropFile(t.door); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 53);
  // The node is whole here, so the error comes from USERS.SYS alone, at its own location.
  EXPECT_EQ(error->location, 110);
}

struct DateCase {
  std::string yymmdd, dateOn, writtenBack;
  int32_t dayNumber;
};

class PcboardDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(PcboardDates, ConvertBothWays) {
  const DateCase& c = GetParam();
  EXPECT_EQ(DateOnFromYymmdd(c.yymmdd), c.dateOn);
  EXPECT_EQ(YymmddFromDateOn(c.dateOn), c.writtenBack);
  EXPECT_EQ(DayNumberOfYymmdd(c.yymmdd), c.dayNumber);
}

// Day numbers count "000101" as 1, so "991231" is 36524; an all-zero date gives "00-00-00" and day
// 0, an all-blank one empty text and day 0.
INSTANTIATE_TEST_SUITE_P(Dates, PcboardDates,
                         ::testing::Values(DateCase{"950115", "01-15-95", "950115", 34698 + 15},
                                           DateCase{"961231", "12-31-96", "961231", 35429},
                                           DateCase{"000101", "01-01-00", "000101", 1},
                                           DateCase{"991231", "12-31-99", "991231", 36524},
                                           DateCase{"000000", "00-00-00", "000000", 0},
                                           DateCase{"      ", "", "", 0}));

}  // namespace
}  // namespace mm::test
