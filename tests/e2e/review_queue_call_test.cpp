// A board with MURAL_REVIEW=1: callers upload with real lrzsz through the real door, the
// pictures wait, and the sysop's real muralmaker-gallery puts one on the wall and deletes
// another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/upload_board.h"
#include "e2e/png_pixels.h"
#include "e2e/screen_rows.h"
#include "mural/gallery_items.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

using ::testing::HasSubstr;

// The notice a caller gets after an upload under review, expected alone on the eleventh screen row
// (rows[10]) with only blanks around it.
constexpr const char* kWaits = "Your picture waits for the sysop to look at it.";

// Adds to UploadBoard a door started with review on, a listing of the REVIEW folder, and a whole
// menu-to-menu upload that returns the screen shown after the password.
class ReviewQueueCallTest : public UploadBoard {
 protected:
  // The door as the board starts it with review on, its clock at a known evening.
  DoorProcessOptions ReviewingDoor() {
    DoorProcessOptions options = BoardStart(config_, gallery());
    // The door reads this from its environment; without it the uploads below would go straight
    // into slots.
    options.env["MURAL_REVIEW"] = "1";
    // The fixed clock makes every review entry carry 2026-12-13 21:05, which the pending list and
    // the approved slot's details are later compared against.
    return UnderFakeTime(std::move(options), "@2026-12-13 21:05:00");
  }
  std::vector<std::string> ReviewFiles() const {
    std::vector<std::string> names;
    // Only the names (each Snapshot entry's first member) are kept, so the check after approve and
    // reject compares a plain list.
    for (const auto& file : Snapshot(gallery() / "REVIEW")) names.push_back(file.first);
    return names;
  }
  // One whole upload from the main menu, back at the main menu; the screen the caller is
  // shown after the password is returned.
  std::vector<std::string> Upload(DoorProcess& door, const std::filesystem::path& file,
                                  const char* letter, const std::vector<std::string>& sender,
                                  const std::string& marker, const std::string& menuName) {
    // The password "secret" given here is the one that later opens the slot this upload is
    // approved into.
    EXPECT_TRUE(UploadFromTheMenu(
        door, {file.stem().string(), letter, sender, marker, menuName, "secret"}));
    // The mark is taken only after the upload's own prompts, so ScreenRows interprets just the
    // screen drawn after the password.
    std::size_t from = OutputMark(door);
    // Waiting for the pause prompt makes sure the whole notice screen has arrived before it is
    // read back.
    EXPECT_TRUE(door.Expect("Press ("));
    auto rows = ScreenRows(door, from);
    door.Send("\r");
    // Returning at the main menu lets the next Upload call start from the same place.
    EXPECT_TRUE(door.Expect("Your Choice? "));
    return rows;
  }
};

TEST_F(ReviewQueueCallTest, UploadsWaitUntilTheSysopApprovesOrRejectsThem) {
  std::string picture = MakePicture("REVIEWED-SUNRISE");
  std::string rejected = MakePicture("REJECTED-SCRIBBLE");
  auto first = Outgoing("sunrise.ans", picture);
  auto second = Outgoing("scribble.ans", rejected);
  // Compared after the calls: uploads that wait for review must leave the gallery index byte for
  // byte as it was.
  std::string galleryBefore = ReadFileBytes(gallery() / "mural.dat");
  {
    DoorProcess door(ReviewingDoor());
    ASSERT_TRUE(EnterMainMenu(door));
    auto rows = Upload(door, first, "Z", {"sz", first.string()}, "REVIEWED-SUNRISE", "Sunrise");
    // A cleared screen with the notice in the middle and the Enter prompt under it.
    ASSERT_GE(rows.size(), 23u);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      // Leading blanks are cut; a row of blanks only makes find_first_not_of give npos, so substr
      // starts at the row's end and yields "", e.g. "    " becomes "".
      std::string text = rows[row].substr(rows[row].find_first_not_of(' ') == std::string::npos
                                              ? rows[row].size()
                                              : rows[row].find_first_not_of(' '));
      if (row == 10) {
        // Trailing blanks are trimmed too, so the notice must match exactly, with no other text on
        // that row.
        EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), kWaits);
      } else if (row != 22) {
        EXPECT_EQ(text, "") << "row " << row + 1;
      }
    }
    // The second picture goes by XMODEM; only its place in the queue is checked, not its screen.
    Upload(door, second, "X", {"sx", second.string()}, "REJECTED-SCRIBBLE", "Scribble");
    door.Send("Q");
    EXPECT_EQ(door.WaitExit(), 0);
  }
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), galleryBefore);
  // Slot file "3" does not exist yet; approval later creates it.
  EXPECT_FALSE(std::filesystem::exists(gallery() / "3"));

  ToolResult pending = RunGalleryTool(gallery(), {"pending"});
  ASSERT_EQ(pending.code, 0) << pending.err;
  // Entries are numbered in upload order, each with menu name, uploader, upload time, size and
  // protocol, then a count line.
  EXPECT_EQ(pending.out,
            "  1  Sunrise          by Ada Lovelace " + std::string("2026-12-13 21:05") +
                "  1024 bytes  ZMODEM\n"
                "  2  Scribble         by Ada Lovelace 2026-12-13 21:05  1024 bytes  XMODEM\n"
                "2 pictures wait\n");

  // The sysop looks at the first before it goes on the wall: a PNG, as the web page draws.
  auto previews = dir_ / "previews";
  ToolResult preview = RunGalleryTool(gallery(), {"preview", "1", previews.string()});
  ASSERT_EQ(preview.code, 0) << preview.err;
  // 80 columns of the 8-pixel font, and a 16-pixel row per line of the picture.
  const int height = 16 * static_cast<int>(std::count(picture.begin(), picture.end(), '\n'));
  EXPECT_EQ(preview.out, (previews / "review-1.png").string() + ": 640 x " +
                             std::to_string(height) + " pixels\n");
  Pixels drawn = ReadPng(previews / "review-1.png");
  EXPECT_EQ(drawn.width, 640);
  EXPECT_EQ(drawn.height, height);
  // One 0xRRGGBB value per pixel; an unreadable file would leave rgb empty and fail here.
  EXPECT_EQ(drawn.rgb.size(), static_cast<std::size_t>(640 * height));
  // Only the error text is compared for an entry number that does not exist.
  EXPECT_EQ(RunGalleryTool(gallery(), {"preview", "9", previews.string()}).err,
            "muralmaker-gallery: preview: no review entry 9\n");

  ToolResult approve = RunGalleryTool(gallery(), {"approve", "1"});
  ASSERT_EQ(approve.code, 0) << approve.err;
  EXPECT_EQ(approve.out, "review entry 1 approved as slot 3\n");
  ToolResult reject = RunGalleryTool(gallery(), {"reject", "2"});
  ASSERT_EQ(reject.code, 0) << reject.err;
  // Approving and rejecting both take an entry's files out, leaving only "last".
  EXPECT_EQ(ReviewFiles(), std::vector<std::string>{"last"});
  EXPECT_EQ(RunGalleryTool(gallery(), {"pending"}).out, "nothing waits\n");

  EXPECT_EQ(ReadFileBytes(gallery() / "3"), picture);
  ToolResult show = RunGalleryTool(gallery(), {"show", "3"});
  EXPECT_THAT(show.out, HasSubstr("Menu name:    Sunrise\n"));
  EXPECT_THAT(show.out, HasSubstr("Uploaded by:  Ada Lovelace\n"));
  EXPECT_THAT(show.out, HasSubstr("Uploaded on:  2026-12-13 21:05\n"));
  EXPECT_THAT(show.out, HasSubstr("Protocol:     ZMODEM\n"));
  // The slot's details record the review entry it came from.
  EXPECT_THAT(show.out, HasSubstr("approved from review entry 1"));

  // The caller's password from the upload opens the approved slot.
  DoorProcess door(BoardStart(config_, gallery()));
  // A door without MURAL_REVIEW: each Step waits for its prompt and then answers it.
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("R");
  ASSERT_TRUE(Step(door, "wish to replace? ", "3\r"));
  ASSERT_TRUE(Step(door, "Password: ", "secret\r"));
  // Reaching the file-name question proves the password was accepted; an empty answer leads back
  // to the menu.
  ASSERT_TRUE(Step(door, "FileName to replace # 3", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(ReviewQueueCallTest, AFullQueueTurnsTheCallerAwayBeforeTheTransfer) {
  auto review = gallery() / "REVIEW";
  std::filesystem::create_directories(review);
  // Twenty waiting entries, each a picture and its .entry file, are enough for the door to refuse
  // another upload.
  for (int id = 1; id <= 20; ++id) {
    std::ofstream(review / std::to_string(id), std::ios::binary) << "waiting art\r\n";
    std::ofstream(review / (std::to_string(id) + ".entry"), std::ios::binary)
        << "Date: 2026-12-12 10:00:00\r\nSize: 13\r\nUploader: Early Bird\r\n"
           "Protocol: ZMODEM\r\nPicture: 13-anything\r\nMenu: Art "
        << id << "\r\nPassword: $y$j9T$salt$hash\r\n";
  }
  // Taken before the call to show the refused caller changes nothing in the gallery.
  auto before = Snapshot(gallery());

  DoorProcess door(ReviewingDoor());
  ASSERT_TRUE(EnterMainMenu(door));
  std::size_t from = OutputMark(door);
  door.Send("U");
  ASSERT_TRUE(door.Expect("Press ("));
  auto rows = ScreenRows(door, from);
  ASSERT_GE(rows.size(), 21u);
  // The refusal stands on row 21 (rows[20]) of the screen drawn after U.
  EXPECT_THAT(rows[20], HasSubstr("Sorry, too many pictures wait for the sysop already. Try "
                                  "again later!"));
  door.Send("\r");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  // The file name is never asked for, so no transfer begins.
  EXPECT_EQ(door.Output().find("to upload?"), std::string::npos);
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);

  auto after = Snapshot(gallery());
  // The lock file is dropped from both snapshots, so only it may differ between them.
  std::erase_if(after, [](const auto& file) { return file.first == "mural.lck"; });
  std::erase_if(before, [](const auto& file) { return file.first == "mural.lck"; });
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace mm::test
