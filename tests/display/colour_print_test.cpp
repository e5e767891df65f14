/*
 * Tests for ColourPrint: the bytes it sends an ANSI caller, the cursor row and column it tracks,
 * and how it positions, clamps and centres text. The tests also cover markup pairs with their
 * blink and dim modifiers, case conversion, the bell and the local screen copy. ColourSequence,
 * StripColourModifiers and NewLines get tests of their own. Each case builds a fresh AnsiCaller so
 * door state and captured output start clean. Judging from these calls, ColourPrint's arguments
 * after the text are foreground, background, blink, bell, row, column, new line, centre, case and
 * markup.
 */
#include "display/colour_print.h"

#include <gtest/gtest.h>

#include "display_test_util.h"
#include "support/test_door.h"

namespace mm::test {
namespace {

// A remote ANSI colour caller, tracked cursor at row 1 column 1, local display off.
struct AnsiCaller : TestDoor {
  // With the cursor at 1,1 and row and column 0, output starts with kHome.
  AnsiCaller() {
    OpenLine();
    door.state.AnsiCapable = kYes;
    door.state.ColourCapable = kYes;
    door.state.LocalDisplay = kNo;
    door.state.CursorRow = 1;
    door.state.CursorColumn = 1;
  }
  // Only the foreground varies. The final 1 turns markup on.
  std::string Print(std::string text, int foreground = 7) {
    ColourPrint(door, text, foreground, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    return TakeOutput();
  }
};

const std::string kGrey = Esc("[0;37;40m");
const std::string kHome = Esc("[1;1f");

// The plain text is 27 characters. Centred, it starts at (80 - 27) / 2 = 26 and leaves the cursor
// at 26 + 27 = 53. Foreground 12 becomes bright red.
TEST(ColourPrint, WorkedExampleSendsExactBytes) {
  AnsiCaller t;
  ColourPrint(t.door, std::string_view(" Press (%}ENTER}) to Continue "), 12, 0, 0, 0, 23, 1, 0, 1,
              0, 1);
  EXPECT_EQ(t.TakeOutput(), Esc("[23;26f") + Esc("[1;31;40m") + " Press (" + kResetBytes +
                                Esc("[1;37;40m") + Esc("[5;37;40m") + "ENTER" + kResetBytes +
                                Esc("[1;31;40m") + ") to Continue " + kResetBytes);
  EXPECT_EQ(t.door.state.CursorRow, 23);
  EXPECT_EQ(t.door.state.CursorColumn, 53);
}

// Without ANSI, no position or colour is sent, but the cursor column still advances to 53.
TEST(ColourPrint, WorkedExampleWithoutAnsiSendsPlainText) {
  AnsiCaller t;
  t.door.state.AnsiCapable = kNo;
  ColourPrint(t.door, std::string_view(" Press (%}ENTER}) to Continue "), 12, 0, 0, 0, 23, 1, 0, 1,
              0, 1);
  EXPECT_EQ(t.TakeOutput(), " Press (ENTER) to Continue ");
  EXPECT_EQ(t.door.state.CursorColumn, 53);
}

struct MarkupCase {
  const char* text;
  std::string sent;  // between the positioning sequence and the closing reset
  int plainLength;
};

TEST(ColourPrint, ConvertsMarkup) {
  const std::string yellow = Esc("[1;33;40m"), lightBlue = Esc("[1;34;40m");
  const std::string r = kResetBytes;
  // "{" marks yellow and "~" light blue. An unmatched marker stays as text, as in "a{b" and the
  // trailing "b~". A "*" before a marker makes the colour dim (0;36), "%" makes it blink, and
  // their order does not matter. Modifiers mean nothing away from a marker, as in "5 * 3 % 2".
  const MarkupCase cases[] = {
      {"{by{", kGrey + r + yellow + "by" + r + kGrey, 2},
      {"a{b", kGrey + "a{b", 3},
      {"~a~b~", kGrey + r + lightBlue + "a" + r + kGrey + "b~", 3},
      {"~a~~b~", kGrey + r + lightBlue + "a" + r + kGrey + r + lightBlue + "b" + r + kGrey, 2},
      {"x*@y@", kGrey + "x" + r + Esc("[0;36;40m") + "y" + r + kGrey, 2},
      {"%*@y@", kGrey + r + Esc("[5;36;40m") + "y" + r + kGrey, 1},
      {"*%@y@", kGrey + r + Esc("[5;36;40m") + "y" + r + kGrey, 1},
      {"%^y^", kGrey + r + Esc("[1;31;40m") + Esc("[5;31;40m") + "y" + r + kGrey, 1},
      // A pair inside a span converts too; what follows it is back in the base colour.
      {"{a~b~c{", kGrey + r + yellow + "a" + r + lightBlue + "b" + r + kGrey + "c" + r + kGrey, 3},
      {"5 * 3 % 2", kGrey + "5 * 3 % 2", 9},
  };
  for (const MarkupCase& c : cases) {
    AnsiCaller t;
    EXPECT_EQ(t.Print(c.text), kHome + c.sent + kResetBytes) << c.text;
    // The cursor advances by the plain text length, without markup.
    EXPECT_EQ(t.door.state.CursorColumn, 1 + c.plainLength) << c.text;
  }
}

// Base foreground 3 on background 1 with blink. After the span, the base returns with its blink,
// and the span keeps the blue background.
TEST(ColourPrint, BlinkingBaseColourKeepsItsBlinkAfterEverySpan) {
  AnsiCaller t;
  ColourPrint(t.door, std::string_view("a{b{c"), 3, 1, 1, 0, 0, 0, 0, 0, 0, 1);
  const std::string blinkingCyanOnBlue = Esc("[5;36;44m");
  EXPECT_EQ(t.TakeOutput(), kHome + blinkingCyanOnBlue + "a" + kResetBytes + Esc("[1;33;44m") +
                                "b" + kResetBytes + blinkingCyanOnBlue + "c" + kResetBytes);
}

// Without colour, markup is dropped, but the position and the closing reset still go.
TEST(ColourPrint, WithoutColourSendsPositionPlainTextAndReset) {
  AnsiCaller t;
  t.door.state.ColourCapable = kNo;
  EXPECT_EQ(t.Print("Choose }[}^1^-^80^}]} ? "), kHome + "Choose [1-80] ? " + kResetBytes);
}

// With markup off, the text goes as sent. Its 5 characters move the cursor to column 6.
TEST(ColourPrint, MarkupOffSendsTextUnchanged) {
  AnsiCaller t;
  ColourPrint(t.door, std::string_view("%*{a{"), 7, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(t.TakeOutput(), kHome + kGrey + "%*{a{" + kResetBytes);
  EXPECT_EQ(t.door.state.CursorColumn, 6);
}

// With RawNextPrint, pairs go out raw, but the cursor counts the stripped copy "a{" (column 3).
// The flag clears, so the next print converts markup from column 3.
TEST(ColourPrint, RawNextPrintLeavesPairsButStripsModifiersFromPlainCopy) {
  AnsiCaller t;
  t.door.state.RawNextPrint = 1;
  EXPECT_EQ(t.Print("%*{a{"), kHome + kGrey + "%*{a{" + kResetBytes);
  EXPECT_EQ(t.door.state.CursorColumn, 3);  // plain copy "a{"
  EXPECT_EQ(t.door.state.RawNextPrint, 0);
  EXPECT_EQ(t.Print("{b{"), Esc("[1;3f") + kGrey + kResetBytes + Esc("[1;33;40m") + "b" +
                                kResetBytes + kGrey + kResetBytes);
}

struct PositionCase {
  int startColumn, row, column, centre;
  int textLength;
  int expectedRow, expectedColumn, columnAfter;
};

// The row clamps to 23, and a column of 0 keeps the current one. The column after never passes 80.
// Centring uses (80 - length) / 2 with a floor of 1, only for texts of at most 80 characters and
// only when centre is 1.
TEST(ColourPrint, PositionsClampsAndCentres) {
  const PositionCase cases[] = {
      {5, 30, 0, 0, 3, 23, 5, 8},    // row clamped, column kept
      {5, 2, 95, 0, 0, 2, 80, 80},   // column clamped
      {1, 4, 70, 0, 20, 4, 70, 80},  // the column stops at 80
      {1, 3, 0, 1, 27, 3, 26, 53},   // centred
      {1, 3, 0, 1, 0, 3, 40, 40},    // an empty text centres at 40
      {1, 3, 0, 1, 79, 3, 1, 80},    // too wide to centre: column 1
      {1, 3, 0, 1, 80, 3, 1, 80},
      {9, 3, 0, 1, 81, 3, 9, 80},  // wider than the screen: not centred
      {1, 3, 0, 2, 10, 3, 1, 11},  // only centre 1 centres
  };
  for (const PositionCase& c : cases) {
    AnsiCaller t;
    t.door.state.CursorColumn = static_cast<int16_t>(c.startColumn);
    ColourPrint(t.door, std::string(static_cast<std::size_t>(c.textLength), 'x'), 7, 0, 0, 0, c.row,
                c.column, 0, c.centre, 0, 0);
    const std::string expectedStart =
        Esc("[" + std::to_string(c.expectedRow) + ";" + std::to_string(c.expectedColumn) + "f");
    // Only the positioning prefix is compared.
    EXPECT_EQ(t.TakeOutput().substr(0, expectedStart.size()), expectedStart)
        << c.textLength << " at " << c.column;
    EXPECT_EQ(t.door.state.CursorColumn, c.columnAfter) << c.textLength << " at " << c.column;
  }
}

// The text is changed in place: 1 gives upper case, -1 lower case, and 2 leaves it unchanged.
TEST(ColourPrint, CaseModeChangesTheCallersText) {
  AnsiCaller t;
  std::string text = "MiXed";
  ColourPrint(t.door, text, 7, 0, 0, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(text, "MIXED");
  EXPECT_EQ(t.TakeOutput(), kHome + kGrey + "MIXED" + kResetBytes);
  ColourPrint(t.door, text, 7, 0, 0, 0, 0, 0, 0, 0, -1, 0);
  EXPECT_EQ(text, "mixed");
  ColourPrint(t.door, text, 7, 0, 0, 0, 0, 0, 0, 0, 2, 0);
  EXPECT_EQ(text, "mixed");
}

// The bell follows the reset and goes only to the caller; the local screen counts none.
TEST(ColourPrint, BellGoesToCallerOnlyAfterTheReset) {
  AnsiCaller t;
  t.door.state.LocalDisplay = kYes;
  ColourPrint(t.door, std::string_view("Hi"), 7, 0, 0, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(t.TakeOutput(), kHome + kGrey + "Hi" + kResetBytes + "\a");
  EXPECT_EQ(t.console.Screen().TakeBells(), 0);
}

// In local mode nothing goes to the line. Columns 27, 34 and 39 fall inside " Press (", "ENTER"
// and ") to Continue ", the text written from column 26.
TEST(ColourPrint, LocalCopyShowsTheSameColoursAndNothingGoesOutInLocalMode) {
  AnsiCaller t;
  t.door.state.LocalMode = 1;
  t.door.state.LocalDisplay = kYes;
  ColourPrint(t.door, std::string_view(" Press (%}ENTER}) to Continue "), 12, 0, 0, 0, 23, 1, 0, 1,
              0, 1);
  EXPECT_EQ(t.TakeOutput(), "");
  const LocalScreen& screen = t.console.Screen();
  EXPECT_EQ(RowText(screen, 23, 26, 52), " Press (ENTER) to Continue ");
  EXPECT_EQ(screen.At(23, 27).attr, 0x0C);  // light red on black
  EXPECT_EQ(screen.At(23, 34).attr, 0x8F);  // bright white, blinking
  EXPECT_EQ(screen.At(23, 39).attr, 0x0C);
}

TEST(ColourSequence, MapsPaletteAndFallsBackToWhiteOnBlack) {
  struct Case {
    int colour, background, colourCapable;
    const char* foregroundPiece;
    const char* backgroundPiece;
  };
  // Palette numbers 8 and up give the bright "1;" form. Out-of-range values, and no colour
  // capability, fall back to bright white on black. The background piece has no escape prefix.
  const Case cases[] = {
      {0, 1, kYes, "[0;30;", "44m"},  {6, 6, kYes, "[0;33;", "43m"},
      {8, 7, kYes, "[1;30;", "47m"},  {14, 0, kYes, "[1;33;", "40m"},
      {16, 8, kYes, "[1;37;", "40m"}, {-1, -1, kYes, "[1;37;", "40m"},
      {4, 4, kNo, "[1;37;", "40m"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.door.state.ColourCapable = c.colourCapable;
    std::string foregroundPiece, backgroundPiece;
    ColourSequence(t.door, c.colour, c.background, foregroundPiece, backgroundPiece);
    EXPECT_EQ(foregroundPiece, Esc(c.foregroundPiece)) << c.colour;
    EXPECT_EQ(backgroundPiece, c.backgroundPiece) << c.background;
  }
}

TEST(StripColourModifiers, RemovesModifierGroupsFromTheStart) {
  struct Case {
    const char* text;
    int start;
    const char* stripped;
  };
  // A modifier group together with its opening marker is removed, and the closing marker stays.
  // Stripping begins at the 1-based position `start`, so "*{a{" from 3 is unchanged. In "**{",
  // only the "*" next to the marker goes.
  const Case cases[] = {
      {"a%*{b{", 1, "ab{"}, {"*%~x~", 1, "x~"},    {"*{a{ %}b}", 1, "a{ b}"},
      {"*{a{", 3, "*{a{"},  {"5 * 3", 1, "5 * 3"}, {"**{", 1, "*"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int start = c.start;
    StripColourModifiers(text, start);
    EXPECT_EQ(text, c.stripped) << c.text;
  }
}

TEST(NewLines, EndsLinesAndScrollsTheCallerAtTheBottom) {
  struct Case {
    int count, startRow;
    const char* lastInput;
    int rowAfter, lineEndsSent;
  };
  const Case cases[] = {
      {1, 5, "", 6, 1},
      {3, 22, "", 23, 5},    // two extra line ends once the bottom row is reached
      {3, 22, "\r", 23, 3},  // a lone CR answer already moved the caller's cursor
  };
  // The row never passes 23, and the column always returns to 1.
  for (const Case& c : cases) {
    AnsiCaller t;
    t.door.state.CursorRow = static_cast<int16_t>(c.startRow);
    t.door.state.CursorColumn = 30;
    t.door.state.InputResult = c.lastInput;
    NewLines(t.door, c.count);
    std::string expected;
    for (int i = 0; i < c.lineEndsSent; ++i) expected += "\r\n";
    EXPECT_EQ(t.TakeOutput(), expected) << c.count << " from " << c.startRow;
    EXPECT_EQ(t.door.state.CursorRow, c.rowAfter);
    EXPECT_EQ(t.door.state.CursorColumn, 1);
  }
}

TEST(NewLines, NothingHappensForCountBelowOne) {
  for (int count : {0, -2}) {
    AnsiCaller t;
    t.door.state.CursorColumn = 30;
    NewLines(t.door, count);
    EXPECT_EQ(t.TakeOutput(), "");
    EXPECT_EQ(t.door.state.CursorColumn, 30);
  }
}

TEST(NewLines, NewLineArgumentEndsTheLineOnBothScreens) {
  AnsiCaller t;
  t.door.state.LocalDisplay = kYes;
  t.console.Screen().SetWindow(1, 23);
  // The ninth argument ends the line after printing. On row 23 that sends two line ends, as
  // NewLines does at the bottom.
  ColourPrint(t.door, std::string_view("top"), 7, 0, 0, 0, 23, 1, 1, 0, 0, 0);
  EXPECT_EQ(t.TakeOutput(), Esc("[23;1f") + kGrey + "top" + kResetBytes + "\r\n\r\n");
  // The local window scrolled: the text moved up one row.
  EXPECT_EQ(RowText(t.console.Screen(), 22, 1, 3), "top");
}

}  // namespace
}  // namespace mm::test
