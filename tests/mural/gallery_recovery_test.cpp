#include "mural/gallery_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mural/gallery_store.h"
#include "mural_test_files.h"
#include "platform/system/door_error.h"
#include "support/temp_dir.h"
#include "support/test_door.h"

namespace mm {
namespace {

namespace fs = std::filesystem;
using test::FileText;
using test::WriteText;

TEST(GalleryRecoveryTest, ClearsWhatAKilledChangeLeftAndKeepsEveryRecordsPicture) {
  test::TestDoor t;
  WriteText(t.dir / "mural.dat", "\"One\",\"pw\",\"0\"\r\n\"Two\",\"pw\",\"3\"\r\n");
  for (const char* name : {"1", "2", "3", "80", "04", "Muralbak.dat", "voters.dat"}) {
    WriteText(t.dir / name, name);
  }
  {
    GalleryLock lock(t.dir.path(), GalleryLock::kExclusive);
    RecoverGallery(t.dir.path(), lock);
  }
  // Pictures of records stay; ones numbered past them move aside, and the rewrite's work
  // file goes. A name that is not a slot's ("04") is not the door's to touch.
  for (const char* kept : {"1", "2", "04", "voters.dat", "mural.dat"}) {
    EXPECT_TRUE(fs::exists(t.dir / kept)) << kept;
  }
  for (const char* removed : {"3", "80", "Muralbak.dat"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.dir / removed))) << removed;
  }
  EXPECT_EQ(FileText(t.dir / "1"), "1");
  EXPECT_EQ(FileText(t.dir / "UNLISTED" / "3"), "3");
  EXPECT_EQ(FileText(t.dir / "UNLISTED" / "80"), "80");
}

TEST(GalleryRecoveryTest, RunsOnlyUnderTheExclusiveLock) {
  test::TestDoor t;
  WriteText(t.dir / "5", "no record");
  GalleryLock lock(t.dir.path(), GalleryLock::kShared);
  EXPECT_THROW(RecoverGallery(t.dir.path(), lock), DoorError);
  EXPECT_TRUE(fs::exists(t.dir / "5"));
}

// A mural.dat cut short by a disk fault: the art past it is the callers', so it is set aside
// for the sysop, each move told in LINTEL.ERR, and a later one never overwrites an earlier.
TEST(GalleryRecoveryTest, TheDoorsStartSetsThemAsideAndSaysSo) {
  test::TestDoor t;
  WriteText(t.dir / "mural.dat", "\"One\",\"pw\",\"0\"\r\n\"Two\",\"p");
  WriteText(t.dir / "3", "third caller's art");
  fs::create_directory(t.dir / "UNLISTED");
  WriteText(t.dir / "UNLISTED" / "3", "set aside before");
  // Who uploaded it goes along; a record's work file a kill left is cleared away.
  fs::create_directory(t.dir / "UPLOADERS");
  WriteText(t.dir / "UPLOADERS" / "3", "Uploader: Carol\r\n");
  WriteText(t.dir / "UPLOADERS" / ".work-4", "half");
  EnsureGalleryFile(t.door);
  EXPECT_FALSE(fs::exists(t.dir / "3"));
  EXPECT_EQ(FileText(t.dir / "UNLISTED" / "3"), "set aside before");
  EXPECT_EQ(FileText(t.dir / "UNLISTED" / "3.1"), "third caller's art");
  EXPECT_EQ(FileText(t.dir / "UNLISTED" / "3.1.uploader"), "Uploader: Carol\r\n");
  EXPECT_TRUE(fs::is_empty(t.dir / "UPLOADERS"));
  EXPECT_EQ(FileText(t.dir / "LINTEL.ERR"),
            "MURALMAKER: picture 3 had no record in mural.dat; set aside as UNLISTED/3.1 "
            "(muralmaker-gallery add puts it back)\r\n");
}

TEST(GalleryRecoveryTest, AFolderNameThatIsALinkTakesNoArt) {
  test::TestDoor t;
  test::TempDir elsewhere;
  WriteText(t.dir / "mural.dat", "");
  WriteText(t.dir / "1", "art");
  fs::create_directory_symlink(elsewhere.path(), t.dir / "UNLISTED");
  EXPECT_THROW(EnsureGalleryFile(t.door), DoorError);
  EXPECT_EQ(FileText(t.dir / "1"), "art");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(GalleryRecoveryTest, AGalleryOnlyTheWorkFileHoldsComesBackWithItsPictures) {
  test::TestDoor t;
  WriteText(t.dir / "Muralbak.dat", "\"One\",\"pw\",\"0\"\r\n\"Two\",\"pw\",\"3\"\r\n");
  WriteText(t.dir / "1", "one");
  WriteText(t.dir / "2", "two");
  EnsureGalleryFile(t.door);
  EXPECT_EQ(FileText(t.dir / "mural.dat"), "\"One\",\"pw\",\"0\"\r\n\"Two\",\"pw\",\"3\"\r\n");
  EXPECT_FALSE(fs::exists(t.dir / "Muralbak.dat"));
  EXPECT_EQ(FileText(t.dir / "2"), "two");
}

TEST(GalleryRecoveryTest, WithNoGalleryFileEveryPictureStays) {
  test::TestDoor t;
  WriteText(t.dir / "1", "one");
  fs::create_symlink(t.dir / "1", t.dir / "Muralbak.dat");
  EnsureGalleryFile(t.door);
  EXPECT_EQ(FileText(t.dir / "1"), "one");
  EXPECT_EQ(FileText(t.dir / "mural.dat"), "");  // a link is no gallery to put back
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.dir / "Muralbak.dat")));
}

}  // namespace
}  // namespace mm
