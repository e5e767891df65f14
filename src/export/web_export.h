#pragma once
// "export OUTDIR": the gallery as a static web page with one PNG per picture. Pictures are
// named by their content, so an export run every few minutes renders only what changed, and
// a page and its images are always written whole (temporary name, then rename).
#include <filesystem>

#include "export/gallery_page.h"
#include "mural/admin/gallery_tool.h"

namespace mm {

struct ExportFigures {
  int slots = 0, rendered = 0, unchanged = 0, failed = 0, missing = 0;
  int originalsCopied = 0;  // original files written (the rest were there already)
};

ExportFigures ExportGallery(const std::filesystem::path& gallery,
                            const std::filesystem::path& outDir,
                            const PageSettings& settings = {});

ToolCommand ExportCommand();

}  // namespace mm
