/*
 * Checks the text viewer. FindViewableFile maps a caller's name to a file in the door's directory,
 * IsAnimation decides from a file's lines whether it moves the cursor, and ShowTextFile finds the
 * file and sends it. By the cases, a picture goes out line by line and is paged on the screen with
 * prompts the caller answers. An animation goes out as one piece ended by a NUL and paced by
 * MURAL_ANIMATION_BPS, and a SAUCE record is held back in both cases. Tests supply the caller's
 * keys in lineState.input and check lineState.output, the fake clock and the sysop's console.
 */
#include "lintel/text_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "lintel/case_name.h"
#include "lintel/scripted_terminal.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::TestDoor;
using namespace std::string_literals;

// Binary mode keeps CR LF and control bytes exactly as given, and the parent directories are
// created so files can go in a subdirectory.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %02d\r\n", i);
    text += line;
  }
  return text;
}

// Builds the form a picture line takes on the line: its text, a NUL, then CR LF. The s suffix
// keeps the NUL, which would end a plain C string.
std::string SentLine(int number) {
  char line[32];
  std::snprintf(line, sizeof line, "line %02d", number);
  return line + "\0\r\n"s;
}

// Counts occurrences of piece, resuming one byte past each match, so overlapping matches count
// too.
int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// callerTypes is everything the caller will type, read by the viewer's prompts.
void PrepareCall(TestDoor& t, const std::string& callerTypes) {
  t.OpenLine();
  auto& s = t.door.state;
  s.AnsiCapable = kYes;
  s.ColourCapable = kYes;
  s.LocalDisplay = kYes;
  s.TimeLeftMinutes = s.TimeLeftNow = 60;
  s.KeyboardTimeout = 240;
  s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(t.clock.Now()));
  t.lineState.input = callerTypes;
}

TEST(TextViewer, FindsOnlyPlainNamesInTheDoorsDirectoryWithoutRegardToCase) {
  test::TempDir dir;
  WriteFile(dir / "5", "five");
  WriteFile(dir / "Pic", "picture");
  WriteFile(dir / "sub" / "6", "six");
  const std::string outside = "../" + dir.path().filename().string() + "/5";
  struct Case {
    std::string name;
    bool found;
  };
  for (const Case& c :
       {Case{"5", true}, Case{"PIC", true}, Case{"pic", true}, Case{"7", false}, Case{"", false},
        Case{".", false}, Case{"..", false}, Case{"sub", false}, Case{"sub/6", false},
        Case{"sub\\6", false}, Case{"C:5", false}, Case{outside, false}}) {
    // Only a plain name in the directory is found, matched without regard to case. An empty name,
    // dot and dot-dot, a subdirectory, paths with either separator, a drive prefix and a ../ path
    // back into the same directory are all refused.
    EXPECT_EQ(FindViewableFile(dir.path(), c.name).has_value(), c.found) << c.name;
  }
}

TEST(TextViewer, OnlyBareCursorMovesMakeAnAnimation) {
  struct Case {
    std::string line;
    bool animation;
  };
  for (const Case& c :
       {Case{"\x1b[A", true}, Case{"x\x1b[Bx", true}, Case{"\x1b[C", true}, Case{"\x1b[D", true},
        Case{"\x1b[S", true}, Case{"\x1b[a", true}, Case{"\x1b[s", true}, Case{"\x1b[5A", false},
        Case{"[A", false}, Case{"\x1b[H\x1b[2J", false}, Case{"\x1b[", false},
        Case{"\x1b[1;33m", false}}) {
    // A line makes an animation when ESC [ is followed directly by A, B, C, D, S, a or s. A count
    // before the letter, a missing ESC, and clear-screen or colour sequences do not count.
    EXPECT_EQ(IsAnimation({"plain", c.line}), c.animation) << testing::PrintToString(c.line);
  }
}

TEST(TextViewer, AnimationGoesInOnePieceEndedByNul) {
  TestDoor t;
  PrepareCall(t, "\r");
  // A speed of 0 sends without pacing, so the test does not wait on the clock.
  t.env.Set("MURAL_ANIMATION_BPS", "0");
  WriteFile(t.dir / "12", "\x1b[2J\x1b[Aab\r\ncd\r\n\x1b[Bef\r\n");
  std::string name = "12";

  ShowTextFile(t.door, name, 1, 1);

  // The three lines are joined without their CR LF, followed by one NUL and sent exactly once;
  // "ab\r" is absent because the line ends are dropped.
  EXPECT_EQ(CountOf(t.lineState.output, "\x1b[2J\x1b[H\x1b[Aabcd\x1b[Bef\0"s), 1);
  EXPECT_EQ(CountOf(t.lineState.output, "ab\r"), 0);
}

// The sysop's copy of the door's rows (the status area below them is redrawn by the clock).
std::vector<Cell> DoorRows(LocalConsole& console) {
  std::vector<Cell> cells;
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(console.Screen().At(row, column));
  }
  return cells;
}

// Runs the same animation unpaced and at 2400 bps. Pacing must change only the time taken, not the
// bytes sent or the sysop's copy.
TEST(TextViewer, AnimationPlaysAtTheCallsSpeedWithTheBytesOfAnUnpacedOne) {
  // About 40 seconds at 2400 bps, so the watches and a status refresh run while it plays.
  const int frames = 400;
  std::string animation;
  for (int frame = 0; frame < frames; ++frame) {
    animation += "\x1b[A\x1b[1;3" + std::to_string(frame % 8) + "mframe " + std::to_string(frame) +
                 (frame % 3 == 0 ? "\x1b[B" : "") + "\r\n";
  }
  std::string unpaced;
  std::vector<Cell> unpacedScreen;
  for (const char* speed : {"0", "2400"}) {
    TestDoor t;
    PrepareCall(t, "");
    t.env.Set("MURAL_ANIMATION_BPS", speed);
    WriteFile(t.dir / "7", animation);
    std::string name = "7";

    ShowTextFile(t.door, name, 0, 1);

    if (unpaced.empty()) {
      unpaced = t.lineState.output;
      unpacedScreen = DoorRows(t.console);
      EXPECT_EQ(t.clock.MonotonicMillis(), 0);
      continue;
    }
    EXPECT_EQ(t.lineState.output, unpaced);
    EXPECT_TRUE(DoorRows(t.console) == unpacedScreen) << "the sysop's copy";
    // The joined lines at 240 bytes a second.
    const double bytes = static_cast<double>(animation.size() - 2 * frames);
    EXPECT_NEAR(static_cast<double>(t.clock.MonotonicMillis()), bytes / 240 * 1000, 40.0);
  }
}

// A SAUCE record (with `comments` lines before it), as art editors append it.
std::string Sauce(int comments, bool ctrlZ) {
  std::string tail = ctrlZ ? "\x1a" : "";
  if (comments > 0) {
    tail += "COMNT";
    for (int i = 0; i < comments; ++i) tail += std::string(64, static_cast<char>('a' + i));
  }
  std::string record = "SAUCE00" + std::string(121, ' ');
  record.replace(7, 5, "Title");
  record[104] = static_cast<char>(comments);
  return tail + record;
}

TEST(TextViewer, NeitherTheSauceRecordNorItsCommentsReachTheCaller) {
  struct Case {
    const char* what;
    std::string art;
    int comments;
    bool ctrlZ;
  };
  const std::string picture = NumberedLines(3);
  const std::string animation = "\x1b[Aline 01\r\n\x1b[Bline 02\r\nline 03";
  for (const Case& c : {Case{"picture", picture, 0, true}, Case{"picture", picture, 2, true},
                        Case{"picture", picture, 0, false}, Case{"picture", picture, 2, false},
                        Case{"animation", animation, 0, true},
                        Case{"animation", animation, 2, false}}) {
    TestDoor t;
    PrepareCall(t, "\r");
    t.env.Set("MURAL_ANIMATION_BPS", "0");
    WriteFile(t.dir / "8", c.art + Sauce(c.comments, c.ctrlZ));
    std::string name = "8";

    ShowTextFile(t.door, name, 1, 1);

    const std::string& sent = t.lineState.output;
    const std::string where = std::string(c.what) + ", " + std::to_string(c.comments) +
                              " comments, " + (c.ctrlZ ? "" : "no ") + "Ctrl-Z";
    // The last line of the art must still arrive, so the cut falls at the record and not before
    // it.
    EXPECT_NE(sent.find("line 03"), std::string::npos) << where;
    // No piece of the record, its comments or the Ctrl-Z may reach the line, nor the sysop's
    // screen below.
    for (const char* hidden : {"SAUCE", "COMNT", "Title", "aaaa", "\x1a"}) {
      EXPECT_EQ(sent.find(hidden), std::string::npos) << where << ": " << hidden;
    }
    std::string screen;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        screen += static_cast<char>(t.console.Screen().At(row, column).ch);
      }
    }
    EXPECT_EQ(screen.find("SAUCE"), std::string::npos) << where << ": the sysop's copy";
  }
}

// pageAnswer is typed at the page prompts, one key per prompt. lastLineShown is the
// highest-numbered line sent, and pagePrompts is the number of prompts.
struct PagingCase {
  const char* name;
  friend void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }
  int lines;
  std::string pageAnswer;
  int lastLineShown;
  int pagePrompts;
};

class Paging : public ::testing::TestWithParam<PagingCase> {};

// A 25-row screen: a picture of up to 24 rows shows whole, a taller one 24 rows a page with
// the prompt on row 25.
TEST_P(Paging, ByTheRowsTheyFillWithThePromptOnARowOfItsOwn) {
  const PagingCase& c = GetParam();
  TestDoor t;
  // The final Enter answers the press-enter prompt at the end.
  PrepareCall(t, c.pageAnswer + "\r");
  t.kit.Terminal().rows = 25;  // as the probe found it
  WriteFile(t.dir / "3", NumberedLines(c.lines));
  std::string name = "3";

  ShowTextFile(t.door, name, 1, 1);

  const std::string& sent = t.lineState.output;
  for (int i = 1; i <= c.lines; ++i) {
    EXPECT_EQ(CountOf(sent, SentLine(i)), i <= c.lastLineShown ? 1 : 0) << "line " << i;
  }
  // A page prompt contains "to Exit". The end prompt and each page prompt contain "to Continue",
  // hence the pagePrompts + 1 below.
  EXPECT_EQ(CountOf(sent, "to Exit"), c.pagePrompts);
  for (auto exit = sent.find("to Exit"); exit != std::string::npos;
       exit = sent.find("to Exit", exit + 1)) {
    // The last place the door put the cursor before the prompt's text.
    const std::regex placing("\x1b\\[([0-9]+);[0-9]+f");
    std::string row;
    const std::string before = sent.substr(0, exit);
    // Only the row of the last match, its first capture group, survives the loop.
    for (std::sregex_iterator it(before.begin(), before.end(), placing), end; it != end; ++it) {
      row = (*it)[1];
    }
    EXPECT_EQ(row, "25") << "the page prompt on the last row";
  }
  // When lines beyond the first page were shown, a clear screen must follow the first prompt so
  // the next page starts empty.
  if (c.pagePrompts > 0 && c.lastLineShown > 24) {
    // The next page starts on a cleared screen.
    EXPECT_NE(sent.find("\x1b[2J", sent.find("to Exit")), std::string::npos);
  }
  EXPECT_EQ(CountOf(sent, "to Continue"), c.pagePrompts + 1) << "press-enter at the end";
  // Every typed key was read, with none left over.
  EXPECT_EQ(t.lineState.input, "");
}

INSTANTIATE_TEST_SUITE_P(TextViewer, Paging,
                         ::testing::Values(PagingCase{"ShortFileNoPrompt", 5, "", 5, 0},
                                           PagingCase{"TwentyOneLinesFitWhole", 21, "x", 21, 0},
                                           PagingCase{"TwentyFourLinesFitWhole", 24, "x", 24, 0},
                                           PagingCase{"UpperEStops", 25, "E", 24, 1},
                                           PagingCase{"LowerEStops", 25, "e", 24, 1},
                                           PagingCase{"EnterGoesOn", 25, "\r", 25, 1},
                                           PagingCase{"ThreePages", 49, "xy", 49, 2}),
                         test::CaseName());

TEST(TextViewer, NameIsTrimmedAndMatchedWithoutRegardToCase) {
  TestDoor t;
  PrepareCall(t, "\r");
  WriteFile(t.dir / "Pic", "hello\r\n");
  std::string name = "  PIC ";

  ShowTextFile(t.door, name, 1, 1);

  // The name is passed by reference and trimmed in place, and "PIC" then finds "Pic".
  EXPECT_EQ(name, "PIC");
  EXPECT_EQ(CountOf(t.lineState.output, "hello\0\r\n"s), 1);
}

struct MissingCase {
  const char* name;
  friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
  const char* fileName;
};

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

// Each name that cannot be used shows "File not found!" once, sends none of the hidden file's
// text, and waits at least 2000 ms on the fake clock.
TEST_P(MissingFile, IsReportedAndNothingIsShown) {
  TestDoor t;
  PrepareCall(t, "");
  WriteFile(t.dir / "sub" / "5", "secret\r\n");
  std::string name = GetParam().fileName;

  ShowTextFile(t.door, name, 1, 1);

  EXPECT_EQ(CountOf(t.lineState.output, "File not found!"), 1);
  EXPECT_EQ(CountOf(t.lineState.output, "secret"), 0);
  EXPECT_GE(t.clock.MonotonicMillis(), 2000);
}

// These names reach the file in sub by a path, or name the directory itself, and are refused just
// like a missing name.
INSTANTIATE_TEST_SUITE_P(TextViewer, MissingFile,
                         ::testing::Values(MissingCase{"NoSuchFile", "9"},
                                           MissingCase{"SlashPath", "sub/5"},
                                           MissingCase{"BackslashPath", "sub\\5"},
                                           MissingCase{"ParentDirectory", ".."},
                                           MissingCase{"Directory", "SUB"}),
                         test::CaseName());

// With LocalMode set, nothing goes to the line. The scripted sysop types Enter at the local
// keyboard for the end prompt, and Finished shows that the script was used up. The file's second
// line lands on row 2 of the console.
TEST(TextViewer, LocalCallShowsOnTheLocalScreenOnly) {
  test::ScriptedDoor d;
  d.door.state.LocalMode = 1;
  d.sysop->Local("\r");
  WriteFile(d.dir / "4", NumberedLines(3));
  std::string name = "4";

  ShowTextFile(d.door, name, 1, 1);

  EXPECT_EQ(d.lineState.output, "");
  std::string row2;
  for (int column = 1; column <= 7; ++column)
    row2 += static_cast<char>(d.console.Screen().At(2, column).ch);
  EXPECT_EQ(row2, "line 02");
  EXPECT_TRUE(d.sysop->Finished());
}

}  // namespace
}  // namespace mm
