#pragma once
// The caller's terminal for a door run as a board runs it: what the door sends is drawn by
// libvterm into an 80 x 25 screen, and the door's cursor-position requests are answered from
// the emulator's own cursor. A code page 437 terminal draws every byte from 128 up as its PC
// character, as a BBS terminal's font does (the glyphs come from the C library's IBM437
// table, not the door's); a UTF-8 terminal reads the bytes as UTF-8. Like xterm, libvterm
// leaves the cursor where it is on ESC [ 2 J; `homesOnClear` homes it there, as a PC does.
// A code page 437 terminal draws the low bytes a PC screen does not act on as their glyphs.
// The device-attributes request is answered as `attributes` says.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/door_process.h"

struct VTerm;
struct VTermScreen;

namespace mm::test {

enum class CallerCharsetUsed { kCp437, kUtf8 };

// How the terminal answers ESC [ c: as libvterm does (an xterm-family VT100), not at all (a
// PC's terminal program), or as CTerm (SyncTERM).
enum class AttributesAnswer { kVterm, kNone, kCterm };

struct CallerCell {
  char32_t ch = U' ';
  int foreground = -1, background = -1;  // palette index, -1 for the terminal's default
  bool bold = false, blink = false;
  bool operator==(const CallerCell&) const = default;
};

class CallerTerminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  CallerTerminal(DoorProcess& door, CallerCharsetUsed charset, bool homesOnClear = false,
                 int rows = kRows, AttributesAnswer attributes = AttributesAnswer::kVterm);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // Draws what the door sends until `text` shows on the screen; false on time-out.
  bool WaitForText(std::string_view text, int timeoutMillis = 10000);
  // Draws whatever arrives within the time.
  void Settle(int millis);
  // Waits for `text` on the screen, then types `keys`.
  ::testing::AssertionResult Step(std::string_view text, std::string_view keys);

  std::vector<CallerCell> Cells() const;
  std::string Row(int row) const;  // UTF-8
  std::string Screen() const;      // all rows, for failure messages
  bool ShowsReplacementCharacter() const;

 private:
  void Draw();

  DoorProcess& door_;
  CallerCharsetUsed charset_;
  bool homesOnClear_;
  int rows_;
  AttributesAnswer attributes_;
  std::size_t drawn_ = 0;     // bytes of the door's output drawn so far
  std::size_t clearSeen_ = 0;  // bytes of ESC [ 2 J at the end of the last piece
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace mm::test
