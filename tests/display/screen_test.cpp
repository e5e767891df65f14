/*
 * Checks the screen drawing helpers against both outputs at once. ScreenDoor opens a line with
 * ANSI and colour on, puts the cursor at 1,1 and limits the local window to rows 1 to 23. Each
 * test calls a helper such as ClearScreen, CLREOL, BOXIT, BigText or the SCRSAVE and
 * RedrawSavedScreen pair. It then compares the bytes sent to the caller from TakeOutput with the
 * cells left on the local screen.
 */
#include "display/screen.h"

#include <gtest/gtest.h>

#include "display/colour_print.h"
#include "display_test_util.h"
#include "support/test_door.h"

namespace mm::test {
namespace {

struct ScreenDoor : TestDoor {
  // The local window is rows 1 to 23, and rows 24 and 25 hold the status area the helpers must
  // leave or restore.
  explicit ScreenDoor(int localDisplay = kYes) {
    OpenLine();
    door.state.AnsiCapable = kYes;
    door.state.ColourCapable = kYes;
    door.state.LocalDisplay = localDisplay;
    door.state.CursorRow = 1;
    door.state.CursorColumn = 1;
    console.Screen().SetWindow(1, 23);
  }
  LocalScreen& Screen() { return console.Screen(); }
  void Fill(int row, char ch, uint8_t attr) {
    // Writes all 80 cells of one row with the same character and attribute.
    for (int column = 1; column <= 80; ++column) Screen().Put(row, column, Cell{uint8_t(ch), attr});
  }
};

TEST(ClearScreen, BringsBackgroundIntoRangeAndClearsBothScreens) {
  struct Case {
    int background, broughtTo;
    const char* backgroundPiece;
  };
  // Backgrounds are brought into 0 to 7 modulo 8 (9 to 1, 27 to 3, 40 to 0), but -2 is left as is
  // and sent as black. Colour 1 is sent as ANSI 44 and colour 3 as ANSI 46.
  const Case cases[] = {
      {9, 1, "44m"}, {40, 0, "40m"}, {3, 3, "46m"}, {27, 3, "46m"}, {-2, -2, "40m"}};
  for (const Case& c : cases) {
    ScreenDoor t;
    t.Fill(5, 'x', 0x07);
    t.door.state.CursorRow = 9;
    int background = c.background;
    ClearScreen(t.door, background);
    EXPECT_EQ(background, c.broughtTo);
    // The caller's clear also homes the cursor, which xterm-family terminals do not by themselves.
    EXPECT_EQ(t.TakeOutput(), Esc("[1;37;") + c.backgroundPiece + Esc("[2J") + Esc("[H"))
        << c.background;
    EXPECT_EQ(t.door.state.CursorRow, 1);
    EXPECT_EQ(t.door.state.CursorColumn, 1);
    EXPECT_EQ(t.Screen().At(5, 1).ch, ' ');
    // The status area came back after the clear.
    EXPECT_EQ(t.Screen().At(25, 60).ch, 'H');
  }
}

// Without ANSI the caller gets a form feed only. The local window is cleared with 0x1F (white on
// background 1), while status row 24 keeps 0x70.
TEST(ClearScreen, PlainCallerGetsAFormFeedAndTheLocalWindowIsCleared) {
  ScreenDoor t;
  t.door.state.AnsiCapable = kNo;
  t.Fill(23, 'x', 0x07);
  ClearScreen(t.door, 1);
  EXPECT_EQ(t.TakeOutput(), "\f");
  EXPECT_EQ(t.Screen().At(23, 80), (Cell{' ', 0x1F}));
  EXPECT_EQ(t.Screen().At(24, 60).attr, 0x70);
}

TEST(ClearScreen, LocalModeSendsNothing) {
  ScreenDoor t;
  // In local mode nothing is sent to the caller.
  t.door.state.LocalMode = 1;
  ClearScreen(t.door, 0);
  EXPECT_EQ(t.TakeOutput(), "");
}

TEST(CLREOL, ClearsTheRestOfTheLineOnBothScreens) {
  ScreenDoor t;
  t.Fill(5, 'x', 0x07);
  CLREOL(t.door, 5, 10, 4);
  // An empty print positions the cursor and sets and resets the colour without any text. It comes
  // before and after the erase, so the cursor ends where it started.
  const std::string emptyPrint = Esc("[5;10f") + Esc("[0;30;40m") + kResetBytes;
  // Background 4 is sent as ANSI 41 and fills the cleared cells locally as 0x4F, from column 10 to
  // 80. Columns 1 to 9 are kept.
  EXPECT_EQ(t.TakeOutput(), emptyPrint + Esc("[1;37;41m") + Esc("[0K") + emptyPrint);
  EXPECT_EQ(RowText(t.Screen(), 5, 1, 10), "xxxxxxxxx ");
  EXPECT_EQ(t.Screen().At(5, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(t.door.state.CursorRow, 5);
  EXPECT_EQ(t.door.state.CursorColumn, 10);
}

TEST(CLREOL, OnTheLastCallerRowDoesNotScrollTheLocalScreen) {
  ScreenDoor t;
  t.Fill(22, 'a', 0x07);
  t.Fill(23, 'b', 0x07);
  // Row 23 is the last row of the local window, and clearing its end must not scroll row 22 up.
  CLREOL(t.door, 23, 5, 0);
  EXPECT_EQ(RowText(t.Screen(), 22, 1, 3), "aaa");
  EXPECT_EQ(RowText(t.Screen(), 23, 1, 6), "bbbb  ");
}

TEST(CLREOL, IgnoresPositionsOutsideTheCallersScreen) {
  // Only rows 1 to 23 and columns 1 to 80 are acted on. Anything else sends nothing and changes no
  // cell.
  for (auto [row, column] :
       {std::pair{24, 5}, std::pair{0, 5}, std::pair{5, 0}, std::pair{5, 81}}) {
    ScreenDoor t;
    t.Fill(5, 'x', 0x07);
    CLREOL(t.door, row, column, 0);
    EXPECT_EQ(t.TakeOutput(), "") << row << "," << column;
    EXPECT_EQ(RowText(t.Screen(), 5), std::string(80, 'x'));
  }
}

// The door's own box: rows 8 to 18, columns 24 to 54, style 4.
constexpr int kTop = 8, kLeft = 24, kBottom = 18, kRight = 54;

TEST(BOXIT, TitledTopEdgeIsExactlyTheBoxWide) {
  ScreenDoor t;
  std::string title = "Hi";
  BOXIT(t.door, kTop, kLeft, kBottom, kRight, 4, 4, 14, 0, 0, 32, -1, title, 15, 1);
  // The 29 inner columns hold the 6-character title piece, with 11 horizontals to its left and the
  // odd one (12) to its right.
  const std::string top = Chars(1, 213) + Chars(11, 205) + Chars(1, 181) + " Hi " + Chars(1, 198) +
                          Chars(12, 205) + Chars(1, 184);
  ASSERT_EQ(top.size(), 31u);
  EXPECT_EQ(RowText(t.Screen(), kTop, kLeft, kRight), top);
  EXPECT_EQ(t.Screen().At(kTop, kRight + 1).ch, ' ');
  EXPECT_EQ(t.Screen().At(kTop, kLeft).attr, 0x04);       // frame: red, the 14 gives black
  EXPECT_EQ(t.Screen().At(kTop, kLeft + 14).attr, 0x1F);  // title colours
  EXPECT_EQ(RowText(t.Screen(), kBottom, kLeft, kRight),
            Chars(1, 212) + Chars(29, 205) + Chars(1, 190));
  EXPECT_EQ(RowText(t.Screen(), 12, kLeft, kRight), Chars(1, 179) + Chars(29, ' ') + Chars(1, 179));
  EXPECT_EQ(t.TakeOutput().substr(0, 7), Esc("[8;24f"));
}

TEST(BOXIT, TitleThatDoesNotFitIsDroppedInTheCallersVariable) {
  ScreenDoor t;
  // A 26-character title does not fit in the 29 inner columns, so it is emptied in the caller's
  // string and a plain top edge is drawn.
  std::string title(26, 'T');  // W - 3
  BOXIT(t.door, kTop, kLeft, kBottom, kRight, 1, 7, 0, 0, 0, 32, -1, title, 15, 0);
  EXPECT_EQ(title, "");
  EXPECT_EQ(RowText(t.Screen(), kTop, kLeft, kRight),
            Chars(1, 218) + Chars(29, 196) + Chars(1, 191));
}

TEST(BOXIT, StylesChooseTheirCharacters) {
  struct Case {
    int style, topLeft, horizontal, vertical, bottomRight;
  };
  // Styles 1 to 4 pick code page 437 line sets, and style 0 draws the frame with spaces.
  const Case cases[] = {{1, 218, 196, 179, 217},
                        {2, 201, 205, 186, 188},
                        {3, 214, 196, 186, 189},
                        {4, 213, 205, 179, 190},
                        {0, 32, 32, 32, 32}};
  for (const Case& c : cases) {
    ScreenDoor t;
    std::string title;
    BOXIT(t.door, 2, 2, 5, 10, c.style, 7, 0, 0, 0, 32, -1, title, 7, 0);
    EXPECT_EQ(t.Screen().At(2, 2).ch, c.topLeft) << c.style;
    EXPECT_EQ(t.Screen().At(2, 3).ch, c.horizontal) << c.style;
    EXPECT_EQ(t.Screen().At(3, 2).ch, c.vertical) << c.style;
    EXPECT_EQ(t.Screen().At(5, 10).ch, c.bottomRight) << c.style;
  }
}

TEST(BOXIT, FillCoversTheInsideOnlyWhenAFillColourIsSet) {
  ScreenDoor t;
  t.Fill(3, 'x', 0x07);
  std::string title;
  // Fill colour 0 leaves the inside untouched. Fill colour 14 on background 1 fills with character
  // 177 at 0x1E and leaves the screen attribute at 0x1E.
  BOXIT(t.door, 2, 2, 5, 10, 1, 7, 0, 0, 0, 177, -1, title, 7, 0);
  EXPECT_EQ(RowText(t.Screen(), 3, 3, 9), "xxxxxxx");
  BOXIT(t.door, 2, 2, 5, 10, 1, 7, 0, 14, 1, 177, -1, title, 7, 0);
  EXPECT_EQ(RowText(t.Screen(), 3, 3, 9), Chars(7, 177));
  EXPECT_EQ(t.Screen().At(4, 5).attr, 0x1E);
  EXPECT_EQ(t.Screen().Attribute(), 0x1E);
}

TEST(BOXIT, ShadowDarkensWhatLiesUnderIt) {
  ScreenDoor t;
  // The shadow is two columns to the right from the second row down, plus the row below from two
  // columns in to two past the right edge. Each shadowed cell keeps its character and only has its
  // colour darkened.
  for (int row = kTop; row <= kBottom + 1; ++row) t.Fill(row, 's', 0x1F);
  std::string title;
  BOXIT(t.door, kTop, kLeft, kBottom, kRight, 4, 4, 0, 0, 0, 32, 0, title, 15, 0);
  const Cell shadowed{'s', 0x07};  // white 15 darkened to 7, on black
  for (int row = kTop + 1; row <= kBottom; ++row) {
    EXPECT_EQ(t.Screen().At(row, kRight + 1), shadowed) << row;
    EXPECT_EQ(t.Screen().At(row, kRight + 2), shadowed) << row;
    EXPECT_EQ(t.Screen().At(row, kRight + 3).attr, 0x1F) << row;
  }
  EXPECT_EQ(t.Screen().At(kTop, kRight + 1).attr, 0x1F);  // the top row casts none
  EXPECT_EQ(t.Screen().At(kBottom + 1, kLeft + 1).attr, 0x1F);
  for (int column = kLeft + 2; column <= kRight + 2; ++column) {
    EXPECT_EQ(t.Screen().At(kBottom + 1, column), shadowed) << column;
  }
  EXPECT_EQ(t.Screen().At(kBottom + 1, kRight + 3).attr, 0x1F);
}

TEST(BOXIT, DarkForegroundsShadowInDarkGrey) {
  ScreenDoor t;
  // Foreground 2 is already dark, so its shadow is dark grey 0x08 rather than a dimmed colour.
  t.Fill(3, 'q', 0x02);
  std::string title;
  BOXIT(t.door, 2, 2, 4, 78, 1, 7, 0, 0, 0, 32, 0, title, 7, 0);
  EXPECT_EQ(t.Screen().At(3, 79), (Cell{'q', 0x08}));
  EXPECT_EQ(t.Screen().At(3, 80), (Cell{'q', 0x08}));
}

TEST(BOXIT, NoShadowOutsideBackgroundsZeroToSeven) {
  // A shadow value of 8 or -1 is out of range, so no cell next to the box changes.
  for (int shadow : {8, -1}) {
    ScreenDoor t;
    t.Fill(3, 's', 0x1F);
    std::string title;
    BOXIT(t.door, 2, 2, 4, 10, 1, 7, 0, 0, 0, 32, shadow, title, 7, 0);
    EXPECT_EQ(t.Screen().At(3, 11).attr, 0x1F) << shadow;
  }
}

TEST(BOXIT, BoxAtColumn79CastsOneRightShadowCell) {
  ScreenDoor t;
  t.Fill(3, 's', 0x1F);
  std::string title;
  // The right edge is at column 79, so only column 80 fits a shadow cell.
  BOXIT(t.door, 2, 60, 4, 79, 1, 7, 0, 0, 0, 32, 0, title, 7, 0);
  EXPECT_EQ(t.Screen().At(3, 80), (Cell{'s', 0x07}));
  EXPECT_EQ(t.Screen().At(3, 79).ch, 179);  // the edge itself is not overwritten
}

TEST(BOXIT, BoxOnTheLastCallerRowCastsNoShadowOverItsOwnEdge) {
  ScreenDoor t;
  std::string title;
  // Row 24 lies outside the caller's rows, so the bottom shadow is skipped and the box's own
  // bottom edge stays intact.
  BOXIT(t.door, 20, 2, 23, 10, 1, 7, 0, 0, 0, 32, 0, title, 7, 0);
  EXPECT_EQ(RowText(t.Screen(), 23, 2, 10), Chars(1, 192) + Chars(7, 196) + Chars(1, 217));
}

TEST(Attributes, MakeAndSplitFollowTheBlinkConvention) {
  struct Case {
    int foreground, background, attribute;
  };
  // A foreground of 16 or more sets the blink bit 0x80. For example 31 on 4 gives 0x80 | 0x40 |
  // 0x0F = 207, and SplitAttribute turns 207 back into 31 and 4.
  const Case cases[] = {{31, 4, 207}, {7, 0, 0x07}, {14, 1, 0x1E}, {16, 7, 0xF0}, {15, 0, 0x0F}};
  for (const Case& c : cases) {
    EXPECT_EQ(MakeAttribute(c.foreground, c.background), c.attribute);
    int foreground = -1, background = -1;
    SplitAttribute(foreground, background, c.attribute);
    EXPECT_EQ(foreground, c.foreground);
    EXPECT_EQ(background, c.background);
  }
}

TEST(LocalBackspace, ErasesTheCellBeforeTheCursor) {
  struct Case {
    int row, column, erasedRow, erasedColumn;
  };
  // At column 1 the erased cell is the previous row's column 80, and at 1,1 the cell under the
  // cursor is erased. The cell keeps its attribute and nothing is sent to the caller.
  const Case cases[] = {{5, 1, 4, 80}, {3, 10, 3, 9}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    ScreenDoor t;
    for (int row = 1; row <= 5; ++row) t.Fill(row, 'x', 0x1E);
    t.Screen().SetCursor(c.row, c.column);
    int row = 0, column = 0;
    LocalBackspace(t.door, row, column);
    EXPECT_EQ(row, c.erasedRow);
    EXPECT_EQ(column, c.erasedColumn);
    EXPECT_EQ(t.Screen().At(row, column), (Cell{' ', 0x1E}));
    EXPECT_EQ(t.TakeOutput(), "");
  }
}

TEST(SavedScreen, SaveThenRedrawSendsOneRunPerRowForOneColour) {
  ScreenDoor t;
  for (int row = 1; row <= 25; ++row) t.Fill(row, static_cast<char>('A' + row - 1), 0x1E);
  SavedScreen saved;
  // SCRSAVE copies every cell, status rows included.
  SCRSAVE(t.door, saved, 0, 1);
  EXPECT_EQ(saved.cells, t.Screen().AllCells());

  t.Screen().ClearWindow(0x07);
  t.door.state.LocalDisplay = kNo;
  t.TakeOutput();
  RedrawSavedScreen(t.door, saved);
  // The caller gets a clear followed by one positioned run per row for rows 1 to 23, each with its
  // colour (0x1E as "1;33;44m") and a reset. CR LF comes between rows but not after row 23.
  std::string expected = Esc("[1;37;40m") + Esc("[2J") + Esc("[H");
  for (int row = 1; row <= 23; ++row) {
    expected += Esc("[" + std::to_string(row) + ";1f") + Esc("[1;33;44m") +
                std::string(80, static_cast<char>('A' + row - 1)) + kResetBytes;
    if (row < 23) expected += "\r\n";
  }
  EXPECT_EQ(t.TakeOutput(), expected);
}

TEST(SavedScreen, RedrawGivesTheSysopTheSameRowsAsSaved) {
  ScreenDoor t;
  for (int row = 1; row <= 23; ++row) t.Fill(row, static_cast<char>('A' + row - 1), 0x1E);
  SavedScreen saved;
  SCRSAVE(t.door, saved, 0, 1);
  t.Screen().ClearWindow(0x07);
  t.door.state.LocalDisplay = kYes;
  RedrawSavedScreen(t.door, saved);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(RowText(t.Screen(), row), std::string(80, static_cast<char>('A' + row - 1)))
        << "row " << row;
    EXPECT_EQ(t.Screen().At(row, 1).attr, 0x1E);
  }
}

TEST(SavedScreen, ColourChangeSendsTheRunThenTheNewCellAlone) {
  ScreenDoor t;
  t.Fill(1, 'a', 0x07);
  t.Screen().Put(1, 3, Cell{'B', 0x8C});
  SavedScreen saved;
  SCRSAVE(t.door, saved, 0, 1);
  t.door.state.LocalDisplay = kNo;
  RedrawSavedScreen(t.door, saved);
  const std::string out = t.TakeOutput();
  // The run "aa" ends at the colour change, "B" is sent alone in its blink colour and then an
  // empty print follows in that colour. The remaining cells restart at column 4 with a run of one
  // and then a run of 76.
  const std::string expectedStart =
      Esc("[1;37;40m") + Esc("[2J") + Esc("[H") + Esc("[1;1f") + Esc("[0;37;40m") + "aa" + kResetBytes +
      Esc("[1;3f") + Esc("[1;31;40m") + Esc("[5;31;40m") + "B" + kResetBytes + Esc("[1;4f") +
      Esc("[1;31;40m") + Esc("[5;31;40m") + kResetBytes + Esc("[1;4f") + Esc("[0;37;40m") + "a" +
      kResetBytes + Esc("[1;5f") + Esc("[0;37;40m") + std::string(76, 'a') + kResetBytes + "\r\n";
  EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart);
}

TEST(BigText, DrawsFontBitsWithTheFillAndLeavesClearBitsAlone) {
  ScreenDoor t;
  t.Fill(8, '.', 0x07);
  // Each glyph is 8 columns wide, so "!" starts at column 28. Set bits get the fill character and
  // attribute, clear bits keep the existing '.' at 0x07, and nothing is sent to the caller.
  BigText(t.door, "E!", "#", 8, 20, 207);
  const LocalScreen& screen = t.Screen();
  // "E" top row 11111110, "!" top row 00110000.
  EXPECT_EQ(RowText(screen, 8, 20, 35), "#######...##....");
  EXPECT_EQ(screen.At(8, 20).attr, 207);
  EXPECT_EQ(screen.At(8, 27).attr, 0x07);
  // "E" middle row 01111000; the bottom row of both is empty.
  EXPECT_EQ(RowText(screen, 11, 20, 27), " ####   ");
  EXPECT_EQ(RowText(screen, 15, 20, 35), std::string(16, ' '));
  EXPECT_EQ(t.TakeOutput(), "");
}

TEST(BigText, EmptyFillUsesTheFullBlock) {
  ScreenDoor t;
  // An empty fill string draws with character 219.
  BigText(t.door, "I", "", 1, 1, 0x0F);
  EXPECT_EQ(RowText(t.Screen(), 1, 1, 8), " " + Chars(4, 219) + "   ");
  EXPECT_EQ(RowText(t.Screen(), 2, 1, 8), "  " + Chars(2, 219) + "    ");
}

}  // namespace
}  // namespace mm::test
