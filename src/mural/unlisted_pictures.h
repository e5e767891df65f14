#pragma once
// Pictures found numbered past the gallery's last record are callers' art the door cannot
// tell the story of (a mural.dat cut short by a disk fault, an upload killed before its
// record was written). They are moved, never deleted, into a folder the sysop looks at.
#include <filesystem>
#include <string>

#include "mural/gallery_files.h"

namespace mm {

inline constexpr std::string_view kUnlistedFolderName = "UNLISTED";

// Moves picture `slot` into the folder (made when missing) under a name no earlier move
// took: "7", then "7.1", "7.2"..., its uploader record beside it as "7.uploader". Returns
// the new path relative to `dir`, and appends a line saying so to LINTEL.ERR. Throws DoorError when it cannot be moved.
std::filesystem::path SetPictureAside(const std::filesystem::path& dir, int slot,
                                      const GalleryLock& held);

}  // namespace mm
