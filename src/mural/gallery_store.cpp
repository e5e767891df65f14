#include "mural/gallery_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mural/call_gallery_lock.h"
#include "mural/gallery_items.h"
#include "mural/gallery_recovery.h"
#include "mural/number_text.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

std::filesystem::path GalleryFile(const Door& door) {
  return GalleryPath(door.directory, kGalleryFileName);
}

void CopyIntoTables(const std::vector<GalleryRecord>& records, Gallery& gallery) {
  std::size_t shown = std::min<std::size_t>(records.size(), kGallerySlots);
  for (std::size_t i = 0; i < shown; ++i) {
    gallery.names[i + 1] = records[i].name;
    gallery.passwords[i + 1] = records[i].password;
    gallery.votes[i + 1] = records[i].votes;
  }
}

std::string AddOneVote(const std::string& votes) {
  // A count already at the top of its range stays there.
  int raised = RoundToInt16(NumericValue(votes) + 1);
  return std::to_string(raised);
}

// Writes the whole file beside the gallery, flushes it and renames it over the gallery, so
// the gallery file is always there and always whole.
void ReplaceGalleryFile(const Door& door, const std::string& bytes) {
  ReplaceFileVia(GalleryPath(door.directory, kGalleryBackupName), GalleryFile(door), bytes,
                 kLocRecordVote);
}

}  // namespace

void EnsureGalleryFile(Door& door) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  // Recovery first: it may put back a gallery file that is missing.
  RecoverGallery(door.directory, lock);
  AppendAndFlush(GalleryFile(door), "", kLocEnsureGallery);
}

void LoadGallery(Door& door, Gallery& gallery) {
  std::string bytes;
  {
    GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
    bytes = ReadIfPresent(GalleryFile(door), kLocLoadGallery);
  }
  auto records = ParseGalleryRecords(bytes);
  CopyIntoTables(records, gallery);
  gallery.loadedCount = static_cast<int>(std::min<std::size_t>(records.size(), kGallerySlots));
}

int AppendEntry(Door& door, std::string_view menuName, std::string_view password) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  return AppendEntryHeld(door, menuName, password, lock);
}

int RecordCountHeld(Door& door, const GalleryLock&) {
  return static_cast<int>(
      ParseGalleryRecords(ReadIfPresent(GalleryFile(door), kLocLoadGallery)).size());
}

int AppendEntryHeld(Door& door, std::string_view menuName, std::string_view password,
                    const GalleryLock&) {
  auto path = GalleryFile(door);
  std::string bytes = ReadIfPresent(path, kLocAppendEntry);
  auto records = ParseGalleryRecords(bytes);
  if (records.size() >= kGallerySlots) return 0;
  std::string line;
  // A last line without its end would swallow the new record.
  if (!bytes.empty() && bytes.back() != '\n') line = "\r\n";
  line += FormatRecord({std::string(menuName), std::string(password), "0"});
  AppendAndFlush(path, line, kLocAppendEntry);
  return static_cast<int>(records.size()) + 1;
}

bool RecordVote(Door& door, Gallery& gallery, int slot) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  return RecordVoteHeld(door, gallery, slot, lock);
}

bool RecordVoteHeld(Door& door, Gallery& gallery, int slot, const GalleryLock&) {
  auto records = ParseGalleryRecords(ReadIfPresent(GalleryFile(door), kLocRecordVote));
  CopyIntoTables(records, gallery);
  if (slot < 1 || static_cast<std::size_t>(slot) > records.size()) return false;
  auto& record = records[static_cast<std::size_t>(slot) - 1];
  record.votes = AddOneVote(record.votes);
  if (slot <= kGallerySlots) gallery.votes[slot] = record.votes;
  std::string bytes;
  for (const auto& each : records) bytes += FormatRecord(each);
  ReplaceGalleryFile(door, bytes);
  return true;
}

}  // namespace mm
