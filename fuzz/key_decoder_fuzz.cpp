// Any typed bytes decode into whole keys: every step makes progress and no key text is
// empty or longer than an extended key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc_codes/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty()) {
    mm::DecodedKey key = mm::DecodeKey(bytes, false);
    if (key.kind == mm::DecodedKey::Kind::kIncomplete) {
      key = mm::DecodeKey(bytes, true);
      if (key.kind == mm::DecodedKey::Kind::kIncomplete) __builtin_trap();
    }
    if (key.consumed == 0 || key.consumed > bytes.size()) __builtin_trap();
    if (key.kind == mm::DecodedKey::Kind::kKey && (key.text.empty() || key.text.size() > 2)) {
      __builtin_trap();
    }
    bytes.remove_prefix(key.consumed);
  }
  return 0;
}
