/*
 * Builds the ANSI text for every print to the caller and to the local screen. ColourPrint changes
 * the case, puts the base colour sequence in front, and, with useCodes, strips the markup
 * modifiers from a plain copy and turns delimiter pairs in the display copy into colour spans. The
 * plain copy is what callers without colour get, and what centring and column tracking measure, so
 * both copies have to be edited in step. The result goes to the tracked cursor in DoorState on the
 * console and on the line, and the tracked row and column then move on; RawNextPrint blocks pair
 * conversion for one print only.
 */
#include "display/colour_print.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "display/colour_markup.h"

namespace mm {

namespace {

// Indexed by colour 0-15, and the second eight set intensity "1". Each piece ends with ";" for the
// background piece that SequenceFor appends, so colour 14 on background 1 gives ESC "[1;33;44m".
constexpr std::array<const char*, 16> kForegroundPieces = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
constexpr std::array<const char*, 8> kBackgroundPieces = {"40m", "44m", "42m", "46m",
                                                          "41m", "45m", "43m", "47m"};

// Sent after every span and at the end of every print, so no colour runs on into the next output.
constexpr const char* kReset = "\x1b[0m";
// Limits for the tracked cursor. ColourPrint lets a taller terminal raise the row limit, but
// NewLines always holds the row at kLastRow.
constexpr int kLastRow = 23;
constexpr int kLastColumn = 80;

// The result is always ESC plus a six-character piece and a three-character piece, ten characters
// in all, fallbacks included. BlinkingForm depends on that fixed layout.
std::string SequenceFor(Door& door, int colour, int background) {
  std::string foregroundPiece, backgroundPiece;
  ColourSequence(door, colour, background, foregroundPiece, backgroundPiece);
  return foregroundPiece + backgroundPiece;
}

// Blink on a bright colour needs the intensity of the first copy and the blink of the second,
// because "5" replaces the "1" that would otherwise carry the brightness.
std::string BlinkingForm(const std::string& sequence, int colour) {
  // For a normal colour, the intensity digit "0" at index 2 becomes "5", so ESC "[0;34;40m" turns
  // into ESC "[5;34;40m".
  if (colour <= 7) {
    std::string blinking = sequence;
    blinking[2] = '5';
    return blinking;
  }
  // Index 12 is the intensity digit of the second ten-character copy, so colour 9 gives ESC
  // "[1;34;40m" ESC "[5;34;40m".
  std::string doubled = sequence + sequence;
  doubled[12] = '5';
  return doubled;
}

// caseMode 1 upper-cases and -1 lower-cases; any other value leaves the text as it is. The
// unsigned char cast keeps bytes above 127 valid for toupper and tolower.
void ChangeCase(std::string& text, int caseMode) {
  if (caseMode == 1) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (caseMode == -1) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
}

// Removes only the first occurrence. When the character is absent, the text is left unchanged.
void EraseFirst(std::string& text, char c) {
  std::size_t at = text.find(c);
  if (at != std::string::npos) text.erase(at, 1);
}

// Turns every delimiter pair of `display` into colour sequences and drops the same
// delimiters from `plain`.
void ConvertPairs(Door& door, std::string& display, std::string& plain, int foreground,
                  int background, int blink) {
  std::size_t from = 0;  // 0-based start of the scan
  for (;;) {
    // Any of the seven delimiters can open a span, but only the same character can close it.
    std::size_t open = display.find_first_of(kMarkupDelimiters, from);
    if (open == std::string::npos) return;
    char delimiter = display[open];
    std::size_t close = display.find(delimiter, open + 1);
    // An unmatched delimiter stays as a literal character in both copies, and the scan resumes
    // just after it.
    if (close == std::string::npos) {
      from = open + 1;
      continue;
    }
    // Removes the first two occurrences of this delimiter still left in plain.
    // StripColourModifiers has already taken out any that carried a modifier.
    EraseFirst(plain, delimiter);
    EraseFirst(plain, delimiter);

    int colour = MarkupColour(delimiter);
    bool spanBlinks = false;
    std::size_t prefixLength = open;
    // Reads up to two characters before the opening delimiter. Near the start of the string it
    // yields NUL, so no modifier is seen there.
    auto before = [&](std::size_t back) { return open >= back ? display[open - back] : '\0'; };
    // "*" takes the dim form (colour minus 8) and "%" makes the span blink; "*%" and "%*" do both.
    // For example, "*~" gives colour 9-8=1. prefixLength cuts the modifiers out of the display
    // copy.
    if ((before(2) == '%' && before(1) == '*') || (before(2) == '*' && before(1) == '%')) {
      prefixLength = open - 2;
      colour -= 8;
      spanBlinks = true;
    } else if (before(1) == '*') {
      prefixLength = open - 1;
      colour -= 8;
    } else if (before(1) == '%') {
      prefixLength = open - 1;
      spanBlinks = true;
    }

    // Builds the span's own sequence, then the base sequence to return to after the closing
    // delimiter. The base repeats the print's blink, so text after the span keeps blinking.
    std::string spanSequence = SequenceFor(door, colour, background);
    if (spanBlinks) spanSequence = BlinkingForm(spanSequence, colour);
    std::string baseSequence = SequenceFor(door, foreground, background);
    if (blink != 0) baseSequence = BlinkingForm(baseSequence, foreground);

    // Rebuilds display as prefix, reset, span colour, span text, reset, base colour and the rest.
    // So "ab~cd~ef" becomes "ab", reset, sequence for 9, "cd", reset, base, "ef".
    std::string converted = display.substr(0, prefixLength);
    converted += kReset;
    converted += spanSequence;
    converted.append(display, open + 1, close - open - 1);
    converted += kReset;
    converted += baseSequence;
    converted.append(display, close + 1);
    display = std::move(converted);
    // Restarting just past the old opening lets pairs nested inside the span convert too.
    from = open + 1;
  }
}

}  // namespace

// A door that is not colour capable always gets bright white on black. Out-of-range values fall
// back to "[1;37;" and "40m".
void ColourSequence(Door& door, int colour, int background, std::string& foregroundPiece,
                    std::string& backgroundPiece) {
  if (door.state.ColourCapable == 0) {
    colour = 15;
    background = 0;
  }
  foregroundPiece = kEscape;
  foregroundPiece += (colour >= 0 && colour <= 15) ? kForegroundPieces[colour] : "[1;37;";
  backgroundPiece = (background >= 0 && background <= 7) ? kBackgroundPieces[background] : "40m";
}

// start is 1-based, and values below 1 count as 1. The loop bound keeps the original length while
// erases shrink the text; at() returns NUL past the end, so reads past the shrunk end match
// nothing.
void StripColourModifiers(std::string& text, int& start) {
  auto isModifier = [](char c) { return c == '*' || c == '%'; };
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  const int length = static_cast<int>(text.size());
  for (int position = std::max(start, 1); position <= length; ++position) {
    std::size_t i = static_cast<std::size_t>(position - 1);
    // A "*%" or "%*" pair before a delimiter is erased as three characters. Then the same index is
    // checked for a lone modifier before a delimiter and erased as two, so "x*~y" becomes "xy".
    if (isModifier(at(i)) && isModifier(at(i + 1)) && at(i) != at(i + 1) &&
        IsMarkupDelimiter(at(i + 2))) {
      text.erase(i, 3);
    }
    if (isModifier(at(i)) && IsMarkupDelimiter(at(i + 1))) text.erase(i, 2);
  }
}

// Row and column 0 keep the tracked cursor, so each print continues where the previous one ended.
void ColourPrint(Door& door, std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int centre, int caseMode, int useCodes) {
  DoorState& state = door.state;
  if (row != 0) state.CursorRow = static_cast<int16_t>(row);
  if (column != 0) state.CursorColumn = static_cast<int16_t>(column);

  // The case changes before the copies are made, so both copies carry it, and so does the caller's
  // string.
  ChangeCase(text, caseMode);

  std::string baseSequence = SequenceFor(door, foreground, background);
  std::string display = (blink != 0 ? BlinkingForm(baseSequence, foreground) : baseSequence) + text;
  std::string plain = text;

  // Modifiers are stripped from plain even when RawNextPrint blocks the pair conversion below.
  if (useCodes != 0) {
    std::size_t star = plain.find('*');
    std::size_t percent = plain.find('%');
    // These are 1-based positions, with 0 meaning absent. The scan starts at the earlier one only
    // when both are present: "*" at index 4 and "%" at 8 give a=5, b=9 and start 5. With no "%",
    // start is 1.
    int a = star == std::string::npos ? 0 : static_cast<int>(star) + 1;
    int b = percent == std::string::npos ? 0 : static_cast<int>(percent) + 1;
    if (a != 0 || b != 0) {
      int start = std::max(std::min(a, b), 1);
      StripColourModifiers(plain, start);
    }
    if (state.RawNextPrint == 0) ConvertPairs(door, display, plain, foreground, background, blink);
  }

  // The door's screens end on row 23; a caller's screen known to be taller takes a prompt
  // under a picture that fills the rows above it.
  const int lastRow = std::max(kLastRow, door.line.Terminal().rows);
  // The clamp comes after any row or column argument, so a request out of range lands on the
  // nearest edge.
  state.CursorRow = static_cast<int16_t>(std::clamp<int>(state.CursorRow, 1, lastRow));
  state.CursorColumn = static_cast<int16_t>(std::clamp<int>(state.CursorColumn, 1, kLastColumn));

  // Centring measures plain, so colour sequences do not count: 20 visible characters give gap 60
  // and column 30. A text of 81 or more characters keeps its column.
  if (centre == 1 && plain.size() < 81) {
    int gap = kLastColumn - static_cast<int>(plain.size());
    state.CursorColumn = static_cast<int16_t>(gap > 1 ? gap / 2 : 1);
  }

  std::string output;
  // An ANSI caller gets the cursor position ESC "[row;columnf" before the text. Any other caller
  // gets only the plain text, with no positioning.
  if (state.AnsiCapable == kYes) {
    output = std::string(1, kEscape) + "[" + std::to_string(state.CursorRow) + ";" +
             std::to_string(state.CursorColumn) + "f";
    output += state.ColourCapable == kYes ? display : plain;
    output += kReset;
  } else {
    output = plain;
  }

  // The local console gets the same output after its cursor is placed at the tracked position. The
  // bell is added only for the line.
  if (state.LocalDisplay == kYes) {
    door.console.Screen().SetCursor(state.CursorRow, state.CursorColumn);
    door.console.Write(output);
  }
  if (state.LocalMode == 0) {
    door.line.SendString(beep != 0 ? output + '\a' : output);
  }

  // Advances the tracked column by the visible length, capped at 80.
  state.CursorColumn =
      static_cast<int16_t>(std::min<std::size_t>(state.CursorColumn + plain.size(), kLastColumn));
  if (newLine != 0) NewLines(door, 1);

  // Leaves the local attribute at 15. Clearing RawNextPrint makes its effect last one print.
  door.console.Screen().SetAttribute(15);
  state.RawNextPrint = 0;
}

// Copies the text so the case change, done in place, never reaches the caller's view.
void ColourPrint(Door& door, std::string_view text, int foreground, int background, int blink,
                 int beep, int row, int column, int newLine, int centre, int caseMode,
                 int useCodes) {
  std::string copy(text);
  ColourPrint(door, copy, foreground, background, blink, beep, row, column, newLine, centre,
              caseMode, useCodes);
}

void ColourPrint(Door& door, std::string_view text, const PrintStyle& style) {
  ColourPrint(door, text, style.foreground, style.background, style.blink, style.beep, style.row,
              style.column, style.newLine, style.centre, style.caseMode, style.useCodes);
}

// A count below 1 does nothing, not even resetting the column. Each line end goes to the line
// unless in local mode, and to the console when local display is on.
void NewLines(Door& door, int count) {
  DoorState& state = door.state;
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (state.LocalMode == 0) door.line.SendString(kLineEnd);
    if (state.LocalDisplay == kYes) door.console.Write(kLineEnd);
    state.CursorRow = static_cast<int16_t>(state.CursorRow + 1);
    // The row is held at 23 whatever the terminal's height.
    if (state.CursorRow > kLastRow) {
      state.CursorRow = kLastRow;
      // Scrolls the caller's screen along with the tracked row; a lone CR answer has
      // already moved it.
      if (state.InputResult != "\r") door.line.SendString(kLineEnd);
    }
  }
  state.CursorColumn = 1;
}

}  // namespace mm
