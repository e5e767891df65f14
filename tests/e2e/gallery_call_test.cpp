// A whole call through the real door, started from a DOOR.SYS by a scripted caller.
#include <gtest/gtest.h>

#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

struct CallMode {
  const char* label;
  bool answersProbe;
};

class GalleryCallTest : public ::testing::TestWithParam<CallMode> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    WriteGallery(gallery(), {{"Sunset", "sun", "0", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }

  TempDir dir_;
  std::filesystem::path config_;
};

// Waits for `text` and then types `keys`.
#define STEP(door, text, keys)                                                                  \
  do {                                                                                          \
    ASSERT_TRUE((door).Expect(text)) << "waiting for " << (text) << "\n" << (door).SinceMark(); \
    (door).Send(keys);                                                                          \
  } while (0)

TEST_P(GalleryCallTest, IntroHelpViewVoteResultsAndQuit) {
  DoorProcess door(BoardStart(config_, gallery()));
  if (GetParam().answersProbe) {
    ASSERT_TRUE(door.AnswerProbe());
  }
  STEP(door, "Always available on", "");
  STEP(door, "Press (", "\r");
  STEP(door, "Do you need help? ", "Y");
  STEP(door, "fact you are a SysOp.", "");
  STEP(door, "Press (", "\r");

  STEP(door, "heck out the ANSI", "");
  STEP(door, "Your Choice? ", "C");
  STEP(door, " 80", "");
  STEP(door, "Moon", "");
  STEP(door, "Choose a number to view ", "1\r");
  STEP(door, "SUNSET-PICTURE", "");
  STEP(door, "Press (", "\r");

  STEP(door, "Your Choice? ", "V");
  STEP(door, "ee results of the vote", "");
  STEP(door, "uit to Main Menu", "");
  STEP(door, "Your Choice? ", "V");
  STEP(door, "Which ANSI gets your vote ", "2\r");
  STEP(door, "heck out the ANSI", "");
  STEP(door, "Your Choice? ", "");
  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].votes, "0");
  EXPECT_EQ(records[1].votes, "5");
  EXPECT_EQ(ReadFileBytes(gallery() / "voters.dat"), "\"Ada Lovelace\"\r\n");

  door.Send("V");
  STEP(door, "Your Choice? ", "V");
  STEP(door, "Sorry you have already voted!", "");
  STEP(door, "Press (", "\r");
  STEP(door, "Your Choice? ", "S");
  STEP(door, "Voter Results", "");
  STEP(door, "5", "");
  STEP(door, "Moon", "");
  STEP(door, "Press (", "\r");
  STEP(door, "Your Choice? ", "Q");
  STEP(door, "MURALMAKER", "");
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

  if (!GetParam().answersProbe) {
    auto afterProbe = door.Output().rfind("\x1b[6n");
    ASSERT_NE(afterProbe, std::string::npos);
    EXPECT_EQ(door.Output().find('\x1b', afterProbe + 1), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GalleryCallTest,
                         ::testing::Values(CallMode{"Ansi", true}, CallMode{"Plain", false}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm::test
