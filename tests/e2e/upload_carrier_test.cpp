// A caller who hangs up in the middle of an upload, through the real door.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/e2e_fixtures.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

TEST(UploadCarrierTest, HangingUpMidTransferEndsTheCallAndKeepsNothing) {
  TempDir dir;
  auto gallery = dir / "gallery";
  std::filesystem::create_directories(gallery);
  WriteGallery(gallery, {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
  auto config = WriteBoardFiles(dir / "board", "door.sys", RemoteDoorSysLines());
  auto sent = dir / "big.ans";
  std::ofstream(sent, std::ios::binary) << MakePicture("BIG", 256 * 1024);
  std::string galleryBefore = ReadFileBytes(gallery / "mural.dat");

  DoorProcess door(BoardStart(config, gallery));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("U");
  ASSERT_TRUE(Step(door, "to upload?  ", "big\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "START TRANSFER NOW", ""));
  // The line goes dead after a part of the file: the sender's output is cut off, then the
  // stalled sender is killed.
  door.RunSender({"sh", "-c", "timeout -s KILL 2 sz \"$0\" | head -c 40000", sent.string()}, 20000);
  ASSERT_EQ(PrivateUploadFolders(gallery).size(), 1u) << "the transfer is under way";
  door.HangUp();
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_TRUE(PrivateUploadFolders(gallery).empty());
  EXPECT_EQ(ReadFileBytes(gallery / "mural.dat"), galleryBefore);
  for (const char* name : {"2", "BIG", "big"}) {
    EXPECT_FALSE(std::filesystem::exists(gallery / name)) << name;
  }
  // Ended in order, without the farewell: the drop file is written back.
  auto written = ReadDosLines(dir / "board" / "door.sys");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[16], "12-01-26");
  EXPECT_EQ(written[19], "GR");
  EXPECT_EQ(door.SinceMark().find("Thank"), std::string::npos);
}

}  // namespace
}  // namespace mm::test
