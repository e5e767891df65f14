#include "platform/pc_codes/key_decoder.h"

#include <array>
#include <optional>

#include "platform/pc_codes/cp437.h"

namespace mm {
namespace {

constexpr char kEscape = '\x1b';
// A sequence that runs on longer than this is garbage, not a key.
constexpr size_t kLongestSequence = 32;

// PC scan codes.
enum Scan : uint8_t {
  kF1 = 59,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = kDeleteScanCode,
  kShiftTab = 15,
  kF11 = 133,
  kF12 = 134,
  kAltDigit1 = 120,
};

// Alt+letter scan codes, 'a' to 'z'.
constexpr std::array<uint8_t, 26> kAltLetter = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct NumberedKey {
  int number;
  uint8_t scan;
};
// ESC [ n ~ forms (VT220, xterm, rxvt and the Linux console).
constexpr std::array<NumberedKey, 20> kTildeKeys = {{
    {1, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd},  {5, kPageUp}, {6, kPageDown}, {7, kHome},
    {8, kEnd},  {11, kF1},    {12, kF2},    {13, kF3},  {14, kF4},    {15, kF5},      {17, kF6},
    {18, kF7},  {19, kF8},    {20, kF9},    {21, kF10}, {23, kF11},   {24, kF12},
}};

struct LetterKey {
  char final;
  uint8_t scan;
};
// ESC [ x and ESC O x forms.
constexpr std::array<LetterKey, 11> kLetterKeys = {{
    {'A', kUp},
    {'B', kDown},
    {'C', kRight},
    {'D', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'P', kF1},
    {'Q', kF2},
    {'R', kF3},
    {'S', kF4},
    {'Z', kShiftTab},
}};

DecodedKey Key(std::string text, size_t consumed) {
  return {DecodedKey::Kind::kKey, std::move(text), consumed};
}
DecodedKey Swallow(size_t consumed) { return {DecodedKey::Kind::kSwallowed, {}, consumed}; }
DecodedKey Incomplete(size_t have, bool noMoreComing) {
  return noMoreComing ? Swallow(have) : DecodedKey{DecodedKey::Kind::kIncomplete, {}, 0};
}

std::optional<uint8_t> LetterScan(char final) {
  for (const auto& key : kLetterKeys) {
    if (key.final == final) return key.scan;
  }
  return std::nullopt;
}

std::optional<uint8_t> TildeScan(int number) {
  for (const auto& key : kTildeKeys) {
    if (key.number == number) return key.scan;
  }
  return std::nullopt;
}

DecodedKey Known(std::optional<uint8_t> scan, size_t consumed) {
  return scan ? Key(ExtendedKey(*scan), consumed) : Swallow(consumed);
}

// ESC [ parameters final. Modifiers (";5") are dropped: Ctrl+Up is still Up to the sysop.
DecodedKey DecodeCsi(std::string_view bytes, bool noMoreComing) {
  if (bytes.size() < 3) return Incomplete(bytes.size(), noMoreComing);
  if (bytes[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (bytes.size() < 4) return Incomplete(bytes.size(), noMoreComing);
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') return Key(ExtendedKey(static_cast<uint8_t>(kF1 + (c - 'A'))), 4);
    return Swallow(4);
  }
  int firstNumber = 0;
  bool inFirst = true;
  for (size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (i >= kLongestSequence) return Swallow(i);
    if (c >= '0' && c <= '9') {
      if (inFirst && firstNumber < 1000) firstNumber = firstNumber * 10 + (c - '0');
    } else if (c >= 0x20 && c <= 0x3F) {
      inFirst = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (c == '~') return Known(TildeScan(firstNumber), i + 1);
      // Keys put 1 or nothing first (modifiers follow); a larger number is a report such
      // as a cursor position, not a key.
      if (firstNumber > 1) return Swallow(i + 1);
      return Known(LetterScan(static_cast<char>(c)), i + 1);
    } else {
      return Swallow(i);  // broken off; the byte that broke it is a key of its own
    }
  }
  return Incomplete(bytes.size(), noMoreComing);
}

// ESC O final, with optional modifier digits before the final.
DecodedKey DecodeSs3(std::string_view bytes, bool noMoreComing) {
  for (size_t i = 2; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9' && i < kLongestSequence) continue;
    if (c == 'M') return Key("\r", i + 1);  // keypad Enter
    if (c >= 'p' && c <= 'y') return Key(std::string(1, static_cast<char>('0' + (c - 'p'))), i + 1);
    return Known(LetterScan(c), i + 1);
  }
  return Incomplete(bytes.size(), noMoreComing);
}

DecodedKey DecodeEscape(std::string_view bytes, bool noMoreComing) {
  if (bytes.size() < 2) return noMoreComing ? Key("\x1b", 1) : Incomplete(1, false);
  const char next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, noMoreComing);
  if (next == 'O') return DecodeSs3(bytes, noMoreComing);
  if (next >= 'a' && next <= 'z') return Key(ExtendedKey(kAltLetter[next - 'a']), 2);
  if (next >= 'A' && next <= 'Z') return Key(ExtendedKey(kAltLetter[next - 'A']), 2);
  if (next >= '1' && next <= '9')
    return Key(ExtendedKey(static_cast<uint8_t>(kAltDigit1 + (next - '1'))), 2);
  if (next == '0') return Key(ExtendedKey(kAltDigit1 + 9), 2);
  if (next == kEscape || static_cast<unsigned char>(next) >= 0x80) return Key("\x1b", 1);
  return Swallow(2);
}

// A UTF-8 character becomes its code page 437 byte; a lone non-UTF-8 byte is taken as is.
DecodedKey DecodeHighByte(std::string_view bytes, bool noMoreComing) {
  const size_t length = Utf8Length(static_cast<uint8_t>(bytes[0]));
  if (length < 2) return Key(std::string(1, bytes[0]), 1);
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return Incomplete(bytes.size(), noMoreComing);
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
      return Key(std::string(1, bytes[0]), 1);
  }
  if (auto byte = Cp437FromUnicode(*DecodeUtf8(bytes.substr(0, length))))
    return Key(std::string(1, static_cast<char>(*byte)), length);
  return Swallow(length);
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool noMoreComing) {
  if (bytes.empty()) return {};
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 27) return DecodeEscape(bytes, noMoreComing);
  if (first == 8 || first == 127) return Key("\b", 1);
  if (first >= 0x80) return DecodeHighByte(bytes, noMoreComing);
  return Key(std::string(1, bytes[0]), 1);
}

}  // namespace mm
