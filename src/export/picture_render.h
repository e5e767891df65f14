#pragma once
// One picture as a PNG, drawn by libansilove the way the art scene sees it: CP437 font, the
// SAUCE record's columns (80 without one), iCE colours and letter spacing when it says so.
#include <filesystem>
#include <string>
#include <string_view>

#include "export/drawn_art.h"

namespace mm {

struct RenderSize {
  int width = 0, height = 0;
};

// What the renderer's child process may use: it gets a caller's picture.
struct RenderLimits {
  int cpuSeconds = 30;
  int wallMilliseconds = 60000;  // a child that is stuck without using CPU is stopped too
  long long memoryBytes = 1LL << 30;
};

// Renders the bounded art into a fresh file in `outDir` that the child writes through the
// descriptor it is handed (it opens nothing by name), then renames it to `image`. The
// renderer runs in a child process, so a picture that upsets it costs only its own image.
// The size drawn, or {0, 0} when no image was made.
RenderSize RenderPicture(const DrawnArt& art, const std::filesystem::path& outDir,
                         const std::string& image, const RenderLimits& limits = {});

// The pixel size of a PNG file (from its header); {0, 0} when it is not one, or not a
// regular file of its own (a link, a FIFO).
RenderSize PngSize(const std::filesystem::path& png);

}  // namespace mm
