#pragma once
// Everything the sysop's tool shows about a gallery, read under the lock the caller holds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "display/sauce.h"
#include "mural/gallery_files.h"
#include "mural/gallery_items.h"
#include "mural/uploader_record.h"

namespace mm {

struct SlotSnapshot {
  int slot = 0;
  GalleryRecord record;
  std::optional<std::uintmax_t> pictureSize;  // nullopt: no picture file
  std::optional<SauceRecord> sauce;
  // Who uploaded the picture there; nullopt when no record names the picture now there.
  std::optional<UploaderRecord> uploader;
  // Whether a record at the slot's name names another picture (left by a kill or by hand).
  bool staleUploader = false;
};

// The records of the gallery file, all of them.
std::vector<GalleryRecord> ReadAllRecords(const std::filesystem::path& dir);
// Calls `each` with every record of the file in turn (those past 80 included), its picture
// looked at, holding one at a time: a damaged file can hold millions.
void ForEachSlotSnapshot(const std::filesystem::path& dir, const GalleryLock& held,
                         const std::function<void(const SlotSnapshot&)>& each);
// One slot as ForEachSlotSnapshot gives it; nullopt past the records.
std::optional<SlotSnapshot> ReadSlotSnapshot(const std::filesystem::path& dir, int slot,
                                             const GalleryLock& held);
// How many callers have voted.
std::size_t VoterCount(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
