// The sysop at the door's console while a caller is on the line: the real door with the
// caller on standard input/output (/FD) and the sysop's terminal on a pty (MURAL_CONSOLE).
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/sysop_terminal.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace keys = sysop_keys;

constexpr int kTimeLeftRead = 59;  // DOOR.SYS line 19

// A DOOR.SYS call of 59 minutes with the display and page bell on, printer off, alarm on.
const std::vector<std::string> kDoorSys = {
    "COM1:",
    "19200",
    "8",
    "2",
    "38400",
    "Y",
    "N",
    "Y",
    "Y",
    "Joe Sample",
    "Springfield",
    "217-555-0134",
    "217-555-0199",
    "SECRET",
    "50",
    "117",
    "01/15/95",
    "3540",
    "59",
    "GR",
    "24",
    "N",
    "1,2,3",
    "3",
    "12/31/99",
    "42",
    "Z",
    "12",
    "87",
    "120",
    "2048",
    "04/01/70",
    "C:\\BBS\\MAIN\\",
    "C:\\BBS\\GEN\\",
    "Sam Sysop",
    "JoeS",
    "02:30",
    "Y",
    "N",
    "Y",
    "7",
    "0",
    "01/14/95",
    "20:05",
    "19:30",
    "999",
    "3",
    "1234",
    "5678",
    "Likes ANSI art",
    "9",
    "4",
};

int MinuteOfDayNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 60 + local.tm_min;
}

int MinutesBetween(int from, int to) { return ((to - from) % 1440 + 1440) % 1440; }

std::vector<std::string> FileLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileBytes(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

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
  if (node.ch != U'2' || node.foreground != 14 || node.background != 4) return "node field";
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
  void SetUp() override {
    WriteDosLines(dir_ / "DOOR.SYS", kDoorSys);
    WriteDosLines(dir_ / "door.cfg", {"DOOR.SYS", "Test Board", "Jane", "Doe"});
  }

  DoorProcessOptions Options() const {
    return {.args = {"door.cfg", "/FD"},
            .cwd = dir_.path(),
            .env = {{"MURAL_CONSOLE", sysop_.DevicePath()}}};
  }

  // Probe answered, intro passed, no help: the main menu on both sides.
  static ::testing::AssertionResult ReachMenu(DoorProcess& door, SysopTerminal& sysop) {
    if (!door.AnswerProbe()) return ::testing::AssertionFailure() << "no probe";
    if (!door.Expect("Press")) return ::testing::AssertionFailure() << "no intro";
    door.Send("\r");
    if (!door.Expect("Do you need help")) return ::testing::AssertionFailure() << "no help";
    door.Send("N");
    if (!door.Expect("Your Choice? ")) return ::testing::AssertionFailure() << "no menu";
    if (!sysop.WaitForText("Your Choice?", 1, 23)) {
      return ::testing::AssertionFailure() << "sysop sees no menu:\n" << sysop.Screen();
    }
    return ::testing::AssertionSuccess();
  }

  void WriteGallery(int slots) const {
    std::vector<std::string> records;
    for (int slot = 1; slot <= slots; ++slot) {
      records.push_back("\"Slot" + std::to_string(slot) + "\",\"pw\",\"0\"");
    }
    WriteDosLines(dir_ / "mural.dat", records);
  }

  TempDir dir_;
  SysopTerminal sysop_;
};

TEST_F(SysopConsole, TimeKeysAndSwitchesShowOnTheStatusAreaAndGoBackWithF8) {
  const int start = MinuteOfDayNow();
  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));
  ASSERT_TRUE(sysop_.WaitUntil([&] { return TimeLeftShown(sysop_) >= 0; })) << sysop_.Screen();
  EXPECT_EQ(StatusAreaFault(sysop_), "") << sysop_.Screen();
  EXPECT_NE(sysop_.Row(24).find("(19200E) Joe Sample"), std::string::npos) << sysop_.Row(24);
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

  std::vector<std::string> written = FileLines(dir_ / "DOOR.SYS");
  ASSERT_EQ(written.size(), kDoorSys.size());
  EXPECT_EQ(written[5], "Y");  // display
  EXPECT_EQ(written[6], "Y");  // printer, was N
  EXPECT_EQ(written[7], "N");  // page bell, was Y
  EXPECT_EQ(written[8], "N");  // caller alarm, was Y
  const int left = std::stoi(written[18]);
  EXPECT_LE(left, kTimeLeftRead + 10);
  EXPECT_GE(left, kTimeLeftRead + 10 - MinutesBetween(start, end));
}

TEST_F(SysopConsole, ChatTakesLinesFromBothSidesAndTheHalfTypedAnswerSurvives) {
  WriteGallery(12);
  WriteDosLines(dir_ / "2", {"PICTURE TWO"});
  WriteDosLines(dir_ / "12", {"PICTURE TWELVE"});

  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));
  door.Send("C");
  ASSERT_TRUE(door.Expect("to view")) << door.SinceMark();
  door.Send("1");
  ASSERT_TRUE(sysop_.WaitUntil([&] { return sysop_.Row(22).find("? 1") != std::string::npos; }))
      << sysop_.Screen();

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
  WriteGallery(12);
  WriteDosLines(dir_ / "2", {"PICTURE TWO"});
  WriteDosLines(dir_ / "12", {"PICTURE TWELVE"});

  DoorProcess door(Options());
  ASSERT_TRUE(ReachMenu(door, sysop_));
  door.Send("C");
  ASSERT_TRUE(door.Expect("to view")) << door.SinceMark();
  door.Send("1");
  ASSERT_TRUE(sysop_.WaitUntil([&] { return sysop_.Row(22).find("? 1") != std::string::npos; }))
      << sysop_.Screen();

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

TEST_F(SysopConsole, F9TurnsTheLocalDisplayOffAndBackOn) {
  WriteGallery(3);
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
  WriteGallery(1);
  // An animation (it moves the cursor up once) of 30 full rows, sent in one piece.
  std::vector<std::string> picture;
  for (int row = 1; row <= 30; ++row) {
    std::string line = "picture row " + std::to_string(row);
    line.resize(SysopTerminal::kColumns, '.');
    picture.push_back(row == 1 ? "\x1b[A" + line : line);
  }
  WriteDosLines(dir_ / "1", picture);

  DoorProcess door(Options());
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
      std::filesystem::remove(dir_ / "DOOR.SYS");
      std::filesystem::create_directory(dir_ / "DOOR.SYS");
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
