#pragma once
// A consistent copy of a gallery taken while calls are on: the records, the voters, the logs
// and every picture, all read under one shared lock.
#include <filesystem>

#include "mural/gallery_files.h"

namespace mm {

// Copies into `target` (made when missing); returns the number of files copied.
int BackUpGallery(const std::filesystem::path& dir, const std::filesystem::path& target,
                  const GalleryLock& held);

}  // namespace mm
