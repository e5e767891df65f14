/*
 * Prints the two-line goodbye. On ANSI terminals each line is centred through ColourPrint.
 * Elsewhere each line is preceded by FarewellMargin blanks, computed from a measure text. The
 * measure text has the same words as the shown text but lacks its ^ and | characters, so only the
 * words count toward the margin.
 */
#include "lintel/farewell.h"

#include <cmath>
#include <string>

#include "display/colour_print.h"
#include "lintel/command_line.h"

namespace mm {

namespace {

constexpr std::size_t kMeasureLimit = 78;
constexpr int kScreenWidth = 80;

// Prints one farewell line: centred on an ANSI terminal, behind the margin blanks otherwise.
void FarewellLine(Door& door, std::string_view measure, const std::string& shown, int colour,
                  int newLine) {
  if (door.state.AnsiCapable == kYes) {
    ColourPrint(door, std::string_view(shown), colour, 0, 0, 0, 0, 0, newLine, 1, 0, 1);
  } else {
    std::string text = std::string(FarewellMargin(measure), ' ') + shown;
    ColourPrint(door, std::string_view(text), colour, 0, 0, 0, 0, 0, newLine, 0, 0, 1);
  }
}

}  // namespace

int FarewellMargin(std::string_view measureText) {
  // Cutting the length to 78 keeps the margin at 1 or more: a 90-character text gives (80-78)/2 =
  // 1. A 41-character text gives 19.5, which rounds to the even 20.
  std::size_t length = std::min(measureText.size(), kMeasureLimit);
  double half = (kScreenWidth - static_cast<double>(length)) / 2.0;
  return static_cast<int>(std::nearbyint(half));
}

void ShowFarewell(Door& door) {
  const DoorState& s = door.state;
  std::string board = TrimBlanks(s.BbsName);
  NewLines(door, 1);
  FarewellLine(door, "Thank YOU FOR USING " + s.ProgramName,
               "Thank you for using ^" + s.ProgramName + "^", 14, 1);
  NewLines(door, 1);
  FarewellLine(door, "PLEASE WAIT WHILE " + board + " RELOADS.",
               "Please wait while |" + board + "| reloads.", 11, 0);
  // Ends the second line, which was printed without a line end.
  ColourPrint(door, std::string_view(" "), 15, 0, 0, 0, 0, 0, 1, 0, 0, 1);
}

}  // namespace mm
