/*
 * Moves a picture numbered past the last record into UNLISTED under the first free name. Its
 * uploader record goes along with it, and the move is noted in the error log.
 */
#include "mural/unlisted_pictures.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "display/error_report.h"
#include "mural/uploader_record.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

constexpr int16_t kLocSetAside = kLocEnsureGallery + 6;

std::filesystem::path UnlistedFolder(const std::filesystem::path& dir) {
  return GallerySubfolder(dir, kUnlistedFolderName, kLocSetAside);
}

}  // namespace

std::filesystem::path SetPictureAside(const std::filesystem::path& dir, int slot,
                                      const GalleryLock&) {
  auto folder = UnlistedFolder(dir);
  auto picture = dir / std::to_string(slot);
  std::string name = std::to_string(slot);
  for (int copy = 1;; ++copy) {
    auto target = folder / name;
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting, so a taken name moves on: slot 7
    // tries "7", then "7.1", "7.2" and so on.
    if (::renameat2(AT_FDCWD, picture.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      break;
    }
    if (errno != EEXIST) ThrowErrno(errno, kLocSetAside);
    name = std::to_string(slot) + "." + std::to_string(copy);
  }
  // Its uploader record, if any, goes along: the sysop may want to know whose it was.
  auto record = UploaderRecordPath(dir, slot);
  auto recordTarget = folder / (name + ".uploader");
  // A missing record or UPLOADERS folder is not an error. Neither is a record of that name already
  // in the folder; in that case the record stays where it is.
  if (::renameat2(AT_FDCWD, record.c_str(), AT_FDCWD, recordTarget.c_str(), RENAME_NOREPLACE) != 0 &&
      errno != ENOENT && errno != ENOTDIR && errno != EEXIST) {
    ThrowErrno(errno, kLocSetAside);
  }
  auto moved = folder.filename() / name;
  AppendErrorLogNote(dir, "MURALMAKER: picture " + std::to_string(slot) +
                              " had no record in mural.dat; set aside as " + moved.string() +
                              " (muralmaker-gallery add puts it back)");
  return moved;
}

}  // namespace mm
