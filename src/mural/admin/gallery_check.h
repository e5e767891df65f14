#pragma once
// The sysop's health check of a gallery folder, and the repairs that need no guessing.
#include <filesystem>
#include <string>
#include <vector>

#include "mural/gallery_files.h"

namespace mm {

struct Finding {
  std::string what;  // what is wrong
  std::string fix;   // how the sysop puts it right
};

struct CheckReport {
  std::vector<Finding> problems;      // what is wrong and stays so
  std::vector<std::string> repaired;  // what was wrong, and what was done about it
};

// Records without a picture, pictures without a record, lines of the gallery file that are
// not one record, records past the 80th, stale private upload folders, changes and work
// files left by an interrupted change, and a journal that does not fit the gallery or was
// set aside. With `repair` (needs the exclusive lock): the change is finished (one that does
// not fit is set aside), stale folders and work files are removed, pictures past the last
// record (up to 80) are set aside in UNLISTED/, and a gallery file lost between a vote's
// write and rename is put back. What a kill left in the review queue is reported and, when
// repairing, cleared as a door's start clears it.
CheckReport CheckGallery(const std::filesystem::path& dir, bool repair, const GalleryLock& held);

}  // namespace mm
