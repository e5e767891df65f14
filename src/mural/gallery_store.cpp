/*
 * Reads and changes the gallery file under the gallery lock. Loading copies up to 80 records, each
 * with its slot identity, into the Gallery tables. Appending adds one record, and a vote rewrites
 * the whole file. The functions without "Held" take the lock themselves, shared to load and
 * exclusive to change. The Held versions use the caller's lock, so a read, a SlotStillHolds check
 * and a change can share one lock. EnsureGalleryFile recovers what a kill left and creates a
 * missing gallery file.
 */
#include "mural/gallery_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mural/call_gallery_lock.h"
#include "mural/gallery_items.h"
#include "mural/gallery_recovery.h"
#include "mural/number_text.h"
#include "mural/slot_identity.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

std::filesystem::path GalleryFile(const Door& door) {
  return GalleryPath(door.directory, kGalleryFileName);
}

void CopyIntoTables(const Door& door, const std::vector<GalleryRecord>& records,
                    Gallery& gallery) {
  // Records past 80 get no table entry, so loadedCount stays at 80 even when the file holds more.
  std::size_t shown = std::min<std::size_t>(records.size(), kGallerySlots);
  for (std::size_t i = 0; i < shown; ++i) {
    gallery.names[i + 1] = records[i].name;
    gallery.passwords[i + 1] = records[i].password;
    gallery.votes[i + 1] = records[i].votes;
    gallery.identities[i + 1] = SlotIdentity(door.directory, records[i], static_cast<int>(i) + 1);
  }
  // Slots past the records are cleared, so a reload after a removal leaves no stale names behind.
  for (std::size_t slot = shown + 1; slot <= kGallerySlots; ++slot) {
    gallery.names[slot].clear();
    gallery.passwords[slot].clear();
    gallery.votes[slot].clear();
    gallery.identities[slot].clear();
  }
  gallery.loadedCount = static_cast<int>(shown);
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
  // Exclusive, since recovery may rename and delete files in the folder.
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  // Recovery first: it may put back a gallery file that is missing.
  RecoverGallery(door.directory, lock);
  // Appending no bytes creates the file when it is missing and leaves an existing one unchanged.
  AppendAndFlush(GalleryFile(door), "", kLocEnsureGallery);
}

void LoadGallery(Door& door, Gallery& gallery) {
  // The pictures' identities are taken under the same lock as the records.
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
  // Parsing stops after 80 records, so a damaged file of nothing but separators is never held
  // whole.
  CopyIntoTables(
      door, ParseGalleryRecords(ReadIfPresent(GalleryFile(door), kLocLoadGallery), kGallerySlots),
      gallery);
}

std::optional<HeldRecord> ReadSlotHeld(Door& door, int slot, const GalleryLock&) {
  auto records =
      ParseGalleryRecords(ReadIfPresent(GalleryFile(door), kLocLoadGallery), kGallerySlots);
  // A slot outside 1 to the records read gives nullopt; with the 80-record limit that includes
  // every slot past 80.
  if (slot < 1 || static_cast<std::size_t>(slot) > records.size()) return std::nullopt;
  auto& record = records[static_cast<std::size_t>(slot) - 1];
  return HeldRecord{record, SlotIdentity(door.directory, record, slot)};
}

bool SlotStillHolds(Door& door, int slot, const std::string& shown, const GalleryLock& held) {
  auto now = ReadSlotHeld(door, slot, held);
  // An empty shown identity never matches, so a slot that was empty when shown is never taken as
  // unchanged.
  return now && !shown.empty() && now->identity == shown;
}

int AppendEntry(Door& door, std::string_view menuName, std::string_view password) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  return AppendEntryHeld(door, menuName, password, lock);
}

int RecordCountHeld(Door& door, const GalleryLock&) {
  // Held in an int: a file within the read cap holds far fewer records than that.
  return static_cast<int>(CountGalleryRecords(ReadIfPresent(GalleryFile(door), kLocLoadGallery)));
}

int AppendEntryHeld(Door& door, std::string_view menuName, std::string_view password,
                    const GalleryLock&) {
  auto path = GalleryFile(door);
  std::string bytes = ReadIfPresent(path, kLocAppendEntry);
  std::size_t count = CountGalleryRecords(bytes);
  // A full gallery returns 0, which no slot can be, and nothing is written.
  if (count >= kGallerySlots) return 0;
  // For a file ending "Ann","pw with its quote still open, the completion is a closing quote, ,""
  // and CR LF, so Ann's record keeps three items.
  std::string line = CompletionOfLastRecord(bytes);
  line += FormatRecord({std::string(menuName), std::string(password), "0"});
  AppendAndFlush(path, line, kLocAppendEntry);
  // The new record's slot: with 3 records it is 4.
  return static_cast<int>(count) + 1;
}

bool RecordVote(Door& door, Gallery& gallery, int slot) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  return RecordVoteHeld(door, gallery, slot, lock);
}

bool RecordVoteHeld(Door& door, Gallery& gallery, int slot, const GalleryLock&) {
  auto records = ParseGalleryRecords(ReadIfPresent(GalleryFile(door), kLocRecordVote));
  // The tables are refreshed from the file as it is now, even when the slot turns out to be out of
  // range.
  CopyIntoTables(door, records, gallery);
  // An out-of-range slot returns false and leaves the file untouched.
  if (slot < 1 || static_cast<std::size_t>(slot) > records.size()) return false;
  auto& record = records[static_cast<std::size_t>(slot) - 1];
  record.votes = AddOneVote(record.votes);
  // The file is not limited to 80 records here, so a slot past 80 can be voted in the file but has
  // no table entry.
  if (slot <= kGallerySlots) gallery.votes[slot] = record.votes;
  std::string bytes;
  // The whole file is rewritten; fields that hold a quote go back unquoted, so every record stays
  // where it was.
  for (const auto& each : records) bytes += FormatRecord(each);
  ReplaceGalleryFile(door, bytes);
  return true;
}

}  // namespace mm
