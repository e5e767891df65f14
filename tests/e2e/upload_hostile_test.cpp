// Hostile upload names and oversized files through the real door: the intrusion response,
// its log entry, and nothing changed or run outside the gallery.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Seeds a two-slot gallery, a remote caller's drop file and an empty outbox; the helpers take
// before-and-after pictures of the whole test folder so a test can show that a call changed or
// created nothing.
class HostileUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
    std::filesystem::create_directories(dir_ / "outbox");
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  // Everything under the test's directory but the files a call may change.
  std::vector<std::pair<std::string, std::string>> Unchangeable() const {
    // Snapshot pairs come keyed by a path relative to the test folder; the drop file, the
    // intrusion log and the lock file are dropped because a call may write them.
    auto files = Snapshot(dir_.path());
    std::erase_if(files, [](const auto& file) {
      return file.first == "board/door.sys" || file.first == "gallery/MURAL.KIK" ||
             file.first == "gallery/mural.lck";
    });
    return files;
  }
  // Every entry under the test's directory, to show that no command created one.
  std::vector<std::string> EntryNames() const {
    std::vector<std::string> names;
    // The recursive listing also holds folders, so even an empty folder made by a command would
    // show up.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      names.push_back(std::filesystem::relative(entry.path(), dir_.path()).string());
    }
    // Sorting makes the before/after comparison independent of the order the folder is walked in.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  std::filesystem::path config_;
};

// One hostile answer, with the keys needed to reach the file-name question from the main menu.
struct HostileCase {
  const char* label;
  const char* choice;  // the main menu key
  const char* keys;    // typed up to the file-name question
  const char* name;    // the file name typed
};

class HostileNameTest : public HostileUploadTest,
                        public ::testing::WithParamInterface<HostileCase> {};

// The hostile name is typed at the question; the door must print the intrusion lines, end without
// offering a protocol, and leave an intrusion log that is the only change.
TEST_P(HostileNameTest, EndsTheCallWithTheIntrusionResponse) {
  auto before = Unchangeable();
  auto namesBefore = EntryNames();
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  // For "R", keys "1\rsun\r" pick slot 1 and give its password, which leads to the replace
  // question.
  door.Send(GetParam().choice);
  door.Send(GetParam().keys);
  // The question depends on the menu key: 'U' asks for the upload name, any other key for the name
  // to replace.
  ASSERT_TRUE(Step(door, GetParam().choice[0] == 'U' ? "to upload?  " : "FileName to replace # ",
                   std::string(GetParam().name) + "\r"));
  // Each line must appear in this order; an empty reply only waits for it.
  for (const char* line :
       {"This is the Computer Police!", "You have attemped to enter this system illegally",
        "You have been found guilty, and therefore:", "YOU SHALL RETURN FROM WENCE YOU CAME !!!!!",
        "BYE BYE"}) {
    ASSERT_TRUE(Step(door, line, ""));
  }
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_FALSE(door.Output().find("Choose a protocol") != std::string::npos);

  // The log keeps the name in capitals, so "a/b" is expected as "A/B" and "../X" stays "../X".
  std::string upper = GetParam().name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string log = ReadFileBytes(gallery() / "MURAL.KIK");
  // The caller name comes from RemoteDoorSysLines; everything up to "This happened on " must match
  // byte for byte.
  std::string fixed =
      "\r\nAda Lovelace may have attemped enter your system illegally by entering "
      "this command,   " +
      upper + "\r\nThis happened on ";
  ASSERT_EQ(log.substr(0, fixed.size()), fixed);
  // Date and time in their fixed shape: '9' stands for any digit.
  const std::string shape = "99-99-9999 at: 99:99:99\r\n";
  const std::string stamp = log.substr(fixed.size());
  // The length is checked first, so the loop never reads past the end of `stamp`.
  bool matches = stamp.size() == shape.size();
  for (std::size_t i = 0; matches && i < shape.size(); ++i) {
    matches = shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                              : stamp[i] == shape[i];
  }
  EXPECT_TRUE(matches) << log;
  EXPECT_EQ(Unchangeable(), before);
  auto namesAfter = EntryNames();
  // The intrusion log is new after the call and is removed from the later list only; the lock file
  // may exist on either side, so it is removed from both.
  std::erase(namesAfter, "gallery/MURAL.KIK");
  std::erase(namesAfter, "gallery/mural.lck");
  std::erase(namesBefore, "gallery/mural.lck");
  EXPECT_EQ(namesAfter, namesBefore);
  // The call still ends in order: the drop file is written back.
  EXPECT_EQ(ReadDosLines(dir_ / "board" / "door.sys")[19], "GR");
}

// Six names, five at the upload question and one at the replace question; each label becomes the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileCase{"ParentDirectory", "U", "", ".."},
                      HostileCase{"UpAndOut", "U", "", "../X"},
                      HostileCase{"Slash", "U", "", "a/b"}, HostileCase{"Dot", "U", "", "."},
                      HostileCase{"Backslash", "U", "", "..\\X"},
                      HostileCase{"ReplaceParent", "R", "1\rsun\r", "../1"}),
    [](const auto& param) { return std::string(param.param.label); });

// Shares HostileCase with the intrusion tests, but these names only break the name rule and must
// not trigger the intrusion response.
class NotANameTest : public HostileUploadTest, public ::testing::WithParamInterface<HostileCase> {};

// Shell characters are no name: the caller is told what a name may be and asked again, and
// nothing runs, nothing is logged.
TEST_P(NotANameTest, IsExplainedAndAskedForAgainAndNothingRuns) {
  auto before = Unchangeable();
  auto namesBefore = EntryNames();
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send(GetParam().choice);
  door.Send(GetParam().keys);
  const char* question = GetParam().choice[0] == 'U' ? "to upload?  " : "FileName to replace # ";
  ASSERT_TRUE(Step(door, question, std::string(GetParam().name) + "\r"));
  // The caller is told what a name may be and asked the same question again, without the call
  // ending.
  ASSERT_TRUE(
      Step(door, "A name is up to 8 letters, digits or _-!#$%&'()@^{}~, then . and up to 3 more", ""));
  // An empty answer leaves the question and returns to the main menu.
  ASSERT_TRUE(Step(door, question, "\r"));  // nothing: back to the menu
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find("Computer Police"), std::string::npos);
  // Unlike the intrusion cases, no intrusion log file is made at all.
  EXPECT_FALSE(std::filesystem::exists(gallery() / "MURAL.KIK"));
  EXPECT_EQ(Unchangeable(), before);
  auto namesAfter = EntryNames();
  std::erase(namesAfter, "gallery/mural.lck");
  std::erase(namesBefore, "gallery/mural.lck");
  EXPECT_EQ(namesAfter, namesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NotANameTest,
    ::testing::Values(HostileCase{"ShellCommand", "U", "", ";touch X"},
                      HostileCase{"Substitution", "U", "", "$(id>X)"},
                      HostileCase{"Quote", "U", "", "a\"b"},
                      HostileCase{"ReplaceShellCommand", "R", "1\rsun\r", "a;touch"}),
    [](const auto& param) { return std::string(param.param.label); });

// Here the hostile name comes from the sender, not from the caller's typed answer.
struct SenderNameCase {
  const char* label;
  bool fullPath;  // the sender sends the path as given, with its way up
  bool kept;      // the picture arrives in the next slot
};

class SenderNameTest : public HostileUploadTest,
                       public ::testing::WithParamInterface<SenderNameCase> {};

// The sender names the file itself; that name never becomes a path or a command.
TEST_P(SenderNameTest, NameStaysInsideThePrivateDirectory) {
  std::string picture = MakePicture("SENT-UNDER-A-HOSTILE-NAME");
  std::filesystem::create_directories(dir_ / "outbox" / "deep");
  // The name holds a semicolon and a space; the path sent later passes through "deep/.." and so
  // resolves to this file.
  std::ofstream(dir_ / "outbox" / "a;touch X", std::ios::binary) << picture;
  auto before = Unchangeable();
  auto namesBefore = EntryNames();
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("U");
  ASSERT_TRUE(Step(door, "to upload?  ", "safe\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "START TRANSFER NOW", ""));
  auto upAndOut = (dir_ / "outbox" / "deep" / ".." / "a;touch X").string();
  std::vector<std::string> sender = {"sz", upAndOut};
  // With `fullPath`, "-f" goes right after "sz", so the sender sends the path as given, "deep/.."
  // included.
  if (GetParam().fullPath) sender.insert(sender.begin() + 1, "-f");
  EXPECT_EQ(door.RunSender(sender, 20000), 0);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");
  // Only a kept picture leads to the review, menu name and password questions; otherwise Enter
  // goes straight back to the main menu.
  if (GetParam().kept) {
    ASSERT_TRUE(Step(door, "SENT-UNDER-A-HOSTILE-NAME", ""));
    ASSERT_TRUE(Step(door, "Press (", "\r"));
    ASSERT_TRUE(Step(door, "Is this screen OK ", "Y\r"));
    ASSERT_TRUE(Step(door, "Name you want on the Menu? ", "Odd\r"));
    ASSERT_TRUE(Step(door, "Enter a Password ", "odd\r"));
  }
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);

  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  // The two seeded records, plus one when the picture is kept.
  EXPECT_EQ(records.size(), GetParam().kept ? 3u : 2u);
  EXPECT_EQ(std::filesystem::exists(gallery() / "3"), GetParam().kept);
  if (GetParam().kept) {
    EXPECT_EQ(ReadFileBytes(gallery() / "3"), picture);
  }
  auto after = Unchangeable();
  auto namesAfter = EntryNames();
  // Slot 3, its uploader entry and mural.dat are written in the kept case, so they are taken out
  // of both sides before the two are compared.
  for (auto* files : {&before, &after}) {
    std::erase_if(*files, [](const auto& file) {
      return file.first == "gallery/3" || file.first == "gallery/UPLOADERS/3" ||
             file.first == "gallery/mural.dat";
    });
  }
  for (auto* names : {&namesBefore, &namesAfter}) {
    // The UPLOADERS folder itself is in the name list too, so it is removed along with its entry.
    for (const char* written : {"gallery/3", "gallery/UPLOADERS", "gallery/UPLOADERS/3",
                                "gallery/mural.lck"}) {
      std::erase(*names, written);
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(namesAfter, namesBefore);
}

// A plain name with shell characters is kept in slot 3; a path with a way up is not kept.
INSTANTIATE_TEST_SUITE_P(Senders, SenderNameTest,
                         ::testing::Values(SenderNameCase{"ShellCharacters", false, true},
                                           SenderNameCase{"PathWithWayUp", true, false}),
                         [](const auto& param) { return std::string(param.param.label); });

// With the limit at 2048 bytes, a 4096-byte picture must be refused: nothing of it is shown and
// the gallery keeps its two records.
TEST_F(HostileUploadTest, FileOverTheSizeLimitIsRefusedAndNothingKept) {
  auto before = Unchangeable();
  auto sent = dir_ / "outbox" / "big.ans";
  std::ofstream(sent, std::ios::binary) << MakePicture("TOO-BIG", 4096);
  // The baseline is taken again after big.ans is written, so the outbox file counts as unchanged.
  before = Unchangeable();
  auto options = BoardStart(config_, gallery());
  options.env["MURAL_UPLOAD_LIMIT"] = "2048";
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("U");
  ASSERT_TRUE(Step(door, "to upload?  ", "big\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "START TRANSFER NOW", ""));
  // The sender's status is not checked; the result is judged by the door's output and the files.
  door.RunSender({"sz", sent.string()}, 20000);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  // The picture's marker text never appears, so none of the refused file was displayed.
  EXPECT_EQ(door.Output().find("TOO-BIG"), std::string::npos);
  EXPECT_EQ(Unchangeable(), before);
  EXPECT_EQ(ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat")).size(), 2u);
}

}  // namespace
}  // namespace mm::test
