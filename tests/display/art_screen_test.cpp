// Rows as an 80-column PC screen fills them with a picture, and the pages cut from them.
#include "display/art_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace mm {
namespace {

using namespace std::string_literals;

// `count` rows of 80 glyphs with no line end between them, as art is saved.
std::string FullRows(int count) {
  std::string art;
  // Row r repeats letter 'A'+r%26, 80 times. With no line ends, rows break only by column count.
  for (int row = 0; row < count; ++row) art += std::string(80, static_cast<char>('A' + row % 26));
  return art;
}

// Rows are numbered from 1, so Lines(2) is "row 1\r\nrow 2\r\n".
std::string Lines(int count, const std::string& end = "\r\n") {
  std::string art;
  for (int row = 1; row <= count; ++row) art += "row " + std::to_string(row) + end;
  return art;
}

// Rows the art fills on one page as tall as any picture.
int ArtHeight(const std::string& art) { return ArtPages(art, 10000).back().rowsFilled; }

TEST(ArtScreen, RowsAreCountedAsAPcScreenFillsThem) {
  struct Case {
    const char* what;
    std::string art;
    int rows;
  };
  for (const Case& c : {
           // Worked cases: "\x1b[79Cab" puts 'a' in column 80 and wraps 'b' to row 2. A full row
           // leaves the cursor on row 2, and the line end then moves it to row 3. After the clear,
           // 'c' is drawn on row 1, but the height stays at the 2 rows reached.
           Case{"80x25 without line ends after full rows", FullRows(25), 25},
           Case{"22 lines", Lines(22), 22},
           Case{"21 lines ending with a line end", Lines(21), 21},
           Case{"a line end after a full row leaves a blank row", FullRows(1) + "\r\nx", 3},
           Case{"cursor forward counts columns", "\x1b[79Cab", 2},
           Case{"colours and NULs draw nothing", "a\x1b[1;31m\0\r\n\x1b[0m"s, 1},
           Case{"blank lines before a glyph count", "\r\n\r\n\r\nx", 4},
           Case{"trailing blank lines do not", "x\r\n\r\n\r\n", 1},
           Case{"low bytes are glyphs", "\x03\x16\x1f", 1},
           Case{"a clear homes the cursor", "a\r\nb\r\n\x1b[2Jc", 2},
           Case{"nothing", "", 0},
       }) {
    EXPECT_EQ(ArtHeight(c.art), c.rows) << c.what;
  }
}

TEST(ArtScreen, PagesEndWhereTheNextRowWouldBeDrawnAndNeverScroll) {
  struct Expected {
    std::size_t begin;
    int row, column, rowsFilled;
  };
  struct Case {
    const char* what;
    std::string art;
    int rows;
    std::vector<Expected> pages;
  };
  const std::string full25 = FullRows(25);
  for (const Case& c : {
           // 25 full rows on 24-row pages: page two starts at byte 1920 (24 × 80) at row 1, column
           // 1, and fills one row.
           Case{"80x25 on 24-row pages", full25, 24, {{0, 1, 1, 24}, {24 * 80, 1, 1, 1}}},
           Case{"fits", Lines(10), 24, {{0, 1, 1, 10}}},
           Case{"trailing line ends make no page", Lines(24) + "\r\n\r\n", 24, {{0, 1, 1, 24}}},
           // The blank 25th row starts the second page: the line end that would scroll
           // goes there.
           Case{"blank row across the break",
                Lines(24) + "\r\nx",
                24,
                {{0, 1, 1, 24}, {Lines(24).size() + 1, 1, 1, 2}}},
           Case{"a page goes on where the cursor stood",
                FullRows(2) + "\x1b[5Cx",
                1,
                {{0, 1, 1, 1}, {80, 1, 1, 1}, {160 + 4, 1, 6, 1}}},
       }) {
    // The fourth case, on one-row pages, works out as follows. The cursor move draws nothing, so
    // it stays on page two, which ends at byte 164. Page three starts at the 'x' and records
    // column 6.
    const std::vector<ArtPage> pages = ArtPages(c.art, c.rows);
    ASSERT_EQ(pages.size(), c.pages.size()) << c.what;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].begin, c.pages[i].begin) << c.what << " page " << i;
      EXPECT_EQ(pages[i].row, c.pages[i].row) << c.what << " page " << i;
      EXPECT_EQ(pages[i].column, c.pages[i].column) << c.what << " page " << i;
      EXPECT_EQ(pages[i].rowsFilled, c.pages[i].rowsFilled) << c.what << " page " << i;
      if (i > 0) {
        // Consecutive pages tile the art with no gap or overlap.
        EXPECT_EQ(pages[i].begin, pages[i - 1].end) << c.what;
      }
    }
  }
}

// The second page's colour sequence starts with a reset, so that page drawn alone shows bold,
// blinking yellow on blue.
TEST(ArtScreen, APageCarriesTheColoursInForce) {
  const std::string art = "\x1b[1;5;33;44m" + FullRows(2);
  const std::vector<ArtPage> pages = ArtPages(art, 1);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].colours, ArtColours{});
  EXPECT_EQ(pages[1].colours.Sequence(), "\x1b[0;1;5;33;44m");
}

}  // namespace
}  // namespace mm
