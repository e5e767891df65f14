#include "platform/transfer/cancel_watch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace mm {
namespace {

constexpr char X = 0x18;

// The plain byte-by-byte count the fast search must agree with.
bool SeenOneByOne(int& run, std::string_view bytes) {
  for (char c : bytes) {
    run = c == X ? run + 1 : 0;
    if (run >= kCancelRun) return true;
  }
  return false;
}

TEST(CancelWatch, FiveInARowAreSeenWhereverTheyStandInABlock) {
  for (std::size_t offset = 0; offset < 40; ++offset) {
    SCOPED_TRACE(offset);
    std::string bytes(offset, 'A');
    bytes += std::string(5, X) + std::string(30, 'B');
    CancelWatch watch;
    EXPECT_TRUE(watch.Seen(bytes));
    EXPECT_EQ(NextCancelPair(bytes, 0), offset);
  }
}

TEST(CancelWatch, ARunSplitAcrossPiecesIsSeenAtItsEnd) {
  for (int first = 1; first < 5; ++first) {
    SCOPED_TRACE(first);
    CancelWatch watch;
    EXPECT_FALSE(watch.Seen(std::string(40, 'A') + std::string(first, X)));
    EXPECT_FALSE(watch.Seen(std::string(4 - first, X)));
    EXPECT_TRUE(watch.Seen(std::string(1, X) + std::string(40, 'A')));
  }
}

TEST(CancelWatch, EscapedBytesAndShortRunsAreNotACancel) {
  // ZMODEM escapes with one Ctrl-X before each escaped byte; four in a row are not five.
  std::string zmodemLike;
  for (int i = 0; i < 100; ++i) zmodemLike += std::string{X, 'X', 'a', 'b'};
  std::string interrupted = std::string(4, X) + "A" + std::string(4, X);
  CancelWatch watch;
  EXPECT_FALSE(watch.Seen(zmodemLike));
  EXPECT_FALSE(watch.Seen(interrupted));
  EXPECT_EQ(NextCancelPair(zmodemLike, 0), std::string_view::npos);
  EXPECT_EQ(NextCancelPair(std::string(40, 'A') + X, 0), 40u) << "a pair may span pieces";
}

// Random streams thick with Ctrl-X, cut at random places, answer as the plain count does.
TEST(CancelWatch, AgreesWithTheByteByByteCountOnRandomStreams) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 2000; ++trial) {
    std::string bytes(1 + random() % 200, 'A');
    for (char& c : bytes) c = random() % 3 == 0 ? X : static_cast<char>(random());
    CancelWatch watch;
    int run = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t piece = std::min<std::size_t>(1 + random() % 40, bytes.size() - at);
      std::string_view part = std::string_view(bytes).substr(at, piece);
      bool expected = SeenOneByOne(run, part);
      ASSERT_EQ(watch.Seen(part), expected) << "trial " << trial << " at " << at;
      if (expected) break;
      at += piece;
    }
  }
}

}  // namespace
}  // namespace mm
