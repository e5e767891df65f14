// The real door started by a configuration file naming each kind of drop file (upper-case
// path, lower-case names on disk), quitting at once: what the board finds written back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dropfile/pcboard_images.h"
#include "e2e/board_call.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// One parameterised case: files are written into a temporary directory before the run, configPath
// is the drop file the door's configuration names, and checked is compared either with an e2e
// fixture or, when expected is empty, byte for byte with what was written.
struct DropKindCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // name on disk, fixture
  std::string configPath;
  // Further configuration lines, passed to WriteDoorConfig after the drop file path.
  std::vector<std::string> extraConfig;
  std::string checked;       // the file the board reads back
  std::string expected;      // e2e fixture; empty when the file must come back untouched
  bool loggedOnNow = false;  // the fixture's logon time "20:05" becomes the door's start
};

// Lets gtest print a case by its name in failure output.
std::ostream& operator<<(std::ostream& out, const DropKindCase& c) { return out << c.name; }

// "hh:mm" of a minute of the day.
std::string ClockText(int minute) {
  // Zero-pads both parts, e.g. minute 1205 gives 1205 / 60 = 20 and 1205 % 60 = 5, so "20:05".
  auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return twoDigits(minute / 60) + ":" + twoDigits(minute % 60);
}

// An unlisted disk name yields empty bytes. With loggedOnNow, the first "20:05" becomes
// DoorDay::kStartMinute, so the logon time equals the door's start.
std::string SourceOf(const DropKindCase& c, const std::string& diskName) {
  for (const auto& [disk, fixture] : c.files) {
    if (disk != diskName) continue;
    std::string bytes = ReadFileBytes(FixtureFile(fixture));
    if (c.loggedOnNow) bytes.replace(bytes.find("20:05"), 5, ClockText(DoorDay::kStartMinute));
    return bytes;
  }
  return {};
}

struct RunResult {
  int exitCode = -1;
  int startMinute = 0;
  int endMinute = 0;
};

// Runs the door with door.cfg and /FD in `dir` under a DoorDay, quits at once, and records the
// exit code with the day's minute before and after, so that any time the door writes back can be
// checked against that window.
RunResult QuitThroughTheDoor(const std::filesystem::path& dir) {
  RunResult result;
  DoorDay day;
  result.startMinute = DoorDay::kStartMinute;
  DoorProcess door(day.Set({.args = {"door.cfg", "/FD"}, .cwd = dir}));
  EXPECT_TRUE(QuitAtOnce(door)) << door.StderrText();
  result.exitCode = door.WaitExit();
  // The end minute is read after the door has exited, so no time the door wrote can lie past it.
  result.endMinute = day.MinuteNow();
  return result;
}

class DropFileKind : public ::testing::TestWithParam<DropKindCase> {};

TEST_P(DropFileKind, QuittingAtOnceWritesTheFileBackForTheBoard) {
  const DropKindCase& c = GetParam();
  TempDir dir;
  std::map<std::string, std::string> written;
  for (const auto& file : c.files) {
    // Keeps the written bytes so an untouched file can be compared exactly afterwards.
    written[file.first] = SourceOf(c, file.first);
    WriteBytesTo(dir / file.first, written[file.first]);
  }
  WriteDoorConfig(dir.path(), c.configPath, c.extraConfig);

  RunResult run = QuitThroughTheDoor(dir.path());

  EXPECT_EQ(run.exitCode, 0);
  std::string after = ReadFileBytes(dir / c.checked);
  if (c.expected.empty()) {
    EXPECT_EQ(after, written[c.checked]);
  } else {
    // ExpectWrittenBack gets the start and end minutes because the written-back times depend on
    // when the door ran.
    ExpectWrittenBack(after, ReadFileBytes(FixtureFile("e2e/" + c.expected)), run.startMinute,
                      run.endMinute);
  }
  // The door's error log, as the MissingDropFile test reads it, must not appear.
  EXPECT_FALSE(std::filesystem::exists(dir / "LINTEL.ERR"));
}

// Each case is built positionally in DropKindCase field order, and the lambda uses its name as the
// test suffix. GtUser sets loggedOnNow and expects the file untouched, while DoorSysBesideUserInfo
// writes both files but checks DOOR.SYS for being unchanged.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DropFileKind,
    ::testing::Values(DropKindCase{"DoorSys",
                                   {{"node/door.sys", "dropfile/door.sys"}},
                                   "NODE\\DOOR.SYS",
                                   {},
                                   "node/door.sys",
                                   "door.sys.expected"},
                      DropKindCase{"CallInfo",
                                   {{"node/callinfo.bbs", "dropfile/callinfo.bbs"}},
                                   "NODE\\CALLINFO.BBS",
                                   {},
                                   "node/callinfo.bbs",
                                   "callinfo.bbs.expected"},
                      DropKindCase{"DorInfo",
                                   {{"node/dorinfo1.def", "dropfile/dorinfo3.def"}},
                                   "NODE\\DORINFO1.DEF",
                                   {},
                                   "node/dorinfo1.def",
                                   "dorinfo1.def.expected"},
                      DropKindCase{"SfDoors",
                                   {{"node/sfdoors.dat", "dropfile/sfdoors.dat"}},
                                   "NODE\\SFDOORS.DAT",
                                   {},
                                   "node/sfdoors.dat",
                                   "sfdoors.dat.expected"},
                      DropKindCase{"UserInfo",
                                   {{"node/userinfo.dat", "dropfile/userinfo.dat"},
                                    {"node/door.sys", "dropfile/door.sys"}},
                                   "NODE\\USERINFO.DAT",
                                   {},
                                   "node/userinfo.dat",
                                   "userinfo.dat.expected"},
                      // The DOOR.SYS read beside USERINFO.DAT is not the board's to get back.
                      DropKindCase{"DoorSysBesideUserInfo",
                                   {{"node/userinfo.dat", "dropfile/userinfo.dat"},
                                    {"node/door.sys", "dropfile/door.sys"}},
                                   "NODE\\USERINFO.DAT",
                                   {},
                                   "node/door.sys",
                                   ""},
                      DropKindCase{"GtUser",
                                   {{"node/gtuser.bbs", "dropfile/gtuser.bbs"}},
                                   "NODE\\GTUSER.BBS",
                                   {"2", "3"},
                                   "node/gtuser.bbs",
                                   "",
                                   true},
                      DropKindCase{"TriBbs",
                                   {{"node/tribbs.sys", "dropfile/tribbs.sys"}},
                                   "NODE\\TRIBBS.SYS",
                                   {},
                                   "node/tribbs.sys",
                                   "tribbs.sys.expected"},
                      DropKindCase{"Door32",
                                   {{"node/door32.sys", "e2e/door32.sys"}},
                                   "NODE\\DOOR32.SYS",
                                   {},
                                   "node/door32.sys",
                                   ""}),
    [](const ::testing::TestParamInfo<DropKindCase>& param) { return param.param.name; });

// A PCBoard node as the board leaves it: PCBOARD.SYS, PCBOARD.DAT and the users file.
struct PcboardNode {
  // Writes the three files under pcb/; PCBOARD.DAT names the users file by its DOS path, which
  // matches the pcb/main/users written on disk.
  explicit PcboardNode(const std::filesystem::path& dir) : root(dir) {
    WriteBytesTo(root / "pcb/pcboard.sys", AsString(PcboardSysImage()));
    WriteBytesTo(root / "pcb/pcboard.dat", PcboardDat("PCB\\MAIN\\USERS", "0"));
    WriteBytesTo(root / "pcb/main/users", UsersFile());
  }
  std::filesystem::path root;
};

// Bytes that may differ between two record images, as offset ranges [from, to).
void ExpectSameBytesOutside(const std::string& after, const Bytes& before,
                            const std::vector<std::pair<std::size_t, std::size_t>>& owned) {
  // ASSERT stops here, so the byte loop never indexes past a shorter file.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    bool doorsField = false;
    // Ranges are half-open, e.g. {54, 56} frees bytes 54 and 55 only.
    for (const auto& [from, to] : owned) doorsField = doorsField || (i >= from && i < to);
    if (!doorsField) {
      EXPECT_EQ(static_cast<uint8_t>(after[i]), before[i]) << "byte " << i;
    }
  }
}

// Little-endian, e.g. bytes 0x2C 0x01 read as 300.
int Int16At(const std::string& bytes, std::size_t offset) {
  return static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

TEST(PcboardKinds, PcboardSysComesBackWithOnlyTheTimeFieldsMoved) {
  TempDir dir;
  PcboardNode node(dir.path());
  // The caller logged on 14 minutes before the door starts.
  Bytes before = PcboardSysImage();
  int logon = DoorDay::kStartMinute - 14;
  // The logon minute goes in as a 16-bit value at 52 and as "hh:mm" text at 56.
  SetInt16(before, 52, logon);
  SetText(before, 56, 5, ClockText(logon));
  WriteBytesTo(dir / "pcb/pcboard.sys", AsString(before));
  WriteDoorConfig(dir.path(), "PCB\\PCBOARD.SYS");

  RunResult run = QuitThroughTheDoor(dir.path());

  EXPECT_EQ(run.exitCode, 0);
  std::string after = ReadFileBytes(dir / "pcb/pcboard.sys");
  ExpectSameBytesOutside(after, before, {{8, 9}, {54, 56}, {109, 111}});
  int callMinutes = MinutesBetween(run.startMinute, run.endMinute);
  // The value at 109 may fall below 59 by no more than the minutes the call lasted.
  EXPECT_LE(59 - Int16At(after, 109), callMinutes);
  // Minutes used run from the logon to the end of the call.
  EXPECT_GE(Int16At(after, 54), MinutesBetween(logon, run.startMinute));
  EXPECT_LE(Int16At(after, 54), MinutesBetween(logon, run.endMinute));
  // The users file named by PCBOARD.DAT must come back unchanged.
  EXPECT_EQ(ReadFileBytes(dir / "pcb/main/users"), UsersFile());
}

// A board whose clock runs a little ahead of the door's, even across midnight: the caller has
// used no time yet, not a whole day.
TEST(GtUserClock, ALogonALittleAheadOfTheDoorsClockLeavesTheCallersTime) {
  struct Case {
    const char* doorClock;
    const char* logon;
  };
  // One logon a minute ahead, one that crosses midnight (23:59:30 against 00:01), and one 90
  // minutes ahead; none may count as expired.
  for (const Case& c : {Case{"@2026-12-01 21:00:00", "21:01"},
                        Case{"@2026-12-01 23:59:30", "00:01"},
                        Case{"@2026-12-01 20:00:00", "21:30"}}) {
    TempDir dir;
    std::string bytes = ReadFileBytes(FixtureFile("dropfile/gtuser.bbs"));
    // Only the first "20:05" in the fixture is replaced.
    bytes.replace(bytes.find("20:05"), 5, c.logon);
    WriteBytesTo(dir / "node/gtuser.bbs", bytes);
    WriteDoorConfig(dir.path(), "NODE\\GTUSER.BBS", {"2", "3"});

    DoorProcess door(
        UnderFakeTime({.args = {"door.cfg", "/FD"}, .cwd = dir.path()}, c.doorClock));
    EXPECT_TRUE(QuitAtOnce(door)) << c.logon << door.Output();
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(door.Output().find("expired"), std::string::npos) << c.logon;
  }
}

TEST(PcboardKinds, UsersSysKeepsItsLengthAndTheBytesTheDoorDoesNotOwn) {
  TempDir dir;
  PcboardNode node(dir.path());
  Bytes usersSys = UsersSysImage(1500);
  WriteBytesTo(dir / "pcb/users.sys", AsString(usersSys));
  WriteDoorConfig(dir.path(), "PCB\\USERS.SYS");

  RunResult run = QuitThroughTheDoor(dir.path());

  EXPECT_EQ(run.exitCode, 0);
  // The door owns the logon flag, time, security, elapsed minutes, expiry date and alias.
  ExpectSameBytesOutside(ReadFileBytes(dir / "pcb/users.sys"), usersSys,
                         {{39, 40}, {134, 140}, {145, 147}, {220, 224}, {259, 285}});
  EXPECT_EQ(ReadFileBytes(dir / "pcb/main/users"), UsersFile());
}

TEST(MissingDropFile, LogsTheReadersErrorAndSendsTheCallerNothing) {
  struct Case {
    std::string configPath;
    std::string location;
  };
  // Each location is the line number the log must report for that drop file kind.
  const std::vector<Case> cases = {
      {"NODE\\DOOR.SYS", "30"}, {"NODE\\CALLINFO.BBS", "20"}, {"PCB\\PCBOARD.SYS", "50"}};
  // Each door pauses on its error screen, so they run side by side.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<TempDir>());
    WriteDoorConfig(dirs.back()->path(), c.configPath);
    doors.push_back(std::make_unique<DoorProcess>(
        DoorProcessOptions{.args = {"door.cfg", "/FD"}, .cwd = dirs.back()->path()}));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].configPath);
    // Each door gets up to 20 s; since all of them started together, later waits mostly find the
    // door already finished.
    EXPECT_EQ(doors[i]->WaitExit(20000), 0);
    EXPECT_EQ(doors[i]->Output(), "");
    std::string log = ReadFileBytes(*dirs[i] / "LINTEL.ERR");
    // The log starts with the error line naming the case's location and ends with CR LF.
    EXPECT_TRUE(log.starts_with("Lintel: ERROR #  53  in Line " + cases[i].location + "  ON "))
        << log;
    EXPECT_TRUE(log.ends_with("\r\n")) << log;
  }
}

}  // namespace
}  // namespace mm::test
