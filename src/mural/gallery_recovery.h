#pragma once
// Clearing away what a door killed in the middle of a change left in the gallery folder.
#include <filesystem>

#include "mural/gallery_files.h"

namespace mm {

// Runs under the exclusive gallery lock, before any node reads the gallery: puts back a
// gallery file that only its rewrite's work file still holds, removes that work file, and
// removes a picture numbered past the gallery's records (placed by an upload that was killed
// before its record was written). With no gallery file at all no picture is removed.
void RecoverGallery(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
