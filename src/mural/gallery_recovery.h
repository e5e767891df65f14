#pragma once
// Clearing away what a door killed in the middle of a change left in the gallery folder.
#include <filesystem>

#include "mural/gallery_files.h"

namespace mm {

// Runs under the exclusive gallery lock, before any node reads the gallery: removes a
// rewrite's work file, and a picture numbered past the gallery's records (placed by an
// upload that was killed before its record was written).
void RecoverGallery(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
