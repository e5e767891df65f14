/*
 * Sets a new password on one gallery record and lifts that slot's lockout. The whole record file
 * is rewritten through the backup name as a work file. The lockout key is taken from the old
 * password before it is replaced, and it is cleared only after the new file is in place.
 */
#include "mural/admin/slot_password.h"

#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/tool_failure.h"
#include "mural/password_lockout.h"
#include "platform/system/text_file.h"

namespace mm {

void SetSlotPassword(const std::filesystem::path& dir, int slot, std::string_view hashed,
                     const GalleryLock& held) {
  auto records = ReadAllRecords(dir);
  if (slot < 1 || static_cast<std::size_t>(slot) > records.size()) {
    // Slots are counted from 1. Slot 0, or any slot past the last record, fails before anything is
    // written.
    throw NoSuchSlot(slot, records.size());
  }
  auto& record = records[static_cast<std::size_t>(slot) - 1];
  // The key is computed before the password changes, because it is built from the name and the old
  // password.
  std::string oldKey = LockoutKey(record.name, record.password);
  record.password = hashed;
  std::string bytes;
  for (const auto& each : records) bytes += FormatRecord(each);
  ReplaceFileVia(GalleryPath(dir, kGalleryBackupName), GalleryPath(dir, kGalleryFileName), bytes,
                 kLocRecordVote);
  // The slot's lockout goes with its old password.
  ClearPasswordFailures(dir, oldKey, held);
}

}  // namespace mm
