// The real door on data older doors, disk faults and boards left behind: voters lines with a
// stray quote, a record without a password, a gallery file cut short, a drop file with two
// names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

class OldDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    WriteGallery(gallery(), {{"Sunset", "sun", "0", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  fs::path gallery() const { return dir_ / "gallery"; }
  // The board's start, a minute after the caller's logon (10:00) by the door's clock.
  static DoorProcessOptions Start(const fs::path& config, const fs::path& galleryDir) {
    return UnderFakeTime(BoardStart(config, galleryDir), "@2026-12-01 10:01:00");
  }
  std::string VotesOf(std::size_t slot) const {
    return ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"))[slot - 1].votes;
  }

  TempDir dir_;
  fs::path config_;
};

// An older door wrote `Ada Lovelace" Jr` as "Ada Lovelace" Jr": that line is that caller's
// vote, not Ada Lovelace's, and the quote it leaves open never reaches the next line's.
TEST_F(OldDataTest, AVotersLineWithAStrayQuoteSpendsOnlyItsOwnVote) {
  WriteBytesTo(gallery() / "voters.dat",
               "\"Ada Lovelace\" Jr\"\r\n\"Zed\"\"\r\n\"Bob Smith\"\r\n");
  DoorProcess door(Start(config_, gallery()));  // the caller is Ada Lovelace
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("V");
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Which ANSI gets your vote ", "2\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));  // the main menu
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));  // the vote menu
  ASSERT_TRUE(Step(door, "Sorry you have already voted!", ""));
  door.HangUp();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(VotesOf(2), "5");
  EXPECT_EQ(ReadFileBytes(gallery() / "voters.dat"),
            "\"Ada Lovelace\" Jr\"\r\n\"Zed\"\"\r\n\"Bob Smith\"\r\n\"Ada Lovelace\"\r\n");
}

// A record whose password field is empty (cut short, or typed in by hand) is no open door.
TEST_F(OldDataTest, AnEmptyPasswordFieldNeverOpensOnAnEmptyAnswer) {
  WriteGallery(gallery(), {{"Blank", "", "0", "BLANK-PICTURE\r\n"}});
  DoorProcess door(Start(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("R");
  ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "1\r"));
  ASSERT_TRUE(Step(door, "Please enter Password: ", "\r"));
  ASSERT_TRUE(Step(door, "GIVE YOU ANOTHER CHANCE AT IT !!", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find("FileName to replace"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(gallery() / "1"), "BLANK-PICTURE\r\n");
}

// A disk fault cut mural.dat inside its third record: the fourth caller's picture has no
// record now. The next door's start moves it aside, tells LINTEL.ERR, and the sysop adds it
// back with the tool, byte for byte.
TEST_F(OldDataTest, PicturesPastAGalleryFileCutShortAreSetAsideForTheSysop) {
  WriteGallery(gallery(), {{"One", "a", "0", "ONE\r\n"},
                           {"Two", "b", "0", "TWO\r\n"},
                           {"Three", "c", "0", "THREE\r\n"},
                           {"Four", "d", "0", MakePicture("FOURTH-CALLERS-ART")}});
  std::string whole = ReadFileBytes(gallery() / "mural.dat");
  WriteBytesTo(gallery() / "mural.dat", whole.substr(0, whole.find("\"Three\"") + 4));
  DoorProcess door(Start(config_, gallery()));
  ASSERT_TRUE(QuitAtOnce(door));
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_FALSE(fs::exists(gallery() / "4"));
  EXPECT_EQ(ReadFileBytes(gallery() / "UNLISTED" / "4"), MakePicture("FOURTH-CALLERS-ART"));
  EXPECT_EQ(ReadFileBytes(gallery() / "LINTEL.ERR"),
            "MURALMAKER: picture 4 had no record in mural.dat; set aside as UNLISTED/4 "
            "(muralmaker-gallery add puts it back)\r\n");

  ToolResult listed = RunGalleryTool(gallery(), {"check"});
  EXPECT_EQ(listed.out.find("picture 4"), std::string::npos) << listed.out;
  ToolResult added =
      RunGalleryTool(gallery(), {"add", (gallery() / "UNLISTED" / "4").string(), "Four"}, "d\n");
  ASSERT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "added as slot 4\n");
  EXPECT_EQ(ReadFileBytes(gallery() / "4"), MakePicture("FOURTH-CALLERS-ART"));
}

// A board that hard-links each node's drop file to its own reads the written-back file
// under its own name; both names stay one file.
TEST_F(OldDataTest, AHardLinkedDropFileIsWrittenBackUnderEveryName) {
  fs::path boardFile = dir_ / "board" / "door.sys";
  fs::create_directories(dir_ / "node");
  fs::create_hard_link(boardFile, dir_ / "node" / "door.sys");
  WriteDosLines(dir_ / "node" / "mural.cfg",
                {(dir_ / "node" / "DOOR.SYS").string(), "Test Board", "Sam", "Sysop"});
  DoorProcess door(Start(dir_ / "node" / "mural.cfg", gallery()));
  ASSERT_TRUE(QuitAtOnce(door));
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_TRUE(fs::equivalent(boardFile, dir_ / "node" / "door.sys"));
  EXPECT_EQ(fs::hard_link_count(boardFile), 2u);
  ExpectRemoteDoorSysWrittenBack(boardFile, dir_ / "node");
}

}  // namespace
}  // namespace mm::test
