/*
 * Tests loading, voting and appending on mural.dat in a TestDoor folder. LoadGallery fills the
 * Gallery tables, which are indexed from slot 1, and sets loadedCount. RecordVote rewrites the
 * file with one count raised and updates the table. AppendEntry adds a record with votes 0 and
 * returns its slot. Most cases start from the gallery.dat fixture, which holds four records.
 */
#include "mural/gallery_store.h"

#include <gtest/gtest.h>

#include "mural/gallery_items.h"
#include "mural_test_files.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::FileText;
using test::WriteText;

class GalleryStoreTest : public ::testing::Test {
 protected:
  void UseFixture() { test::CopyMuralFixture("gallery.dat", t.dir.path(), "mural.dat"); }
  std::string Gallery() { return FileText(t.dir / "mural.dat"); }

  test::TestDoor t;
  mm::Gallery gallery;
};

TEST_F(GalleryStoreTest, EnsureCreatesAnEmptyFileAndKeepsAnExistingOne) {
  EnsureGalleryFile(t.door);
  EXPECT_EQ(Gallery(), "");
  LoadGallery(t.door, gallery);
  EXPECT_EQ(gallery.loadedCount, 0);
  // With no records, slot 1 reads as an empty name.
  EXPECT_EQ(gallery.names[1], "");

  UseFixture();
  std::string before = Gallery();
  EnsureGalleryFile(t.door);
  EXPECT_EQ(Gallery(), before);
}

TEST_F(GalleryStoreTest, LoadsTheRecordsIntoTheTables) {
  UseFixture();
  LoadGallery(t.door, gallery);
  EXPECT_EQ(gallery.loadedCount, 4);
  EXPECT_EQ(gallery.names[2], "Hello, World");
  EXPECT_EQ(gallery.passwords[2], "pw,2");
  EXPECT_EQ(gallery.votes[3], "32767");
  EXPECT_EQ(gallery.names[5], "");
}

TEST_F(GalleryStoreTest, FindsTheGalleryFileWhateverItsCase) {
  test::CopyMuralFixture("gallery.dat", t.dir.path(), "MURAL.DAT");
  LoadGallery(t.door, gallery);
  EXPECT_EQ(gallery.loadedCount, 4);
  // The vote is written to MURAL.DAT itself; no lower-case copy may appear beside it.
  ASSERT_TRUE(RecordVote(t.door, gallery, 1));
  EXPECT_NE(FileText(t.dir / "MURAL.DAT").find("\"Sunset\",\"sun1\",\"4\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(t.dir / "mural.dat"));
}

struct VoteCase {
  int slot;
  const char* before;
  const char* after;
};

class RecordVoteTest : public GalleryStoreTest, public ::testing::WithParamInterface<VoteCase> {};

TEST_P(RecordVoteTest, RaisesOneCountAndCopiesTheRestInOrder) {
  UseFixture();
  std::string before = Gallery();
  auto recordsBefore = ParseGalleryRecords(before);
  // The gallery was not loaded here; RecordVote must still work from the file and then set
  // gallery.votes for the slot.
  ASSERT_TRUE(RecordVote(t.door, gallery, GetParam().slot));

  auto records = ParseGalleryRecords(Gallery());
  ASSERT_EQ(records.size(), recordsBefore.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto expected = recordsBefore[i];
    if (static_cast<int>(i) + 1 == GetParam().slot) {
      EXPECT_EQ(expected.votes, GetParam().before);
      expected.votes = GetParam().after;
    }
    EXPECT_EQ(FormatRecord(records[i]), FormatRecord(expected)) << "record " << i + 1;
  }
  EXPECT_EQ(gallery.votes[GetParam().slot], GetParam().after);
  EXPECT_FALSE(std::filesystem::exists(t.dir / "Muralbak.dat"));
}

// Slot 3 already holds 32767 and stays there; slot 4's empty count becomes 1.
INSTANTIATE_TEST_SUITE_P(Cases, RecordVoteTest,
                         ::testing::Values(VoteCase{2, "9", "10"}, VoteCase{1, "3", "4"},
                                           VoteCase{3, "32767", "32767"}, VoteCase{4, "", "1"}));

TEST_F(GalleryStoreTest, VoteRewriteIsByteForByteApartFromTheCount) {
  UseFixture();
  std::string expected = Gallery();
  // The first "9" in the fixture is slot 2's votes; every other byte, line ends included, must
  // match.
  expected.replace(expected.find("\"9\""), 3, "\"10\"");
  ASSERT_TRUE(RecordVote(t.door, gallery, 2));
  EXPECT_EQ(Gallery(), expected);
}

TEST_F(GalleryStoreTest, VoteForARecordThatIsNotThereChangesNothing) {
  UseFixture();
  std::string before = Gallery();
  // Slot 5 is past the four records and slot 0 is below slot 1; both return false.
  EXPECT_FALSE(RecordVote(t.door, gallery, 5));
  EXPECT_FALSE(RecordVote(t.door, gallery, 0));
  EXPECT_EQ(Gallery(), before);
}

// With 85 records, LoadGallery stops at 80 and AppendEntry refuses with slot 0, leaving the bytes
// alone; a vote for slot 80 rewrites the file with records 81 to 85 still in it.
TEST_F(GalleryStoreTest, RecordsPastTheEightiethAreHiddenButKept) {
  std::string bytes;
  for (int i = 1; i <= 85; ++i) bytes += FormatRecord({"n" + std::to_string(i), "p", "1"});
  WriteText(t.dir / "mural.dat", bytes);

  LoadGallery(t.door, gallery);
  EXPECT_EQ(gallery.loadedCount, 80);
  EXPECT_EQ(gallery.names[80], "n80");
  EXPECT_EQ(AppendEntry(t.door, "late", "p"), 0);
  EXPECT_EQ(Gallery(), bytes);

  ASSERT_TRUE(RecordVote(t.door, gallery, 80));
  auto records = ParseGalleryRecords(Gallery());
  ASSERT_EQ(records.size(), 85u);
  EXPECT_EQ(records[79].votes, "2");
  EXPECT_EQ(records[84].name, "n85");
  EXPECT_EQ(records[84].votes, "1");
}

TEST_F(GalleryStoreTest, AppendAddsARecordWithNoVotesAndReturnsItsSlot) {
  UseFixture();
  std::string before = Gallery();
  EXPECT_EQ(AppendEntry(t.door, "Night, sky", "secret"), 5);
  EXPECT_EQ(Gallery(), before + "\"Night, sky\",\"secret\",\"0\"\r\n");

  LoadGallery(t.door, gallery);
  EXPECT_EQ(gallery.loadedCount, 5);
  EXPECT_EQ(gallery.names[5], "Night, sky");
}

TEST_F(GalleryStoreTest, AppendAfterALastLineWithoutItsEndStartsANewLine) {
  // The last line has no CR LF, so one is added before the new record.
  WriteText(t.dir / "mural.dat", "\"A\",\"p\",\"1\"");
  EXPECT_EQ(AppendEntry(t.door, "B", "q"), 2);
  EXPECT_EQ(Gallery(), "\"A\",\"p\",\"1\"\r\n\"B\",\"q\",\"0\"\r\n");
}

TEST_F(GalleryStoreTest, AppendCreatesAMissingGalleryFile) {
  // With no file yet, the first record takes slot 1.
  EXPECT_EQ(AppendEntry(t.door, "First", "p"), 1);
  EXPECT_EQ(Gallery(), "\"First\",\"p\",\"0\"\r\n");
}

}  // namespace
}  // namespace mm
