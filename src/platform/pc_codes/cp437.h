#pragma once
// Code page 437, the PC's character set, against Unicode: how a screen byte is drawn on a
// UTF-8 terminal and which byte a typed character stands for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mm {

// The code point a byte shows as (glyphs for the control bytes too; 0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The UTF-8 bytes that draw a screen byte.
std::string_view Cp437ToUtf8(uint8_t byte);
// Whether a PC's ANSI console acts on the byte instead of drawing its glyph: NUL, BEL, BS,
// TAB, LF, CR and ESC (the BIOS teletype, DOS's tab expansion and ANSI.SYS's escape).
bool PcConsoleActsOn(uint8_t byte);
// The screen byte for a code point, when code page 437 has one (never a control byte).
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint);

// How many bytes the UTF-8 character a byte starts has: 1 for ASCII, 0 when the byte starts
// none (a continuation byte or one UTF-8 never uses).
std::size_t Utf8Length(uint8_t lead);
// The code point of one whole UTF-8 character (as long as Utf8Length of its first byte says);
// nullopt when a continuation byte is missing.
std::optional<char32_t> DecodeUtf8(std::string_view character);

}  // namespace mm
