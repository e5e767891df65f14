#pragma once
// How a PC's 80-column ANSI screen takes a picture, as the BBS terminal the art was drawn for
// does: the row each byte lands on (a glyph in column 80 ends its row, so art leaves out the
// line end there) and the colours in force. Pictures are paged by these rows, not by lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mm {

inline constexpr int kArtColumns = 80;

// The colours an ANSI.SYS screen keeps from SGR sequences.
struct ArtColours {
  int foreground = 7, background = 0;
  bool bold = false, blink = false, reverse = false, hidden = false;
  // Set by the art since the last reset (a terminal may draw its own default otherwise).
  bool foregroundSet = false, backgroundSet = false;

  void Apply(int parameter);
  // ESC [ ... m that sets these colours whatever was in force.
  std::string Sequence() const;
  bool operator==(const ArtColours&) const = default;
};

// The SGR parameters of an ESC [ ... m sequence; an empty list is a reset (0).
std::vector<int> SgrParameters(std::string_view parameters);

// One screenful: the art's bytes [begin, end), drawn on a cleared screen from `row`, `column`
// with `colours` in force; `rowsFilled` is the lowest row it draws on.
struct ArtPage {
  std::size_t begin = 0, end = 0;
  int row = 1, column = 1;
  ArtColours colours;
  int rowsFilled = 0;
};

// The art cut into pages of `rows` rows. A page ends before the first byte that would draw
// below them or take the cursor past the row under them, so no page scrolls the screen and
// the row under it is free for a prompt. Blank pages at the end are left out.
std::vector<ArtPage> ArtPages(std::string_view art, int rows);

}  // namespace mm
