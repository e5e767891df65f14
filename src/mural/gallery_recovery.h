#pragma once
// Clearing away what a door killed in the middle of a change left in the gallery folder.
#include <filesystem>

#include "mural/gallery_files.h"

namespace mm {

// Runs under the exclusive gallery lock, before any node reads the gallery: puts back a
// gallery file that only its rewrite's work file still holds, removes that work file, and
// sets a picture numbered past the gallery's records aside (see unlisted_pictures.h). What a
// kill left in the review queue goes too (see review_queue.h). With no gallery file at all
// no picture is moved.
void RecoverGallery(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
