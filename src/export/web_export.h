#pragma once
// "export OUTDIR": the gallery as a static web page with one PNG per picture. Pictures are
// named by their content, so an export run every few minutes renders only what changed, and
// a page and its images are always written whole (a fresh name no one can guess, then
// rename: nothing planted in the folder is ever written through).
#include <filesystem>

#include "export/picture_render.h"
#include "export/gallery_page.h"
#include "mural/admin/gallery_tool.h"

namespace mm {

struct ExportFigures {
  int slots = 0, rendered = 0, unchanged = 0, failed = 0, missing = 0;
  int undrawnBefore = 0;  // failed in an earlier run and not tried again
  int originalsCopied = 0;  // original files written (the rest were there already)
};

ExportFigures ExportGallery(const std::filesystem::path& gallery,
                            const std::filesystem::path& outDir,
                            const PageSettings& settings = {},
                            const RenderLimits& limits = {});

ToolCommand ExportCommand();

}  // namespace mm
