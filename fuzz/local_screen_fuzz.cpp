// Any bytes, in any pieces, leave the local screen usable with its cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console/local_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the text window and the size of the pieces written.
  const int top = 1 + data[0] % 5;
  const size_t piece = 1 + data[0] % 17;
  mm::LocalScreen screen;
  screen.SetWindow(top, 23);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    screen.Write(bytes.substr(at, piece));
    if (screen.CursorRow() < 1 || screen.CursorRow() > mm::LocalScreen::kRows ||
        screen.CursorColumn() < 1 || screen.CursorColumn() > mm::LocalScreen::kColumns) {
      __builtin_trap();
    }
  }
  screen.Write("\x1b[0m\x1b[?7h\x1b[5;5HX");
  if (screen.At(5, 5).ch != 'X' || screen.At(5, 5).attr != 7) __builtin_trap();
  return 0;
}
