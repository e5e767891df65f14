// Runs a libFuzzer-style target without libFuzzer: seed files from a corpus folder, then
// random inputs and mutations of the seeds until the time budget is spent. Prints the
// number of executions so the figures can be reported.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> LoadSeeds(const std::filesystem::path& dir) {
  std::vector<std::string> seeds;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return seeds;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

std::string Mutate(std::string input, std::mt19937_64& random) {
  int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits; ++i) {
    switch (random() % 4) {
      case 0:
        if (!input.empty()) input[random() % input.size()] = static_cast<char>(random());
        break;
      case 1:
        input.insert(input.begin() + static_cast<long>(random() % (input.size() + 1)),
                     static_cast<char>(random()));
        break;
      case 2:
        if (!input.empty()) input.erase(random() % input.size(), 1 + random() % 8);
        break;
      default: {
        static const char* pieces[] = {"\r\n", "\x1b[", ";", "\xff", "\"", ",", "\x1a", "0",
                                       "-1", "99999999", "\x1b[6n", "\xff\xfd\x01"};
        const char* piece = pieces[random() % std::size(pieces)];
        input.insert(random() % (input.size() + 1), piece);
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  std::filesystem::path corpus;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-max_total_time=", 16) == 0) {
      seconds = std::atof(argv[i] + 16);
    } else {
      corpus = argv[i];
    }
  }
  auto seeds = LoadSeeds(corpus);
  std::mt19937_64 random(12345);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long executions = 0;
  for (const auto& seed : seeds) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    ++executions;
  }
  while (std::chrono::steady_clock::now() < deadline) {
    std::string input;
    if (!seeds.empty() && random() % 4 != 0) {
      input = Mutate(seeds[random() % seeds.size()], random);
    } else {
      input.resize(random() % 512);
      for (auto& c : input) c = static_cast<char>(random());
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++executions;
  }
  std::printf("%ld executions in %.1f s\n", executions, seconds);
  return 0;
}
