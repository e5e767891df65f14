/*
 * Tests LocalScreen, which interprets ANSI text into a grid of character and attribute cells with
 * a cursor. A parameterised table writes one byte string to a fresh screen and checks the cursor,
 * chosen cells and the current attribute. Further tests cover scrolling within a text window set
 * by SetWindow, sequences split across writes, bell counting and dirty-row tracking. They also
 * cover out-of-range cell access, real .ans pictures from the fixtures, and random bytes.
 * Attributes use PC text layout: background in the high nibble, foreground in the low nibble, with
 * 7 as the default.
 */
#include "platform/console/local_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "support/build_paths.h"

namespace mm {
namespace {

// Trailing blanks are cut; for a blank row find_last_not_of returns npos and npos + 1 wraps to 0,
// giving "".
std::string RowText(const LocalScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= LocalScreen::kColumns; ++column) {
    text += static_cast<char>(screen.At(row, column).ch);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct CellCheck {
  int row, column;
  char ch;
  int attr;
};

struct InterpretCase {
  const char* name;
  std::string bytes;
  int cursorRow, cursorColumn;
  std::vector<CellCheck> cells;
  // -1 means the current attribute is not checked; only EmptySgrResets sets it.
  int attr = -1;  // expected current attribute, when checked
};

class InterpretTest : public ::testing::TestWithParam<InterpretCase> {};

TEST_P(InterpretTest, CursorCellsAndAttribute) {
  const InterpretCase& c = GetParam();
  LocalScreen screen;
  // Rows 1–23 are the text window, leaving rows 24 and 25 for the status lines that the clear and
  // scroll cases must spare.
  screen.SetWindow(1, 23);
  screen.Write(c.bytes);
  EXPECT_EQ(screen.CursorRow(), c.cursorRow);
  EXPECT_EQ(screen.CursorColumn(), c.cursorColumn);
  for (const CellCheck& check : c.cells) {
    const Cell& cell = screen.At(check.row, check.column);
    EXPECT_EQ(cell.ch, static_cast<uint8_t>(check.ch)) << check.row << "," << check.column;
    EXPECT_EQ(cell.attr, check.attr) << check.row << "," << check.column;
  }
  if (c.attr >= 0) {
    EXPECT_EQ(screen.Attribute(), c.attr);
  }
}

// Exactly 80 glyphs whose last is 'y', so the 80th column is easy to spot.
const std::string k80 = std::string(79, 'x') + "y";

// Worked cases: tab stops every 8 columns put B at 9 and C at 17. Moves from 10;10 go up 2, right
// 3, down 1 and left 1, ending at 9;12. ANSI red (31) is PC colour 4 and blue (44) is PC colour 1,
// giving 0x14; bold adds 8 to the foreground. Blink sets 0x80, reverse swaps the nibbles (0x71 ↔
// 0x17), and conceal sets the foreground to the background (0x44).
INSTANTIATE_TEST_SUITE_P(
    Screen, InterpretTest,
    ::testing::Values(
        InterpretCase{"Text", "AB", 1, 3, {{1, 1, 'A', 7}, {1, 2, 'B', 7}, {1, 3, ' ', 7}}},
        InterpretCase{"CrLf", "AB\r\nC", 2, 2, {{2, 1, 'C', 7}}},
        InterpretCase{"LineFeedKeepsColumn", "AB\nC", 2, 4, {{2, 3, 'C', 7}}},
        InterpretCase{"BackspaceMovesLeftWithoutErasing", "AB\bC\r\b", 1, 1, {{1, 2, 'C', 7}}},
        InterpretCase{"TabToNextStop", "A\tB\tC", 1, 18, {{1, 9, 'B', 7}, {1, 17, 'C', 7}}},
        InterpretCase{"CursorPosition",
                      "\x1b[5;10HX\x1b[3fY\x1b[HZ",
                      1,
                      2,
                      {{5, 10, 'X', 7}, {3, 1, 'Y', 7}, {1, 1, 'Z', 7}}},
        InterpretCase{"CursorPositionClampedToScreen", "\x1b[99;999H", 25, 80, {}},
        InterpretCase{"OverlongParameterClamped", "\x1b[99999999999999999999;2H", 25, 2, {}},
        InterpretCase{"RelativeMoves", "\x1b[10;10H\x1b[2A\x1b[3C\x1b[B\x1b[D", 9, 12, {}},
        InterpretCase{"RelativeMovesStopAtEdges", "\x1b[5A\x1b[5D\x1b[200C", 1, 80, {}},
        InterpretCase{
            "SaveAndRestoreCursor", "\x1b[4;7H\x1b[s\x1b[10;1HX\x1b[uY", 4, 8, {{4, 7, 'Y', 7}}},
        InterpretCase{"ColoursMapToPcOrder",
                      "\x1b[31;44mR\x1b[1;32mG\x1b[0mN",
                      1,
                      4,
                      {{1, 1, 'R', 0x14}, {1, 2, 'G', 0x1A}, {1, 3, 'N', 7}}},
        InterpretCase{
            "BlinkAndItsEnd", "\x1b[5;33mB\x1b[25mb", 1, 3, {{1, 1, 'B', 0x86}, {1, 2, 'b', 0x06}}},
        InterpretCase{"EmptySgrResets", "\x1b[1;35;42m\x1b[mx", 1, 2, {{1, 1, 'x', 7}}, 7},
        InterpretCase{"ReverseSwapsAndRestores",
                      "\x1b[34;47m\x1b[7mR\x1b[27mN",
                      1,
                      3,
                      {{1, 1, 'R', 0x17}, {1, 2, 'N', 0x71}}},
        InterpretCase{"ConcealThenReveal",
                      "\x1b[1;36;41m\x1b[8mH\x1b[28mV",
                      1,
                      3,
                      {{1, 1, 'H', 0x44}, {1, 2, 'V', 0x4B}}},
        InterpretCase{"EraseToEndOfLineInCurrentColour",
                      "ABCD\x1b[1;3H\x1b[44m\x1b[K",
                      1,
                      3,
                      {{1, 2, 'B', 7}, {1, 3, ' ', 0x17}, {1, 80, ' ', 0x17}}},
        InterpretCase{"EraseStartOfLine",
                      "ABCD\x1b[1;2H\x1b[1K",
                      1,
                      2,
                      {{1, 1, ' ', 7}, {1, 2, ' ', 7}, {1, 3, 'C', 7}}},
        InterpretCase{"ClearWindowHomesAndSparesStatusRows",
                      "\x1b[24;1HS\x1b[5;5HX\x1b[42m\x1b[2J",
                      1,
                      1,
                      {{5, 5, ' ', 0x27}, {23, 80, ' ', 0x27}, {24, 1, 'S', 7}}},
        InterpretCase{"EraseBelowCursor",
                      "\x1b[3;1HA\x1b[4;1HB\x1b[3;1H\x1b[J",
                      3,
                      1,
                      {{3, 1, ' ', 7}, {4, 1, ' ', 7}}},
        InterpretCase{"WrapAtColumn80", k80 + "Z", 2, 2, {{1, 80, 'y', 7}, {2, 1, 'Z', 7}}},
        InterpretCase{"Wrap80thGlyphMovesCursorAtOnce", k80, 2, 1, {{1, 80, 'y', 7}}},
        InterpretCase{"NoWrapOverwritesLastColumn",
                      "\x1b[?7l" + k80 + "Z",
                      1,
                      80,
                      {{1, 80, 'Z', 7}, {2, 1, ' ', 7}}},
        InterpretCase{"WrapBackOn", "\x1b[?7l\x1b[?7h" + k80 + "Z", 2, 2, {{2, 1, 'Z', 7}}},
        InterpretCase{"PositionReportIgnored", "\x1b[6nA", 1, 2, {{1, 1, 'A', 7}}},
        InterpretCase{"UnknownFinalIgnored", "\x1b[3zA\x1b[>1;2cB", 1, 3, {{1, 1, 'A', 7}}},
        InterpretCase{"EscapeNotASequence", "\x1bXA", 1, 3, {{1, 1, 'X', 7}, {1, 2, 'A', 7}}},
        InterpretCase{"BrokenSequenceByteStillShown",
                      "\x1b[3\xdbQ",
                      1,
                      3,
                      {{1, 1, '\xdb', 7}, {1, 2, 'Q', 7}}},
        InterpretCase{"ControlGlyphsShown",
                      std::string("\x01\x1a\x00\x0c", 4),
                      1,
                      5,
                      {{1, 1, '\x01', 7}, {1, 2, '\x1a', 7}, {1, 3, '\0', 7}}}),
    [](const ::testing::TestParamInfo<InterpretCase>& param) { return param.param.name; });

// One line plus 22 more CRLFs scrolls "first" out of the window, while row 24, outside the window,
// keeps its cell.
TEST(LocalScreenTest, ScrollsOnlyInsideTheTextWindow) {
  LocalScreen screen;
  screen.SetWindow(1, 23);
  screen.Put(24, 1, Cell{'S', 0x70});
  screen.Write("first\r\n");
  for (int i = 0; i < 22; ++i) screen.Write("line\r\n");
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(RowText(screen, 1), "line");
  EXPECT_EQ(RowText(screen, 22), "line");
  EXPECT_EQ(RowText(screen, 23), "");
  EXPECT_EQ(screen.At(24, 1), (Cell{'S', 0x70}));
}

// Wrapping past column 80 on row 23 scrolls the window up one row, so "top" leaves row 1 and the
// long line ends on row 22.
TEST(LocalScreenTest, WrapOnTheLastWindowRowScrolls) {
  LocalScreen screen;
  screen.SetWindow(1, 23);
  screen.Write("top\x1b[23;1H" + k80 + "Z");
  EXPECT_EQ(RowText(screen, 22), k80);
  EXPECT_EQ(RowText(screen, 23), "Z");
  EXPECT_EQ(RowText(screen, 1), "");
  EXPECT_EQ(screen.CursorRow(), 23);
}

TEST(LocalScreenTest, SequencesSplitAcrossWritesAreJoined) {
  LocalScreen screen;
  const std::string bytes = "\x1b[12;34H\x1b[1;31mX";
  // Byte-by-byte writes give the same result as one write: 1;31 is bold red, 4 + 8 = 0x0C on
  // black.
  for (char c : bytes) screen.Write(std::string(1, c));
  EXPECT_EQ(screen.At(12, 34), (Cell{'X', 0x0C}));
}

TEST(LocalScreenTest, BellsAreCountedAndTaken) {
  LocalScreen screen;
  screen.Write("\a\aA\a");
  // TakeBells returns the count and resets it, and a bell does not move the cursor.
  EXPECT_EQ(screen.TakeBells(), 3);
  EXPECT_EQ(screen.TakeBells(), 0);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(LocalScreenTest, DirtyRowsFollowChanges) {
  LocalScreen screen;
  screen.ClearDirty();
  screen.Write("\x1b[5;1HA\x1b[7;1H");
  screen.Put(9, 3, Cell{'B', 7});
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    // Only rows whose cells changed are dirty: the cursor move to row 7 writes nothing and leaves
    // that row clean.
    EXPECT_EQ(screen.RowDirty(row), row == 5 || row == 9) << row;
  }
}

TEST(LocalScreenTest, CellAccessOutsideTheScreenIsHarmless) {
  LocalScreen screen;
  screen.Put(26, 1, Cell{'X', 7});
  screen.Put(1, 81, Cell{'X', 7});
  screen.Put(0, 0, Cell{'X', 7});
  // Writes outside 1..25 × 1..80 are dropped and reads there return a blank cell.
  EXPECT_EQ(screen.At(26, 1).ch, ' ');
  EXPECT_EQ(screen.At(0, 5).ch, ' ');
  for (const Cell& cell : screen.AllCells()) EXPECT_EQ(cell, Cell{});
}

TEST(LocalScreenTest, RealPicturesStayAboveTheStatusRows) {
  // Every .ans picture in the art fixtures must stay inside the window; the status rows are filled
  // first so any overwrite shows.
  const std::filesystem::path dir = std::filesystem::path(mm::test::SourceDir()) / "tests/fixtures/art";
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ans") continue;
    ++pictures;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string picture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LocalScreen screen;
    screen.SetWindow(1, 23);
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      screen.Put(24, column, Cell{'=', 0x70});
      screen.Put(25, column, Cell{'-', 0x4E});
    }
    screen.Write(picture);
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      ASSERT_EQ(screen.At(24, column), (Cell{'=', 0x70})) << entry.path();
      ASSERT_EQ(screen.At(25, column), (Cell{'-', 0x4E})) << entry.path();
    }
    EXPECT_LE(screen.CursorRow(), 23) << entry.path();
    // Something of the picture is on the screen, in more than one colour.
    std::set<uint8_t> colours;
    for (int row = 1; row <= 23; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        if (screen.At(row, column).ch != ' ') colours.insert(screen.At(row, column).attr);
      }
    }
    // More than two attributes among non-blank cells shows the colour sequences were applied.
    EXPECT_GT(colours.size(), 2u) << entry.path();
  }
  EXPECT_GT(pictures, 0);
}

TEST(LocalScreenTest, ArbitraryBytesNeverLeaveTheCursorOffScreen) {
  // A fixed seed makes the 2000 rounds the same on every run, so a failure can be reproduced.
  std::mt19937 random(20261210);
  // Biased towards the bytes that drive the interpreter.
  const std::string interesting = "\x1b[;0123456789?HfABCDJKmsuhl\r\n\b\t\a";
  LocalScreen screen;
  screen.SetWindow(1, 23);
  // The screen is reused across rounds, so state such as a half-read sequence or wrap mode carries
  // into the next round.
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i) {
      bytes += (random() % 2) ? interesting[random() % interesting.size()]
                              : static_cast<char>(random() % 256);
    }
    screen.Write(bytes);
    ASSERT_GE(screen.CursorRow(), 1);
    ASSERT_LE(screen.CursorRow(), LocalScreen::kRows);
    ASSERT_GE(screen.CursorColumn(), 1);
    ASSERT_LE(screen.CursorColumn(), LocalScreen::kColumns);
  }
  // Whatever came before, a reset and a positioned write still land where asked.
  screen.Write("\x1b\x1b[0m\x1b[?7h\x1b[2;3HOK");
  EXPECT_EQ(screen.At(2, 3), (Cell{'O', 7}));
  EXPECT_EQ(screen.At(2, 4), (Cell{'K', 7}));
}

}  // namespace
}  // namespace mm
