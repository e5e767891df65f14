/*
 * Trims only the space character, not tabs or other whitespace. Capitals are made by ASCII range,
 * so every other byte, including code page 437 letters, stays as it was.
 */
#include "platform/system/text_util.h"

namespace mm {

std::string TrimLeadingBlanks(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  // An empty or all-blank text gives an empty string.
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string TrimBlanks(std::string_view text) { return TrimTrailingBlanks(TrimLeadingBlanks(text)); }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace mm
