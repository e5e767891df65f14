#include "mural/admin/gallery_backup.h"

#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/tool_failure.h"
#include "mural/gallery_view.h"
#include "mural/uploader_record.h"
#include "platform/system/fresh_file.h"

namespace mm {
namespace {

constexpr std::string_view kGalleryTexts[] = {kGalleryFileName, kVotersFileName,
                                              kIntrusionLogName, "LINTEL.ERR"};

}  // namespace

int BackUpGallery(const std::filesystem::path& dir, const std::filesystem::path& target,
                  const GalleryLock&) {
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (!std::filesystem::is_directory(target, ec)) {
    throw ToolFailure(target.string() + ": cannot make the folder");
  }
  if (std::filesystem::equivalent(dir, target, ec)) {
    throw ToolFailure("the backup folder is the gallery itself");
  }
  int copied = 0;
  auto copy = [&](const std::filesystem::path& from, const std::string& name) {
    if (auto bytes = ReadPictureBytes(from)) {
      // The backup folder may hold anything at these names: nothing there is written through.
      WriteFreshFile(target, name, *bytes, kLocPicture);
      ++copied;
    }
  };
  for (std::string_view name : kGalleryTexts) copy(GalleryPath(dir, name), std::string(name));
  std::size_t records = ReadAllRecords(dir).size();
  for (std::size_t slot = 1; slot <= records; ++slot) {
    copy(PicturePath(dir, static_cast<int>(slot)), PictureName(static_cast<int>(slot)));
  }
  // The uploader records, in a folder of the same name.
  if (!std::filesystem::is_directory(
          std::filesystem::symlink_status(GalleryPath(dir, kUploaderFolderName), ec))) {
    return copied;
  }
  auto uploaders = target / kUploaderFolderName;
  std::filesystem::create_directory(uploaders, ec);
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(uploaders, ec))) {
    throw ToolFailure(uploaders.string() + ": cannot make the folder");
  }
  for (std::size_t slot = 1; slot <= records; ++slot) {
    if (auto record = ReadPictureBytes(UploaderRecordPath(dir, static_cast<int>(slot)))) {
      WriteFreshFile(uploaders, std::to_string(slot), *record, kLocPicture);
      ++copied;
    }
  }
  return copied;
}

}  // namespace mm
