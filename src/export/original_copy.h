#pragma once
// The pictures as they were uploaded, beside the page for download. Each is named by its
// content, never by anything a caller chose, and written only when it is not there already.
#include <filesystem>
#include <string>
#include <string_view>

namespace mm {

// The export's own name for a picture with these bytes.
std::string OriginalName(std::string_view bytes);
// Whether a file name in the export folder is one OriginalName gives.
bool IsOriginalName(std::string_view fileName);

// Makes outDir/OriginalName(bytes) hold exactly `bytes`, through a fresh file renamed into
// place (whatever else sits at the name is replaced, never written through). Returns the
// name, and sets `written` to whether a file had to be written. Throws DoorError.
std::string CopyOriginal(const std::filesystem::path& outDir, std::string_view bytes,
                         bool& written);

}  // namespace mm
