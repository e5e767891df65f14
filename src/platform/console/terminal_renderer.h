#pragma once
// Draws the local screen on a UTF-8 ANSI terminal (xterm, Linux console): code page 437 as
// UTF-8, PC colours as SGR, only what changed since the last draw. The 80 x 25 screen sits
// at the terminal's top-left corner.
#include <string>
#include <string_view>

#include "platform/console/local_screen.h"

namespace mm {

class TerminalRenderer {
 public:
  // Bytes that bring the terminal up to date with the screen (bells included); the screen's
  // change flags are cleared.
  std::string Render(LocalScreen& screen);
  // The terminal no longer shows what was drawn: the next Render draws everything.
  void Invalidate();

  // Sent when the door takes the terminal: no line wrap at the right edge, a clean page.
  static std::string_view TakeOverBytes();
  // Sent when the door hands the terminal back: colours reset, cursor shown, wrap back on,
  // cursor on the line below the screen.
  static std::string_view HandBackBytes();
  // SGR that shows a PC attribute (foreground 0-15, background 0-7, blink).
  static std::string AttributeSgr(uint8_t attr);

 private:
  void DrawSpan(const LocalScreen& screen, int row, int first, int last, std::string& out);
  void MoveTo(int row, int column, std::string& out);

  LocalScreen::Cells shown_{};
  bool valid_ = false;
  int attr_ = -1;               // the terminal's current colours, -1 when unknown
  int row_ = -1, column_ = -1;  // the terminal's cursor, -1 when unknown
  int cursorVisible_ = -1;      // -1 unknown, else 0 or 1
};

}  // namespace mm
