// A caller piping replace attempts as fast as the line takes them, against the real door:
// the guesses are slowed to one in two seconds, the call ends at the fifth wrong password,
// and the intrusion log stops growing at its cap however full it already was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "reliability/scripted_caller.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLogCap = std::size_t{1} << 20;

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct FloodResult {
  int exitCode = -1;
  double seconds = 0;
  std::size_t guessesSent = 0;
};

// Sends the keys of one wrong guess over and over until the door ends (or a minute passes).
FloodResult Flood(ScriptedCaller& caller) {
  const std::string guess = "R1\rguess\r\r";
  FloodResult result;
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    result.exitCode = caller.door().WaitExit(2);
    if (result.exitCode != -1) break;
    caller.door().Send(guess);
    ++result.guessesSent;
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

class PasswordFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(gallery_ / "mural.dat", std::ios::binary) << "\"Sunset\",\"sun\",\"0\"\r\n";
    std::ofstream(gallery_ / "1", std::ios::binary) << "SUNSET-PICTURE\r\n";
  }
  test::TempDir gallery_, nodes_;
};

TEST_F(PasswordFloodTest, AFloodOfGuessesGetsFiveSlowTriesAndEndsTheCall) {
  const int calls = LongMode() ? 5 : 1;
  std::string figures;
  for (int call = 0; call < calls; ++call) {
    fs::remove(gallery_ / "MURAL.KIK");
    ScriptedCaller caller(gallery_.path(), nodes_ / std::to_string(call), "Eve Guesser");
    ASSERT_TRUE(caller.ReachMenu()) << caller.door().Output();
    FloodResult flood = Flood(caller);

    EXPECT_EQ(flood.exitCode, 0) << "the call did not end";
    std::string log = ReadFileBytes(gallery_ / "MURAL.KIK");
    EXPECT_EQ(Occurrences(log, "failed password request"), 5u) << log;
    EXPECT_EQ(Occurrences(log, "may have attemped enter your system illegally"), 1u) << log;
    // Four waits of two seconds between the five tries.
    EXPECT_GE(flood.seconds, 8.0);
    EXPECT_NE(caller.door().Output().find("YOU SHALL RETURN FROM WENCE YOU CAME"),
              std::string::npos);
    char line[200];
    std::snprintf(line, sizeof line,
                  "password flood: %zu guesses piped, 5 tried, call ended after %.1f s, "
                  "MURAL.KIK %zu bytes\n",
                  flood.guessesSent, flood.seconds, log.size());
    if (call == 0) figures = line;
  }
  std::printf("[ figures ] %s", figures.c_str());
}

TEST_F(PasswordFloodTest, AFullIntrusionLogStopsGrowingAtItsCap) {
  // Nearly full: room for the note that it is full, not for another entry.
  std::string filler(kLogCap - 80, 'x');
  std::ofstream(gallery_ / "MURAL.KIK", std::ios::binary) << filler;
  ScriptedCaller caller(gallery_.path(), nodes_ / "full", "Eve Guesser");
  ASSERT_TRUE(caller.ReachMenu()) << caller.door().Output();
  FloodResult flood = Flood(caller);
  EXPECT_EQ(flood.exitCode, 0);
  std::string log = ReadFileBytes(gallery_ / "MURAL.KIK");
  EXPECT_LE(log.size(), kLogCap);
  EXPECT_TRUE(log.starts_with(filler));
  EXPECT_EQ(Occurrences(log, "LOG FULL"), 1u) << log.substr(filler.size());
  EXPECT_EQ(Occurrences(log, "failed password request"), 0u);
}

}  // namespace
}  // namespace mm::test
