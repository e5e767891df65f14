#include "mural/gallery_recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "mural/admin/gallery_journal.h"
#include "mural/gallery.h"
#include "mural/gallery_items.h"
#include "mural/review_queue.h"
#include "mural/unlisted_pictures.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

constexpr int16_t kLocRecovery = kLocEnsureGallery + 5;

void RemoveIfThere(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, kLocRecovery);
}

bool Absent(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return false;
  if (errno != ENOENT) ThrowErrno(errno, kLocRecovery);
  return true;
}

bool RegularFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void RecoverGallery(const std::filesystem::path& dir, const GalleryLock& held) {
  if (held.mode() != GalleryLock::kExclusive) ThrowDoorError(5, kLocRecovery);
  // A removal or reset the gallery tool left unfinished comes first: it renames pictures.
  FinishJournalledChange(dir, held);
  auto gallery = GalleryPath(dir, kGalleryFileName);
  auto backup = GalleryPath(dir, kGalleryBackupName);
  // A rewrite that deleted the gallery before renaming its work file left the only copy there.
  if (Absent(gallery) && RegularFile(backup)) {
    if (::rename(backup.c_str(), gallery.c_str()) != 0) ThrowErrno(errno, kLocRecovery);
  }
  RemoveIfThere(backup);
  // With no gallery file at all there is nothing to tell a leftover picture from a lost
  // record's, so every picture stays for the sysop to look at.
  if (Absent(gallery)) return;
  // A picture past the records may be a killed upload's, or a caller's whose record a disk
  // fault cut off: it leaves the slot names, so no new record takes it, but is never deleted.
  std::size_t records = CountGalleryRecords(ReadIfPresent(gallery, kLocRecovery));
  // Before the set-aside: an approval's copy past the records is not art to keep, since the
  // queue still holds the picture it was copied from.
  for (const auto& leftover : FindReviewLeftovers(dir, records)) {
    ClearReviewLeftover(dir, leftover, held);
  }
  for (int slot = static_cast<int>(std::min<std::size_t>(records, kGallerySlots)) + 1;
       slot <= kGallerySlots; ++slot) {
    if (!Absent(dir / std::to_string(slot))) SetPictureAside(dir, slot, held);
  }
}

}  // namespace mm
