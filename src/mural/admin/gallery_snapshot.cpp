#include "mural/admin/gallery_snapshot.h"

#include "mural/admin/picture_file.h"
#include "mural/voters.h"

namespace mm {

std::vector<GalleryRecord> ReadAllRecords(const std::filesystem::path& dir) {
  return ParseGalleryRecords(ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocLoadGallery));
}

void ForEachSlotSnapshot(const std::filesystem::path& dir, const GalleryLock&,
                         const std::function<void(const SlotSnapshot&)>& each) {
  std::string bytes = ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocLoadGallery);
  int slot = 0;
  ForEachGalleryRecord(bytes, [&](GalleryRecord&& record) {
    SlotSnapshot snapshot;
    snapshot.slot = ++slot;
    snapshot.record = std::move(record);
    if (auto picture = ReadPictureBytes(PicturePath(dir, snapshot.slot))) {
      snapshot.pictureSize = picture->size();
      snapshot.sauce = ScanSauce(*picture).record;
    }
    each(snapshot);
    return true;
  });
}

std::size_t VoterCount(const std::filesystem::path& dir, const GalleryLock&) {
  return CountVoters(ReadIfPresent(GalleryPath(dir, kVotersFileName), kLocVoters));
}

}  // namespace mm
