/*
 * Feeds random and slightly corrupted bytes to every fuzzed drop-file format and checks that
 * reading never crashes or hangs. It also checks that no failed write leaves a stray file. Each
 * format runs kIterationsPerFormat inputs through a DropFileFuzzer, alternating random bytes from
 * RandomDropFile with lightly mutated fixtures. The seed depends only on the format index, so a
 * failing run can be replayed. The count of inputs Run accepted is recorded as a test property.
 */
#include <gtest/gtest.h>

#include <random>

#include "dropfile/drop_file_fuzzing.h"
#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

constexpr int kIterationsPerFormat = 60;

// Bytes a board could plausibly get wrong: digits, signs, blanks, line ends, Ctrl-Z,
// NULs and anything else.
std::string RandomDropFile(std::mt19937& random) {
  static const char kLetters[] = "0123456789-+.eE ,:;/\\\r\n\x1a\0YNLOCALcomCOM";
  // Built with an explicit length because the literal holds an embedded NUL. Constructing from the
  // char pointer would stop there, while sizeof - 1 drops only the terminating NUL.
  static const std::string kAlphabet(kLetters, sizeof kLetters - 1);
  // Lengths run from 0 to 399, so empty files are covered too.
  std::string bytes(random() % 400, ' ');
  for (char& c : bytes) {
    // About one byte in four is any value from 0 to 255; the rest come from the alphabet.
    c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                          : kAlphabet[random() % kAlphabet.size()];
  }
  return bytes;
}

// A fixture with a few bytes changed.
std::string MutatedFixture(std::mt19937& random) {
  static const char* kFixtures[] = {"door.sys",     "callinfo.bbs", "dorinfo3.def", "sfdoors.dat",
                                    "userinfo.dat", "gtuser.bbs",   "tribbs.sys"};
  // The modulus must match the seven entries in kFixtures.
  std::string bytes = ReadBytes(FixturePath(kFixtures[random() % 7]));
  for (int i = 0; i < 4 && !bytes.empty(); ++i) {
    // Up to four positions are overwritten, possibly the same one twice, so most of the file stays
    // well formed and reaches deeper into the readers.
    bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
  }
  return bytes;
}

class DropFileFuzz : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DropFileFuzz, ArbitraryBytesNeverCrashOrHangTheReader) {
  // The fixed seed per format keeps every run reproducible.
  std::mt19937 random(static_cast<unsigned>(1234 + GetParam()));
  DropFileFuzzer fuzzer;
  int accepted = 0;
  for (int i = 0; i < kIterationsPerFormat; ++i) {
    std::string bytes = i % 2 == 0 ? RandomDropFile(random) : MutatedFixture(random);
    if (fuzzer.Run(GetParam(), bytes)) ++accepted;
    // A write that failed part-way leaves no temporary file behind.
    ASSERT_EQ(fuzzer.StrayFiles(), std::vector<std::string>{}) << "run " << i;
  }
  RecordProperty("accepted", accepted);
}

INSTANTIATE_TEST_SUITE_P(Formats, DropFileFuzz,
                         ::testing::Range<std::size_t>(0, kFuzzedFormatCount),
                         [](const auto& test) {
                           // Test names may not contain dots, so DOOR.SYS becomes DOOR_SYS.
                           std::string name = kFuzzedFormats[test.param].fileName;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace mm::test
