#pragma once
// The caller's character set. The door speaks code page 437; a caller whose terminal speaks
// UTF-8 gets every byte a PC screen draws as a glyph (128-255, and the low bytes 1-31 and 127
// it does not act on) as its Unicode character, and what it types comes back as the code
// page 437 byte. ASCII, the controls a PC acts on (escape sequences) and Ctrl-Z pass unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mm {

enum class CallerCharsetKind { kCp437, kUtf8 };

// The board's MURAL_CALLER_CHARSET: "cp437" or "utf8" (any case, "utf-8" too) fix the set;
// "auto", nothing or anything else leave it to the terminal probe (nullopt).
std::optional<CallerCharsetKind> CallerCharsetSetting(const std::optional<std::string>& value);

class CallerCharset {
 public:
  void Use(CallerCharsetKind kind) {
    kind_ = kind;
    carry_.clear();
  }
  CallerCharsetKind Kind() const { return kind_; }

  // Appends `bytes` as the caller's terminal is to receive them.
  void Encode(std::string_view bytes, std::string& out) const;
  // Takes bytes off the front of `received` until one typed character is whole and returns
  // its code page 437 byte; characters the code page lacks are dropped. nullopt when
  // `received` runs out first: a character cut off between two reads waits for its rest.
  std::optional<uint8_t> TakeTyped(std::string_view& received);
  // Bytes of a cut-off character, handed back as they came (a transfer takes the line).
  std::string TakeCarry();

 private:
  CallerCharsetKind kind_ = CallerCharsetKind::kCp437;
  std::string carry_;
};

}  // namespace mm
