// Any bytes as a picture file: the SAUCE scan stays inside the bytes, the art never runs
// into the comment block or the record, and the art it reports holds no Ctrl-Z.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/sauce.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  mm::SauceScan scan = mm::ScanSauce(bytes);

  if (scan.artLength > bytes.size()) __builtin_trap();
  if (bytes.substr(0, scan.artLength).find('\x1a') != std::string_view::npos) __builtin_trap();
  if (scan.record) {
    if (bytes.size() < mm::kSauceRecordSize) __builtin_trap();
    std::size_t trailer = mm::kSauceRecordSize;
    if (!scan.record->comments.empty()) trailer += 5 + 64 * scan.record->comments.size();
    if (scan.artLength + trailer > bytes.size()) __builtin_trap();
    if (scan.record->title.size() > 35 || scan.record->author.size() > 20 ||
        scan.record->group.size() > 20 || scan.record->font.size() > 22) {
      __builtin_trap();
    }
    for (const auto& line : scan.record->comments) {
      if (line.size() > 64) __builtin_trap();
    }
  } else if (bytes.size() >= mm::kSauceRecordSize &&
             bytes.substr(bytes.size() - mm::kSauceRecordSize, 7) == "SAUCE00") {
    __builtin_trap();
  }
  return 0;
}
