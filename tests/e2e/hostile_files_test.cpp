// The real door among files planted by someone else on the machine: links where the
// gallery's files should be, FIFOs and devices where the door reads, and a board whose drop
// file is private or is a link to the board's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "dropfile/pcboard_images.h"
#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSecret = "TOP-SECRET-LINE\r\n";

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    fs::create_directories(dir_ / "elsewhere");
    WriteBytesTo(secret(), std::string(kSecret));
    WriteGallery(gallery(), {{"Sunset", "sun", "0", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  fs::path gallery() const { return dir_ / "gallery"; }
  fs::path secret() const { return dir_ / "elsewhere" / "secret"; }

  // The door's error log holds one error line.
  void ExpectErrorLogged() {
    std::string log = ReadFileBytes(gallery() / "LINTEL.ERR");
    EXPECT_NE(log.find("Lintel: ERROR #"), std::string::npos) << log;
  }

  TempDir dir_;
  fs::path config_;
};

TEST_F(HostileFilesTest, APictureLinkedToAnotherFileIsNeverSent) {
  fs::remove(gallery() / "1");
  fs::create_symlink(secret(), gallery() / "1");
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("C");
  ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find("TOP-SECRET"), std::string::npos);
  ExpectErrorLogged();
  EXPECT_TRUE(fs::is_symlink(gallery() / "1"));
  EXPECT_EQ(ReadFileBytes(secret()), kSecret);
}

TEST_F(HostileFilesTest, ALinkAtTheBackupNameIsRemovedAndItsTargetLeftAlone) {
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  // Planted while the call runs, after the start-up clean-up.
  fs::create_symlink(secret(), gallery() / "Muralbak.dat");
  ASSERT_TRUE(Step(door, "", "V"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Which ANSI gets your vote ", "2\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(ReadFileBytes(secret()), kSecret);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(gallery() / "mural.dat")));
  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].votes, "5");
  EXPECT_FALSE(fs::exists(fs::symlink_status(gallery() / "Muralbak.dat")));
}

// A link at a gallery file's name ends the call with an error the sysop can read, and the
// file it names is neither read nor written.
TEST_F(HostileFilesTest, ALinkAtAGalleryFilesNameIsAnErrorNeverFollowed) {
  struct Case {
    std::string name;
    bool reachesMenu;  // the door reads the file only at the vote
  };
  for (const Case& c : {Case{"mural.dat", false}, Case{"mural.lck", false},
                        Case{"voters.dat", true}, Case{"MURAL.KIK", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove(gallery() / "LINTEL.ERR");
    fs::path kept = dir_ / "kept";
    if (fs::exists(gallery() / c.name)) fs::rename(gallery() / c.name, kept);
    fs::create_symlink(secret(), gallery() / c.name);
    DoorProcess door(BoardStart(config_, gallery()));
    if (c.reachesMenu) {
      ASSERT_TRUE(EnterMainMenu(door));
      if (c.name == "MURAL.KIK") {
        // A wrong password is logged there.
        ASSERT_TRUE(Step(door, "", "R"));
        ASSERT_TRUE(Step(door, "wish to replace? ", "1\r"));
        ASSERT_TRUE(Step(door, "Password: ", "wrong\r"));
      } else {
        ASSERT_TRUE(Step(door, "", "V"));
        ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
      }
    }
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(door.Output().find("TOP-SECRET"), std::string::npos);
    ExpectErrorLogged();
    EXPECT_EQ(ReadFileBytes(secret()), kSecret);
    EXPECT_TRUE(fs::is_symlink(gallery() / c.name));
    fs::remove(gallery() / c.name);
    if (fs::exists(kept)) fs::rename(kept, gallery() / c.name);
  }
}

TEST_F(HostileFilesTest, APrivateDropFileComesBackPrivate) {
  fs::path dropFile = dir_ / "board" / "door.sys";
  ASSERT_EQ(::chmod(dropFile.c_str(), 0600), 0);
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(QuitAtOnce(door));
  EXPECT_EQ(door.WaitExit(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(dropFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, ::getuid());
  EXPECT_NE(ReadDosLines(dropFile), RemoteDoorSysLines()) << "not written back";
}

TEST_F(HostileFilesTest, ANodesDropFileLinkedToTheBoardsFileWritesTheBoardsFile) {
  fs::path boardFile = dir_ / "board" / "door.sys";
  fs::create_directories(dir_ / "node");
  fs::create_symlink(boardFile, dir_ / "node" / "door.sys");
  WriteDosLines(dir_ / "node" / "mural.cfg", {(dir_ / "node" / "DOOR.SYS").string(), "Test Board",
                                              "Sam", "Sysop"});
  DoorProcess door(BoardStart(dir_ / "node" / "mural.cfg", gallery()));
  ASSERT_TRUE(QuitAtOnce(door));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "node" / "door.sys"));
  ExpectRemoteDoorSysWrittenBack(boardFile, dir_ / "node");
}

// A board name written into the voters list must never read back as someone else's.
TEST_F(HostileFilesTest, AQuotedBoardNameCannotSpendAnotherCallersVote) {
  // Votes for slot 2 and waits for `answer`; a name already listed is refused at once.
  auto callAndVote = [&](const std::string& userName, bool listed, std::string_view answer) {
    auto lines = RemoteDoorSysLines();
    lines[9] = userName;
    auto config = WriteBoardFiles(dir_ / "board", "door.sys", lines);
    DoorProcess door(BoardStart(config, gallery()));
    EXPECT_TRUE(EnterMainMenu(door));
    door.Send("V");
    EXPECT_TRUE(Step(door, "Your Choice? ", "V"));
    if (!listed) {
      EXPECT_TRUE(Step(door, "Which ANSI gets your vote ", "2\r"));
    }
    EXPECT_TRUE(door.Expect(answer)) << door.Output();
    door.HangUp();
    EXPECT_EQ(door.WaitExit(), 0);
  };
  auto votesOfSlot2 = [&] {
    return ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"))[1].votes;
  };
  callAndVote("Mallory\",\"Alice Smith", false, "heck out the ANSI");
  EXPECT_EQ(votesOfSlot2(), "5");
  for (const auto& voter : ParseItems(ReadFileBytes(gallery() / "voters.dat"))) {
    EXPECT_NE(voter, "Alice Smith");
  }
  callAndVote("Alice Smith", false, "heck out the ANSI");
  EXPECT_EQ(votesOfSlot2(), "6");
  callAndVote("Mallory\",\"Alice Smith", true, "Sorry you have already voted!");
  EXPECT_EQ(votesOfSlot2(), "6");
}

// Files that are not regular files where the door reads: each call ends at once with an
// error line in LINTEL.ERR, instead of hanging or reading for ever.
TEST_F(HostileFilesTest, AFifoOrDeviceWhereTheDoorReadsEndsTheCallPromptly) {
  struct Case {
    std::string label;
    std::function<void()> plant;
  };
  auto fifoAt = [](const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
  };
  const Case cases[] = {
      {"configuration on a FIFO", [&] { fifoAt(config_); }},
      {"configuration linked to /dev/zero",
       [&] {
         fs::remove(config_);
         fs::create_symlink("/dev/zero", config_);
       }},
      {"gallery file on a FIFO", [&] { fifoAt(gallery() / "mural.dat"); }},
      {"drop file on a FIFO", [&] { fifoAt(dir_ / "board" / "door.sys"); }},
      {"PCBOARD.DAT on a FIFO",
       [&] {
         WriteBytesTo(dir_ / "board" / "pcboard.sys", AsString(PcboardSysImage()));
         fifoAt(dir_ / "board" / "pcboard.dat");
         std::string dosPath = (dir_ / "board" / "PCBOARD.SYS").string();
         WriteDosLines(config_, {dosPath, "Test Board", "Sam", "Sysop"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    fs::remove(gallery() / "LINTEL.ERR");
    c.plant();
    auto start = std::chrono::steady_clock::now();
    DoorProcess door(BoardStart(config_, gallery()));
    EXPECT_EQ(door.WaitExit(20000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    ExpectErrorLogged();
    fs::remove_all(dir_ / "board");
    fs::remove(gallery() / "mural.dat");
  }
}

}  // namespace
}  // namespace mm::test
