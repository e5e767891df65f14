#pragma once
// The file names a caller may give: DOS names, so they stay plain words on any system.
#include <string_view>

namespace mm {

// Up to 8 letters, digits or _-!#$%&'()@^{}~, optionally "." and up to 3 more of them.
bool IsDosFileName(std::string_view name);
// A DOS name that is not one of the door's own files, whatever its case.
bool IsUploadFileName(std::string_view name);

}  // namespace mm
