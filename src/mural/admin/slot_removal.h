#pragma once
// Taking a slot out of the gallery: its record and picture go, every later record moves down
// one and its picture is renamed to match. Journalled, so it can be cut short anywhere.
#include <filesystem>

#include "mural/admin/gallery_journal.h"

namespace mm {

// Throws ToolFailure when the gallery file holds no record `slot` (nothing changes then).
void RemoveSlot(const std::filesystem::path& dir, int slot, const GalleryLock& held);
// Carries a journalled removal through to its end.
void ContinueRemoval(const std::filesystem::path& dir, JournalEntry entry, const GalleryLock& held);

// Pictures on their way to their new slot number.
inline constexpr std::string_view kRemovalMovePrefix = ".mural-move-";

}  // namespace mm
