/*
 * Plays the opening show and the help offer. PlayIntro draws the program name in big letters six
 * times with shifting colours, runs a frame of arrows six times, prints the credits inside it and
 * waits for Enter. OfferHelp then asks Y or N until it gets one and, on Y, prints a fixed help
 * page.
 */
#include "mural/intro.h"

#include <array>
#include <string>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"

namespace mm {
namespace {

constexpr int kBannerFrames = 6;
constexpr int kBannerRow = 3;
// Start column of each big letter; its size caps the banner at ten letters, and a longer name is
// cut there.
constexpr std::array<int, 10> kLetterColumns = {6, 14, 22, 28, 34, 42, 49, 55, 61, 69};
constexpr int kArrowPasses = 6;
// The credits sit on rows 12 to 20, between the frame's top and bottom rows.
constexpr int kFrameTop = 11, kFrameBottom = 21, kFrameLeft = 20, kFrameRight = 58;

constexpr char kUpperLeft = '\xDA', kLowerLeft = '\xC0', kLowerRight = '\xD9', kUpperRight = '\xBF',
               kRightArrows = '\xAF', kLeftArrows = '\xAE';

struct CreditLine {
  int row;
  std::string_view text;
  int foreground;
  int useCodes;
};

constexpr std::array<CreditLine, 5> kCredits = {{
    {12, "{by{", 7, 1},
    {14, "^The^ ~MURALMAKER~ ^Project^", 7, 1},
    {16, "@Always available on@:", 7, 1},
    {18, "~MURALMAKER~ ^Home Board^", 7, 1},
    {20, "telnet localhost 2323  -  38400 bps", 15, 0},
}};

// Local screen only: the caller's line never sees the big letters.
void DrawBanner(Door& door) {
  const std::string& name = door.state.ProgramName;
  std::size_t letters = std::min(name.size(), kLetterColumns.size());
  // Every letter is redrawn each frame in colour frame+k, so the colours step along: letter 0 goes
  // through 1 to 6, letter 9 through 10 to 15; a terminal without colour gets 7 throughout.
  for (int frame = 1; frame <= kBannerFrames; ++frame) {
    for (std::size_t k = 0; k < letters; ++k) {
      int colour = door.state.ColourCapable != 0 ? frame + static_cast<int>(k) : 7;
      BigText(door, name.substr(k, 1), "", kBannerRow, kLetterColumns[k], MakeAttribute(colour, 0));
    }
  }
}

void PutCharacter(Door& door, char c, int colour, int row, int column) {
  ColourPrint(door, std::string_view(&c, 1), colour, 0, 0, 0, row, column, 0, 0, 0, 0);
}

void DrawArrowFrame(Door& door) {
  // Each pass repaints the corners and both edges in colour `pass`, the bottom row left to right
  // and the top row right to left, so the last pass leaves colour 6. Only the top and bottom rows
  // are drawn, with the edge characters on columns 21 to 57.
  for (int pass = 1; pass <= kArrowPasses; ++pass) {
    PutCharacter(door, kUpperLeft, pass, kFrameTop, kFrameLeft);
    PutCharacter(door, kLowerLeft, pass, kFrameBottom, kFrameLeft);
    for (int column = kFrameLeft + 1; column < kFrameRight; ++column) {
      PutCharacter(door, kRightArrows, pass, kFrameBottom, column);
    }
    PutCharacter(door, kLowerRight, pass, kFrameBottom, kFrameRight);
    PutCharacter(door, kUpperRight, pass, kFrameTop, kFrameRight);
    for (int column = kFrameRight - 1; column > kFrameLeft; --column) {
      PutCharacter(door, kLeftArrows, pass, kFrameTop, column);
    }
  }
}

struct HelpLine {
  int row;
  std::string_view text;
};

// Every line is 61 characters as the caller sees it, so centring lines them up at column 9.
constexpr HelpLine kHelpLines[] = {
    {3, "}M}~U~%`R`@A@^L^|M|}A}~K~`E`@R@ is a door that will allow a user to upload an ANSI"},
    {4, "picture or Animation file.    After uploading other users can"},
    {5, "use the door to view your creations.   A user can also at any"},
    {6, "time replace his/her creations with new ones. Once you upload"},
    {7, "a file you will have to name the file and  set a password for"},
    {8, "it.  Once you have entered a name that name cannot be changed"},
    {9, "so use something like your name or the name of your BBS if in"},
    {10, "fact you are a SysOp.                                        "},
    {12, "}M}~U~%`R`@A@^L^|M|}A}~K~`E`@R@'s  operation is pretty straight forward and really"},
    {13, "doesn't require much help to figure out. Menu options include"},
    {14, "View -  Upload - Replace - and of course Quit.               "},
    {16, "One quick rule of thumb,  when creating your ANSI file please"},
    {17, "keep it to a max of 22 lines.   This gives the cleanest look."},
    {18, "Thanks for using  MURALMAKER  and I hope you enjoy your stay."},
};

// A line end follows the last line of each paragraph.
bool EndsParagraph(int row) { return row == 10 || row == 14 || row == 17; }

void ShowHelpText(Door& door) {
  for (const auto& line : kHelpLines) {
    ColourPrint(door, line.text, 14, 0, 0, 0, line.row, 1, 0, 1, 0, 1);
    if (EndsParagraph(line.row)) NewLines(door, 1);
  }
}

}  // namespace

void PlayIntro(Door& door) {
  DrawBanner(door);
  DrawArrowFrame(door);
  for (const auto& line : kCredits) {
    // Each line is centred on its row; useCodes goes in as ColourPrint's last argument and is off
    // only for the final credit line.
    ColourPrint(door, line.text, line.foreground, 0, 0, 0, line.row, 0, 0, 1, 0, line.useCodes);
  }
  PressEnter(door);
}

void OfferHelp(Door& door) {
  for (;;) {
    ClearScreen(door, 0);
    // One key with a 240-second time-out; any answer other than Y or N, in either case, clears the
    // screen and asks again.
    PromptInput(door, 1, 240, 15, 0, 1, "Do you need help? {[{^Y^/^N^{]{ ", 15, 0, 5, 25, 0);
    std::string answer = door.state.InputResult;
    if (answer == "N" || answer == "n") {
      ClearScreen(door, 0);
      return;
    }
    if (answer == "Y" || answer == "y") {
      // The help stays on screen after Enter; the main menu's drawing clears it.
      ShowHelpText(door);
      PressEnter(door);
      return;
    }
  }
}

}  // namespace mm
