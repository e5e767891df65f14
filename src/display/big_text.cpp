/*
 * Draws text as large 8 x 8 letters on the local console screen only, one cell for each set font
 * pixel. Each character sits eight columns to the right of the one before, and the console is
 * refreshed once at the end.
 */
#include <string>

#include "display/big_font.h"
#include "display/screen.h"

namespace mm {

namespace {
constexpr unsigned char kFullBlock = 219;
constexpr int kGlyphSize = 8;
}  // namespace

void BigText(Door& door, std::string_view text, std::string_view fill, int row, int column,
             int attribute) {
  LocalScreen& screen = door.console.Screen();
  // Every set pixel is drawn with the first byte of fill, or with code 219 when fill is empty.
  // Unset pixels are not written, so whatever is behind them shows through.
  const Cell ink{fill.empty() ? kFullBlock : static_cast<uint8_t>(fill.front()),
                 static_cast<uint8_t>(attribute)};
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int code = static_cast<unsigned char>(text[k]);
    // The ROM table holds the lower half of the character set only.
    if (code >= kBigFontCharacters) continue;
    const Glyph8x8& glyph = BigFontGlyph(code);
    // left is worked out from k, so a skipped code above 127 still leaves an eight-column gap.
    const int left = column + kGlyphSize * static_cast<int>(k);
    for (int y = 0; y < kGlyphSize; ++y) {
      for (int x = 0; x < kGlyphSize; ++x) {
        // Bit 7 is the leftmost column: a row byte of 0x81 sets x = 0 and x = 7.
        if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0) {
          screen.Put(row + y, left + x, ink);
        }
      }
    }
  }
  door.console.Refresh();
}

}  // namespace mm
