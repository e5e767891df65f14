// Any bytes as "mural.dat" or "voters.dat" (one item reader serves both): the readers end, every
// item is taken from the bytes, and writing the records back (as a vote does) gives a file that
// reads as the same records, so a rewrite never moves one slot's fields into another.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mural/gallery_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto records = mm::ParseGalleryRecords(bytes);
  auto items = mm::ParseItems(bytes);

  // The record reader takes the same items three at a time, padding the last record.
  if (records.size() != (items.size() + 2) / 3) __builtin_trap();
  for (std::size_t i = 0; i < records.size() * 3; ++i) {
    const auto& record = records[i / 3];
    const std::string& field = i % 3 == 0   ? record.name
                               : i % 3 == 1 ? record.password
                                            : record.votes;
    const std::string expected = i < items.size() ? items[i] : std::string();
    if (field != expected) __builtin_trap();
    if (field.size() > bytes.size()) __builtin_trap();
  }

  std::string rewritten;
  for (const auto& record : records) rewritten += mm::FormatRecord(record);
  auto reread = mm::ParseGalleryRecords(rewritten);
  if (reread.size() != records.size()) __builtin_trap();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (reread[i].name != records[i].name || reread[i].password != records[i].password ||
        reread[i].votes != records[i].votes) {
      __builtin_trap();
    }
  }

  return 0;
}
