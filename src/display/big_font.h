#pragma once
// The IBM PC 8 x 8 text font (the CGA character set) for codes 0 to 127: eight rows per
// character, top row first, the leftmost column in the most significant bit.
#include <array>
#include <cstdint>

namespace mm {

using Glyph8x8 = std::array<uint8_t, 8>;

inline constexpr int kBigFontCharacters = 128;

// The glyph of a code below 128.
const Glyph8x8& BigFontGlyph(int code);

}  // namespace mm
