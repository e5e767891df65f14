#pragma once
// The "list" command's lines (one per slot, then the number of voters) and the "show"
// command's (one slot whole).
#include <cstddef>
#include <string>
#include <vector>

#include "mural/admin/gallery_snapshot.h"

namespace mm {

std::string ListingLine(const SlotSnapshot& slot);
std::string VotersLine(std::size_t voters);
// "Label:" and value lines: record, picture, SAUCE, uploader.
std::vector<std::string> SlotDetails(const SlotSnapshot& slot);

}  // namespace mm
