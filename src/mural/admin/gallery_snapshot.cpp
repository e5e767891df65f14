#include "mural/admin/gallery_snapshot.h"

#include "mural/admin/picture_file.h"

namespace mm {

std::vector<GalleryRecord> ReadAllRecords(const std::filesystem::path& dir) {
  return ParseGalleryRecords(ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocLoadGallery));
}

GallerySnapshot ReadGallerySnapshot(const std::filesystem::path& dir, const GalleryLock&) {
  GallerySnapshot snapshot;
  auto records = ReadAllRecords(dir);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SlotSnapshot slot;
    slot.slot = static_cast<int>(i) + 1;
    slot.record = records[i];
    if (auto bytes = ReadPictureBytes(PicturePath(dir, slot.slot))) {
      slot.pictureSize = bytes->size();
      slot.sauce = ScanSauce(*bytes).record;
    }
    snapshot.slots.push_back(std::move(slot));
  }
  snapshot.voters =
      ParseItems(ReadIfPresent(GalleryPath(dir, kVotersFileName), kLocVoters)).size();
  return snapshot;
}

}  // namespace mm
