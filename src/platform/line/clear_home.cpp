/*
 * Inserts a home after every complete clear, keeping the count of matched clear bytes in matched_
 * from one send to the next.
 */
#include "platform/line/clear_home.h"

#include <string_view>

namespace mm {
namespace {

constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";

}  // namespace

void ClearHome::Apply(std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kClear[matched_]) {
      ++matched_;
    } else {
      // A mismatching ESC may itself begin a new clear, so the count restarts at one.
      matched_ = c == kClear[0] ? 1 : 0;
    }
    if (matched_ == kClear.size()) {
      bytes.insert(i + 1, kHome);
      i += kHome.size();
      matched_ = 0;
    }
  }
}

}  // namespace mm
