/*
 * Checks the door's startup. ReadCommandLine turns a command tail and the environment into
 * switches, FormDropFilePath expands the tokens in a drop-file path line, and ReadDoorConfigLines
 * reads the shipped example configurations. DoorStartup joins them to fill DoorState and then
 * either opens the caller's line or stays local. Startup tests build a TestDoor, which gives them
 * a temporary directory, an environment map, a fake clock, a console and a line kit, and then look
 * at the state, the console rows or the line kit. A run that cannot go on ends either in DoorExit,
 * after a message on the local screen, or in a DoorError whose number the test checks.
 */
#include "lintel/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "lintel/case_name.h"
#include "lintel/command_line.h"
#include "lintel/door_config.h"
#include "lintel/door_sys_fixture.h"
#include "dropfile/drop_files.h"
#include "support/build_paths.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::TestDoor;

// Rebuilds one 1-based row of the sysop's console as text, from column 1 to LocalScreen::kColumns,
// keeping only each cell's character, so a test can search for a message and find the column where
// it starts.
std::string ScreenRow(Door& door, int row) {
  std::string text;
  for (int column = 1; column <= LocalScreen::kColumns; ++column) {
    text += static_cast<char>(door.console.Screen().At(row, column).ch);
  }
  return text;
}

// One command tail and the switches expected from it. firstWord is the upper-cased tail up to its
// first switch, with leading blanks gone but the blank before the switch kept: "gallery.cfg /fd"
// gives "GALLERY.CFG " and "  12 *" gives "12 ".
struct CommandLineCase {
  const char* name;
  const char* tail;
  const char* irqVariable;  // nullptr: IRQ unset
  bool local;
  int fossilMode;
  int irqNumber;
  const char* firstWord;
};

class CommandLineRules : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRules, SwitchesAreFoundAnywhereAndCaseBlind) {
  const CommandLineCase& c = GetParam();
  MapEnvironment env;
  if (c.irqVariable) env.Set("IRQ", c.irqVariable);
  CommandLineSwitches got = ReadCommandLine(c.tail, env);
  EXPECT_EQ(got.local, c.local);
  EXPECT_EQ(got.fossilMode, c.fossilMode);
  EXPECT_EQ(got.irqNumber, c.irqNumber);
  EXPECT_EQ(got.firstWord, c.firstWord);
}

// By these cases, LOCAL is found anywhere, even inside a directory name, and /FD matches in any
// case. A slash-number sets the IRQ only when it comes before /FD. A star takes the IRQ from the
// digits at the start of the line, or 0 when they are letters, and %IRQ% expands from the
// environment only after a slash.
INSTANTIATE_TEST_SUITE_P(
    Tails, CommandLineRules,
    ::testing::Values(
        CommandLineCase{"LocalAlone", "local", nullptr, true, 0, 0, "LOCAL"},
        CommandLineCase{"LocalInsideDirectoryName", "c:\\localbbs\\gallery.cfg", nullptr, true, 0,
                        0, "C:\\LOCALBBS\\GALLERY.CFG"},
        CommandLineCase{"FossilInSmallLetters", "gallery.cfg /fd", nullptr, false, 1, 0,
                        "GALLERY.CFG "},
        CommandLineCase{"IrqBeforeFossil", "gallery.cfg /5 /FD", nullptr, false, 1, 5,
                        "GALLERY.CFG "},
        CommandLineCase{"IrqAfterFossilIsNotSeen", "gallery.cfg /FD /5", nullptr, false, 1, 0,
                        "GALLERY.CFG "},
        CommandLineCase{"TwoDigitIrq", "gallery.cfg /10", nullptr, false, 0, 10, "GALLERY.CFG "},
        CommandLineCase{"StarReadsTheLineStart", "  12 *", nullptr, false, 0, 12, "12 "},
        CommandLineCase{"StarWithLettersIsZero", "gallery.cfg *", nullptr, false, 0, 0,
                        "GALLERY.CFG "},
        CommandLineCase{"IrqFromEnvironment", "gallery.cfg /%irq%", "7", false, 0, 7,
                        "GALLERY.CFG "},
        CommandLineCase{"IrqTokenNeedsASlash", "gallery.cfg %IRQ%", "7", false, 0, 0,
                        "GALLERY.CFG "},
        CommandLineCase{"PathAlone", "gallery.cfg", nullptr, false, 0, 0, "GALLERY.CFG"}),
    test::CaseName());

// IRQ=99999 does not fit in sixteen bits, so expanding /%IRQ% must throw DoorError number 6; the
// FAIL line catches the case where ReadCommandLine returns instead.
TEST(CommandLineRules, AnIrqTooLargeForSixteenBitsIsAnOverflowError) {
  MapEnvironment env;
  env.Set("IRQ", "99999");
  try {
    ReadCommandLine("gallery.cfg /%IRQ%", env);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 6);
  }
}

struct DropPathCase {
  const char* name;
  const char* line;
  std::map<std::string, std::string> variables;
  const char* path;
};

class DropPathTokens : public ::testing::TestWithParam<DropPathCase> {};

// By the cases, the line is trimmed and upper-cased before any token is replaced, and each token
// is replaced once by the variable's value as it stands. So "%pcbdir%\\%PCBDIR%\\DOOR.SYS" becomes
// "%PCBDIR%\\%PCBDIR%\\DOOR.SYS" and then "X\\%PCBDIR%\\DOOR.SYS". Unset variables expand to
// nothing, and values keep their own case, as "\\pcb" and "w" do.
TEST_P(DropPathTokens, TokensAreReplacedOnceEachAfterUpperCasing) {
  const DropPathCase& c = GetParam();
  MapEnvironment env(c.variables);
  EXPECT_EQ(FormDropFilePath(c.line, env), c.path);
}

INSTANTIATE_TEST_SUITE_P(Lines, DropPathTokens,
                         ::testing::Values(DropPathCase{"DriveAndDirectory",
                                                        "%PCBDRIVE%%PCBDIR%\\pcboard.sys",
                                                        {{"PCBDRIVE", "C:"}, {"PCBDIR", "\\pcb"}},
                                                        "C:\\pcb\\PCBOARD.SYS"},
                                           DropPathCase{"UnsetVariablesGiveNothing",
                                                        "  %PCBDRIVE%%PCBDIR%\\PCBOARD.SYS  ",
                                                        {},
                                                        "\\PCBOARD.SYS"},
                                           DropPathCase{"OnlyTheFirstOccurrence",
                                                        "%pcbdir%\\%PCBDIR%\\DOOR.SYS",
                                                        {{"PCBDIR", "X"}},
                                                        "X\\%PCBDIR%\\DOOR.SYS"},
                                           DropPathCase{"NodeTokens",
                                                        "\\BBS\\N%PCBNODE%\\%WCNODEID%DORINFO1.DEF",
                                                        {{"PCBNODE", "3"}, {"WCNODEID", "w"}},
                                                        "\\BBS\\N3\\wDORINFO1.DEF"}),
                         test::CaseName());

// The example configurations shipped for sysops: one per drop-file kind, each read as the
// door reads it, its drop-file path naming that kind (GTUSER.BBS with its two more lines).
TEST(ExampleConfigurations, OnePerDropFileKindAndEachReadsAsTheDoorReadsIt) {
  MapEnvironment env;
  // The node token gets a value here, so a path that uses it is expanded before
  // DropFileKindForPath judges its kind.
  env.Set("PCBNODE", "1");
  std::map<int, std::string> kinds;
  // The files are read from packaging/examples in the source tree, so the test checks what is
  // shipped; any file not ending in .cfg is skipped.
  auto folder = std::filesystem::path(test::SourceDir()) / "packaging" / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".cfg") continue;
    auto lines = ReadDoorConfigLines(entry.path().string(), folder);
    // The first configuration line is the drop-file path, and the kind comes from that expanded
    // path rather than from the configuration file's own name.
    int kind = DropFileKindForPath(FormDropFilePath(lines[0], env));
    EXPECT_NE(kind, kDropNone) << entry.path();
    // kinds maps each kind to the file that claimed it, so a second file of the same kind fails
    // with both file names in the message.
    EXPECT_EQ(kinds.count(kind), 0u) << entry.path() << " and " << kinds[kind];
    kinds[kind] = entry.path().filename().string();
    // A GTUSER.BBS configuration has two more lines, read as port and node in the GtUser test
    // below, so it has 6 lines where the others have 4.
    EXPECT_EQ(lines.size(), kind == kDropGtUser ? 6u : 4u) << entry.path();
    EXPECT_EQ(lines[1], "My Board BBS");
  }
  // Ten distinct kinds in all, and none of them is kDropNone.
  EXPECT_EQ(kinds.size(), 10u);
  EXPECT_EQ(kinds.count(kDropNone), 0u);
}

// With the clock at 20:19:02, LogonMinute and DoorStartMinute are 20*60+19 = 1219 and
// LastKeySecond is 20*3600+19*60+2 = 73142. A tail of "Local" fills in the local defaults and
// leaves the line kit closed.
TEST(DoorStartup, LocalRunSetsTheLocalValuesAndOpensNoPort) {
  TestDoor t(ClockReading{2026, 12, 10, 20, 19, 2});
  DoorStartup(t.door, "Local");
  const DoorState& s = t.door.state;
  EXPECT_EQ(s.UserName, "SysOp");
  EXPECT_EQ(s.FirstName, "SysOp");
  EXPECT_EQ(s.TimeLeftMinutes, 999);
  EXPECT_EQ(s.BbsName, "Local");
  EXPECT_EQ(s.LogonTime, "20:19");
  EXPECT_EQ(s.LogonMinute, 20 * 60 + 19);
  EXPECT_EQ(s.DoorStartMinute, 20 * 60 + 19);
  EXPECT_EQ(s.LastKeySecond, 20 * 3600 + 19 * 60 + 2);
  EXPECT_EQ(s.LastDateOn, "121026");
  EXPECT_EQ(s.BaudRate, "LOCAL");
  EXPECT_EQ(s.LocalMode, 1);
  EXPECT_EQ(s.DropFileKind, kDropNone);
  EXPECT_EQ(s.TimeLeftNow, 999);  // the status line's accounting ran
  EXPECT_FALSE(t.kit.IsOpen());
}

// A tail of blanks names no configuration file. DoorStartup writes the message on row 20 starting
// at offset 19, which is column 20, then ends with DoorExit; it neither opens the line nor sends
// the caller anything.
TEST(DoorStartup, NoConfigurationPathShowsTheErrorAndEnds) {
  TestDoor t;
  EXPECT_THROW(DoorStartup(t.door, "   "), DoorExit);
  EXPECT_NE(ScreenRow(t.door, 20).find("No Configuration file has been specified!"),
            std::string::npos);
  EXPECT_EQ(ScreenRow(t.door, 20).find("No Configuration"), 19u);
  EXPECT_FALSE(t.kit.IsOpen());
  EXPECT_TRUE(t.lineState.output.empty());
}

// A configuration file that does not exist gives DoorError 53, the number this test's name calls
// file not found.
TEST(DoorStartup, AMissingConfigurationFileIsFileNotFound) {
  TestDoor t;
  try {
    DoorStartup(t.door, "nothere.cfg /FD");
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 53);
  }
}

// Two lines where a configuration needs four gives DoorError 62, the number this test's name calls
// input past end.
TEST(DoorStartup, AConfigurationFileWithTooFewLinesIsInputPastEnd) {
  TestDoor t;
  std::ofstream(t.dir / "gallery.cfg") << "door.sys\r\nBoard\r\n";
  try {
    DoorStartup(t.door, "GALLERY.CFG");
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 62);
  }
}

class RemoteStartup : public ::testing::Test {
 protected:
  // The configuration's first line puts the drop file in PCBDIR, which is set to the temporary
  // directory where door.sys is written next. The file's name differs in case from the tail
  // "gallery.cfg", and its board and sysop lines are padded with blanks so the trimming shows.
  void SetUp() override {
    std::ofstream(t.dir / "Gallery.cfg")
        << "%PCBDIR%\\door.sys\r\n  The Mural Board  \r\n Grace \r\nHopper\r\n";
    t.env.Set("PCBDIR", t.dir.path().string());
    test::WriteDoorSys(t.dir / "door.sys", test::RemoteDoorSysLines());
    t.door.state.KeyboardTimeout = 240;
  }
  TestDoor t;
};

TEST_F(RemoteStartup, ReadsConfigurationAndDropFileAndOpensTheLine) {
  // /fd selects fossil mode 1. The board name is trimmed, the sysop's two lines are trimmed and
  // joined with one blank, the first name comes from door.sys, and the saved cursor position
  // matches the console's.
  DoorStartup(t.door, "gallery.cfg /fd");
  const DoorState& s = t.door.state;
  EXPECT_EQ(s.CommandLine, "GALLERY.CFG");
  EXPECT_EQ(s.BbsName, "The Mural Board");
  EXPECT_EQ(s.SysopName, "Grace Hopper");
  EXPECT_EQ(s.DropFileKind, kDropDoorSys);
  EXPECT_EQ(s.FirstName, "Ada");
  EXPECT_EQ(s.LocalMode, 0);
  EXPECT_EQ(s.FossilMode, 1);
  EXPECT_EQ(s.FossilStatus, kFossilAnswer);
  EXPECT_TRUE(t.kit.IsOpen());
  EXPECT_TRUE(t.kit.CarrierEventEnabled());
  EXPECT_EQ(s.CursorRow, t.door.console.Screen().CursorRow());
  EXPECT_EQ(s.CursorColumn, t.door.console.Screen().CursorColumn());
}

// A drop file that says local opens no port, unless the board hands the caller over on
// standard input/output (/FD): that caller is served.
TEST_F(RemoteStartup, ADropFileSayingLocalOpensNoPortUnlessTheCallerIsHandedOver) {
  auto lines = test::RemoteDoorSysLines();
  // Replacing the first door.sys line with LOCAL makes the drop file say the call is local.
  lines[0] = "LOCAL";
  test::WriteDoorSys(t.dir / "door.sys", lines);
  DoorStartup(t.door, "gallery.cfg");
  EXPECT_EQ(t.door.state.LocalMode, 1);
  EXPECT_FALSE(t.kit.IsOpen());

  // DoorStartup runs a second time on the same door, so the state goes back to its defaults and
  // the timeout is restored as SetUp set it.
  t.door.state = DoorState{};
  t.door.state.KeyboardTimeout = 240;
  DoorStartup(t.door, "gallery.cfg /fd");
  EXPECT_EQ(t.door.state.LocalMode, 0);
  EXPECT_TRUE(t.kit.IsOpen());
}

TEST_F(RemoteStartup, AFossilThatDoesNotAnswerEndsTheCall) {
  // A factory that returns an empty backend makes every attempt to open the line fail.
  t.kit.SetFactory([](int, bool) { return std::unique_ptr<LineBackend>(); });
  // With /fd the failure shows the fossil message on row 10 and ends in DoorExit rather than a
  // DoorError.
  EXPECT_THROW(DoorStartup(t.door, "gallery.cfg /fd"), DoorExit);
  EXPECT_NE(ScreenRow(t.door, 10).find("Fossil driver not initialized!"), std::string::npos);
  // The farewell call still hands the drop file back.
  EXPECT_EQ(test::ReadLines(t.dir / "door.sys").size(), 32u);
}

// Without /fd, /4 asks for a direct line on IRQ 4. When that line cannot be opened the result is
// DoorError 68 straight away, and IrqNumber already holds 4.
TEST_F(RemoteStartup, ADirectLineThatCannotBeOpenedIsReportedNotWaitedOn) {
  t.kit.SetFactory([](int, bool) { return std::unique_ptr<LineBackend>(); });
  try {
    DoorStartup(t.door, "gallery.cfg /4");
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 68);
  }
  EXPECT_EQ(t.door.state.IrqNumber, 4);
}

TEST(DoorStartup, GtUserTakesPortAndNodeFromTheConfiguration) {
  struct Case {
    const char* extraLines;
    int port, node;
  };
  for (const Case& c : {Case{"", 1, 1}, Case{"0\r\n0\r\n", 1, 1}, Case{"2\r\n5\r\n", 2, 5}}) {
    TestDoor t;
    std::ofstream(t.dir / "gt.cfg") << "gtuser.bbs\r\nBoard\r\nA\r\nB\r\n" << c.extraLines;
    std::ofstream(t.dir / "GTUSER.BBS") << "x\r\n";
    // The one-line GTUSER.BBS lets startup stop in DoorExit or DoorError, so both are caught and
    // only the port and node, already stored by then, are checked.
    try {
      DoorStartup(t.door, "gt.cfg");
    } catch (const DoorExit&) {
    } catch (const DoorError&) {
    }
    EXPECT_EQ(t.door.state.ComPort, c.port) << c.extraLines;
    EXPECT_EQ(t.door.state.NodeNumber, c.node) << c.extraLines;
  }
}

}  // namespace
}  // namespace mm
