#include "mural/unlisted_pictures.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "display/error_report.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

constexpr int16_t kLocSetAside = kLocEnsureGallery + 6;

std::filesystem::path UnlistedFolder(const std::filesystem::path& dir) {
  auto folder = GalleryPath(dir, kUnlistedFolderName);
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) ThrowErrno(errno, kLocSetAside);
  // Only a folder of its own: a link planted there would carry the art out of the gallery.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) ThrowErrno(errno, kLocSetAside);
  if (!S_ISDIR(info.st_mode)) ThrowErrno(ENOTDIR, kLocSetAside);
  return folder;
}

}  // namespace

std::filesystem::path SetPictureAside(const std::filesystem::path& dir, int slot,
                                      const GalleryLock&) {
  auto folder = UnlistedFolder(dir);
  auto picture = dir / std::to_string(slot);
  std::string name = std::to_string(slot);
  for (int copy = 1;; ++copy) {
    auto target = folder / name;
    if (::renameat2(AT_FDCWD, picture.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      break;
    }
    if (errno != EEXIST) ThrowErrno(errno, kLocSetAside);
    name = std::to_string(slot) + "." + std::to_string(copy);
  }
  auto moved = folder.filename() / name;
  AppendErrorLogNote(dir, "MURALMAKER: picture " + std::to_string(slot) +
                              " had no record in mural.dat; set aside as " + moved.string() +
                              " (muralmaker-gallery add puts it back)");
  return moved;
}

}  // namespace mm
