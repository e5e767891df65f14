#pragma once
// Small text helpers the door's layers share: blanks trimmed, letters a-z made capitals.
#include <string>
#include <string_view>

namespace mm {

std::string TrimBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);
// Only a to z change, as the door's texts are code page 437.
std::string UpperCase(std::string_view text);

}  // namespace mm
