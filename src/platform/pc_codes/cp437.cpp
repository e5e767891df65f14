/*
 * Maps code page 437 bytes to Unicode through two fixed tables, with bytes 32-126 passed through
 * as ASCII. From those tables, one shared object is built on first use: each byte's UTF-8
 * encoding, and a reverse table sorted by code point for lookups from Unicode back to a byte.
 * Small UTF-8 helpers classify lead bytes and decode one character.
 */
#include "platform/pc_codes/cp437.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace mm {
namespace {

// Glyphs of bytes 0-31 and 127-255; 32-126 are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Covers bytes 127 through 255, indexed by byte - 127.
constexpr std::array<char32_t, 129> kHighGlyphs = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Encodes at most three bytes, which is enough because every table value is below 0x10000. For
// example, 0xE9 becomes 0xC3 0xA9.
std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

struct Tables {
  std::array<std::string, 256> utf8;
  // Byte 0 is left out because it shares its code point with byte 32; including it would put that
  // code point in the table twice.
  std::array<std::pair<char32_t, uint8_t>, 255> reverse;  // sorted by code point

  Tables() {
    for (int b = 0; b < 256; ++b) utf8[b] = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(b)));
    for (int b = 1; b < 256; ++b) reverse[b - 1] = {Cp437ToUnicode(static_cast<uint8_t>(b)), b};
    // Sorting the pairs makes lower_bound work, and ties on code point put the lower byte first.
    std::sort(reverse.begin(), reverse.end());
  }
};

const Tables& TheTables() {
  // Built once, on the first call, with initialization the language makes thread-safe.
  static const Tables tables;
  return tables;
}

}  // namespace

bool PcConsoleActsOn(uint8_t byte) {
  switch (byte) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 27:
      return true;
    default:
      return false;
  }
}

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte < 127) return byte;
  return kHighGlyphs[byte - 127];
}

std::string_view Cp437ToUtf8(uint8_t byte) { return TheTables().utf8[byte]; }

std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint) {
  // Printable ASCII maps to itself without a search.
  if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
  const auto& reverse = TheTables().reverse;
  // Pairing the code point with byte 0 makes lower_bound land on the first entry for that code
  // point.
  auto it = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(codePoint, uint8_t{0}));
  // Control bytes are never returned, so the glyph code points that kLowGlyphs gives bytes 1-31
  // yield nullopt.
  if (it == reverse.end() || it->first != codePoint || it->second < 32) return std::nullopt;
  return it->second;
}

std::size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are excluded, as they can only start overlong forms; bytes from 0xF5 up never
  // start a character.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<char32_t> DecodeUtf8(std::string_view character) {
  if (character.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(character[0]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0 || character.size() < length) return std::nullopt;
  // Masks out the length marker of the lead byte, keeping its payload bits for each length.
  constexpr std::array<uint8_t, 5> kLeadBits = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<uint8_t>(character[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    // For "\xC3\xA9": the lead gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

}  // namespace mm
