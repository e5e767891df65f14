// Pictures carrying SAUCE records through the real door: the uploader sees the picture's title
// and author with the question whether it is right, and no caller gets the record or its
// comments, whether or not a Ctrl-Z stands before them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/caller_terminal.h"
#include "e2e/e2e_fixtures.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

std::filesystem::path ArtFixture(const char* name) {
  return std::filesystem::path(SourceDir()) / "tests/fixtures/art" / name;
}

// bs-ansilove.ans's own record: title "ansilove", author "burps".
std::string FixtureRecord() {
  const std::string bytes = ReadFileBytes(ArtFixture("bs-ansilove.ans"));
  return bytes.substr(bytes.size() - 128);
}

// `art` signed with that record: after a Ctrl-Z or not, with a comment block of `comments`
// lines or none.
std::string Signed(const std::string& art, bool ctrlZ, int comments) {
  std::string record = FixtureRecord();
  record[104] = static_cast<char>(comments);
  std::string block;
  if (comments > 0) block = "COMNT";
  for (int i = 0; i < comments; ++i) block += std::string(64, static_cast<char>('p' + i));
  return art + (ctrlZ ? "\x1a" : "") + block + record;
}

bool HasSauceBytes(const std::string& output) {
  return output.find("SAUCE00") != std::string::npos || output.find("COMNT") != std::string::npos;
}

class SauceCall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }

  TempDir dir_;
  std::filesystem::path config_;
};

TEST_F(SauceCall, TheUploadersConfirmationShowsTitleAndAuthorOnALineOfTheirOwn) {
  WriteGallery(gallery(), {{"Sunset", "sun", "0", "SUNSET-PICTURE\r\n"}});
  DoorProcess door(BoardStart(config_, gallery()));
  CallerTerminal terminal(door, CallerCharsetUsed::kCp437, true);
  for (auto [text, keys] : {std::pair{"Press (", "\r"}, {"Do you need help? ", "N"},
                            {"Your Choice? ", "U"}, {"to upload?  ", "ALOVE\r"},
                            {"Choose a protocol ", "Z\r"}}) {
    ASSERT_TRUE(terminal.Step(text, keys));
  }
  ASSERT_TRUE(door.Expect("START TRANSFER NOW"));
  EXPECT_EQ(door.RunSender({"sz", ArtFixture("bs-ansilove.ans").string()}, 20000), 0);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");  // past "Transfer complete!"
  // 23 rows: whole on the caller's 25-row screen, the pause under it.
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(door.Expect("Is this screen OK"));
  ASSERT_TRUE(terminal.WaitForText("Is this screen OK"));

  // Centred, alone on its row.
  const std::string credit = "\"ansilove\" by burps";
  const std::string row21 = terminal.Row(21);
  const auto first = row21.find_first_not_of(' ');
  ASSERT_NE(first, std::string::npos) << terminal.Screen();
  EXPECT_EQ(row21.substr(first, row21.find_last_not_of(' ') + 1 - first), credit)
      << terminal.Screen();
  // Centred by the printer's own rule: as many blanks before it as after, give or take the
  // printer's rounding.
  const int after = 80 - static_cast<int>(first + credit.size());
  EXPECT_LE(std::abs(static_cast<int>(first) - after), 4) << row21;
  EXPECT_NE(terminal.Row(22).find("Is this screen OK"), std::string::npos) << terminal.Screen();
  EXPECT_FALSE(HasSauceBytes(door.Output()));

  ASSERT_TRUE(Step(door, "", "N\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
}

// X and YMODEM pad the last block; the gallery keeps the picture as it was sent, its record
// at the end where every reader of SAUCE looks.
TEST_F(SauceCall, AnXOrYmodemUploadKeepsItsRecordAtTheEnd) {
  const std::string fixture = ReadFileBytes(ArtFixture("bs-ansilove.ans"));
  ASSERT_NE(fixture.size() % 128, 0u) << "the fixture must leave padding in the last block";
  for (auto [letter, sender] : {std::pair{"X", "sx"}, {"Y", "sb"}}) {
    TempDir dir;
    const auto galleryDir = dir.path() / "gallery";
    std::filesystem::create_directories(galleryDir);
    WriteGallery(galleryDir, {{"Sunset", "sun", "0", "SUNSET-PICTURE\r\n"}});
    DoorProcess door(BoardStart(config_, galleryDir));
    CallerTerminal terminal(door, CallerCharsetUsed::kCp437, true);
    for (auto [text, keys] : {std::pair<const char*, std::string>{"Press (", "\r"},
                              {"Do you need help? ", "N"},
                              {"Your Choice? ", "U"},
                              {"to upload?  ", "ALOVE\r"},
                              {"Choose a protocol ", std::string(letter) + "\r"}}) {
      ASSERT_TRUE(terminal.Step(text, keys)) << sender;
    }
    ASSERT_TRUE(door.Expect("START TRANSFER NOW")) << sender;
    EXPECT_EQ(door.RunSender({sender, ArtFixture("bs-ansilove.ans").string()}, 20000), 0);
    ASSERT_TRUE(WaitForTransferEnd(door)) << sender;
    door.Send("\r");  // past "Transfer complete!"
    ASSERT_TRUE(Step(door, "Press (", "\r")) << sender;
    ASSERT_TRUE(terminal.WaitForText("Is this screen OK")) << sender;
    EXPECT_NE(terminal.Screen().find("\"ansilove\" by burps"), std::string::npos)
        << sender << "\n" << terminal.Screen();
    ASSERT_TRUE(Step(door, "", "Y\r"));
    ASSERT_TRUE(Step(door, "Name you want on the Menu? ", "Alove\r")) << sender;
    ASSERT_TRUE(Step(door, "Enter a Password ", "pw\r")) << sender;
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q")) << sender;
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(ReadFileBytes(galleryDir / "2"), fixture) << sender;
  }
}

TEST_F(SauceCall, ViewingSendsTheArtWithoutTheRecordOrItsComments) {
  // 17 lines, unsigned, filling 29 rows: two pages on the caller's 25-row screen.
  const std::string art = ReadFileBytes(ArtFixture("cl-al02.ans"));
  const std::string animation = "\x1b[0m\x1b[Aframe 1\r\n\x1b[Aframe 2\r\n A N S i";
  struct Slot {
    const char* what;
    std::string picture;
    bool paged;
  };
  const std::vector<Slot> slots = {
      {"after a Ctrl-Z", Signed(art, true, 0), true},
      {"no Ctrl-Z", Signed(art, false, 0), true},
      {"comments, no Ctrl-Z", Signed(art, false, 2), true},
      {"animation, comments, no Ctrl-Z", Signed(animation, false, 3), false},
  };
  std::vector<GallerySlot> records;
  for (const Slot& slot : slots) records.push_back({slot.what, "pw", "0", slot.picture});
  WriteGallery(gallery(), records);
  DoorProcessOptions options = BoardStart(config_, gallery());
  options.env["MURAL_ANIMATION_BPS"] = "0";
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));

  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::size_t shownFrom = door.Output().size();
    door.Send("C");
    ASSERT_TRUE(Step(door, "Choose a number to view ", std::to_string(i + 1) + "\r"));
    if (slots[i].paged) {
      ASSERT_TRUE(Step(door, "to Exit", "\r")) << slots[i].what;
    }
    ASSERT_TRUE(Step(door, "to Continue ", "\r")) << slots[i].what;
    ASSERT_TRUE(door.Expect("Your Choice? ")) << slots[i].what;
    const std::string shown = door.Output().substr(shownFrom);
    EXPECT_NE(shown.find("A N S i"), std::string::npos) << slots[i].what;
    EXPECT_FALSE(HasSauceBytes(shown)) << slots[i].what;
    EXPECT_EQ(shown.find("burps"), std::string::npos) << slots[i].what;
    EXPECT_EQ(shown.find('\x1a'), std::string::npos) << slots[i].what;
  }
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
}  // namespace mm::test
