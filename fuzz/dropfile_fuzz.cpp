// Every drop-file reader, and its writer, on arbitrary bytes: the first byte chooses the
// format, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/drop_file_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mm::test::DropFileFuzzer fuzzer;
  if (size == 0) return 0;
  fuzzer.Run(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
