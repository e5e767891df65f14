/*
 * Tests CancelWatch and NextCancelPair on the bytes a caller sends during a file transfer. Seen
 * takes the stream piece by piece and must report a cancel once five X bytes have arrived in a
 * row, even when the run is split across pieces. SeenOneByOne is the reference count it is checked
 * against on random streams. Under CancelFraming::kBetweenBlocks, the receiver's answers also go
 * to Answered, in line order with the caller's pieces. Runs inside XMODEM/YMODEM block data must
 * then be ignored, while runs where a block could begin still count.
 */
#include "platform/transfer/cancel_watch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace mm {
namespace {

// The Ctrl-X byte whose runs make a cancel.
constexpr char X = 0x18;

// The plain byte-by-byte count the fast search must agree with.
bool SeenOneByOne(int& run, std::string_view bytes) {
  for (char c : bytes) {
    // `run` lives in the caller, so a run carries from one piece to the next. Any other byte
    // resets it to zero.
    run = c == X ? run + 1 : 0;
    if (run >= kCancelRun) return true;
  }
  return false;
}

TEST(CancelWatch, FiveInARowAreSeenWhereverTheyStandInABlock) {
  // The run starts at each position from 0 to 39 and is followed by 30 other bytes, so it is never
  // only at the end of the block.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    SCOPED_TRACE(offset);
    std::string bytes(offset, 'A');
    bytes += std::string(5, X) + std::string(30, 'B');
    CancelWatch watch;
    EXPECT_TRUE(watch.Seen(bytes));
    // NextCancelPair gives the index of the first X that could begin a pair at or after the start,
    // which here is the run's first byte.
    EXPECT_EQ(NextCancelPair(bytes, 0), offset);
  }
}

TEST(CancelWatch, ARunSplitAcrossPiecesIsSeenAtItsEnd) {
  // The run is split as `first` bytes, then 4 - first bytes (none when first is 4), then one last
  // byte. For example, first = 2 gives 2 + 2 + 1 = 5. Only the third piece completes it, even
  // though 40 other bytes follow in that piece.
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
  // Each four-byte group holds a single X, so the run never grows past one.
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
    // About a third of the bytes are forced to X, and the random bytes can be X as well, so long
    // runs are common.
    for (char& c : bytes) c = random() % 3 == 0 ? X : static_cast<char>(random());
    CancelWatch watch;
    int run = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t piece = std::min<std::size_t>(1 + random() % 40, bytes.size() - at);
      std::string_view part = std::string_view(bytes).substr(at, piece);
      // The reference shares one `run` across pieces, as the watch does.
      bool expected = SeenOneByOne(run, part);
      ASSERT_EQ(watch.Seen(part), expected) << "trial " << trial << " at " << at;
      // Nothing after a cancel is compared, so the trial stops there.
      if (expected) break;
      at += piece;
    }
  }
}

// An XMODEM/YMODEM block as a sender frames it: SOH for 128 bytes or STX for 1024, the
// number and its complement, the data padded out, and `check` (CRC or checksum) after it.
std::string Block(int number, std::string data, std::string check = std::string(2, X)) {
  // Data of up to 128 bytes gives a 128-byte SOH block; anything longer gives a 1024-byte STX
  // block. kUpArrows (1024 bytes) gives STX.
  const std::size_t size = data.size() <= 128 ? 128 : 1024;
  // The padding is X, so even short data ends in a long run inside the block.
  data.resize(size, X);
  std::string block{size == 128 ? '\x01' : '\x02', static_cast<char>(number),
                    static_cast<char>(255 - number)};
  // The default check is two X bytes, so the run carries on from the data through the check.
  return block + data + check;
}

constexpr char kAck = 0x06, kNak = 0x15;

// One exchange on the line: what the receiver said, or what the caller's side sent.
struct Exchange {
  // True for bytes given to Answered, false for bytes given to Seen.
  bool receiver;
  std::string bytes;
};
Exchange Receiver(std::string bytes) { return {true, std::move(bytes)}; }
Exchange Caller(std::string bytes) { return {false, std::move(bytes)}; }

struct FramingCase {
  const char* label;
  std::vector<Exchange> line;
  bool cancelled;
};

class BlockFramingTest : public ::testing::TestWithParam<FramingCase> {};

// Whole and cut into pieces of every size, the same answer.
TEST_P(BlockFramingTest, CountsOnlyWhereABlockWouldBegin) {
  // Every caller send is cut into pieces of this size; 4096 is larger than any send, so those are
  // fed whole.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{127}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    CancelWatch watch(CancelFraming::kBetweenBlocks);
    bool seen = false;
    for (const Exchange& exchange : GetParam().line) {
      if (exchange.receiver) {
        watch.Answered(exchange.bytes);
        continue;
      }
      // Once a cancel is seen, no further caller bytes are fed. Receiver answers still are.
      for (std::size_t at = 0; at < exchange.bytes.size() && !seen; at += piece) {
        seen = watch.Seen(std::string_view(exchange.bytes).substr(at, piece));
      }
    }
    EXPECT_EQ(seen, GetParam().cancelled);
  }
}

const std::string kUpArrows(1024, X);
const std::string kFive(5, X);

// The cases cover these rules. Runs inside a complete or still-awaited block are data. Runs before
// the first block, after an answered block, straight after a block, or after a NAK for a cut-off
// block are a cancel. A NAK at the start means one-byte checksums, so the block ends one byte
// sooner. A header whose third byte is not 255 minus the second (5, 5) is no block, so the
// following run counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, BlockFramingTest,
    ::testing::Values(
        FramingCase{"ArtOfUpArrowsIsData",
                    {Receiver("C"), Caller(Block(1, kUpArrows)), Receiver({kAck}),
                     Caller(Block(2, std::string(100, X))), Receiver({kAck}),
                     Caller(Block(3, "art" + std::string(20, X))), Receiver({kAck}), Caller("\x04")},
                    false},
        FramingCase{"YmodemBatchOfUpArrows",
                    {Receiver("C"), Caller(Block(0, std::string("up.ans\0") + "2048")),
                     Receiver({kAck, 'C'}), Caller(Block(1, kUpArrows)), Receiver({kAck}),
                     Caller(Block(2, kUpArrows)), Receiver({kAck}), Caller("\x04"),
                     Receiver({kNak}), Caller("\x04"), Receiver({kAck, 'C'}),
                     Caller(Block(0, ""))},
                    false},
        FramingCase{"TypedBeforeTheSenderStarts", {Receiver("C"), Caller(kFive)}, true},
        FramingCase{"TypedAcrossTheReceiversRequests",
                    {Receiver("C"), Caller(std::string(3, X)), Receiver("C"),
                     Caller(std::string(2, X))},
                    true},
        FramingCase{"SentBetweenBlocks",
                    {Receiver("C"), Caller(Block(1, kUpArrows)), Receiver({kAck}), Caller(kFive)},
                    true},
        FramingCase{"SentRightAfterABlockBeforeItsAnswer",
                    {Receiver("C"), Caller(Block(1, kUpArrows) + kFive)}, true},
        FramingCase{"SentAfterTheReceiverGaveUpOnAShortBlock",
                    {Receiver("C"), Caller(Block(1, kUpArrows).substr(0, 300)), Receiver({kNak}),
                     Caller(kFive)},
                    true},
        FramingCase{"InsideAShortBlockTheReceiverStillWaitsFor",
                    {Receiver("C"), Caller(Block(1, kUpArrows).substr(0, 300) + kFive)}, false},
        FramingCase{"ChecksumBlocksEndOneByteSooner",
                    {Receiver({kNak}), Caller(Block(1, "art", "\x42")), Caller(kFive)}, true},
        FramingCase{"NoBlockWithoutTheNumbersComplement",
                    {Receiver("C"), Caller(std::string{'\x01', 5, 5} + kFive)}, true},
        FramingCase{"ShortRunsApart",
                    {Receiver("C"), Caller(std::string(4, X) + "A" + std::string(4, X))}, false}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm
