#include "mural/admin/slot_removal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/tool_failure.h"
#include "mural/uploader_record.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

// Pictures wait under names of their own while they move, so a step repeated after a kill
// can always tell a picture still to move from one already moved.
std::filesystem::path MovedPicture(const std::filesystem::path& dir, int slot) {
  return dir / (std::string(kRemovalMovePrefix) + std::to_string(slot));
}

// Uploader records move beside their pictures, under the same waiting names in their folder.
std::filesystem::path MovedRecord(const std::filesystem::path& dir, int slot) {
  return GalleryPath(dir, kUploaderFolderName) /
         (std::string(kRemovalMovePrefix) + std::to_string(slot));
}

std::filesystem::path NewGalleryFile(const std::filesystem::path& dir) {
  return dir / std::string(kPreparedGalleryName);
}

std::string WithoutRecord(std::vector<GalleryRecord> records, int slot) {
  if (slot >= 1 && static_cast<std::size_t>(slot) <= records.size()) {
    records.erase(records.begin() + (slot - 1));
  }
  std::string bytes;
  for (const auto& record : records) bytes += FormatRecord(record);
  return bytes;
}

void RenameIfPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    ThrowErrno(errno, kLocPicture);
  }
}

// Sets aside the pictures after `entry.slot` up to `entry.count` (dropping the slot's own
// picture first when `dropSlot`).
void StagePictures(const std::filesystem::path& dir, const JournalEntry& entry, bool dropSlot) {
  if (dropSlot) {
    for (const auto& path : {PicturePath(dir, entry.slot), UploaderRecordPath(dir, entry.slot)}) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        ThrowErrno(errno, kLocPicture);
      }
    }
  }
  int first = dropSlot ? entry.slot + 1 : entry.slot;
  for (int from = first; from <= entry.count; ++from) {
    RenameIfPresent(PicturePath(dir, from), MovedPicture(dir, from - 1));
    RenameIfPresent(UploaderRecordPath(dir, from), MovedRecord(dir, from - 1));
  }
  FlushDirectory(dir);
}

// Puts the new gallery file in place once. Should a door on another node have voted or
// uploaded since the file was prepared (possible only after a kill left the lock free), the
// record is taken out of the file as it is now instead, and the pictures of slots uploaded
// meanwhile are set aside to move down with the rest.
void CommitGallery(const std::filesystem::path& dir, JournalEntry& entry) {
  auto prepared = NewGalleryFile(dir);
  if (::access(prepared.c_str(), F_OK) != 0) return;
  auto gallery = GalleryPath(dir, kGalleryFileName);
  std::string current = ReadIfPresent(gallery, kLocRecordVote);
  auto records = ParseGalleryRecords(current);
  if (static_cast<int>(records.size()) > entry.count) {
    JournalEntry grown = entry;
    grown.slot = entry.count + 1;
    grown.count = static_cast<int>(records.size());
    StagePictures(dir, grown, false);
    entry.count = grown.count;
    WriteJournal(dir, entry);
  }
  if (ContentHash(current) != entry.galleryHash) {
    ReplaceFileVia(prepared, gallery, WithoutRecord(records, entry.slot), kLocRecordVote);
  } else if (std::rename(prepared.c_str(), gallery.c_str()) != 0) {
    ThrowErrno(errno, kLocRecordVote);
  }
  FlushDirectory(dir);
}

void RestorePictures(const std::filesystem::path& dir, const JournalEntry& entry) {
  for (int to = entry.slot; to < entry.count; ++to) {
    RenameIfPresent(MovedPicture(dir, to), PicturePath(dir, to));
    RenameIfPresent(MovedRecord(dir, to), UploaderRecordPath(dir, to));
  }
  FlushDirectory(dir);
}

}  // namespace

void RemoveSlot(const std::filesystem::path& dir, int slot, const GalleryLock& held) {
  auto gallery = GalleryPath(dir, kGalleryFileName);
  std::string bytes = ReadIfPresent(gallery, kLocRecordVote);
  auto records = ParseGalleryRecords(bytes);
  if (slot < 1 || static_cast<std::size_t>(slot) > records.size()) {
    throw NoSuchSlot(slot, records.size());
  }
  JournalEntry entry{"remove", "stage", slot, static_cast<int>(records.size()),
                     ContentHash(bytes)};
  // The new gallery file is ready before the journal names it.
  ReplaceFileVia(dir / kPreparedGalleryWork, NewGalleryFile(dir), WithoutRecord(records, slot),
                 kLocRecordVote);
  WriteJournal(dir, entry);
  ContinueRemoval(dir, entry, held);
}

void ContinueRemoval(const std::filesystem::path& dir, JournalEntry entry, const GalleryLock&) {
  if (entry.phase == "stage") {
    StagePictures(dir, entry, true);
    entry.phase = "restore";
    WriteJournal(dir, entry);
  }
  CommitGallery(dir, entry);
  RestorePictures(dir, entry);
  ClearJournal(dir);
}

}  // namespace mm
