/*
 * Applies keys one at a time to the answer being typed. The current line lives in the door state's
 * InputResult, and lines already wrapped wait in wrapped_. Take routes backspace, carriage return
 * and characters from 32 to 127; any other key is ignored. A printable character is echoed,
 * counted against maxLength_ across all the lines, and wrapped at column 80. A backspace that
 * empties the line pulls the previous wrapped line back, and Finish joins the wrapped lines in
 * front of the last one.
 */
#include "lintel/input_editor.h"

#include <algorithm>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"

namespace mm {

namespace {

constexpr int kLastColumn = 80;
constexpr char kCarriageReturn = 13;

bool IsKey(const std::string& key, char c) { return key.size() == 1 && key[0] == c; }

}  // namespace

InputEditor::Outcome InputEditor::Take(const std::string& key) {
  if (IsKey(key, kBackspace)) {
    Backspace();
    return Outcome::kGoOn;
  }
  if (IsKey(key, kCarriageReturn)) return Outcome::kInputEnds;
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
    // Bytes 128 and above are dropped without effect.
    if (static_cast<unsigned char>(key[0]) >= 128) return Outcome::kGoOn;
    return AddPrintable(key[0]);
  }
  return Outcome::kGoOn;
}

std::size_t InputEditor::AnswerLength() const {
  return door_.state.InputResult.size() + wrapped_.Length();
}

bool InputEditor::EchoShown() const { return echo_.echo == 1 || echo_.echo == kEchoMask; }

std::string InputEditor::Shown(const std::string& text) const {
  return echo_.echo == kEchoMask ? std::string(text.size(), '*') : text;
}

void InputEditor::Backspace() {
  DoorState& s = door_.state;
  if (!s.InputResult.empty()) {
    // Without the local display, the cursor moves back by itself: from column 1 it goes to column
    // 80 of the row above, and at row 1, column 1 it stays put.
    int row = s.CursorRow, column = s.CursorColumn;
    if (s.LocalDisplay == kYes) {
      LocalBackspace(door_, row, column);
    } else if (column > 1) {
      --column;
    } else if (row > 1) {
      --row;
      column = kLastColumn;
    }
    // The tracked cursor follows the erase even with the local display off, so later echoes
    // land where the caller's cursor really is.
    s.CursorRow = static_cast<int16_t>(row);
    s.CursorColumn = static_cast<int16_t>(column);
    if (s.LocalMode == 0) door_.line.SendString("\b \b");
    s.InputResult.pop_back();
    door_.console.Screen().SetCursor(s.CursorRow, s.CursorColumn);
    door_.console.Screen().SetCursorVisible(true);
  }
  // This runs after the erase, so the backspace that empties the current line brings the previous
  // wrapped line straight back.
  if (s.InputResult.empty() && wrapped_.Count() > 0) UnwrapPreviousLine();
}

void InputEditor::UnwrapPreviousLine() {
  DoorState& s = door_.state;
  bool firstLine = wrapped_.Count() == 1;
  s.InputResult = wrapped_.PopLast();
  // Only the first wrapped line starts where the prompt placed the answer; later ones start at
  // column 1. Example: an answer starting at column 30 whose first line is 20 characters puts the
  // cursor at 50, capped at 80.
  int lineStart = firstLine ? answerColumn_ : 1;
  s.CursorColumn =
      static_cast<int16_t>(std::min<std::size_t>(s.InputResult.size() + lineStart, kLastColumn));
  s.CursorRow = static_cast<int16_t>(s.CursorRow - 1);
  ColourPrint(door_, std::string_view(), 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

InputEditor::Outcome InputEditor::AddPrintable(char c) {
  DoorState& s = door_.state;
  s.LastKeySecond = SecondsOfDay(door_.clock.Now());
  s.RawNextPrint = 1;
  // With autoReturn_ 0, a full answer refuses the key.
  if (maxLength_ > 0 && AnswerLength() >= static_cast<std::size_t>(maxLength_) &&
      autoReturn_ == 0) {
    ColourPrint(door_, std::string_view(), 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    return Outcome::kGoOn;
  }
  if (EchoShown()) {
    ColourPrint(door_, std::string_view(Shown(std::string(1, c))), echo_.foreground,
                echo_.background, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  s.RawNextPrint = 0;
  s.InputResult += c;
  if (s.CursorColumn >= kLastColumn) WrapAtLineEnd();
  // With autoReturn_ 1, the key that fills the answer is kept and ends the input at once.
  if (maxLength_ > 0 && AnswerLength() >= static_cast<std::size_t>(maxLength_) &&
      autoReturn_ == 1) {
    return Outcome::kInputEnds;
  }
  return Outcome::kGoOn;
}

// Carries the word being typed at column 80 down to the next line. With no blank to break at,
// or with all twenty completed lines in use, the line simply runs on: nothing is lost.
void InputEditor::WrapAtLineEnd() {
  DoorState& s = door_.state;
  if (!EchoShown() || wrapped_.Full()) return;
  // The break falls after the last blank: "HELLO WORLD" keeps "HELLO " on the line and carries
  // "WORLD" down.
  std::size_t blank = s.InputResult.rfind(' ');
  if (blank == std::string::npos) return;
  std::size_t kept = blank + 1;
  std::string carried = s.InputResult.substr(kept);
  // This is the column where the carried word began. With the cursor at 80, an 11-character line
  // and 6 kept, it is 80 - 11 + 6 = 75, and never less than 1.
  int column = s.CursorColumn - static_cast<int>(s.InputResult.size()) + static_cast<int>(kept);
  s.CursorColumn = static_cast<int16_t>(std::max(column, 1));
  wrapped_.Push(s.InputResult.substr(0, kept));
  s.RawNextPrint = 1;
  // Blanks overwrite the carried word on this line, and then a new line starts, so the word is
  // printed again only on the next line.
  ColourPrint(door_, std::string_view(std::string(carried.size(), ' ')), echo_.foreground,
              echo_.background, 0, 0, 0, 0, 1, 0, 0, 0);
  s.RawNextPrint = 1;
  ColourPrint(door_, std::string_view(Shown(carried)), echo_.foreground, echo_.background, 0, 0, 0,
              0, 0, 0, 0, 0);
  s.InputResult = carried;
}

void InputEditor::Finish() {
  DoorState& s = door_.state;
  if (s.SuppressNextNewline == 1) {
    s.SuppressNextNewline = 0;
  } else {
    NewLines(door_, 1);
  }
  if (wrapped_.Count() > 0) s.InputResult = wrapped_.JoinedWith(s.InputResult);
}

}  // namespace mm
