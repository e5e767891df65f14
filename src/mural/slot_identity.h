#pragma once
// What a slot number stood for when the caller was shown it. Several nodes and the sysop's
// tool share the gallery, so a number is only a name: before a slot the caller picked is
// used, its record must still be the one the caller saw.
#include <filesystem>
#include <string>

#include "mural/gallery_items.h"

namespace mm {

// The record's name and password field and its picture file (device, inode, size and last
// write). The tool's `remove` renames pictures and copies records as they are, so a record
// keeps its identity under its new number; a replaced picture makes a new one. Votes are
// left out: they change under every caller's feet. Read under the gallery lock.
std::string SlotIdentity(const std::filesystem::path& dir, const GalleryRecord& record, int slot);

}  // namespace mm
