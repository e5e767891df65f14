// A whole call through the real door, started from a DOOR.SYS by a scripted caller.
#include <gtest/gtest.h>

#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// One way the scripted caller behaves: answersProbe chooses whether it replies to the terminal
// probe, and label names the test instance.
struct CallMode {
  const char* label;
  bool answersProbe;
};

// Each instance writes a two-slot gallery and a board folder whose door.sys is built from
// RemoteDoorSysLines; config_ is the configuration path WriteBoardFiles returns for it.
class GalleryCallTest : public ::testing::TestWithParam<CallMode> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    // Sunset starts with 0 votes and Moon with 4, so one vote for slot 2 must leave them at 0 and
    // 5.
    WriteGallery(gallery(), {{"Sunset", "sun", "0", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }

  TempDir dir_;
  std::filesystem::path config_;
};

TEST_P(GalleryCallTest, IntroHelpViewVoteResultsAndQuit) {
  DoorProcess door(BoardStart(config_, gallery()));
  if (GetParam().answersProbe) {
    ASSERT_TRUE(door.AnswerProbe());
  }
  // A Step with empty keys only waits for the text. Each Step waits before it sends, so keys never
  // reach a prompt that is not on screen yet.
  ASSERT_TRUE(Step(door, "Always available on", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Do you need help? ", "Y"));
  ASSERT_TRUE(Step(door, "fact you are a SysOp.", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));

  ASSERT_TRUE(Step(door, "heck out the ANSI", ""));
  ASSERT_TRUE(Step(door, "Your Choice? ", "C"));
  ASSERT_TRUE(Step(door, " 80", ""));
  ASSERT_TRUE(Step(door, "Moon", ""));
  ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
  ASSERT_TRUE(Step(door, "SUNSET-PICTURE", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));

  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "ee results of the vote", ""));
  ASSERT_TRUE(Step(door, "uit to Main Menu", ""));
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Which ANSI gets your vote ", "2\r"));
  ASSERT_TRUE(Step(door, "heck out the ANSI", ""));
  // Waiting for the menu prompt again before reading the files gives the door time to write the
  // vote first.
  ASSERT_TRUE(Step(door, "Your Choice? ", ""));
  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].votes, "0");
  EXPECT_EQ(records[1].votes, "5");
  // voters.dat holds one quoted name line with CRLF: the caller from the drop file.
  EXPECT_EQ(ReadFileBytes(gallery() / "voters.dat"), "\"Ada Lovelace\"\r\n");

  // V reopens the vote menu; the second V is refused, and voters.dat still has its single line
  // after the call.
  door.Send("V");
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Sorry you have already voted!", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "S"));
  ASSERT_TRUE(Step(door, "Voter Results", ""));
  ASSERT_TRUE(Step(door, "5", ""));
  ASSERT_TRUE(Step(door, "Moon", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  ASSERT_TRUE(Step(door, "MURALMAKER", ""));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(ReadFileBytes(gallery() / "voters.dat"), "\"Ada Lovelace\"\r\n");

  auto written = ReadDosLines(dir_ / "board" / "door.sys");
  auto expected = NormalisedDoorSys(RemoteDoorSysLines());
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (i == 18) continue;
    EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
  }
  // The minutes left at exit: a minute may have turned during the call.
  EXPECT_TRUE(written[18] == "60" || written[18] == "59") << written[18];

  // In plain mode no escape follows the last probe, and the vote menu's letters appear with their
  // brackets intact.
  if (!GetParam().answersProbe) {
    auto afterProbe = door.Output().rfind("\x1b[6n");
    ASSERT_NE(afterProbe, std::string::npos);
    EXPECT_EQ(door.Output().find('\x1b', afterProbe + 1), std::string::npos);
    // Without colours the vote menu's letters read plainly.
    for (const char* line :
         {"[V]ote for your Favorite", "[S]ee results of the vote", "[Q]uit to Main Menu"}) {
      EXPECT_NE(door.Output().find(line), std::string::npos) << line;
    }
  }
}

// The third argument names the instances Ansi and Plain after each mode's label.
INSTANTIATE_TEST_SUITE_P(Modes, GalleryCallTest,
                         ::testing::Values(CallMode{"Ansi", true}, CallMode{"Plain", false}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm::test
