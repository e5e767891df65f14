/*
 * Copies a gallery's text files, each picture slot up to the record count, and, where they are
 * real folders, the uploader records and the review queue into a target folder. Every file is read
 * with ReadPictureBytes and written with WriteFreshFile; a source that yields no bytes is skipped
 * and not counted. The GalleryLock argument is never read.
 */
#include "mural/admin/gallery_backup.h"

#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/tool_failure.h"
#include "mural/gallery_view.h"
#include "mural/review_queue.h"
#include "mural/uploader_record.h"
#include "platform/system/fresh_file.h"

namespace mm {
namespace {

constexpr std::string_view kGalleryTexts[] = {kGalleryFileName, kVotersFileName,
                                              kIntrusionLogName, "LINTEL.ERR"};

// symlink_status keeps a link to a folder from counting as one; on error the status is not a
// directory, so the answer is false.
bool IsOwnFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

std::filesystem::path MadeFolder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
  // Checking afterwards, not the error code, accepts a folder that already existed and refuses a
  // link at that name.
  if (!IsOwnFolder(path)) throw ToolFailure(path.string() + ": cannot make the folder");
  return path;
}

}  // namespace

int BackUpGallery(const std::filesystem::path& dir, const std::filesystem::path& target,
                  const GalleryLock&) {
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (!std::filesystem::is_directory(target, ec)) {
    throw ToolFailure(target.string() + ": cannot make the folder");
  }
  // With an error code, paths that cannot be compared count as different instead of throwing.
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
  // The uploader records and the uploads waiting for review, in folders of the same names.
  if (IsOwnFolder(GalleryPath(dir, kUploaderFolderName))) {
    auto uploaders = MadeFolder(target / kUploaderFolderName);
    for (std::size_t slot = 1; slot <= records; ++slot) {
      if (auto record = ReadPictureBytes(UploaderRecordPath(dir, static_cast<int>(slot)))) {
        WriteFreshFile(uploaders, std::to_string(slot), *record, kLocPicture);
        ++copied;
      }
    }
  }
  if (IsOwnFolder(GalleryPath(dir, kReviewFolderName))) {
    auto review = MadeFolder(target / kReviewFolderName);
    auto from = GalleryPath(dir, kReviewFolderName);
    // The last-id file comes first; each queued entry adds its picture and its entry file, so two
    // entries give five files to try.
    std::vector<std::filesystem::path> files = {from / kReviewLastIdName};
    for (const auto& entry : ReadReviewQueue(dir)) {
      files.push_back(ReviewPicturePath(dir, entry.id));
      files.push_back(ReviewEntryPath(dir, entry.id));
    }
    for (const auto& file : files) {
      if (auto bytes = ReadPictureBytes(file)) {
        WriteFreshFile(review, file.filename().string(), *bytes, kLocPicture);
        ++copied;
      }
    }
  }
  return copied;
}

}  // namespace mm
