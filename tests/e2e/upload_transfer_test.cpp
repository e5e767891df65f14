// Uploading and replacing pictures through the real door with lrzsz on the caller's side.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/e2e_fixtures.h"
#include "e2e/upload_board.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Fixture over UploadBoard that adds Records(), so a test can read the gallery's slot records
// while the door is still running or after it has exited.
class UploadCallTest : public UploadBoard {
 protected:
  // Reads mural.dat afresh on each call, so the result shows whatever the door has written up to
  // that moment.
  std::vector<GalleryRecord> Records() const {
    return ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  }
};

// One upload per transfer protocol: the letter chosen at the protocol prompt, the lrzsz sender run
// on the caller's side, and the file name typed at the door.
struct SenderCase {
  const char* letter;
  const char* sender;
  const char* uploadName;  // as typed; one starting with "-" must not pass as an option
};

// Runs the same upload once for each SenderCase given to INSTANTIATE_TEST_SUITE_P below.
class UploadBySenderTest : public UploadCallTest,
                           public ::testing::WithParamInterface<SenderCase> {};

// The board starts with two pictures, so the upload must land in slot 3. The checks cover its
// record, its file and the folder listing, and then the picture is viewed through the menu.
TEST_P(UploadBySenderTest, NewPictureTakesTheNextSlotWithNoVotes) {
  // The picture carries the sender's name, so the viewing step at the end can tell that the file
  // shown is the one this protocol sent.
  std::string picture = MakePicture(std::string("UPLOADED-BY-") + GetParam().sender);
  auto sent = Outgoing("sunrise.ans", picture);
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  // Besides the typed name, the letter and the sender's command line, this passes the menu name
  // "Sunrise, Mine" and the password "rise" that the record checks below look for.
  ASSERT_TRUE(UploadFromTheMenu(door, {GetParam().uploadName, GetParam().letter,
                                       {GetParam().sender, sent.string()}, "UPLOADED-BY-",
                                       "Sunrise, Mine", "rise"}));
  // The records are read after this choice, while the door is still running; the next steps read
  // the list it brings up.
  ASSERT_TRUE(Step(door, "Your Choice? ", "C"));

  auto records = Records();
  // Two records from the starting board plus the new one at index 2.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].name, "Sunrise, Mine");
  EXPECT_EQ(records[2].votes, "0");
  // Only inequality is checked, so any stored form other than the typed password passes.
  EXPECT_NE(records[2].password, "rise") << "the password is not stored in the clear";
  EXPECT_EQ(ReadFileBytes(gallery() / "3"), picture);
  std::vector<std::string> files;
  // The exact list allows no stray files: the name typed for the upload must not be left behind,
  // and the uploader record goes under UPLOADERS with the slot's number.
  for (const auto& file : Snapshot(gallery())) files.push_back(file.first);
  EXPECT_EQ(files, (std::vector<std::string>{"1", "2", "3", "UPLOADERS/3", "mural.dat",
                                             "mural.lck"}));
  // The upload must leave none of the door's private upload folders behind.
  EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());

  // Viewing slot 3 must show the sender-tagged text, which shows that the stored file is the one
  // this protocol sent.
  ASSERT_TRUE(Step(door, "Sunrise, Mine", ""));
  ASSERT_TRUE(Step(door, "Choose a number to view ", "3\r"));
  ASSERT_TRUE(Step(door, std::string("UPLOADED-BY-") + GetParam().sender, ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
}

// Each case is named after its sender (sz, sb, sx); the names must be unique and alphanumeric for
// gtest.
INSTANTIATE_TEST_SUITE_P(Protocols, UploadBySenderTest,
                         ::testing::Values(SenderCase{"Z", "sz", "sunrise"},
                                           SenderCase{"Y", "sb", "sunrise"},
                                           SenderCase{"X", "sx", "-help"}),
                         [](const auto& param) { return std::string(param.param.sender); });

// Slot 1 of the starting board opens with "sun". The replacement swaps the picture file in place
// and leaves mural.dat unchanged byte for byte.
TEST_F(UploadCallTest, ReplaceWithTheRightPasswordKeepsTheRecord) {
  std::string before = ReadFileBytes(gallery() / "mural.dat");
  std::string picture = MakePicture("REPLACEMENT-PICTURE");
  auto sent = Outgoing("newsun.ans", picture);
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("R");
  ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "1\r"));
  ASSERT_TRUE(Step(door, "Please enter Password: ", "sun\r"));
  ASSERT_TRUE(Step(door, "FileName to replace # 1: ", "newsun\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "START UPLOAD OF REPLACEMENT FILE NOW!", ""));
  // The sz process must exit with 0; RunSender returns its exit code.
  EXPECT_EQ(door.RunSender({"sz", sent.string()}, 20000), 0);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");  // past the new picture
  ASSERT_TRUE(Step(door, "Is this screen OK ", "Y\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_EQ(ReadFileBytes(gallery() / "1"), picture);
  // Compared with the bytes read before the call: a replace changes no name, vote or password.
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), before);
  // The name typed for the replacement must not be left as a file in the gallery.
  EXPECT_FALSE(std::filesystem::exists(gallery() / "newsun"));
  EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());
}

// The password given at upload is stored hashed; it still opens the slot, in its exact case only.
TEST_F(UploadCallTest, UploadedSlotOpensWithItsOwnPassword) {
  std::string first = MakePicture("FIRST-PICTURE");
  std::string second = MakePicture("SECOND-PICTURE");
  auto firstFile = Outgoing("first.ans", first);
  auto secondFile = Outgoing("second.ans", second);
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  ASSERT_TRUE(UploadFromTheMenu(
      door, {"first", "Z", {"sz", firstFile.string()}, "FIRST-PICTURE", "Mine", "Secret", ""}));

  // "secret" differs from the stored "Secret" only in case and must be refused.
  ASSERT_TRUE(Step(door, "Your Choice? ", "R"));
  ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "3\r"));
  ASSERT_TRUE(Step(door, "Please enter Password: ", "secret\r"));
  ASSERT_TRUE(Step(door, "GIVE YOU ANOTHER CHANCE AT IT !!", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));

  ASSERT_TRUE(Step(door, "Your Choice? ", "R"));
  ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "3\r"));
  ASSERT_TRUE(Step(door, "Please enter Password: ", "Secret\r"));
  // Reaching the file name prompt shows that the exact-case password was accepted.
  ASSERT_TRUE(Step(door, "FileName to replace # 3: ", "second\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "START UPLOAD OF REPLACEMENT FILE NOW!", ""));
  EXPECT_EQ(door.RunSender({"sz", secondFile.string()}, 20000), 0);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");
  ASSERT_TRUE(Step(door, "Is this screen OK ", "Y\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_EQ(ReadFileBytes(gallery() / "3"), second);
  EXPECT_EQ(Records().size(), 3u);
  // Only the lowercase try is logged: one CR LF framed line with the caller's name and slot 3. The
  // accepted try adds nothing.
  EXPECT_EQ(ReadFileBytes(gallery() / "MURAL.KIK"),
            "\r\nAda  failed password request for file number  3 \r\n");
}

// "Sun" differs from slot 1's password "sun" only in case.
TEST_F(UploadCallTest, WrongPasswordIsLoggedAndWarned) {
  auto before = Snapshot(gallery());
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("R");
  ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "1\r"));
  ASSERT_TRUE(Step(door, "Please enter Password: ", "Sun\r"));
  // Each line of the warning must be shown before the press-enter prompt.
  for (const char* line :
       {"This is the Computer Police!",
        "You have attemped to replace a file in this system illegally",
        "You've been found guilty of being stupid for not remembering your password:",
        "Since the SYSOP is such a nice guy, he will:", "GIVE YOU ANOTHER CHANCE AT IT !!"}) {
    ASSERT_TRUE(Step(door, line, ""));
  }
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_EQ(ReadFileBytes(gallery() / "MURAL.KIK"),
            "\r\nAda  failed password request for file number  1 \r\n");
  // The failure is also counted for the slot, across calls.
  EXPECT_EQ(ReadDosLines(gallery() / "guesses.dat").size(), 1u);
  auto after = Snapshot(gallery());
  // Only the log, the lock file and the guess count may change. Every other file must match the
  // snapshot, so a refused password writes no picture or record.
  std::erase_if(after, [](const auto& file) {
    return file.first == "MURAL.KIK" || file.first == "mural.lck" || file.first == "guesses.dat";
  });
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace mm::test
