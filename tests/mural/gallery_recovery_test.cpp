#include "mural/gallery_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mural/gallery_store.h"
#include "mural_test_files.h"
#include "platform/system/door_error.h"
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
  // Pictures of records stay; one numbered past them, and the rewrite's work file, go. A
  // name that is not a slot's ("04") is not the door's to remove.
  for (const char* kept : {"1", "2", "04", "voters.dat", "mural.dat"}) {
    EXPECT_TRUE(fs::exists(t.dir / kept)) << kept;
  }
  for (const char* removed : {"3", "80", "Muralbak.dat"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.dir / removed))) << removed;
  }
  EXPECT_EQ(FileText(t.dir / "1"), "1");
}

TEST(GalleryRecoveryTest, RunsOnlyUnderTheExclusiveLock) {
  test::TestDoor t;
  WriteText(t.dir / "5", "no record");
  GalleryLock lock(t.dir.path(), GalleryLock::kShared);
  EXPECT_THROW(RecoverGallery(t.dir.path(), lock), DoorError);
  EXPECT_TRUE(fs::exists(t.dir / "5"));
}

TEST(GalleryRecoveryTest, TheDoorsStartClearsThem) {
  test::TestDoor t;
  WriteText(t.dir / "mural.dat", "\"One\",\"pw\",\"0\"\r\n");
  WriteText(t.dir / "2", "placed, record never written");
  EnsureGalleryFile(t.door);
  EXPECT_FALSE(fs::exists(t.dir / "2"));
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
