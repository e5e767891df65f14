#pragma once
// A new password for a slot, for a caller who forgot theirs.
#include <filesystem>
#include <string_view>

#include "mural/gallery_files.h"

namespace mm {

// Stores `hashed` as the password of record `slot` and lifts the slot's lockout; ToolFailure
// when there is no such record.
void SetSlotPassword(const std::filesystem::path& dir, int slot, std::string_view hashed,
                     const GalleryLock& held);

}  // namespace mm
