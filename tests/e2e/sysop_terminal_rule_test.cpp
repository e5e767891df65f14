// The door's own terminal shows the sysop's screen and takes the sysop's keys only when it is
// the sysop's: on a serial-port call whose port is another device, never when the port is
// that very terminal (a board that runs the door on the caller's line).
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/pty_door.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

// What the sysop's screen sends first when it takes a terminal: autowrap off.
constexpr std::string_view kSysopScreen = "\x1b[?7l";

TEST(SysopTerminalRule, ASerialPortThatIsTheDoorsOwnTerminalIsTheCallersOnly) {
  TempDir dir;
  fs::create_directories(dir / "gallery");
  WriteGallery(dir / "gallery", {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
  fs::path config = WriteBoardFiles(dir / "board", "door.sys", RemoteDoorSysLines());
  PtyDoor door(dir / "gallery", {config.string()}, false, DoorBinary(), PtyDoor::kThisTerminal);
  ASSERT_TRUE(door.Expect("\x1b[6n")) << door.Output();
  door.Send("\x1b[1;1R");
  ASSERT_TRUE(door.Expect("Press (")) << door.Output();
  door.Send("\r");
  ASSERT_TRUE(door.Expect("Do you need help? "));
  door.Send("N");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  door.Send("\x1b[15~");  // F5 from the caller is a key like any other, never the shell
  door.Send("Q");
  EXPECT_TRUE(door.Expect("Thank you for using"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find(kSysopScreen), std::string::npos);
}

TEST(SysopTerminalRule, ASerialCallOnAnotherDeviceShowsTheSysopsScreen) {
  TempDir dir;
  fs::create_directories(dir / "gallery");
  WriteGallery(dir / "gallery", {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
  fs::path config = WriteBoardFiles(dir / "board", "door.sys", RemoteDoorSysLines());
  int callerMaster = -1, callerSlave = -1;
  ASSERT_EQ(openpty(&callerMaster, &callerSlave, nullptr, nullptr, nullptr), 0);
  PtyDoor sysop(dir / "gallery", {config.string()}, false, DoorBinary(), ttyname(callerSlave));
  EXPECT_TRUE(sysop.Expect(std::string(kSysopScreen))) << sysop.Output();
  close(callerSlave);
  close(callerMaster);  // the caller hangs up
  EXPECT_EQ(sysop.WaitExit(), 0);
}

}  // namespace
}  // namespace mm::test
