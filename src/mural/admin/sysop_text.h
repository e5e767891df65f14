#pragma once
// Caller text (CP437, possibly with escape sequences) made safe and readable on the sysop's
// UTF-8 terminal: every byte becomes its glyph, so nothing a caller typed can drive it.
#include <optional>
#include <string>
#include <string_view>

namespace mm {

std::string SysopText(std::string_view cp437);
// The same, padded with blanks to `width` characters.
std::string SysopTextPadded(std::string_view cp437, std::size_t width);

}  // namespace mm

namespace mm {

// "1 vote", "3 votes": a count with its noun in the right number.
std::string Counted(long long count, std::string_view one, std::string_view many);

// What the sysop typed (UTF-8) as the door stores caller text (CP437); nullopt when some
// character has no CP437 form or the bytes are not UTF-8.
std::optional<std::string> Cp437FromSysopText(std::string_view utf8);

}  // namespace mm
