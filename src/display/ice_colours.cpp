/*
 * Rewrites the SGR escape sequences in art so that blink becomes a bright background. Rewrite
 * walks the bytes, copies everything except complete "ESC [ ... m" sequences unchanged, and passes
 * each one's parameters to RewriteSgr. RewriteSgr feeds them into colours_, which persists between
 * calls, and rebuilds the sequence without blink or background parameters, adding a background
 * that follows the tracked state. Because the state carries over, one rewriter must see a
 * picture's bytes in order.
 */
#include "display/ice_colours.h"

#include <vector>

namespace mm {
namespace {

constexpr char kEscape = '\x1b';
constexpr int kBrightBackgroundBase = 100;
constexpr int kBackgroundBase = 40;
constexpr int kDefaultBackground = 49;

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7e; }

// Parameters 5, 6 and 25 are never passed through.
bool IsBlinkSwitch(int parameter) { return parameter == 5 || parameter == 6 || parameter == 25; }

bool IsBackground(int parameter) {
  return parameter == kDefaultBackground ||
         (parameter >= kBackgroundBase && parameter < kBackgroundBase + 8);
}

}  // namespace

std::string IceRewriter::RewriteSgr(std::string_view parameters) {
  // The blink state before this sequence, used to notice blink being switched off without a reset.
  const bool wasBright = colours_.blink;
  std::vector<std::string> kept;
  bool blinkSwitched = false, backgroundGiven = false, reset = false;
  for (int parameter : SgrParameters(parameters)) {
    colours_.Apply(parameter);
    if (IsBlinkSwitch(parameter)) {
      blinkSwitched = true;
    } else if (IsBackground(parameter)) {
      backgroundGiven = true;
    } else {
      reset = reset || parameter == 0;
      kept.push_back(std::to_string(parameter));
    }
  }
  // While blink is on, any blink switch, background or reset re-sends the bright background, so a
  // tracked background of 4 gives "104".
  if (colours_.blink && (blinkSwitched || backgroundGiven || reset)) {
    kept.push_back(std::to_string(kBrightBackgroundBase + colours_.background));
  } else if (!colours_.blink && (backgroundGiven || (wasBright && !reset))) {
    // The background as the art gave it, or back from bright where blink was switched off.
    kept.push_back(colours_.backgroundSet ? std::to_string(kBackgroundBase + colours_.background)
                                          : std::to_string(kDefaultBackground));
  }
  // A sequence left with nothing to say, such as blink-off while nothing blinked, is dropped
  // entirely.
  if (kept.empty()) return "";
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? ";" : "") + kept[i];
  return out + "m";
}

std::string IceRewriter::Rewrite(std::string_view bytes) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Text before each ESC is copied unchanged. When no ESC is left, substr clamps the npos length
    // to the rest of the bytes.
    const std::size_t escape = bytes.find(kEscape, at);
    out.append(bytes.substr(at, escape - at));
    if (escape == std::string_view::npos) break;
    std::size_t end = escape + 1;
    // An ESC not followed by "[" is taken as a two-byte sequence and passes through unchanged.
    if (end < bytes.size() && bytes[end] == '[') {
      ++end;
      while (end < bytes.size() && !IsFinalByte(bytes[end])) ++end;
    }
    // An unfinished sequence at the end is copied as it is, without rewriting.
    if (end >= bytes.size()) {
      out.append(bytes.substr(escape));
      break;
    }
    const std::string_view sequence = bytes.substr(escape, end + 1 - escape);
    // Only sequences ending in "m" are rewritten. Their parameters are the bytes between "ESC ["
    // and the final "m".
    if (sequence.size() > 2 && sequence[1] == '[' && bytes[end] == 'm') {
      out += RewriteSgr(sequence.substr(2, sequence.size() - 3));
    } else {
      out.append(sequence);
    }
    at = end + 1;
  }
  return out;
}

}  // namespace mm
