// Reading a gallery file padded with blank lines before its last record: the time must grow
// with the file, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "mural/gallery_items.h"

namespace {

std::string PaddedGallery(int blankLines) {
  std::string bytes = "\"First\",\"pw\",\"1\"\r\n";
  for (int i = 0; i < blankLines; ++i) bytes += "\r\n";
  return bytes + "\"Last\",\"pw\",\"2\"\r\n";
}

void BM_ReadPaddedGallery(benchmark::State& state) {
  const std::string bytes = PaddedGallery(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(mm::ParseGalleryRecords(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadPaddedGallery)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
