#pragma once
// A call in progress for the gallery's dialog tests: an open in-memory line, time to spare,
// and the caller's keys scripted in advance.
#include <string>

#include "call/door.h"
#include "platform/console/local_screen.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm::test {

inline void PrepareCall(TestDoor& t, const std::string& callerTypes) {
  t.OpenLine();
  auto& s = t.door.state;
  s.AnsiCapable = kYes;
  s.ColourCapable = kYes;
  s.LocalDisplay = kYes;
  s.TimeLeftMinutes = s.TimeLeftNow = 60;
  s.KeyboardTimeout = 240;
  s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(t.clock.Now()));
  s.ProgramName = "MURALMAKER";
  s.ProgramVersion = " v1.7";
  s.UserName = "Ann Lee";
  s.FirstName = "Ann";
  t.lineState.input = callerTypes;
}

inline int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The characters of a local screen row from `column` on.
inline std::string ScreenText(LocalScreen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length && c <= LocalScreen::kColumns; ++c) {
    text += static_cast<char>(screen.At(row, c).ch);
  }
  return text;
}

// Runs a step that must end the call in order.
template <typename Step>
bool EndsTheCall(Step step) {
  try {
    step();
  } catch (const DoorExit&) {
    return true;
  }
  return false;
}

}  // namespace mm::test
