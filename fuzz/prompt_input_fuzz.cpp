// Everything a caller can send, at every prompt of a whole call: the first byte chooses a
// plain line or a telnet connection, the rest is what the caller types before hanging up.
// Every call must end in order, hand the drop file back and leave the gallery whole.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "mural/gallery_items.h"
#include "reliability/memory_call.h"

namespace {

bool GalleryKeptItsRecords(const std::filesystem::path& dir) {
  auto records = mm::ParseGalleryRecords(mm::test::ReadGalleryFile(dir));
  if (records.size() < std::size(mm::test::kSeedGallery)) return false;
  for (std::size_t i = 0; i < std::size(mm::test::kSeedGallery); ++i) {
    if (records[i].name != mm::test::kSeedGallery[i].name ||
        records[i].password != mm::test::kSeedGallery[i].password) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mm::test::MemoryCall call;
  if (size == 0) return 0;
  call.Reset();
  std::string_view caller(reinterpret_cast<const char*>(data) + 1, size - 1);
  mm::test::MemoryCallResult result = call.Run(caller, (data[0] & 1) != 0);
  if (result.end != mm::test::CallEnd::kExit) __builtin_trap();
  if (!GalleryKeptItsRecords(call.dir())) __builtin_trap();
  if (!mm::test::LeftoversIn(call.dir()).empty()) __builtin_trap();
  return 0;
}
