/*
 * Draws a framed box through ColourPrint, with an optional centred title, an optional fill and an
 * optional shadow. Pieces printed at row and column 0 carry on from the tracked cursor, so the
 * order of the prints within a row matters. The shadow reads the characters already on the local
 * screen and prints them again in darker colours, so it must come after whatever it covers has
 * been drawn.
 */
#include <array>
#include <string>

#include "display/colour_print.h"
#include "display/screen.h"

namespace mm {

namespace {

struct BoxCharacters {
  unsigned char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, leftOfTitle,
      rightOfTitle;
};

// Row 0 is the fallback for any style outside 1 to 4.
constexpr std::array<BoxCharacters, 5> kBoxStyles = {{
    {32, 32, 32, 32, 32, 32, 32, 32},  // any other style: a frame of spaces
    {218, 191, 192, 217, 179, 196, 180, 195},
    {201, 187, 200, 188, 186, 205, 181, 198},
    {214, 183, 211, 189, 186, 196, 180, 195},
    {213, 184, 212, 190, 179, 205, 181, 198},
}};

const BoxCharacters& StyleCharacters(int style) {
  return kBoxStyles[(style >= 1 && style <= 4) ? style : 0];
}

std::string Repeat(unsigned char c, int count) {
  // A negative count gives an empty run rather than a huge length, which would throw.
  return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, static_cast<char>(c));
}

std::string Glyph(unsigned char c) { return std::string(1, static_cast<char>(c)); }

// Plain text at a position (0 keeps the tracked one), markup off.
void PrintAt(Door& door, const std::string& text, int foreground, int background, int row,
             int column) {
  ColourPrint(door, std::string_view(text), foreground, background, 0, 0, row, column, 0, 0, 0, 0);
}

// Darkens whatever the local screen holds under a run of cells on one row.
void DrawShadow(Door& door, int row, int firstColumn, int lastColumn, int shadowBackground) {
  // The caller's screen has 23 rows; a shadow row below them would land on the box itself.
  if (row > 23) return;
  const LocalScreen& screen = door.console.Screen();
  std::string shadow;
  int foreground = 8;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    // Cells beyond column 80 or row 25 are skipped.
    if (column >= 81 || row >= 26) continue;
    const Cell& cell = screen.At(row, column);
    shadow += static_cast<char>(cell.ch);
    // The last cell read sets the shadow's foreground, lowered by 8: 15 becomes 7, and anything
    // that would fall below 1 becomes 8.
    foreground = (cell.attr & 15) - 8;
    if (foreground < 1) foreground = 8;
  }
  if (shadow.empty()) return;
  PrintAt(door, shadow, foreground, shadowBackground, row, firstColumn);
}

}  // namespace

void BOXIT(Door& door, int top, int left, int bottom, int right, int style, int frameForeground,
           int frameBackground, int fillForeground, int fillBackground, int fillCharacter,
           int shadowBackground, std::string& title, int titleForeground, int titleBackground) {
  // The inner width between the two side pieces: left 10 and right 30 give 19.
  const int width = right - left - 1;
  const BoxCharacters& box = StyleCharacters(style);
  const bool fill = fillForeground != 0 || fillBackground != 0;
  const bool shadow = shadowBackground >= 0 && shadowBackground <= 7;

  // A title longer than width - 4 is dropped altogether. Because title is passed by reference, the
  // caller's string is cleared too.
  if (static_cast<int>(title.size()) > width - 4) title.clear();

  if (!title.empty()) {
    const std::string padded = " " + title + " ";
    // With width 19 and the title "Menu", padded is 6, spare is 13 and side is 5. The right run is
    // 5 + 13 % 2 = 6, so the top row is 1 + 5 + 1 + 6 + 1 + 6 + 1 = 21 = width + 2.
    const int spare = width - static_cast<int>(padded.size());
    const int side = spare / 2 - 1;
    PrintAt(door, Glyph(box.topLeft) + Repeat(box.horizontal, side) + Glyph(box.leftOfTitle),
            frameForeground, frameBackground, top, left);
    // Row and column 0 keep the tracked cursor, so the title and then the closing run follow
    // straight on from the left run.
    PrintAt(door, padded, titleForeground, titleBackground, top, 0);
    PrintAt(
        door,
        Glyph(box.rightOfTitle) + Repeat(box.horizontal, side + spare % 2) + Glyph(box.topRight),
        frameForeground, frameBackground, 0, 0);
  } else {
    PrintAt(door, Glyph(box.topLeft) + Repeat(box.horizontal, width) + Glyph(box.topRight),
            frameForeground, frameBackground, top, left);
  }

  for (int row = top + 1; row <= bottom - 1; ++row) {
    PrintAt(door, Glyph(box.vertical), frameForeground, frameBackground, row, left);
    if (fill) {
      // The fill follows on directly after the left side piece; only the right side is placed
      // explicitly.
      PrintAt(door, Repeat(static_cast<unsigned char>(fillCharacter), width), fillForeground,
              fillBackground, 0, 0);
    }
    PrintAt(door, Glyph(box.vertical), frameForeground, frameBackground, row, right);
    if (shadow) DrawShadow(door, row, right + 1, right + 2, shadowBackground);
  }

  PrintAt(door, Glyph(box.bottomLeft) + Repeat(box.horizontal, width) + Glyph(box.bottomRight),
          frameForeground, frameBackground, bottom, left);
  if (shadow) {
    DrawShadow(door, bottom, right + 1, right + 2, shadowBackground);
    // The bottom shadow runs from left + 2 to left + width + 3, which equals right + 2, so it
    // meets the side shadow.
    DrawShadow(door, bottom + 1, left + 2, left + width + 3, shadowBackground);
  }

  if (fill) {
    // Leaves the local screen's attribute set to the fill colours.
    door.console.Screen().SetAttribute(
        static_cast<uint8_t>(MakeAttribute(fillForeground, fillBackground)));
  }
}

}  // namespace mm
