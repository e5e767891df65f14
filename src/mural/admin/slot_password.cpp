#include "mural/admin/slot_password.h"

#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/tool_failure.h"
#include "platform/system/text_file.h"

namespace mm {

void SetSlotPassword(const std::filesystem::path& dir, int slot, std::string_view hashed,
                     const GalleryLock&) {
  auto records = ReadAllRecords(dir);
  if (slot < 1 || static_cast<std::size_t>(slot) > records.size()) {
    throw NoSuchSlot(slot, records.size());
  }
  records[static_cast<std::size_t>(slot) - 1].password = hashed;
  std::string bytes;
  for (const auto& record : records) bytes += FormatRecord(record);
  ReplaceFileVia(GalleryPath(dir, kGalleryBackupName), GalleryPath(dir, kGalleryFileName), bytes,
                 kLocRecordVote);
}

}  // namespace mm
