/*
 * Runs the export. ReadSlots takes a snapshot under a shared lock of each slot's record, picture
 * bytes and uploader. ExportGallery then works without the lock: for each slot it copies the
 * original, reuses or draws the PNG named after the content, and builds the page entry. Last it
 * writes .undrawn and index.html and deletes files of its own naming that are no longer
 * referenced. Image names hash the render version together with the picture bytes, so an existing
 * PNG of that name is taken as current and only new or changed pictures are drawn.
 */
#include "export/web_export.h"

#include <set>

#include "export/drawn_art.h"
#include "export/export_options.h"
#include "export/gallery_page.h"
#include "export/original_copy.h"
#include "export/picture_render.h"
#include "mural/admin/gallery_journal.h"
#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/sysop_text.h"
#include "mural/admin/tool_failure.h"
#include "mural/number_text.h"
#include "mural/uploader_record.h"
#include "platform/system/door_error.h"
#include "platform/system/file_reading.h"
#include "platform/system/fresh_file.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr std::string_view kImagePrefix = "p-";
constexpr std::string_view kImageSuffix = ".png";
// Changes whenever the drawing changes, so old images are not kept for new rules.
constexpr std::string_view kRenderVersion = "ansilove-cp437-2";
// The images that could not be drawn, one name a line: not tried again until the picture
// (and so its name) changes.
constexpr std::string_view kUndrawnListName = ".undrawn";
// The failure list is read up to 1 << 20 = 1,048,576 bytes.
constexpr ReadRule kUndrawnListRule{std::size_t{1} << 20, Links::kRefuse, PastCap::kCut};

// Pairs the page entry with the raw bytes, which stay empty when the slot's picture file could not
// be read; the bytes feed the copy, the SAUCE scan and the image name.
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
    // Slots are numbered from 1 in record order, and that number serves for the picture path, the
    // uploader lookup and the page anchor.
    slot.page.slot = static_cast<int>(i) + 1;
    slot.page.name = records[i].name;
    slot.page.votes = RoundToInt16(NumericValue(records[i].votes));
    slot.bytes = ReadPictureBytes(PicturePath(gallery, slot.page.slot));
    if (slot.bytes) {
      // An uploader is looked up only for a slot whose picture could be read.
      if (auto up = ReadUploaderRecord(gallery, slot.page.slot, *slot.bytes)) {
        slot.page.uploader = up->uploader;
        slot.page.uploaded = UploadDate(up->when);
      }
    }
    slots.push_back(std::move(slot));
  }
  return slots;
}

// Only names this export makes (p-*.png and the a-*.ans originals) are ever removed, so
// index.html, .undrawn and other files stay. Listing errors are ignored and leave files in place.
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

std::set<std::string> ReadUndrawn(const std::filesystem::path& outDir) {
  std::set<std::string> names;
  try {
    auto bytes = ReadRegularFile(outDir / std::string(kUndrawnListName), kUndrawnListRule,
                                 kLocPicture);
    // Each line is one image name, matching the "\r\n" endings ExportGallery writes.
    for (auto& line : SplitDosText(bytes)) names.insert(line);
  } catch (const DoorError&) {
    // None yet, or something planted in its place: every picture is tried.
  }
  return names;
}

std::string ImageName(std::string_view bytes) {
  // kRenderVersion is hashed ahead of the bytes, so changing it gives every image a new name. That
  // forces a full redraw, and RemoveOldImages then drops the old images.
  return std::string(kImagePrefix) + ContentHash(std::string(kRenderVersion) + std::string(bytes)) +
         std::string(kImageSuffix);
}

}  // namespace

ExportFigures ExportGallery(const std::filesystem::path& gallery,
                            const std::filesystem::path& outDir, const PageSettings& settings,
                            const RenderLimits& limits) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir, ec)) {
    throw ToolFailure(outDir.string() + ": cannot make the folder");
  }
  // Read before anything is written, because this run rebuilds the list from scratch.
  std::set<std::string> undrawnBefore = ReadUndrawn(outDir);
  std::string undrawnNow;
  ExportFigures figures;
  std::vector<PageSlot> page;
  std::set<std::string> kept;
  for (auto& slot : ReadSlots(gallery)) {
    ++figures.slots;
    // A slot without picture bytes still gets a page entry, with no image and no download.
    if (!slot.bytes) {
      ++figures.missing;
      page.push_back(slot.page);
      continue;
    }
    slot.page.sauce = ScanSauce(*slot.bytes).record;
    bool copied = false;
    // The original is copied before drawing, so the download link exists even for a picture that
    // cannot be drawn.
    slot.page.original = CopyOriginal(outDir, *slot.bytes, copied);
    slot.page.originalBytes = slot.bytes->size();
    kept.insert(slot.page.original);
    figures.originalsCopied += copied ? 1 : 0;
    DrawnArt art = BoundArt(*slot.bytes);
    std::string image = ImageName(*slot.bytes);
    // The sources are tried cheapest first: a valid PNG already present, then last run's failure
    // list, then a fresh render. Example: a picture that failed last run has no PNG and its name
    // is in undrawnBefore, so it is counted and not rendered.
    RenderSize size = PngSize(outDir / image);
    if (size.width > 0) {
      ++figures.unchanged;
    } else if (undrawnBefore.count(image)) {
      ++figures.undrawnBefore;
    } else if ((size = RenderPicture(art, outDir, image, limits)).width > 0) {
      ++figures.rendered;
    } else {
      ++figures.failed;
    }
    if (size.width > 0) {
      slot.page.image = image;
      slot.page.width = size.width;
      slot.page.height = size.height;
      // The cut flag comes from BoundArt even for a reused PNG; the image name ties that PNG to
      // the same bytes and render version.
      slot.page.cut = art.cut;
      kept.insert(image);
    } else {
      slot.page.undrawn = true;
      // New failures and skipped ones both go into the new list, so a failure stays remembered
      // until the picture's bytes change its name. Names of pictures that are now drawn or gone
      // drop out.
      undrawnNow += image + "\r\n";
    }
    page.push_back(slot.page);
  }
  // The list and the page are replaced before RemoveOldImages runs, so index.html is rewritten
  // before the files it no longer names are deleted.
  WriteFreshFile(outDir, kUndrawnListName, undrawnNow, kLocPicture);
  WriteFreshFile(outDir, "index.html", GalleryPage(page, settings), kLocPicture);
  RemoveOldImages(outDir, kept);
  return figures;
}

ToolCommand ExportCommand() {
  return {"export", "OUTDIR [OPTIONS]", "write a static web gallery (index.html and PNGs)",
          "Writes OUTDIR/index.html and one PNG per picture, drawn by libansilove (CP437 font,\n"
          "the SAUCE record's columns and iCE colours). Only pictures that changed since the\n"
          "last export are drawn again; every file is written under a temporary name and\n"
          "renamed, so a web server never serves half a file. A picture that cannot be drawn is\n"
          "listed as such and not tried again until it changes; one that would be taller than\n"
          "2000 rows is cut there. Made to run from cron.\n"
          "Each picture links to its full-size PNG and to a copy of its original file.\n\n"
          "  --title TEXT     the page's title (default: \"MURALMAKER gallery\")\n"
          "  --config FILE    the title from a door configuration file (its board name)\n"
          "  --base-url URL   start every link with URL (http:// or https://), for a page\n"
          "                   served from somewhere other than its files\n",
          1, 7, [](ToolContext& context, const std::vector<std::string>& args) {
            // The 1 to 7 argument bound allows OUTDIR plus up to three option pairs; the render
            // limits stay at their defaults.
            ExportOptions options = ParseExportOptions(args);
            ExportFigures figures =
                ExportGallery(context.door.directory, options.outDir, options.page);
            context.out << "exported " << Counted(figures.slots, "slot", "slots") << " to "
                        << options.outDir.string() << ": "
                        << Counted(figures.rendered, "picture", "pictures") << " drawn, "
                        << figures.unchanged << " unchanged, " << figures.missing << " missing";
            if (figures.undrawnBefore > 0) {
              context.out << ", " << figures.undrawnBefore
                          << " not tried again (could not be drawn before)";
            }
            context.out << "\n";
            // The summary is printed before the failure is raised, so a cron run still records the
            // counts while the command fails.
            if (figures.failed > 0) {
              throw ToolFailure(Counted(figures.failed, "picture", "pictures") +
                                (figures.failed == 1 ? " could not be drawn and is listed"
                                                     : " could not be drawn and are listed") +
                                " without an image");
            }
            return 0;
          }};
}

}  // namespace mm
