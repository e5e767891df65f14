#pragma once
// iCE colours: art whose SAUCE record sets the flag means blink as a bright background, as a
// PC in its bright-background video mode shows it. A terminal that only blinks is sent the
// bright background itself (SGR 100-107) wherever the art asks for blink.
#include <string>
#include <string_view>

#include "display/art_screen.h"

namespace mm {

// CTerm's switch between blinking and bright backgrounds (SyncTERM and its kin).
inline constexpr std::string_view kBrightBackgroundsOn = "\x1b[?33h";
inline constexpr std::string_view kBrightBackgroundsOff = "\x1b[?33l";

class IceRewriter {
 public:
  // `bytes` with every SGR sequence rewritten so that no blink is asked for and a background
  // under blink is bright. Sequences are taken whole within one call.
  std::string Rewrite(std::string_view bytes);

 private:
  std::string RewriteSgr(std::string_view parameters);

  ArtColours colours_;
};

}  // namespace mm
