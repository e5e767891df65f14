// The sysop runs the door at the console: "LOCAL" on a terminal in its ordinary modes.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/board_call.h"
#include "e2e/pty_door.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

TEST(LocalMode, DrawsInColourOnTheSysopsTerminalAndQuitsBackToDos) {
  TempDir dir;
  PtyDoor terminal(dir.path(), {"LOCAL"});
  // The intro's frame arrives as UTF-8 box drawing, its credits coloured with SGR.
  ASSERT_TRUE(terminal.Expect("\u250c")) << terminal.Output();
  ASSERT_TRUE(terminal.Expect("\x1b[0;94;40mMURALMAKER"));
  ASSERT_TRUE(terminal.Expect("Press"));
  EXPECT_EQ(terminal.Modes().c_lflag & (ICANON | ECHO), 0U);  // raw while the door runs
  terminal.Send("\r");
  ASSERT_TRUE(terminal.Expect("Do you need help"));
  terminal.Send("N");
  ASSERT_TRUE(terminal.Expect("Your Choice?"));
  terminal.Send("Q");
  EXPECT_TRUE(terminal.Expect("Returning you to DOS")) << terminal.Output();
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectSameModes(terminal.Modes(), terminal.ModesBefore());
  EXPECT_FALSE(std::filesystem::exists(dir / "LINTEL.ERR"));
}

TEST(LocalMode, TerminalModesComeBackWhenTheDoorIsTerminated) {
  TempDir dir;
  PtyDoor terminal(dir.path(), {"LOCAL"});
  ASSERT_TRUE(terminal.Expect("Press"));
  kill(terminal.pid(), SIGTERM);
  EXPECT_NE(terminal.WaitExit(), -1);
  ExpectSameModes(terminal.Modes(), terminal.ModesBefore());
}

// Fields 5 and 8 of /proc/PID/stat: the process group and its terminal's foreground group.
std::pair<std::string, std::string> GroupAndForeground(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  std::vector<std::string> fields;
  while (stat >> field) fields.push_back(field);
  if (fields.size() < 8) return {};
  return {fields[4], fields[7]};
}

// On the door's own controlling terminal the shell's group is put in front, and the door's
// group is put back when it ends.
TEST(LocalMode, TheShellTakesTheTerminalsForegroundAndGivesItBack) {
  TempDir dir;
  PtyDoor terminal(dir.path(), {"LOCAL"});
  ASSERT_TRUE(terminal.Expect("Press"));
  terminal.Send("\r");
  ASSERT_TRUE(terminal.Expect("Do you need help"));
  terminal.Send("N");
  ASSERT_TRUE(terminal.Expect("Your Choice?"));
  auto door = GroupAndForeground(terminal.pid());
  ASSERT_EQ(door.first, door.second);

  terminal.Send("\x1b[15~");  // F5
  ASSERT_TRUE(terminal.Expect("Sysop has exited to DOS"));
  // The shell's keys wait until the door has given the terminal back its ordinary modes.
  for (int tries = 0; tries < 500 && !(terminal.Modes().c_lflag & ICANON); ++tries) usleep(10000);
  terminal.Send(
      "read -r p c s pp g ss t f rest < /proc/$$/stat; [ $g = $f ] && [ $g = $$ ] && "
      "echo front-$((20+1))\r");
  EXPECT_TRUE(terminal.Expect("front-21")) << terminal.Output();
  EXPECT_EQ(terminal.Output().find("job control"), std::string::npos) << terminal.Output();
  terminal.Send("exit\r");
  ASSERT_TRUE(terminal.Expect("I'm back. Thanks for waiting!")) << terminal.Output();
  EXPECT_EQ(GroupAndForeground(terminal.pid()), door);
  EXPECT_EQ(terminal.Modes().c_lflag & (ICANON | ECHO), 0U);  // raw again
  terminal.Send("\r");
  ASSERT_TRUE(terminal.Expect("Your Choice?"));
  terminal.Send("Q");
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectSameModes(terminal.Modes(), terminal.ModesBefore());
}

TEST(CommandLine, HelpPrintsTheUsageVersionTheVersionAndNeitherStartsACall) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    DoorProcess door({.args = {option}, .cwd = dir.path()});
    EXPECT_EQ(door.WaitExit(), 0);
    if (std::string(option) == "--help") {
      EXPECT_NE(door.Output().find("Usage: muralmaker CONFIG-FILE"), std::string::npos);
    } else {
      EXPECT_EQ(door.Output(), "muralmaker " + std::string(ProjectVersion()) + "\n");
    }
    EXPECT_EQ(door.Output().find("\x1b["), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no gallery file made, no log
  }
}

}  // namespace
}  // namespace mm::test
