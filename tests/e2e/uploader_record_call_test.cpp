// The uploader record through the real door and the real tool: a caller's upload and
// replace (real sz and sb), the sysop's remove, show, list and web export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/upload_board.h"
#include "support/gallery_tool_run.h"
#include "support/sauce_record.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class UploaderRecordCallTest : public UploadBoard {
 protected:
  // A call as the board starts it, the door's clock set to `clock` (a FAKETIME setting).
  DoorProcessOptions CallAt(const std::string& clock) {
    return UnderFakeTime(BoardStart(config_, gallery()), clock);
  }
  std::string Show(int slot) {
    ToolResult shown = RunGalleryTool(gallery(), {"show", std::to_string(slot)});
    EXPECT_EQ(shown.code, 0) << shown.err;
    return shown.out;
  }
};

TEST_F(UploaderRecordCallTest, TheUploaderFollowsThePictureThroughUploadReplaceRemoveAndExport) {
  // Ada uploads a signed picture with ZMODEM one evening...
  std::string first = SignedPicture(MakePicture("FIRST-UPLOAD"), "Dusk", "Ada", "Engines");
  auto firstFile = Outgoing("dusk.ans", first);
  {
    DoorProcess door(CallAt("@2026-12-01 21:00:00"));
    ASSERT_TRUE(EnterMainMenu(door));
    ASSERT_TRUE(UploadFromTheMenu(
        door, {"dusk", "Z", {"sz", firstFile.string()}, "FIRST-UPLOAD", "Dusk", "engine"}));
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
    EXPECT_EQ(door.WaitExit(), 0);
  }
  std::string shown = Show(3);
  for (std::string line : {std::string("Menu name:    Dusk\n"),
                           std::string("Password:     set (stored hashed)\n"),
                           "Picture:      " + std::to_string(first.size()) + " bytes\n",
                           std::string("SAUCE title:  Dusk\n"), std::string("SAUCE group:  Engines\n"),
                           std::string("Uploaded by:  Ada Lovelace\n"),
                           std::string("Uploaded on:  2026-12-01 21:0"),
                           std::string("Protocol:     ZMODEM\n")}) {
    EXPECT_THAT(shown, HasSubstr(line));
  }
  // The slots from before records were kept have no uploader to tell.
  EXPECT_THAT(Show(1), HasSubstr("Uploaded by:  not known: no uploader record\n"));

  // ... and replaces it with YMODEM the next morning.
  std::string second = SignedPicture(MakePicture("SECOND-UPLOAD"), "Dawn", "Ada");
  auto secondFile = Outgoing("dawn.ans", second);
  {
    DoorProcess door(CallAt("@2026-12-02 08:30:00"));
    ASSERT_TRUE(EnterMainMenu(door));
    door.Send("R");
    ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "3\r"));
    ASSERT_TRUE(Step(door, "Please enter Password: ", "engine\r"));
    ASSERT_TRUE(Step(door, "FileName to replace # 3: ", "dawn\r"));
    ASSERT_TRUE(Step(door, "Choose a protocol ", "Y\r"));
    ASSERT_TRUE(Step(door, "START UPLOAD OF REPLACEMENT FILE NOW!", ""));
    EXPECT_EQ(door.RunSender({"sb", secondFile.string()}, 20000), 0);
    ASSERT_TRUE(WaitForTransferEnd(door));
    door.Send("\r");
    ASSERT_TRUE(Step(door, "Is this screen OK ", "Y\r"));
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
    EXPECT_EQ(door.WaitExit(), 0);
  }
  shown = Show(3);
  EXPECT_THAT(shown, HasSubstr("SAUCE title:  Dawn\n"));
  EXPECT_THAT(shown, HasSubstr("Uploaded on:  2026-12-02 08:3"));
  EXPECT_THAT(shown, HasSubstr("Protocol:     YMODEM\n"));

  // The sysop removes slot 1: Ada's record moves down with her picture.
  ASSERT_EQ(RunGalleryTool(gallery(), {"remove", "1", "--yes"}).code, 0);
  shown = Show(2);
  EXPECT_THAT(shown, HasSubstr("Menu name:    Dusk\n"));
  EXPECT_THAT(shown, HasSubstr("Uploaded by:  Ada Lovelace\n"));
  EXPECT_FALSE(std::filesystem::exists(gallery() / "UPLOADERS" / "3"));
  ToolResult listed = RunGalleryTool(gallery(), {"list"});
  EXPECT_THAT(listed.out, HasSubstr("uploaded by Ada Lovelace 2026-12-02 08:3"));

  // The web page says who and when under her picture, and nothing under the older one.
  auto web = dir_ / "web";
  ASSERT_EQ(RunGalleryTool(gallery(), {"export", web.string()}).code, 0);
  std::ifstream in(web / "index.html");
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto slot2 = page.find("id=\"slot-2\"");
  ASSERT_NE(slot2, std::string::npos);
  EXPECT_THAT(page.substr(slot2), HasSubstr("Uploaded by Ada Lovelace on 2026-12-02 08:3"));
  EXPECT_THAT(page.substr(0, slot2), Not(HasSubstr("Uploaded by")));
}

}  // namespace
}  // namespace mm::test
