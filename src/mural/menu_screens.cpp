/*
 * Shared menu drawing and questions. DrawMenuScreen clears the screen and lays out the title, box
 * and lines, while AskKey and AskLine wrap PromptInput and return what it left in InputResult.
 */
#include "mural/menu_screens.h"

#include <cctype>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"

namespace mm {
namespace {

constexpr int kAnswerTimeoutSeconds = 240;

}  // namespace

void DrawMenuScreen(Door& door, int boxBottom, std::span<const MenuLine> lines) {
  ClearScreen(door, 0);
  ColourPrint(door, std::string(kTitleMarkup) + door.state.ProgramVersion, 14, 0, 0, 0, 2, 1, 0, 1,
              0, 1);
  std::string noTitle;
  // Box from row 8, column 24 to row boxBottom, column 54, with no title.
  BOXIT(door, 8, 24, boxBottom, 54, 4, 4, 14, 0, 0, 32, 0, noTitle, 0, 0);
  for (const auto& line : lines)
    ColourPrint(door, line.text, 14, 0, 0, 0, line.row, 26, 0, 0, 0, 1);
}

std::string AskKey(Door& door, std::string_view prompt, int promptForeground, int row, int column,
                   int timeoutSeconds) {
  PromptInput(door, 1, timeoutSeconds, 15, 0, 1, prompt, promptForeground, 0, row, column, 0);
  // Upper-cased so callers compare against capital keys only.
  return UpperCased(door.state.InputResult);
}

std::string AskLine(Door& door, std::string_view prompt, int row, int column, int maxLength,
                    int echo) {
  // The time-out is fixed at 240 seconds and the prompt colour at 3; only length, place and echo
  // vary.
  PromptInput(door, maxLength, kAnswerTimeoutSeconds, 15, 0, 0, prompt, 3, 0, row, column, echo);
  return door.state.InputResult;
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace mm
