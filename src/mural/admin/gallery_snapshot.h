#pragma once
// Everything the sysop's tool shows about a gallery, read under the lock the caller holds.
#include <cstdint>
#include <filesystem>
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

struct GallerySnapshot {
  std::vector<SlotSnapshot> slots;  // every record of the file, those past 80 included
  std::size_t voters = 0;
};

// The records of the gallery file, all of them.
std::vector<GalleryRecord> ReadAllRecords(const std::filesystem::path& dir);
GallerySnapshot ReadGallerySnapshot(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
