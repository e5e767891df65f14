/*
 * Converts text between the door's CP437 bytes and the sysop's UTF-8 terminal. Printable ASCII
 * passes through, every other byte becomes its glyph, and typed UTF-8 is decoded back to CP437 or
 * refused whole.
 */
#include "mural/admin/sysop_text.h"

#include "platform/pc_codes/cp437.h"

namespace mm {

std::string SysopText(std::string_view cp437) {
  std::string text;
  for (char c : cp437) {
    auto byte = static_cast<uint8_t>(c);
    // Only 0x20 to 0x7e go through as they are; control bytes such as ESC, and the upper half, all
    // go through Cp437ToUtf8.
    if (byte >= 0x20 && byte < 0x7f) {
      text += c;
    } else {
      text += Cp437ToUtf8(byte);
    }
  }
  return text;
}

std::string SysopTextPadded(std::string_view cp437, std::size_t width) {
  std::string text = SysopText(cp437);
  // The width counts CP437 bytes, one per glyph, not UTF-8 bytes: a 3-byte name padded to 5 gets 2
  // blanks.
  if (cp437.size() < width) text.append(width - cp437.size(), ' ');
  return text;
}

}  // namespace mm

namespace mm {

std::string Counted(long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::optional<std::string> Cp437FromSysopText(std::string_view utf8) {
  std::string text;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4;
    // a continuation byte or 0xf8 and up gives 0 and fails.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3
                                         : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3f);
    }
    i += length;
    if (code < 0x80) {
      text += static_cast<char>(code);
      continue;
    }
    auto byte = Cp437FromUnicode(code);
    if (!byte) return std::nullopt;
    text += static_cast<char>(*byte);
  }
  return text;
}

}  // namespace mm
