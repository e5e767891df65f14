// Guessing a slot's replace password across many calls: the real door under a set clock,
// the real gallery tool for the sysop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "mural/password.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

constexpr std::string_view kLockedText = "It takes no password until ";

std::size_t Occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class PasswordGuessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    WriteGallery(gallery(), {{"Moon", HashPassword("moon"), "4", "MOON-PICTURE\r\n"},
                             {"Sunset", HashPassword("sun"), "2", "SUNSET-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }

  // A call on the given morning minute ("10:16"); the caller is at the main menu.
  DoorProcessOptions CallAt(const std::string& time) const {
    return UnderFakeTime(BoardStart(config_, gallery()), "@2026-12-01 " + time + ":00");
  }

  enum class Asked { kPassword, kLocked, kNeither };
  // "R" and the slot number at the menu; what the door asks next.
  Asked AskToReplace(DoorProcess& door, int slot) {
    door.Send("R");
    if (!Step(door, "What file number do you wish to replace? ", std::to_string(slot) + "\r")) {
      return Asked::kNeither;
    }
    for (int waited = 0; waited < 10000; waited += 50) {
      std::string shown = door.SinceMark();
      if (shown.find("Please enter Password: ") != std::string::npos) {
        door.Expect("Please enter Password: ");
        return Asked::kPassword;
      }
      if (shown.find(kLockedText) != std::string::npos) {
        door.Expect(kLockedText);
        return Asked::kLocked;
      }
      door.Drain(50);
    }
    return Asked::kNeither;
  }

  // Wrong passwords typed; the fifth of a call ends it.
  struct Tally {
    int tested = 0, refused = 0;
  };
  void Guess(DoorProcess& door, int slot, const std::vector<std::string>& guesses, Tally& tally) {
    int wrongThisCall = 0;
    for (const auto& guess : guesses) {
      Asked asked = AskToReplace(door, slot);
      ASSERT_NE(asked, Asked::kNeither) << door.SinceMark();
      if (asked == Asked::kLocked) {
        ++tally.refused;
        ASSERT_TRUE(Step(door, "Press (", "\r"));
        ASSERT_TRUE(Step(door, "Your Choice? ", ""));
        continue;
      }
      ++tally.tested;
      door.Send(guess + "\r");
      if (++wrongThisCall == 5) break;  // the police screen ends the call
      ASSERT_TRUE(Step(door, "GIVE YOU ANOTHER CHANCE AT IT !!", ""));
      ASSERT_TRUE(Step(door, "Press (", "\r"));
      ASSERT_TRUE(Step(door, "Your Choice? ", ""));
    }
    if (wrongThisCall < 5) door.Send("Q");
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(door.Output().find("FileName to replace"), std::string::npos);
  }

  TempDir dir_;
  std::filesystem::path config_;
};

// Thirty guesses in six calls over twenty minutes test ten passwords: five, then none for a
// quarter of an hour (the right one among them is never even asked for), then five more.
// The sysop's new password opens the slot at once.
TEST_F(PasswordGuessingTest, ThirtyGuessesOverManyCallsTestAtMostTen) {
  std::vector<std::string> guesses;
  for (int i = 0; i < 30; ++i) guesses.push_back(i == 12 ? "sun" : "guess" + std::to_string(i));
  Tally tally;
  const char* callTimes[] = {"10:00", "10:03", "10:06", "10:09", "10:16", "10:19"};
  for (int call = 0; call < 6; ++call) {
    DoorProcess door(CallAt(callTimes[call]));
    ASSERT_TRUE(EnterMainMenu(door));
    std::vector<std::string> these(guesses.begin() + call * 5, guesses.begin() + call * 5 + 5);
    ASSERT_NO_FATAL_FAILURE(Guess(door, 2, these, tally)) << "call at " << callTimes[call];
  }
  EXPECT_EQ(tally.tested, 10);
  EXPECT_EQ(tally.refused, 20);
  EXPECT_EQ(ReadFileBytes(gallery() / "2"), "SUNSET-PICTURE\r\n");

  std::string log = ReadFileBytes(gallery() / "MURAL.KIK");
  EXPECT_EQ(Occurrences(log, "Ada  failed password request for file number  2 \r\n"), 10u);
  EXPECT_EQ(Occurrences(log, "File number  2  takes no password after 5 wrong ones in 15 minutes, "
                             "until 12-01-2026 at: 10:1"),
            1u)
      << log;
  EXPECT_EQ(Occurrences(log, "takes no password"), 2u) << log;

  ToolResult reset = RunGalleryTool(gallery(), {"password", "2"}, "fresh2\n");
  ASSERT_EQ(reset.code, 0) << reset.err;
  DoorProcess owner(CallAt("10:20"));
  ASSERT_TRUE(EnterMainMenu(owner));
  ASSERT_EQ(AskToReplace(owner, 2), Asked::kPassword) << owner.SinceMark();
  owner.Send("fresh2\r");
  ASSERT_TRUE(Step(owner, "FileName to replace # 2: ", "\r"));
  ASSERT_TRUE(Step(owner, "Your Choice? ", "Q"));
  EXPECT_EQ(owner.WaitExit(), 0);
}

// The lockout belongs to the picture's record, not to its number: when the sysop removes an
// earlier slot, it moves down with the record, and the slot that took its number is open.
TEST_F(PasswordGuessingTest, LockoutMovesWithTheRecordWhenSlotsShift) {
  WriteGallery(gallery(), {{"Moon", HashPassword("moon"), "4", "MOON-PICTURE\r\n"},
                           {"Sunset", HashPassword("sun"), "2", "SUNSET-PICTURE\r\n"},
                           {"Stars", HashPassword("stars"), "1", "STARS-PICTURE\r\n"}});
  Tally tally;
  {
    DoorProcess door(CallAt("10:00"));
    ASSERT_TRUE(EnterMainMenu(door));
    ASSERT_NO_FATAL_FAILURE(Guess(door, 2, {"a", "b", "c", "d", "e"}, tally));
  }
  ASSERT_EQ(tally.tested, 5);
  ToolResult removed = RunGalleryTool(gallery(), {"remove", "1"});
  ASSERT_EQ(removed.code, 0) << removed.err;

  DoorProcess door(CallAt("10:05"));
  ASSERT_TRUE(EnterMainMenu(door));
  ASSERT_EQ(AskToReplace(door, 1), Asked::kLocked) << door.SinceMark();  // Sunset, now slot 1
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", ""));
  ASSERT_EQ(AskToReplace(door, 2), Asked::kPassword) << door.SinceMark();  // Stars
  door.Send("stars\r");
  ASSERT_TRUE(Step(door, "FileName to replace # 2: ", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
}  // namespace mm::test
