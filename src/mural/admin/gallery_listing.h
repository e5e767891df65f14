#pragma once
// The "list" command's lines: one per slot, then the number of voters.
#include <cstddef>
#include <string>

#include "mural/admin/gallery_snapshot.h"

namespace mm {

std::string ListingLine(const SlotSnapshot& slot);
std::string VotersLine(std::size_t voters);

}  // namespace mm
