#pragma once
// Bytes typed on an xterm, VT220 or Linux console turned into the door's key texts: a plain
// key as its character, an extended key as "\0" followed by its PC scan code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mm {

// The PC scan code of the Delete key.
inline constexpr uint8_t kDeleteScanCode = 83;

// How long an escape waits for the rest of a sequence before it counts as the Escape key.
inline constexpr int kEscapeWaitMillis = 50;

struct DecodedKey {
  enum class Kind {
    kKey,         // text holds the key
    kSwallowed,   // bytes that are no key the door knows (consumed, nothing to report)
    kIncomplete,  // the start of a key whose remaining bytes have not arrived
    kNothing,     // no bytes
  };
  Kind kind = Kind::kNothing;
  std::string text;
  size_t consumed = 0;
};

// Decodes the first key in bytes. With noMoreComing an incomplete start is settled: a lone
// escape is the Escape key and a cut-off sequence is swallowed.
DecodedKey DecodeKey(std::string_view bytes, bool noMoreComing);

// The key text of an extended key.
inline std::string ExtendedKey(uint8_t scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace mm
