#include "lintel/caller_abilities.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace mm {
namespace {

// CTerm answers ESC [ c with "CTerm" in decimal, then its version.
constexpr std::string_view kCtermAttributes = "\x1b[=67;84;101;114;109;";
constexpr std::string_view kCtermTypes[] = {"syncterm", "cterm"};
// Terminal types of the xterm family, which blink where a PC shows bright backgrounds.
constexpr std::string_view kXtermFamilyTypes[] = {
    "xterm", "vt1",     "vt2",   "vt3",       "vt4",   "vt5",  "linux", "screen",  "tmux", "rxvt",
    "putty", "konsole", "gnome", "alacritty", "kitty", "foot", "st-",   "wezterm", "iterm"};

std::string Lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

template <std::size_t N>
bool TypeStartsWithOneOf(const std::string& type, const std::string_view (&prefixes)[N]) {
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](std::string_view prefix) { return type.starts_with(prefix); });
}

}  // namespace

bool SpeaksCterm(const CallerTerminal& terminal) {
  return terminal.attributes.find(kCtermAttributes) != std::string::npos ||
         TypeStartsWithOneOf(Lowered(terminal.type), kCtermTypes);
}

IceShowing IceShowingFor(SerialKit& line) {
  const CallerTerminal& terminal = line.Terminal();
  if (terminal.brightBackgrounds || SpeaksCterm(terminal)) return IceShowing::kBrightMode;
  // A PC's terminal program answers no device-attributes request and speaks no UTF-8.
  if (line.Charset().Kind() == CallerCharsetKind::kUtf8 || !terminal.attributes.empty() ||
      TypeStartsWithOneOf(Lowered(terminal.type), kXtermFamilyTypes)) {
    return IceShowing::kRewritten;
  }
  return IceShowing::kAsSent;
}

}  // namespace mm
