#include "platform/line/caller_charset.h"

#include <algorithm>
#include <cctype>

#include "platform/pc_codes/cp437.h"

namespace mm {
namespace {

constexpr uint8_t kEndOfText = 0x1A;  // Ctrl-Z: a DOS text ends here, it is never drawn
constexpr uint8_t kDelete = 0x7F;

// ASCII, and the controls a PC screen acts on; every other byte is drawn as its PC glyph,
// which a UTF-8 terminal would otherwise drop and shift the rest of the row left.
bool ReachesUtf8TerminalRaw(uint8_t byte) {
  if (byte >= 0x20) return byte < kDelete;
  return PcConsoleActsOn(byte) || byte == kEndOfText;
}

}  // namespace

std::optional<CallerCharsetKind> CallerCharsetSetting(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string word = *value;
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (word == "cp437") return CallerCharsetKind::kCp437;
  if (word == "utf8" || word == "utf-8") return CallerCharsetKind::kUtf8;
  return std::nullopt;
}

void CallerCharset::Encode(std::string_view bytes, std::string& out) const {
  if (kind_ == CallerCharsetKind::kCp437) {
    out.append(bytes);
    return;
  }
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (ReachesUtf8TerminalRaw(byte)) {
      out += c;
    } else {
      out.append(Cp437ToUtf8(byte));
    }
  }
}

std::optional<uint8_t> CallerCharset::TakeTyped(std::string_view& received) {
  std::size_t used = 0;
  std::optional<uint8_t> typed;
  while (!typed && used < received.size()) {
    const auto byte = static_cast<uint8_t>(received[used++]);
    if (kind_ == CallerCharsetKind::kCp437) {
      typed = byte;
      break;
    }
    // A character that never got its continuation bytes is dropped.
    if (!carry_.empty() && (byte & 0xC0) != 0x80) carry_.clear();
    if (carry_.empty()) {
      if (byte < 0x80) typed = byte;
      if (Utf8Length(byte) > 1) carry_ += static_cast<char>(byte);
      continue;
    }
    carry_ += static_cast<char>(byte);
    if (carry_.size() < Utf8Length(static_cast<uint8_t>(carry_[0]))) continue;
    if (auto cp = DecodeUtf8(carry_)) typed = Cp437FromUnicode(*cp);
    carry_.clear();
  }
  received.remove_prefix(used);
  return typed;
}

std::string CallerCharset::TakeCarry() {
  std::string out;
  out.swap(carry_);
  return out;
}

}  // namespace mm
