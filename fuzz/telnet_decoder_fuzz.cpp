// Whatever a caller's socket delivers, and however the reads split it, the decoder gives
// the same data, never more bytes than arrived; escaped data always comes back intact.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool transfer = (data[0] & 1) != 0;
  const std::size_t step = data[0] / 2 + 1;
  std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);

  mm::TelnetDecoder whole;
  whole.SetTransferMode(transfer);
  std::string once;
  whole.Decode(wire, once);

  mm::TelnetDecoder pieces;
  pieces.SetTransferMode(transfer);
  std::string split;
  for (std::size_t at = 0; at < wire.size(); at += step)
    pieces.Decode(wire.substr(at, step), split);

  if (once != split || once.size() > wire.size()) __builtin_trap();

  mm::TelnetDecoder back;
  back.SetTransferMode(true);
  std::string decoded;
  back.Decode(mm::TelnetEncode(wire), decoded);
  if (decoded != wire) __builtin_trap();
  return 0;
}
