/*
 * Rings the local bell and clears the local window to plain attribute 7. It then draws "ERROR!" in
 * large letters at row 8, column 20, writes the message at row 20, column 20, and refreshes the
 * console.
 */
#include "lintel/local_banner.h"

#include "display/screen.h"

namespace mm {

namespace {
constexpr int kBannerRow = 8, kBannerColumn = 20;
constexpr int kMessageRow = 20, kMessageColumn = 20;
constexpr int kBlinkingWhite = 31, kRed = 4;
constexpr uint8_t kPlainAttribute = 7;
}  // namespace

void ShowLocalErrorBanner(Door& door, std::string_view message) {
  LocalScreen& screen = door.console.Screen();
  door.console.Bell();
  screen.SetAttribute(kPlainAttribute);
  screen.ClearWindow(kPlainAttribute);
  BigText(door, "ERROR!", "#", kBannerRow, kBannerColumn, MakeAttribute(kBlinkingWhite, kRed));
  screen.SetCursor(kMessageRow, kMessageColumn);
  door.console.Write(message);
  door.console.Refresh();
}

}  // namespace mm
