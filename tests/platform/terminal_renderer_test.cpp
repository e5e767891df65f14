/*
 * Tests CP437 conversion and TerminalRenderer, which turns a LocalScreen of cells into ANSI
 * output. The first Render, and the first after Invalidate, draws every cell. Later renders send
 * only changed cells, bells, cursor moves and cursor visibility, and an unchanged screen gives an
 * empty string. Colours are written as full SGR sequences starting with reset.
 */
#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc_codes/cp437.h"

namespace mm {
namespace {

// How many times needle occurs in haystack.
int Occurrences(const std::string& haystack, const std::string& needle) {
  // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
  int count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Cp437Test, GlyphsAsUtf8) {
  struct Glyph {
    uint8_t byte;
    const char* utf8;
  };
  // Control-range bytes map to glyphs, 0x00 to a space and 0xFF to a no-break space.
  for (const Glyph& g :
       {Glyph{'A', "A"}, Glyph{0xC9, "\u2554"}, Glyph{0xCD, "\u2550"}, Glyph{0xBB, "\u2557"},
        Glyph{0xB3, "\u2502"}, Glyph{0xDB, "\u2588"}, Glyph{0xB0, "\u2591"}, Glyph{0x82, "\u00e9"},
        Glyph{0xE1, "\u00df"}, Glyph{0x01, "\u263a"}, Glyph{0x18, "\u2191"}, Glyph{0x1B, "\u2190"},
        Glyph{0x7F, "\u2302"}, Glyph{0x00, " "}, Glyph{0xFF, "\u00a0"}}) {
    EXPECT_EQ(Cp437ToUtf8(g.byte), g.utf8) << int(g.byte);
  }
}

TEST(Cp437Test, EveryGlyphMapsBack) {
  // Every byte from 32 up maps back; the glyph of 0x01 at 0x263A gives nullopt, so the control
  // range is one-way.
  for (int byte = 32; byte < 256; ++byte) {
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(Cp437FromUnicode(0x263A), std::nullopt);  // control bytes are never typed text
  EXPECT_EQ(Cp437FromUnicode(0x20AC), std::nullopt);  // no euro sign on the PC
}

TEST(TerminalRendererTest, AttributesAsSgr) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  };
  // The low nibble is the foreground, bits 4 to 6 the background and bit 7 blink. PC colour
  // numbers are not ANSI's: 0x4E gives foreground 14 as 93 and background 4 as 41, and 0xCF adds 5
  // for blink.
  for (const Case& c :
       {Case{0x07, "\x1b[0;37;40m"}, Case{0x1F, "\x1b[0;97;44m"}, Case{0x4E, "\x1b[0;93;41m"},
        Case{0x70, "\x1b[0;30;47m"}, Case{0xCF, "\x1b[0;97;41;5m"}, Case{0x36, "\x1b[0;33;46m"}}) {
    EXPECT_EQ(TerminalRenderer::AttributeSgr(c.attr), c.sgr) << int(c.attr);
  }
}

TEST(TerminalRendererTest, FirstRenderDrawsEverythingThenNothingWhenUnchanged) {
  LocalScreen screen;
  // Bold with yellow becomes bright yellow, 93, on blue, 44.
  screen.Write("\x1b[1;44;33m\xc9\xcd\xbb");
  TerminalRenderer renderer;
  const std::string first = renderer.Render(screen);
  EXPECT_NE(first.find("\x1b[1;1H\x1b[0;93;44m\u2554\u2550\u2557\x1b[0;37;40m "),
            std::string::npos);
  EXPECT_EQ(Occurrences(first, "\x1b[0;37;40m"), 1);  // one colour change for the rest
  // 80 times 25 cells minus the three glyphs leaves 1997 spaces.
  EXPECT_EQ(Occurrences(first, " "), 80 * 25 - 3);
  // The cursor ends after the three written cells at column 4 and is shown.
  EXPECT_TRUE(first.ends_with("\x1b[1;4H\x1b[?25h"));
  EXPECT_EQ(renderer.Render(screen), "");
}

TEST(TerminalRendererTest, OnlyChangedCellsAreSent) {
  LocalScreen screen;
  TerminalRenderer renderer;
  renderer.Render(screen);
  screen.Write("\x1b[10;5H\x1b[31mAB\x1b[10;20H\x1b[0mC\x1b[1;1H");
  const std::string update = renderer.Render(screen);
  // The cursor is hidden during the update; the 13 unchanged blanks in columns 7 to 19 are sent
  // again between AB and C in this case, and the last colour change resets to 37;40.
  EXPECT_EQ(update, "\x1b[?25l\x1b[10;5H\x1b[0;31;40mAB\x1b[0;37;40m" + std::string(13, ' ') +
                        "C\x1b[1;1H\x1b[?25h");
}

TEST(TerminalRendererTest, ScrollRedrawsTheWindowRowsThatChanged) {
  LocalScreen screen;
  // The scrolling window covers rows 1 to 3 only.
  screen.SetWindow(1, 3);
  TerminalRenderer renderer;
  screen.Write("a\r\nb\r\nc");
  renderer.Render(screen);
  // A line feed on the window's bottom row scrolls it: b and c move up, row 3 clears and row 4 is
  // untouched.
  screen.Write("\r\n");
  const std::string update = renderer.Render(screen);
  EXPECT_NE(update.find("\x1b[1;1Hb"), std::string::npos);
  EXPECT_NE(update.find("\x1b[2;1Hc"), std::string::npos);
  EXPECT_NE(update.find("\x1b[3;1H "), std::string::npos);
  EXPECT_EQ(update.find("\x1b[4;"), std::string::npos);
}

TEST(TerminalRendererTest, CursorVisibilityBellsAndInvalidate) {
  LocalScreen screen;
  TerminalRenderer renderer;
  renderer.Render(screen);
  screen.SetCursorVisible(false);
  screen.Write("\a\a");
  // Bells go out before the cursor is hidden; nothing else changed, so no cells are sent.
  EXPECT_EQ(renderer.Render(screen), "\a\a\x1b[?25l");
  screen.SetCursorVisible(true);
  screen.SetCursor(25, 80);
  EXPECT_EQ(renderer.Render(screen), "\x1b[25;80H\x1b[?25h");
  renderer.Invalidate();
  // After Invalidate every one of the 2000 blank cells is sent again.
  EXPECT_EQ(Occurrences(renderer.Render(screen), " "), 80 * 25);
}

TEST(TerminalRendererTest, LastColumnLeavesCursorPositionUnknown) {
  LocalScreen screen;
  TerminalRenderer renderer;
  renderer.Render(screen);
  screen.Put(3, 80, Cell{'X', 7});
  screen.SetCursor(3, 80);
  // The terminal's cursor after column 80 is not trusted: it is placed again.
  EXPECT_EQ(renderer.Render(screen), "\x1b[?25l\x1b[3;80HX\x1b[3;80H\x1b[?25h");
}

}  // namespace
}  // namespace mm
