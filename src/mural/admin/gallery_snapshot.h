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

namespace mm {

struct SlotSnapshot {
  int slot = 0;
  GalleryRecord record;
  std::optional<std::uintmax_t> pictureSize;  // nullopt: no picture file
  std::optional<SauceRecord> sauce;
};

// The records of the gallery file, all of them.
std::vector<GalleryRecord> ReadAllRecords(const std::filesystem::path& dir);
// Calls `each` with every record of the file in turn (those past 80 included), its picture
// looked at, holding one at a time: a damaged file can hold millions.
void ForEachSlotSnapshot(const std::filesystem::path& dir, const GalleryLock& held,
                         const std::function<void(const SlotSnapshot&)>& each);
// How many callers have voted.
std::size_t VoterCount(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
