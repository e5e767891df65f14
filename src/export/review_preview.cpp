/*
 * Implements the "preview" command. Under a shared gallery lock it checks that the review entry
 * exists and reads its picture. With the lock released, it draws the picture into OUTDIR through
 * the same BoundArt and RenderPicture steps the export uses, then prints the image's path and
 * pixel size.
 */
#include "export/review_preview.h"

#include <system_error>

#include "export/drawn_art.h"
#include "export/picture_render.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/review_commands.h"
#include "mural/admin/tool_failure.h"
#include "mural/review_queue.h"

namespace mm {
namespace {

int Preview(ToolContext& context, const std::vector<std::string>& args) {
  int id = ReviewIdArgument(args[0]);
  std::filesystem::path outDir = args[1];
  std::optional<std::string> picture;
  {
    // The lock lives only in this block, so a slow render later does not keep it held.
    GalleryLock lock(context.door.directory, GalleryLock::kShared);
    if (!ReadReviewEntry(context.door.directory, id)) {
      throw ToolFailure("no review entry " + std::to_string(id));
    }
    picture = ReadPictureBytes(ReviewPicturePath(context.door.directory, id));
  }
  // The entry exists, but reading its picture file produced nothing.
  if (!picture) throw ToolFailure("review entry " + std::to_string(id) + " has lost its picture");
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir, ec)) {
    throw ToolFailure(outDir.string() + ": cannot make the folder");
  }
  // The name depends only on the ID, so a new preview of the same entry replaces the earlier
  // image.
  std::string image = "review-" + std::to_string(id) + ".png";
  DrawnArt art = BoundArt(*picture);
  RenderSize size = RenderPicture(art, outDir, image);
  // RenderPicture reports failure as width 0, and in that case it does not commit the file under
  // `image`.
  if (size.width == 0) {
    throw ToolFailure("review entry " + std::to_string(id) + " could not be drawn");
  }
  context.out << (outDir / image).string() << ": " << size.width << " x " << size.height
              << (art.cut ? " pixels, cut to the first 2000 rows\n" : " pixels\n");
  return 0;
}

}  // namespace

ToolCommand PreviewCommand() {
  return {"preview", "ID OUTDIR", "draw review entry ID as a PNG in OUTDIR",
          "Draws the picture of review entry ID as OUTDIR/review-ID.png (made when missing),\n"
          "as export draws pictures for the web page, so you can look at it before approve\n"
          "or reject; nothing of the caller's picture reaches your terminal.\n",
          2, 2, Preview};
}

}  // namespace mm
