#pragma once
// One picture as a PNG, drawn by libansilove the way the art scene sees it: CP437 font, the
// SAUCE record's columns (80 without one), iCE colours and letter spacing when it says so.
#include <filesystem>
#include <string_view>

namespace mm {

struct RenderSize {
  int width = 0, height = 0;
};

// Renders the art (the SAUCE trailer is not drawn) into `png`, written through a temporary
// name beside it. The renderer runs in a child process, so a picture that upsets it costs
// only its own image. False when no image was made.
bool RenderPicture(std::string_view bytes, const std::filesystem::path& png);

// The pixel size of a PNG file (from its header); {0, 0} when it is not one.
RenderSize PngSize(const std::filesystem::path& png);

}  // namespace mm
