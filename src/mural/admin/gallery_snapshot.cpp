/*
 * Reads the gallery under a lock the caller already holds and builds a SlotSnapshot for each
 * record: its slot number, the gallery record, the picture's size, its SAUCE record and the
 * uploader record that matches it. ForEachSlotSnapshot walks every record, and ReadSlotSnapshot
 * stops at the one it needs. Both fill in the picture details through LookAtPicture. Each snapshot
 * is built and handed on one at a time rather than collected in a list.
 */
#include "mural/admin/gallery_snapshot.h"

#include "mural/admin/picture_file.h"
#include "mural/voters.h"

namespace mm {
namespace {

void LookAtPicture(const std::filesystem::path& dir, SlotSnapshot& snapshot) {
  // The uploader record is read against the picture's bytes, so it is set only when it names the
  // picture that is there now.
  auto picture = ReadPictureBytes(PicturePath(dir, snapshot.slot));
  if (picture) {
    snapshot.pictureSize = picture->size();
    snapshot.sauce = ScanSauce(*picture).record;
    snapshot.uploader = ReadUploaderRecord(dir, snapshot.slot, *picture);
  }
  // staleUploader is true only when no uploader record matched but some record for the slot
  // exists. With no picture file, any record there counts as stale.
  snapshot.staleUploader = !snapshot.uploader && ReadAnyUploaderRecord(dir, snapshot.slot);
}

}  // namespace

std::vector<GalleryRecord> ReadAllRecords(const std::filesystem::path& dir) {
  return ParseGalleryRecords(ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocLoadGallery));
}

void ForEachSlotSnapshot(const std::filesystem::path& dir, const GalleryLock&,
                         const std::function<void(const SlotSnapshot&)>& each) {
  std::string bytes = ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocLoadGallery);
  int slot = 0;
  ForEachGalleryRecord(bytes, [&](GalleryRecord&& record) {
    SlotSnapshot snapshot;
    // Slots are numbered from 1 in the order the records appear in the file.
    snapshot.slot = ++slot;
    snapshot.record = std::move(record);
    LookAtPicture(dir, snapshot);
    each(snapshot);
    // Returning true keeps the walk going through every record.
    return true;
  });
}

std::optional<SlotSnapshot> ReadSlotSnapshot(const std::filesystem::path& dir, int slot,
                                             const GalleryLock&) {
  std::optional<SlotSnapshot> found;
  ForEachGalleryRecord(ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocLoadGallery),
                       [&, seen = 0](GalleryRecord&& record) mutable {
                         // For slot 3, records 1 and 2 return true and are skipped. Record 3 is
                         // taken, and returning false stops the walk, so no later records are
                         // parsed. When the file holds fewer than `slot` records, `found` stays
                         // nullopt.
                         if (++seen < slot) return true;
                         found.emplace();
                         found->slot = slot;
                         found->record = std::move(record);
                         LookAtPicture(dir, *found);
                         return false;
                       });
  return found;
}

std::size_t VoterCount(const std::filesystem::path& dir, const GalleryLock&) {
  return CountVoters(ReadIfPresent(GalleryPath(dir, kVotersFileName), kLocVoters));
}

}  // namespace mm
