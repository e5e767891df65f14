/*
 * Sets every record's count to 0 and empties the voters list. The journal entry is written first,
 * so ContinueVoteReset can be run again after a kill until ClearJournal ends it.
 */
#include "mural/admin/vote_reset.h"

#include "mural/admin/gallery_journal.h"
#include "mural/gallery_items.h"
#include "platform/system/text_file.h"

namespace mm {

void ResetVotes(const std::filesystem::path& dir, const GalleryLock& held) {
  WriteJournal(dir, JournalEntry{"reset"});
  ContinueVoteReset(dir, held);
}

void ContinueVoteReset(const std::filesystem::path& dir, const GalleryLock&) {
  auto gallery = GalleryPath(dir, kGalleryFileName);
  auto records = ParseGalleryRecords(ReadIfPresent(gallery, kLocRecordVote));
  std::string bytes;
  for (auto& record : records) {
    record.votes = "0";
    bytes += FormatRecord(record);
  }
  // The gallery is rewritten before the voters list, and the journal is cleared only after both.
  ReplaceFileVia(GalleryPath(dir, kGalleryBackupName), gallery, bytes, kLocRecordVote);
  WriteFileAtomic(GalleryPath(dir, kVotersFileName), "", kLocVoters);
  ClearJournal(dir);
}

}  // namespace mm
