/*
 * Checks that RenderPicture stops at its wall-clock limit: with 1 ms it returns width 0 and writes
 * nothing. Without the limit the same 2000 rows give 640 by 32000 pixels, 16 per row.
 */
#include "export/picture_render.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace mm {
namespace {

std::string TruecolorRows(int rows) {
  std::string art = "\x1b[1;255;0;0t";
  for (int i = 0; i < rows; ++i) art += std::string(79, '\xdb') + "\r\n";
  return art;
}

TEST(PictureRenderTest, ARenderThatOutlivesItsWallClockLimitIsStoppedAndLeavesNothing) {
  test::TempDir out;
  std::string art = TruecolorRows(2000);
  DrawnArt drawn = BoundArt(art);
  // No render of 2000 truecolor rows ends within a millisecond.
  RenderSize size = RenderPicture(drawn, out.path(), "p-x.png", {.wallMilliseconds = 1});
  EXPECT_EQ(size.width, 0);
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));

  size = RenderPicture(drawn, out.path(), "p-x.png");
  // 640 across for 80 columns.
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, 2000 * 16);
  EXPECT_EQ(PngSize(out.path() / "p-x.png").height, 2000 * 16);
}

}  // namespace
}  // namespace mm
