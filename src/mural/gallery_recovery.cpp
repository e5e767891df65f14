#include "mural/gallery_recovery.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "mural/admin/gallery_journal.h"
#include "mural/gallery.h"
#include "mural/gallery_items.h"
#include "platform/door_error.h"

namespace mm {
namespace {

constexpr int16_t kLocRecovery = kLocEnsureGallery + 5;

void RemoveIfThere(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, kLocRecovery);
}

}  // namespace

void RecoverGallery(const std::filesystem::path& dir, const GalleryLock& held) {
  if (held.mode() != GalleryLock::kExclusive) ThrowDoorError(5, kLocRecovery);
  // A removal or reset the gallery tool left unfinished comes first: it renames pictures.
  FinishJournalledChange(dir, held);
  RemoveIfThere(GalleryPath(dir, kGalleryBackupName));
  auto records = ParseGalleryRecords(ReadIfPresent(GalleryPath(dir, kGalleryFileName),
                                                   kLocRecovery));
  for (int slot = static_cast<int>(records.size()) + 1; slot <= kGallerySlots; ++slot) {
    RemoveIfThere(dir / std::to_string(slot));
  }
}

}  // namespace mm
