#pragma once
// What a picture may become on the web page: the SAUCE record's columns only within the
// range ANSI art is drawn in, and no more than a screenful of screens in rows. A caller's
// picture of a hundred bytes must not ask for a canvas of gigabytes.
#include <string_view>

namespace mm {

inline constexpr int kDefaultArtColumns = 80;
inline constexpr int kMaxArtColumns = 160;
inline constexpr int kMaxDrawnRows = 2000;

struct DrawnArt {
  std::string_view art;  // the bytes to draw: no SAUCE, cut where a row past the cap starts
  int columns = kDefaultArtColumns;
  bool cut = false;        // rows past kMaxDrawnRows were left out
  bool iceColours = false;
  bool ninePixelFont = false;
};

// Reads the SAUCE record and cuts the art at the first character the renderer would draw on
// row kMaxDrawnRows + 1 or below, following the cursor as libansilove's ANSI reader does.
DrawnArt BoundArt(std::string_view bytes);

}  // namespace mm
