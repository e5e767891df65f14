#pragma once
// The "list" command's lines: one per slot, then the number of voters.
#include <string>
#include <vector>

#include "mural/admin/gallery_snapshot.h"

namespace mm {

std::vector<std::string> ListingLines(const GallerySnapshot& snapshot);

}  // namespace mm
