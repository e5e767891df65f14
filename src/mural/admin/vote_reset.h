#pragma once
// A new vote: every count back to 0 and the voters list emptied, journalled so the two
// files never disagree for long.
#include <filesystem>

#include "mural/gallery_files.h"

namespace mm {

void ResetVotes(const std::filesystem::path& dir, const GalleryLock& held);
void ContinueVoteReset(const std::filesystem::path& dir, const GalleryLock& held);

}  // namespace mm
