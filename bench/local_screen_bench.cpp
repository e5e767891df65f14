// Throughput of the local screen's ANSI interpreter on real pictures, side by side with
// libvterm on the same bytes: the door must keep up with a picture shown at full speed.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/console/local_screen.h"

namespace {

constexpr size_t kTargetBytes = 4 << 20;
// Both interpreters get the bytes in reads of this size, as from a line or a file; libvterm
// also needs it (it keeps a whole text run on the stack).
constexpr size_t kChunk = 4096;

// The fixture pictures back to back, repeated to a few megabytes.
const std::string& Pictures() {
  static const std::string bytes = [] {
    std::string once;
    const std::filesystem::path dir =
        std::filesystem::path(MURAL_SOURCE_DIR) / "tests/fixtures/art";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".ans") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      once.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string all;
    if (once.empty()) return all;
    while (all.size() < kTargetBytes) all += once;
    return all;
  }();
  return bytes;
}

void BM_LocalScreen(benchmark::State& state) {
  const std::string& bytes = Pictures();
  if (bytes.empty()) {
    state.SkipWithError("no pictures in tests/fixtures/art");
    return;
  }
  mm::LocalScreen screen;
  screen.SetWindow(1, 23);
  for (auto _ : state) {
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      screen.Write(std::string_view(bytes).substr(at, kChunk));
    }
    benchmark::DoNotOptimize(screen.AllCells().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LocalScreen)->Unit(benchmark::kMillisecond);

void BM_LibVterm(benchmark::State& state) {
  const std::string& bytes = Pictures();
  if (bytes.empty()) {
    state.SkipWithError("no pictures in tests/fixtures/art");
    return;
  }
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);  // cells kept, as the local screen keeps them
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      vterm_input_write(vt, bytes.data() + at, std::min(kChunk, bytes.size() - at));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  vterm_free(vt);
}
BENCHMARK(BM_LibVterm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
