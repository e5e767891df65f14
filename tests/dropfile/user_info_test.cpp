/*
 * Reads USERINFO.DAT after the DOOR.SYS in the same directory. Fields found only in DOOR.SYS are
 * kept, while the user name and speed come from USERINFO.DAT. Writing changes USERINFO.DAT and
 * leaves the DOOR.SYS bytes as they were.
 */
#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

TEST(UserInfo, ReadsItsDoorSysFirstAndWritesOnlyItself) {
  TestDoor t;
  CopyFixture(t, "door.sys", "node1/door.sys");
  CopyFixture(t, "userinfo.dat", "node1/userinfo.dat");
  // This path, with backslashes and an upper-case directory, still finds node1/userinfo.dat, and
  // DropFilePath keeps the form it was given.
  t.door.state.DropFilePath = "NODE1\\USERINFO.DAT";
  ReadDropFile(t.door);

  const DoorState& s = t.door.state;
  EXPECT_EQ(s.DropFileKind, kDropUserInfo);
  EXPECT_EQ(s.DropFilePath, "NODE1\\USERINFO.DAT");
  EXPECT_EQ(s.City, "Springfield, IL");  // only in DOOR.SYS
  EXPECT_EQ(s.UserName, "JOE SAMPLE");   // USERINFO.DAT replaces DOOR.SYS
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.UserInfoLine16, "opaque data");
  EXPECT_EQ(s.UserInfoLine17, 100000);
  EXPECT_EQ(s.LastConference, 3);

  std::string doorSysBefore = ReadBytes(t.dir / "node1" / "door.sys");
  t.door.state.TimeLeftNow = 41;
  t.door.state.SecurityLevel = 60;
  WriteDropFile(t.door);
  EXPECT_EQ(ReadBytes(t.dir / "node1" / "userinfo.dat"),
            ReadBytes(FixturePath("userinfo.dat.expected")));
  EXPECT_EQ(ReadBytes(t.dir / "node1" / "door.sys"), doorSysBefore);
}

TEST(UserInfo, ItsSpeedReplacesALocalPortOfTheDoorSys) {
  TestDoor t;
  // With a two-line DOOR.SYS on a LOCAL port, the port stays 0 but the speed comes from
  // USERINFO.DAT.
  WriteBytes(t.dir / "DOOR.SYS", DosLines({"LOCAL", "0"}));
  CopyFixture(t, "userinfo.dat", "USERINFO.DAT");
  t.door.state.DropFilePath = "USERINFO.DAT";
  ReadDropFile(t.door);
  EXPECT_EQ(t.door.state.ComPort, 0);
  EXPECT_EQ(t.door.state.BaudRate, "19200");
}

}  // namespace
}  // namespace mm::test
