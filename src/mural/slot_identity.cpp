/*
 * Builds a string that stands for a slot's record and picture, so a slot picked later can be
 * matched against what the caller was shown.
 */
#include "mural/slot_identity.h"

#include <sys/stat.h>

#include "mural/gallery_view.h"

namespace mm {

std::string SlotIdentity(const std::filesystem::path& dir, const GalleryRecord& record, int slot) {
  std::string identity = record.name;
  // The NUL separators keep one field's text from running into the next.
  identity += '\0';
  identity += record.password;
  identity += '\0';
  struct stat picture {};
  if (::lstat((dir / PictureName(slot)).c_str(), &picture) == 0) {
    identity += std::to_string(picture.st_dev) + ':' + std::to_string(picture.st_ino) + ':' +
                std::to_string(picture.st_size) + ':' + std::to_string(picture.st_mtim.tv_sec) +
                '.' + std::to_string(picture.st_mtim.tv_nsec);
  } else {
    identity += "no picture";
  }
  return identity;
}

}  // namespace mm
