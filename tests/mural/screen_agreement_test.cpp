// What the caller's terminal shows and what the sysop's local screen shows agree at every
// prompt of a call: the caller's bytes, played into a fresh screen, give the same rows 1 to 23.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>

#include "call/door.h"
#include "mural/gallery.h"
#include "mural/intro.h"
#include "mural/main_menu.h"
#include "mural_test_files.h"
#include "platform/system/door_error.h"
#include "platform/console/local_screen.h"
#include "platform/line/memory_line.h"
#include "support/temp_dir.h"
#include "support/build_paths.h"

namespace mm {
namespace {

// A fake clock that tells the test each time the door waits: with nothing left to read, the
// door is at a prompt.
class PromptClock final : public Clock {
 public:
  explicit PromptClock(ClockReading start) : fake_(start) {}
  ClockReading Now() override { return fake_.Now(); }
  int64_t MonotonicMillis() override { return fake_.MonotonicMillis(); }
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override {
    if (atWait) atWait();
    return fake_.WaitReadable(fds, timeoutMillis);
  }
  std::function<void()> atWait;

 private:
  FakeClock fake_;
};

struct PromptStep {
  const char* screen;  // what the door shows while it waits here
  const char* keys;    // what the caller types then
};

// The viewer ends each picture line with a NUL for the caller; a terminal ignores NUL, while
// the local screen, like the PC console, would draw it as a character.
std::string AsTerminalSees(std::string bytes) {
  std::erase(bytes, '\0');
  return bytes;
}

// The row's characters and attributes, for a readable failure message.
std::string RowText(const LocalScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= LocalScreen::kColumns; ++column) {
    text += static_cast<char>(screen.At(row, column).ch);
  }
  return text;
}

// The first row of 1 to 23 where the two screens differ, or 0.
int FirstDifferentRow(const LocalScreen& a, const LocalScreen& b, int& column) {
  for (int row = 1; row <= 23; ++row) {
    for (column = 1; column <= LocalScreen::kColumns; ++column) {
      const auto& x = a.At(row, column);
      const auto& y = b.At(row, column);
      if (x.ch != y.ch || x.attr != y.attr) return row;
    }
  }
  return 0;
}

class ScreenAgreementTest : public ::testing::Test {
 protected:
  ScreenAgreementTest()
      : clock(ClockReading{2026, 12, 10, 20, 19, 2}),
        kit([this](int, bool) { return std::make_unique<MemoryLine>(lineState); }),
        door(clock, env, kit, console, dir.path()) {
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 3, 1);
    auto& s = door.state;
    s.LocalMode = 0;
    s.AnsiCapable = kYes;
    s.ColourCapable = kYes;
    s.LocalDisplay = kYes;
    s.TimeLeftMinutes = s.TimeLeftNow = 60;
    s.KeyboardTimeout = 240;
    s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(clock.Now()));
    s.ProgramName = "MURALMAKER";
    s.ProgramVersion = " v1.7";
    s.UserName = "Ann Lee";
    s.FirstName = "Ann";
  }

  // Runs `part` of the call (the main menu unless told) through the steps, comparing the two
  // screens at each prompt.
  void RunSession(const std::vector<PromptStep>& steps, const std::function<void()>& part = {}) {
    std::size_t next = 0;
    clock.atWait = [&] {
      if (!lineState.input.empty()) return;
      if (next == steps.size()) {
        lineState.carrier = false;  // the script is done: the caller hangs up
        return;
      }
      LocalScreen callerView;
      callerView.Write(AsTerminalSees(lineState.output));
      int column = 0;
      int row = FirstDifferentRow(callerView, console.Screen(), column);
      EXPECT_EQ(row, 0) << "at " << steps[next].screen << ", row " << row << " column " << column
                        << "\ncaller: [" << RowText(callerView, row) << "]\nlocal:  ["
                        << RowText(console.Screen(), row) << "]";
      lineState.input = steps[next].keys;
      ++next;
    };
    Gallery gallery;
    try {
      if (part) {
        part();
      } else {
        MainMenu(door, gallery);
      }
    } catch (const DoorExit&) {
    }
    EXPECT_EQ(next, steps.size()) << "the call ended before every prompt was reached";
  }

  test::TempDir dir;
  PromptClock clock;
  MapEnvironment env;
  MemoryLineState lineState;
  SerialKit kit;
  LocalConsole console;
  Door door;
};

TEST_F(ScreenAgreementTest, MenuListPictureVoteAndResults) {
  test::CopyMuralFixture("gallery.dat", dir.path(), "mural.dat");
  test::WriteText(dir / "1",
                  "\x1b[1;31mRED \x1b[44mON BLUE\x1b[0m plain\r\n\xDB\xDB\xB1\xB0 blocks\r\n"
                  "\x1b[5;10Hplaced\x1b[2Cright\r\n");
  RunSession({
      {"main menu", "C"},
      {"gallery list", "1\r"},
      {"picture", "\r"},
      {"main menu", "V"},
      {"vote menu", "V"},
      {"vote list", "2\r"},
      {"main menu", "V"},
      {"vote menu", "S"},
      {"results", "\r"},
      {"main menu", "X"},
      {"main menu after a key that is no choice", "Q"},
  });
}

TEST_F(ScreenAgreementTest, HelpText) {
  RunSession({{"help question", "x"}, {"help question again", "Y"}, {"help text", "\r"}},
             [this] { OfferHelp(door); });
}

class RealPictureAgreementTest : public ScreenAgreementTest,
                                  public ::testing::WithParamInterface<const char*> {};

// Real ANSI art, drawn with cursor movement and colour changes on every line.
TEST_P(RealPictureAgreementTest, PictureShown) {
  test::CopyMuralFixture("gallery.dat", dir.path(), "mural.dat");
  std::filesystem::copy_file(
      std::filesystem::path(mm::test::SourceDir()) / "tests" / "fixtures" / "art" / GetParam(),
      dir / "1");
  RunSession({{"main menu", "C"}, {"gallery list", "1\r"}, {"picture", "\r"}, {"menu", "Q"}});
}

INSTANTIATE_TEST_SUITE_P(Art, RealPictureAgreementTest,
                         // Pictures taller than the screen scroll at different rows on the
                         // 23-row local window and a 25-row terminal, so only these compare.
                         ::testing::Values("bs-ansilove.ans", "n-silove.ans"),
                         [](const auto& param) {
                           std::string name = param.param;
                           std::erase_if(name, [](char c) { return !std::isalnum(c); });
                           return name;
                         });

}  // namespace
}  // namespace mm
