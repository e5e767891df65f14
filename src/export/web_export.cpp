#include "export/web_export.h"

#include <set>

#include "export/export_options.h"
#include "export/gallery_page.h"
#include "export/original_copy.h"
#include "export/picture_render.h"
#include "mural/admin/gallery_journal.h"
#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/tool_failure.h"
#include "mural/number_text.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr std::string_view kImagePrefix = "p-";
constexpr std::string_view kImageSuffix = ".png";
// Changes whenever the drawing changes, so old images are not kept for new rules.
constexpr std::string_view kRenderVersion = "ansilove-cp437-1";

struct SlotPicture {
  PageSlot page;
  std::optional<std::string> bytes;
};

std::vector<SlotPicture> ReadSlots(const std::filesystem::path& gallery) {
  GalleryLock lock(gallery, GalleryLock::kShared);
  std::vector<SlotPicture> slots;
  auto records = ReadAllRecords(gallery);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SlotPicture slot;
    slot.page.slot = static_cast<int>(i) + 1;
    slot.page.name = records[i].name;
    slot.page.votes = RoundToInt16(NumericValue(records[i].votes));
    slot.bytes = ReadPictureBytes(PicturePath(gallery, slot.page.slot));
    slots.push_back(std::move(slot));
  }
  return slots;
}

void RemoveOldImages(const std::filesystem::path& outDir, const std::set<std::string>& kept) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(outDir, ec)) {
    std::string name = entry.path().filename().string();
    bool ours = (name.starts_with(kImagePrefix) && name.ends_with(kImageSuffix)) ||
                IsOriginalName(name);
    if (ours && !kept.count(name)) {
      std::filesystem::remove(entry.path(), ec);
    }
  }
}

}  // namespace

ExportFigures ExportGallery(const std::filesystem::path& gallery,
                            const std::filesystem::path& outDir, const PageSettings& settings) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir, ec)) {
    throw ToolFailure(outDir.string() + ": cannot make the folder");
  }
  ExportFigures figures;
  std::vector<PageSlot> page;
  std::set<std::string> kept;
  for (auto& slot : ReadSlots(gallery)) {
    ++figures.slots;
    if (!slot.bytes) {
      ++figures.missing;
      page.push_back(slot.page);
      continue;
    }
    slot.page.sauce = ScanSauce(*slot.bytes).record;
    bool copied = false;
    slot.page.original = CopyOriginal(outDir, *slot.bytes, copied);
    slot.page.originalBytes = slot.bytes->size();
    kept.insert(slot.page.original);
    figures.originalsCopied += copied ? 1 : 0;
    std::string image = std::string(kImagePrefix) +
                        ContentHash(std::string(kRenderVersion) + *slot.bytes) +
                        std::string(kImageSuffix);
    auto png = outDir / image;
    RenderSize size = PngSize(png);
    if (size.width > 0) {
      ++figures.unchanged;
    } else if (RenderPicture(*slot.bytes, png)) {
      ++figures.rendered;
      size = PngSize(png);
    } else {
      ++figures.failed;
    }
    if (size.width > 0) {
      slot.page.image = image;
      slot.page.width = size.width;
      slot.page.height = size.height;
      kept.insert(image);
    }
    page.push_back(slot.page);
  }
  WriteFileAtomic(outDir / "index.html", GalleryPage(page, settings), kLocPicture);
  RemoveOldImages(outDir, kept);
  return figures;
}

ToolCommand ExportCommand() {
  return {"export", "OUTDIR [OPTIONS]", "write a static web gallery (index.html and PNGs)",
          "Writes OUTDIR/index.html and one PNG per picture, drawn by libansilove (CP437 font,\n"
          "the SAUCE record's columns and iCE colours). Only pictures that changed since the\n"
          "last export are drawn again; every file is written under a temporary name and\n"
          "renamed, so a web server never serves half a file. Made to run from cron.\n"
          "Each picture links to its full-size PNG and to a copy of its original file.\n\n"
          "  --title TEXT     the page's title (default: \"MURALMAKER gallery\")\n"
          "  --config FILE    the title from a door configuration file (its board name)\n"
          "  --base-url URL   start every link with URL (http:// or https://), for a page\n"
          "                   served from somewhere other than its files\n",
          1, 7, [](ToolContext& context, const std::vector<std::string>& args) {
            ExportOptions options = ParseExportOptions(args);
            ExportFigures figures =
                ExportGallery(context.door.directory, options.outDir, options.page);
            context.out << "exported " << figures.slots << " slots to "
                        << options.outDir.string() << ": "
                        << figures.rendered << " pictures drawn, " << figures.unchanged
                        << " unchanged, " << figures.missing << " missing\n";
            if (figures.failed > 0) {
              throw ToolFailure(std::to_string(figures.failed) +
                                " pictures could not be drawn and are listed without an image");
            }
            return 0;
          }};
}

}  // namespace mm
