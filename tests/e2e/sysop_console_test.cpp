// The sysop at the door's console while a caller is on the line: the real door with the
// caller on standard input/output (/FD) and the sysop's terminal on a pty (MURAL_CONSOLE).
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_fixtures.h"
#include "e2e/sysop_terminal.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace keys = sysop_keys;

// The shared remote caller with the display and page bell on, printer off and alarm on.
std::vector<std::string> ConsoleDoorSys() {
  std::vector<std::string> lines = RemoteDoorSysLines();
  lines[5] = "Y";
  lines[6] = "N";
  lines[7] = "Y";
  lines[8] = "Y";
  return lines;
}

int MinuteOfDayNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 60 + local.tm_min;
}

int MinutesBetween(int from, int to) { return ((to - from) % 1440 + 1440) % 1440; }

// The minutes left as the status area's row 25 shows them (columns 70 to 73); -1 when the
// normal page is not showing.
int TimeLeftShown(const SysopTerminal& sysop) {
  const std::string row = sysop.Row(25);
  if (row.find("HOME=Help") == std::string::npos) return -1;
  try {
    return std::stoi(row.substr(69, 4));
  } catch (const std::exception&) {
    return -1;
  }
}

// Rows 24 and 25 are the status area: black on light grey apart from the node field.
std::string StatusAreaFault(const SysopTerminal& sysop) {
  for (int row = 24; row <= 25; ++row) {
    for (int column = row == 24 ? 3 : 1; column <= SysopTerminal::kColumns; ++column) {
      const SysopCell cell = sysop.At(row, column);
      if (cell.background != 7) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + " background " +
               std::to_string(cell.background);
      }
    }
  }
  const SysopCell node = sysop.At(24, 1);
  if (node.ch != U'1' || node.foreground != 14 || node.background != 4) return "node field";
  return "";
}

// Row 1-25 of the caller's screen as the door's output so far leaves it.
std::string CallerRow(const DoorProcess& door, int row) {
  const std::string screen = InterpretAnsi(door.Output());
  return screen.substr(static_cast<std::size_t>(row - 1) * (SysopTerminal::kColumns + 1),
                       SysopTerminal::kColumns);
}

// Waits until the caller's screen shows `text` on one of the rows first..last.
bool CallerSees(DoorProcess& door, const std::string& text, int first = 1,
                int last = SysopTerminal::kRows, int timeoutMillis = 10000) {
  for (int waited = 0;; waited += 100) {
    for (int row = first; row <= last; ++row) {
      if (CallerRow(door, row).find(text) != std::string::npos) return true;
    }
    if (waited >= timeoutMillis) return false;
    door.Drain(100);
  }
}

class SysopConsole : public ::testing::Test {
 protected:
  void SetUp() override { config_ = WriteBoardFiles(dir_.path(), "door.sys", ConsoleDoorSys()); }

  DoorProcessOptions Options() const {
    DoorProcessOptions options = BoardStart(config_, dir_.path());
    options.env["MURAL_CONSOLE"] = sysop_.DevicePath();
    return options;
  }

  // The main menu on both sides.
  static ::testing::AssertionResult ReachMenu(DoorProcess& door, SysopTerminal& sysop) {
    auto entered = EnterMainMenu(door);
    if (!entered) return entered;
    if (!sysop.WaitForText("Your Choice?", 1, 23)) {
      return ::testing::AssertionFailure() << "sysop sees no menu:\n" << sysop.Screen();
    }
    return ::testing::AssertionSuccess();
  }

  // At the viewer's question with "1" typed and no Enter yet, seen on both sides: the
  // answer a chat or shell must leave as it was.
  ::testing::AssertionResult BeginViewAnswer(DoorProcess& door) {
    auto menu = ReachMenu(door, sysop_);
    if (!menu) return menu;
    door.Send("C");
    if (!door.Expect("to view")) return ::testing::AssertionFailure() << door.SinceMark();
    door.Send("1");
    if (!sysop_.WaitUntil([&] { return sysop_.Row(22).find("? 1") != std::string::npos; })) {
      return ::testing::AssertionFailure() << sysop_.Screen();
    }
    return ::testing::AssertionSuccess();
  }

  // Slots 1 to `slots`; pictures given for some of them.
  void WriteSlots(int slots, const std::map<int, std::string>& pictures = {}) const {
    std::vector<GallerySlot> gallery;
    for (int slot = 1; slot <= slots; ++slot) {
      auto picture = pictures.find(slot);
      gallery.push_back({"Slot" + std::to_string(slot), "pw", "0",
                         picture == pictures.end() ? "" : picture->second});
    }
    WriteGallery(dir_.path(), gallery);
  }

  TempDir dir_;
  SysopTerminal sysop_;
  std::filesystem::path config_;
};

TEST_F(SysopConsole, TimeKeysAndSwitchesShowOnTheStatusAreaAndGoBackWithF8) {
  const int start = MinuteOfDayNow();
  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));
  ASSERT_TRUE(sysop_.WaitUntil([&] { return TimeLeftShown(sysop_) >= 0; })) << sysop_.Screen();
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();
  EXPECT_NE(sysop_.Row(24).find("(38400E) Ada Lovelace"), std::string::npos) << sysop_.Row(24);
  EXPECT_NE(sysop_.Row(24).find("MURALMAKER v1.7"), std::string::npos) << sysop_.Row(24);

  const int before = TimeLeftShown(sysop_);
  const int minuteBefore = MinuteOfDayNow();
  sysop_.Type(std::string(keys::kUp) + std::string(keys::kUp) + std::string(keys::kUp) +
              std::string(keys::kDown));
  // Ten minutes more, one less if the clock's minute turned meanwhile.
  EXPECT_TRUE(sysop_.WaitUntil([&] {
    const int gained = TimeLeftShown(sysop_) - before;
    return gained == 10 || (gained == 9 && MinuteOfDayNow() != minuteBefore);
  })) << before
      << "\n"
      << sysop_.Screen();

  sysop_.Type(std::string(keys::kF3) + std::string(keys::kF4) + std::string(keys::kF7));
  EXPECT_TRUE(sysop_.WaitForText("F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump", 25, 25))
      << sysop_.Screen();
  EXPECT_NE(sysop_.Row(24).find(" = Add Time     "), std::string::npos) << sysop_.Row(24);
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();

  sysop_.Type(keys::kF8);
  EXPECT_TRUE(door.Expect("Thank you for using ")) << door.SinceMark();
  EXPECT_TRUE(door.Expect("reloads.")) << door.SinceMark();
  ASSERT_EQ(door.WaitExit(), 0) << door.StderrText();
  const int end = MinuteOfDayNow();

  std::vector<std::string> written = ReadDosLines(dir_ / "door.sys");
  ASSERT_EQ(written.size(), ConsoleDoorSys().size());
  EXPECT_EQ(written[5], "Y");  // display
  EXPECT_EQ(written[6], "Y");  // printer, was N
  EXPECT_EQ(written[7], "N");  // page bell, was Y
  EXPECT_EQ(written[8], "N");  // caller alarm, was Y
  const int left = std::stoi(written[18]);
  const int leftRead = std::stoi(ConsoleDoorSys()[18]);
  EXPECT_LE(left, leftRead + 10);
  EXPECT_GE(left, leftRead + 10 - MinutesBetween(start, end));
}

TEST_F(SysopConsole, ChatTakesLinesFromBothSidesAndTheHalfTypedAnswerSurvives) {
  WriteSlots(12, {{2, "PICTURE TWO\r\n"}, {12, "PICTURE TWELVE\r\n"}});
  DoorProcess door(Options());
  ASSERT_TRUE(BeginViewAnswer(door));

  sysop_.Type(keys::kF10);
  ASSERT_TRUE(door.Expect("Sysop CHAT active at ")) << door.SinceMark();
  ASSERT_TRUE(sysop_.WaitForText("Sysop CHAT active at ", 1, 1)) << sysop_.Screen();

  sysop_.Type("Hello caller\r");
  EXPECT_TRUE(CallerSees(door, "Hello caller")) << InterpretAnsi(door.Output());
  // Enough caller lines to scroll the chat: it stays above the status area.
  std::string callerLines;
  for (int line = 1; line <= 30; ++line)
    callerLines += "caller line " + std::to_string(line) + "\r";
  door.Send(callerLines);
  ASSERT_TRUE(sysop_.WaitForText("caller line 30", 1, 23)) << sysop_.Screen();
  EXPECT_TRUE(CallerSees(door, "caller line 30")) << InterpretAnsi(door.Output());
  EXPECT_TRUE(sysop_.WaitUntil([&] { return TimeLeftShown(sysop_) >= 0; })) << sysop_.Screen();
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();
  EXPECT_EQ(sysop_.Row(25).find("caller"), std::string::npos) << sysop_.Screen();

  // An escape from the caller is no way out of the chat.
  door.Send("\x1bstill chatting\r");
  ASSERT_TRUE(sysop_.WaitForText("still chatting", 1, 23)) << sysop_.Screen();
  EXPECT_EQ(door.Output().find("CHAT ended"), std::string::npos);
  // Keys the caller's terminal sends as sequences are no text in the chat; Delete erases.
  door.Send("arrows\x1b[A\x1b[D and keys\x1bOP\x1b[15~ stay outx\x1b[3~\r");
  ASSERT_TRUE(sysop_.WaitForText("arrows and keys stay out", 1, 23)) << sysop_.Screen();
  EXPECT_TRUE(CallerSees(door, "arrows and keys stay out")) << InterpretAnsi(door.Output());

  sysop_.Type(keys::kEscape);
  ASSERT_TRUE(door.Expect("Sysop CHAT ended at ")) << door.SinceMark();
  ASSERT_TRUE(door.Expect("Press")) << door.SinceMark();
  door.Send("\r");
  // The screen comes back with the answer begun before the chat.
  ASSERT_TRUE(CallerSees(door, "Choose a number to view [1-80] ? 1", 22, 22))
      << InterpretAnsi(door.Output());
  EXPECT_TRUE(sysop_.WaitForText("Choose a number to view [1-80] ? 1", 1, 23)) << sysop_.Screen();
  door.Send("2\r");
  EXPECT_TRUE(door.Expect("PICTURE TWELVE")) << door.SinceMark();
  EXPECT_TRUE(sysop_.WaitForText("PICTURE TWELVE", 1, 23)) << sysop_.Screen();
}

TEST_F(SysopConsole, ShellRunsOnTheSysopsTerminalAndTheHalfTypedAnswerSurvives) {
  WriteSlots(12, {{2, "PICTURE TWO\r\n"}, {12, "PICTURE TWELVE\r\n"}});
  DoorProcess door(Options());
  ASSERT_TRUE(BeginViewAnswer(door));

  sysop_.Type(keys::kF5);
  ASSERT_TRUE(door.Expect("Sysop has exited to DOS ...")) << door.SinceMark();
  // The shell has the terminal in the modes it had before the door.
  ASSERT_TRUE(sysop_.WaitUntil([&] { return sysop_.ModesAsOriginal(); }));
  sysop_.Type("echo shell-$((6*7))\r");
  EXPECT_TRUE(sysop_.WaitForText("shell-42")) << sysop_.Screen();
  sysop_.Type("exit\r");

  ASSERT_TRUE(door.Expect("I'm back. Thanks for waiting!")) << door.SinceMark();
  ASSERT_TRUE(door.Expect("Press")) << door.SinceMark();
  EXPECT_FALSE(sysop_.ModesAsOriginal());
  door.Send("\r");
  ASSERT_TRUE(CallerSees(door, "Choose a number to view [1-80] ? 1", 22, 22))
      << InterpretAnsi(door.Output());
  door.Send("2\r");
  EXPECT_TRUE(door.Expect("PICTURE TWELVE")) << door.SinceMark();
}

TEST_F(SysopConsole, TheShellGetsJobControlAndTheDoorTakesTheTerminalBack) {
  WriteSlots(3);
  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));

  sysop_.Type(keys::kF5);
  ASSERT_TRUE(door.Expect("Sysop has exited to DOS ...")) << door.SinceMark();
  ASSERT_TRUE(sysop_.WaitUntil([&] { return sysop_.ModesAsOriginal(); }));
  // Fields 5 and 8 of /proc/PID/stat: the shell's process group and the terminal's
  // foreground group. A stopped job is listed and brought back to the front.
  sysop_.Type(
      "read -r p c s pp g ss t f rest < /proc/$$/stat; [ $g = $f ] && [ $g = $$ ] && "
      "echo front-$((20+1))\r");
  EXPECT_TRUE(sysop_.WaitForText("front-21")) << sysop_.Screen();
  sysop_.Type("set -m; sleep 1 & kill -STOP $!; sleep 0.2; jobs; fg %1 && echo jobs-$((40+2))\r");
  EXPECT_TRUE(sysop_.WaitForText("jobs-42")) << sysop_.Screen();
  EXPECT_TRUE(sysop_.WaitForText("Stopped")) << sysop_.Screen();
  for (const char* complaint : {"job control", "process group", "access tty"}) {
    EXPECT_EQ(sysop_.Screen().find(complaint), std::string::npos) << sysop_.Screen();
  }
  sysop_.Type("exit\r");

  ASSERT_TRUE(door.Expect("I'm back. Thanks for waiting!")) << door.SinceMark() << sysop_.Screen();
  ASSERT_TRUE(door.Expect("Press")) << door.SinceMark();
  EXPECT_FALSE(sysop_.ModesAsOriginal());
  door.Send("\r");
  EXPECT_TRUE(sysop_.WaitForText("Your Choice?", 1, 23)) << sysop_.Screen();
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();
  // The sysop's keys still reach the door.
  sysop_.Type(keys::kF9);
  EXPECT_TRUE(sysop_.WaitUntil([&] {
    return sysop_.Row(25).find("HOME=Help") == std::string::npos;
  })) << sysop_.Screen();
}

TEST_F(SysopConsole, F9TurnsTheLocalDisplayOffAndBackOn) {
  WriteSlots(3);
  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));
  auto blank = [&] {
    for (int row = 1; row <= SysopTerminal::kRows; ++row) {
      if (sysop_.Row(row) != std::string(SysopTerminal::kColumns, ' ')) return false;
    }
    return true;
  };

  sysop_.Type(keys::kF9);
  ASSERT_TRUE(sysop_.WaitUntil(blank)) << sysop_.Screen();
  door.Send("C");
  ASSERT_TRUE(door.Expect("to view")) << door.SinceMark();
  sysop_.Drain(200);
  EXPECT_TRUE(blank()) << sysop_.Screen();

  sysop_.Type(keys::kF9);
  EXPECT_TRUE(sysop_.WaitUntil([&] { return TimeLeftShown(sysop_) >= 0; })) << sysop_.Screen();
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();
  door.Send("\r");
  EXPECT_TRUE(sysop_.WaitForText("Your Choice?", 1, 23)) << sysop_.Screen();
}

TEST_F(SysopConsole, ATallPictureScrollsAboveTheStatusArea) {
  // An animation (it moves the cursor up once) of 30 full rows, sent in one piece.
  std::string picture;
  for (int row = 1; row <= 30; ++row) {
    std::string line = "picture row " + std::to_string(row);
    line.resize(SysopTerminal::kColumns, '.');
    picture += (row == 1 ? "\x1b[A" + line : line) + "\r\n";
  }
  WriteSlots(1, {{1, picture}});

  DoorProcessOptions options = Options();
  options.env["MURAL_ANIMATION_BPS"] = "0";
  DoorProcess door(options);
  ASSERT_TRUE(ReachMenu(door, sysop_));
  door.Send("C");
  ASSERT_TRUE(door.Expect("to view")) << door.SinceMark();
  door.Send("1\r");
  ASSERT_TRUE(sysop_.WaitForText("picture row 30", 1, 23)) << sysop_.Screen();
  EXPECT_TRUE(sysop_.WaitUntil([&] { return TimeLeftShown(sysop_) >= 0; })) << sysop_.Screen();
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();
  EXPECT_EQ(sysop_.Row(24).find("picture"), std::string::npos) << sysop_.Screen();
  EXPECT_EQ(sysop_.Row(25).find("picture"), std::string::npos) << sysop_.Screen();
}

// However the door ends, the sysop's terminal gets its own modes back.
enum class Ending { kSysopF8, kCallerHangsUp, kTerminated, kWriteBackFails };

struct EndingCase {
  const char* name;
  Ending ending;
};

class SysopConsoleEnding : public SysopConsole, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SysopConsoleEnding, LeavesTheTerminalInItsOriginalModes) {
  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));
  ASSERT_FALSE(sysop_.ModesAsOriginal()) << "the door never took the terminal";
  switch (GetParam().ending) {
    case Ending::kSysopF8:
      sysop_.Type(keys::kF8);
      break;
    case Ending::kCallerHangsUp:
      door.HangUp();
      break;
    case Ending::kTerminated:
      kill(door.pid(), SIGTERM);
      break;
    case Ending::kWriteBackFails:
      // The drop file can no longer be written: the error path ends the door.
      std::filesystem::remove(dir_ / "door.sys");
      std::filesystem::create_directory(dir_ / "door.sys");
      sysop_.Type(keys::kF8);
      break;
  }
  ASSERT_NE(door.WaitExit(), -1);
  if (GetParam().ending == Ending::kWriteBackFails) {
    EXPECT_TRUE(std::filesystem::exists(dir_ / "LINTEL.ERR"));
  }
  sysop_.Drain(100);
  EXPECT_TRUE(sysop_.ModesAsOriginal());
  EXPECT_TRUE(sysop_.CursorVisible());
  const SysopCell wrapped = sysop_.ProbeRightEdge();
  EXPECT_EQ(wrapped.ch, U'B') << "line wrap left off";
  EXPECT_EQ(wrapped.foreground, -1);
  EXPECT_EQ(wrapped.background, -1);
}

INSTANTIATE_TEST_SUITE_P(Ways, SysopConsoleEnding,
                         ::testing::Values(EndingCase{"SysopF8", Ending::kSysopF8},
                                           EndingCase{"CallerHangsUp", Ending::kCallerHangsUp},
                                           EndingCase{"Terminated", Ending::kTerminated},
                                           EndingCase{"WriteBackFails", Ending::kWriteBackFails}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace mm::test
