/*
 * Recreates a gallery folder left by a slot removal that stopped partway, then checks that
 * RecoverGallery, run under the exclusive GalleryLock, finishes the removal. Each case writes the
 * prepared gallery file and a journal entry holding the step, the slot, the record count and the
 * ContentHash of the gallery before removal. It then replays by hand the renames done up to the
 * cut. Results are judged by RecordNames and MisalignedPictures. A second group writes journals
 * that do not fit the gallery and expects each one renamed to mural.jnl.bad, logged once in
 * LINTEL.ERR and not replayed.
 */
#include "mural/admin/gallery_journal.h"
#include "mural/admin/slot_removal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mural/gallery_items.h"
#include "mural/gallery_recovery.h"
#include "support/gallery_builder.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

using test::MisalignedPictures;
using test::RecordNames;

// A removal of slot 2 from a gallery of five, stopped after `renamed` picture steps of the
// phase it was in (staging moves 3, 4, 5 aside; restoring moves them back one lower), with
// the new gallery file already in place or not.
struct CutPoint {
  const char* label;
  const char* phase;
  int renamed;
  bool committed;
};

class RemovalReplayTest : public ::testing::TestWithParam<CutPoint> {};

// A picture and its uploader record go, and move, together, as a removal moves them.
void DropSlotFiles(const std::filesystem::path& dir, int slot) {
  std::filesystem::remove(dir / std::to_string(slot));
  std::filesystem::remove(test::UploaderPath(dir, slot));
}
// Both helpers act on the picture and its UPLOADERS record together; std::filesystem::rename
// throws if either file is missing, so the steps below must only move files that exist at that
// point.
void MoveSlotFiles(const std::filesystem::path& dir, const std::string& from,
                   const std::string& to) {
  std::filesystem::rename(dir / from, dir / to);
  std::filesystem::rename(dir / "UPLOADERS" / from, dir / "UPLOADERS" / to);
}

TEST_P(RemovalReplayTest, TheNextStartFinishesTheRemoval) {
  test::TempDir dir;
  const auto& cut = GetParam();
  test::BuildGallery(dir.path(), test::GallerySpec{"", 5, {}});
  std::string before = test::ReadAll(dir / "mural.dat");
  auto records = ParseGalleryRecords(before);
  // Index 1 is slot 2; the remaining four records form the prepared gallery file.
  records.erase(records.begin() + 1);
  std::string after;
  for (const auto& record : records) after += FormatRecord(record);
  test::WriteAll(dir / std::string(kPreparedGalleryName), after);
  WriteJournal(dir.path(), {"remove", cut.phase, 2, 5, ContentHash(before)});

  // Staging: picture 2 goes, then 3, 4, 5 are set aside under their new numbers.
  DropSlotFiles(dir.path(), 2);
  bool staging = std::string(cut.phase) == "stage";
  for (int from = 3; from <= 5; ++from) {
    // For MidStaging (renamed 2), pictures 3 and 4 are moved aside as 2 and 3 under the prefix and
    // 5 stays; every restore case has all three moved aside.
    if (staging && from - 3 >= cut.renamed) break;
    MoveSlotFiles(dir.path(), std::to_string(from),
                  std::string(kRemovalMovePrefix) + std::to_string(from - 1));
  }
  if (cut.committed) {
    std::filesystem::rename(dir / std::string(kPreparedGalleryName), dir / "mural.dat");
  }
  // Restoring moves the set-aside files back under their new numbers: CommittedHalfRestored puts
  // back 2 and 3 and leaves the one for 4 under the prefix.
  for (int to = 2; !staging && to < 2 + cut.renamed; ++to) {
    MoveSlotFiles(dir.path(), std::string(kRemovalMovePrefix) + std::to_string(to),
                  std::to_string(to));
  }

  {
    // The lock lives only inside these braces, so it is released before the checks read the
    // folder.
    GalleryLock lock(dir.path(), GalleryLock::kExclusive);
    RecoverGallery(dir.path(), lock);
  }
  EXPECT_EQ(RecordNames(dir.path()),
            (std::vector<std::string>{"Art 1", "Art 3", "Art 4", "Art 5"}));
  EXPECT_EQ(MisalignedPictures(dir.path()), "");
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_TRUE(std::filesystem::exists(dir / std::to_string(slot))) << slot;
  }
  // mural.dat, voters.dat, 1 to 4 and UPLOADERS, which holds only their records
  EXPECT_EQ(test::FolderContents(dir.path()).size(), 7u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "UPLOADERS"), {}), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, RemovalReplayTest,
    ::testing::Values(CutPoint{"BeforeStaging", "stage", 0, false},
                      CutPoint{"MidStaging", "stage", 2, false},
                      CutPoint{"StagedNotCommitted", "restore", 0, false},
                      CutPoint{"CommittedNothingRestored", "restore", 0, true},
                      CutPoint{"CommittedHalfRestored", "restore", 2, true}),
    [](const auto& param) { return std::string(param.param.label); });

// The prepared file is junk and the journal's hash is of the gallery before the vote, yet the
// expected gallery is the current one minus slot 1, with Art 4 still holding its 5 votes.
TEST(RemovalReplayTest, AVoteCastMeanwhileIsKept) {
  // Cut after staging; before the next start a running door counted a vote for slot 4.
  test::TempDir dir;
  test::BuildGallery(dir.path(), test::GallerySpec{"", 4, {}});
  std::string before = test::ReadAll(dir / "mural.dat");
  test::WriteAll(dir / std::string(kPreparedGalleryName), "stale");
  WriteJournal(dir.path(), {"remove", "restore", 1, 4, ContentHash(before)});
  DropSlotFiles(dir.path(), 1);
  for (int from = 2; from <= 4; ++from) {
    MoveSlotFiles(dir.path(), std::to_string(from),
                  std::string(kRemovalMovePrefix) + std::to_string(from - 1));
  }
  auto records = ParseGalleryRecords(before);
  // records[3] is slot 4, the last one; after slot 1 goes it is expected at index 2.
  records[3].votes = "5";
  std::string voted;
  for (const auto& record : records) voted += FormatRecord(record);
  test::WriteAll(dir / "mural.dat", voted);

  GalleryLock lock(dir.path(), GalleryLock::kExclusive);
  RecoverGallery(dir.path(), lock);
  auto now = ParseGalleryRecords(test::ReadAll(dir / "mural.dat"));
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[2].name, "Art 4");
  EXPECT_EQ(now[2].votes, "5");
  EXPECT_EQ(MisalignedPictures(dir.path()), "");
}

// Slots 3 and 4 are set aside as 2 and 3; the late upload at 5 is expected to end up as slot 4,
// with its picture moved to file 4.
TEST(RemovalReplayTest, AnUploadMeanwhileMovesDownWithTheRest) {
  // Cut after staging; before the next start a running door added slot 5 with its picture.
  test::TempDir dir;
  test::BuildGallery(dir.path(), test::GallerySpec{"", 4, {}});
  std::string before = test::ReadAll(dir / "mural.dat");
  test::WriteAll(dir / std::string(kPreparedGalleryName), "stale");
  WriteJournal(dir.path(), {"remove", "restore", 2, 4, ContentHash(before)});
  DropSlotFiles(dir.path(), 2);
  for (int from = 3; from <= 4; ++from) {
    MoveSlotFiles(dir.path(), std::to_string(from),
                  std::string(kRemovalMovePrefix) + std::to_string(from - 1));
  }
  test::WriteAll(dir / "mural.dat", before + FormatRecord({"Late", "pw", "0"}));
  test::WriteAll(dir / "5", test::PictureText("Late"));

  GalleryLock lock(dir.path(), GalleryLock::kExclusive);
  RecoverGallery(dir.path(), lock);
  EXPECT_EQ(RecordNames(dir.path()),
            (std::vector<std::string>{"Art 1", "Art 3", "Art 4", "Late"}));
  EXPECT_EQ(MisalignedPictures(dir.path()), "");
  EXPECT_EQ(test::ReadAll(dir / "4"), test::PictureText("Late"));
}

// Journals no change of this gallery wrote: the first start sets each aside, logs it and
// changes nothing else, however large its numbers.
struct MisfitCase {
  const char* label;
  const char* words;  // "#" stands for the gallery file's fingerprint
  bool prepared;      // a prepared gallery file lies beside it
};

class MisfitJournalTest : public ::testing::TestWithParam<MisfitCase> {};

// The folder is compared before and after, leaving out only the journal, its .bad copy, the log
// and the prepared file.
TEST_P(MisfitJournalTest, IsSetAsideAndNeverReplayed) {
  test::TempDir dir;
  test::BuildGallery(dir.path(), test::GallerySpec{"", 3, {}});
  std::string text = GetParam().words;
  // Only the first '#' is replaced, so the fingerprint is genuine and the other words alone make
  // the entry a misfit.
  if (auto at = text.find('#'); at != std::string::npos) {
    text.replace(at, 1, ContentHash(test::ReadAll(dir / "mural.dat")));
  }
  test::WriteAll(dir / "mural.jnl", text + "\r\n");
  if (GetParam().prepared) test::WriteAll(dir / std::string(kPreparedGalleryName), "");
  auto before = test::FolderContents(dir.path());
  std::erase_if(before, [](const auto& file) { return file.first == "mural.jnl"; });
  // JournalMisfit must give a reason for each case before recovery runs.
  EXPECT_TRUE(JournalMisfit(dir.path()).has_value());

  {
    GalleryLock lock(dir.path(), GalleryLock::kExclusive);
    RecoverGallery(dir.path(), lock);
  }
  auto after = test::FolderContents(dir.path());
  std::erase_if(after, [](const auto& file) {
    return file.first == "mural.jnl.bad" || file.first == "LINTEL.ERR";
  });
  // The prepared file is expected to be gone afterwards, though nothing else in the folder
  // changes.
  std::erase_if(before, [](const auto& file) { return file.first == kPreparedGalleryName; });
  EXPECT_EQ(after, before);
  EXPECT_EQ(test::ReadAll(dir / "mural.jnl.bad"), text + "\r\n");
  std::string log = test::ReadAll(dir / "LINTEL.ERR");
  EXPECT_TRUE(log.starts_with("Lintel: mural.jnl set aside as mural.jnl.bad, not replayed (")) << log;
  EXPECT_TRUE(log.ends_with("\r\n"));
  // The log holds exactly one line, ended by CR LF.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// CountPastTheGallery has a prepared file but claims four records in a gallery of three;
// CountPastAnInt is larger than a 32-bit int holds; TwoEntries carries an extra word after the
// fingerprint.
INSTANTIATE_TEST_SUITE_P(
    Journals, MisfitJournalTest,
    ::testing::Values(MisfitCase{"CountInTheMillions", "remove restore 1 50000000 #", false},
                      MisfitCase{"CountPastTheGallery", "remove stage 1 4 #", true},
                      MisfitCase{"SlotNought", "remove restore 0 3 #", false},
                      MisfitCase{"SlotPastTheCount", "remove restore 3 2 #", false},
                      MisfitCase{"NegativeSlot", "remove restore -2 3 #", false},
                      MisfitCase{"CountPastAnInt", "remove restore 1 99999999999 #", false},
                      MisfitCase{"StageWithoutItsPreparedFile", "remove stage 1 3 #", false},
                      MisfitCase{"NoFingerprint", "remove restore 1 3 zz", false},
                      MisfitCase{"NoSuchStep", "remove undo 1 3 #", false},
                      MisfitCase{"TwoEntries", "remove restore 1 3 # reset", false},
                      MisfitCase{"NotAChange", "format c:", false},
                      MisfitCase{"Empty", "", false}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm
