// The sysop runs the door at the console: "LOCAL" on a terminal in its ordinary modes.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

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

TEST(CommandLine, HelpAndVersionPrintTheUsageAndStartNoCall) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    DoorProcess door({.args = {option}, .cwd = dir.path()});
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_NE(door.Output().find("Usage: muralmaker CONFIG-FILE"), std::string::npos);
    EXPECT_EQ(door.Output().find("\x1b["), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no gallery file made, no log
  }
}

}  // namespace
}  // namespace mm::test
