// Real art through the real door on the caller's terminal, drawn by libvterm cell by cell:
// the PC's low glyphs on a UTF-8 terminal, pictures paged by the rows they fill on the
// caller's screen, and iCE colours on terminals that blink, that speak CTerm, and on a PC's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/caller_terminal.h"
#include "e2e/e2e_fixtures.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

std::filesystem::path ArtFixture(const char* name) {
  return std::filesystem::path(SourceDir()) / "tests/fixtures/art" / name;
}

// cl-al05.ans: 80 x 25 in 21 lines (full rows leave out their line end), with the PC's
// low glyphs (the signature's hearts are byte 3); bs-ansilove.ans: 23 rows.
constexpr int kLowGlyphArt = 1;
constexpr int kIceArt = 2;
constexpr int kTwentyThreeRows = 3;

// Blink over each background, signed with bs-ansilove.ans's record, which sets iCE colours.
std::string IcePicture() {
  std::string art;
  for (int colour = 0; colour < 8; ++colour) {
    art += "\x1b[0;5;3" + std::to_string(7 - colour) + ";4" + std::to_string(colour) +
           "m bright bg " + std::to_string(colour) + " \x1b[0m plain \x1b[4" +
           std::to_string(colour) + "m dark \x1b[0m\r\n";
  }
  const std::string signedArt = ReadFileBytes(ArtFixture("bs-ansilove.ans"));
  return art + "\x1a" + signedArt.substr(signedArt.size() - 128);
}

class ArtOnTerminals : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    WriteGallery(gallery(), {{"Low glyphs", "pw", "0", ReadFileBytes(ArtFixture("cl-al05.ans"))},
                             {"Ice", "pw", "0", IcePicture()},
                             {"Tall", "pw", "0", ReadFileBytes(ArtFixture("bs-ansilove.ans"))}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }

  TempDir dir_;
  std::filesystem::path config_;
};

struct Call {
  Call(const DoorProcessOptions& options, CallerCharsetUsed charset, int rows = 25,
       AttributesAnswer attributes = AttributesAnswer::kVterm)
      : door(options), terminal(door, charset, false, rows, attributes) {}
  DoorProcess door;
  CallerTerminal terminal;
};

// From the start of the call to the picture of `slot`, until `shows` is on the screen.
::testing::AssertionResult ToPicture(Call& call, int slot, const char* shows) {
  for (auto [text, keys] : {std::pair<const char*, std::string>{"Press (", "\r"},
                            {"Do you need help? ", "N"},
                            {"Your Choice? ", "C"},
                            {"Choose a number to view ", std::to_string(slot) + "\r"}}) {
    auto step = call.terminal.Step(text, keys);
    if (!step) return step;
  }
  if (!call.terminal.WaitForText(shows)) {
    return ::testing::AssertionFailure() << "no \"" << shows << "\" on:\n"
                                         << call.terminal.Screen();
  }
  call.terminal.Settle(300);
  return ::testing::AssertionSuccess();
}

// "" when the rows `fromA`.. of `a` show what rows `fromB`.. of `b` show, `count` rows.
std::string RowsDiffer(const CallerTerminal& a, int fromA, const CallerTerminal& b, int fromB,
                       int count) {
  const auto cellsA = a.Cells(), cellsB = b.Cells();
  const int columns = CallerTerminal::kColumns;
  for (int row = 0; row < count; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (!(cellsA[(fromA + row - 1) * columns + column] ==
            cellsB[(fromB + row - 1) * columns + column])) {
        return "row " + std::to_string(fromA + row) + " column " + std::to_string(column + 1) +
               ":\n" + a.Row(fromA + row) + "\n" + b.Row(fromB + row);
      }
    }
  }
  return "";
}

// What xterm.js draws for `sent` (a UTF-8 web terminal, 80 x 25): each row's text, then each
// row's cells as "foreground,background,bold" separated by blanks. Nothing when it cannot run.
struct XtermJsScreen {
  std::vector<std::string> rows, colours;
};

XtermJsScreen XtermJsDraws(const std::string& sent, const std::filesystem::path& dir) {
  const auto bytes = dir / "sent.bin";
  std::ofstream(bytes, std::ios::binary) << sent;
  const std::string command =
      "node " + (std::filesystem::path(SourceDir()) / "tests/xterm/draw_screen.mjs").string() +
      " " + bytes.string() + " 25";
  XtermJsScreen screen;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return screen;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  if (pclose(out) != 0) return screen;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (lines.size() != 50) return screen;
  screen.rows.assign(lines.begin(), lines.begin() + 25);
  screen.colours.assign(lines.begin() + 25, lines.end());
  return screen;
}

// The colours of a row's cells as xterm.js gives them ("foreground,background,bold" per
// cell, `drawn` by xterm.js), next to libvterm's, compared cell by cell. A blank shows only
// its background: terminals differ in the foreground they keep in erased cells. "" when all
// agree.
std::string ColoursDiffer(const std::string& drawn, const CallerTerminal& terminal, int row) {
  const auto cells = terminal.Cells();
  std::size_t at = 0;
  for (int column = 0; column < CallerTerminal::kColumns; ++column) {
    const std::size_t end = std::min(drawn.find(' ', at), drawn.size());
    const std::string token = drawn.substr(at, end - at);
    at = end + 1;
    const CallerCell& cell = cells[(row - 1) * CallerTerminal::kColumns + column];
    const std::string background = std::to_string(cell.background);
    const std::string expected = cell.ch == U' ' ? background
                                                 : std::to_string(cell.foreground) + "," +
                                                       background + "," + (cell.bold ? "1" : "0");
    const std::string got =
        cell.ch == U' ' ? token.substr(token.find(',') + 1, token.rfind(',') - token.find(',') - 1)
                        : token;
    if (got != expected) {
      return "column " + std::to_string(column + 1) + ": " + got + " against " + expected;
    }
  }
  return "";
}

// Whether `row` shows `text` and nothing else.
bool RowHoldsOnly(const CallerTerminal& terminal, int row, const std::string& text) {
  const std::string shown = terminal.Row(row);
  const auto first = shown.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  return shown.substr(first, shown.find_last_not_of(' ') + 1 - first) == text;
}

TEST_F(ArtOnTerminals, AUtf8TerminalDrawsThePcsLowGlyphsCellByCell) {
  Call utf8(BoardStart(config_, gallery()), CallerCharsetUsed::kUtf8);
  Call pc(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437);
  for (Call* call : {&utf8, &pc}) ASSERT_TRUE(ToPicture(*call, kLowGlyphArt, "to Exit"));
  EXPECT_EQ(RowsDiffer(utf8.terminal, 1, pc.terminal, 1, 25), "");
  EXPECT_NE(utf8.terminal.Screen().find("\u2665"), std::string::npos) << utf8.terminal.Screen();
  EXPECT_NE(utf8.terminal.Screen().find("\u25ac"), std::string::npos) << utf8.terminal.Screen();
  // xterm.js draws what the door sent the UTF-8 caller as the PC terminal shows it.
  const XtermJsScreen xtermJs = XtermJsDraws(utf8.door.Output(), dir_.path());
  ASSERT_EQ(xtermJs.rows.size(), 25u) << "xterm.js: npm ci in tests/xterm (scripts/install-deps)";
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(xtermJs.rows[row - 1], pc.terminal.Row(row)) << "xterm.js row " << row;
    EXPECT_EQ(ColoursDiffer(xtermJs.colours[row - 1], pc.terminal, row), "")
        << "xterm.js row " << row;
  }
  for (Call* call : {&utf8, &pc}) {
    call->door.Send("\r");
    ASSERT_TRUE(call->terminal.WaitForText("to Continue"));
    call->terminal.Settle(300);
  }
  EXPECT_EQ(RowsDiffer(utf8.terminal, 1, pc.terminal, 1, 25), "");
  EXPECT_FALSE(utf8.terminal.ShowsReplacementCharacter());
}

TEST_F(ArtOnTerminals, APictureIsPagedByTheRowsItFillsOnTheCallersScreen) {
  // The 80 x 25 picture on a 30-row screen: whole, the prompt on the row under it.
  Call tall(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437, 30);
  ASSERT_TRUE(ToPicture(tall, kLowGlyphArt, "to Continue"));
  EXPECT_TRUE(RowHoldsOnly(tall.terminal, 26, "Press (ENTER) to Continue"))
      << tall.terminal.Screen();
  EXPECT_EQ(tall.terminal.Screen().find("to Exit"), std::string::npos);

  // On a 25-row screen: 24 rows, the page prompt alone on row 25, then the 25th row.
  Call pc(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437);
  ASSERT_TRUE(ToPicture(pc, kLowGlyphArt, "to Exit"));
  EXPECT_EQ(RowsDiffer(pc.terminal, 1, tall.terminal, 1, 24), "") << pc.terminal.Screen();
  EXPECT_TRUE(RowHoldsOnly(pc.terminal, 25, "Press (ENTER) to Continue or (E) to Exit"))
      << pc.terminal.Screen();
  pc.door.Send("\r");
  ASSERT_TRUE(pc.terminal.WaitForText("to Continue"));
  pc.terminal.Settle(300);
  EXPECT_EQ(RowsDiffer(pc.terminal, 1, tall.terminal, 25, 1), "") << pc.terminal.Screen();
  EXPECT_TRUE(RowHoldsOnly(pc.terminal, 2, "Press (ENTER) to Continue")) << pc.terminal.Screen();

  // The 23-row picture fits a 25-row screen whole.
  Call again(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437);
  ASSERT_TRUE(ToPicture(again, kTwentyThreeRows, "to Continue"));
  EXPECT_TRUE(RowHoldsOnly(again.terminal, 24, "Press (ENTER) to Continue"))
      << again.terminal.Screen();
  EXPECT_EQ(again.door.Output().find("to Exit"), std::string::npos);
}

TEST_F(ArtOnTerminals, IceColoursAreBrightBackgroundsOnEveryTerminalThatCanTell) {
  // A PC's terminal program, which answers no device-attributes request: the art's bytes.
  Call pc(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437, 25, AttributesAnswer::kNone);
  // An xterm-family terminal: blink sent as bright backgrounds.
  Call xterm(BoardStart(config_, gallery()), CallerCharsetUsed::kUtf8);
  // SyncTERM: its bright-background mode around the picture.
  Call cterm(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437, 25,
             AttributesAnswer::kCterm);
  for (Call* call : {&pc, &xterm, &cterm}) ASSERT_TRUE(ToPicture(*call, kIceArt, "to Continue"));

  const auto pcCells = pc.terminal.Cells(), xtermCells = xterm.terminal.Cells();
  int blinking = 0;
  for (std::size_t i = 0; i < 8 * CallerTerminal::kColumns; ++i) {
    CallerCell expected = pcCells[i];
    if (expected.blink) {
      ++blinking;
      expected.blink = false;
      expected.background = (expected.background < 0 ? 0 : expected.background) + 8;
    }
    ASSERT_EQ(xtermCells[i], expected) << "cell " << i << "\n" << xterm.terminal.Screen();
  }
  EXPECT_GT(blinking, 0) << "the PC's terminal got the art's blink";

  const std::string& sent = cterm.door.Output();
  const auto on = sent.find("\x1b[?33h"), off = sent.find("\x1b[?33l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(on, sent.find("\x1b[0;5;37;40m bright bg 0", on)) << "the art's own bytes inside";
  EXPECT_LT(off, sent.find("to Continue", on)) << "the prompt blinks as it always does";
  EXPECT_EQ(pc.door.Output().find("\x1b[?33h"), std::string::npos);
  EXPECT_EQ(xterm.door.Output().find("\x1b[?33h"), std::string::npos);

  for (Call* call : {&pc, &xterm, &cterm}) {
    call->door.Send("\rQ");
    EXPECT_EQ(call->door.WaitExit(), 0);
  }
}

}  // namespace
}  // namespace mm::test
