/*
 * Tests DecodeKey, which turns the first key in a run of terminal bytes into a key and tells how
 * many bytes it used. Plain bytes pass as themselves; escape sequences become a zero byte plus a
 * scan code. UTF-8 becomes code page 437, and unknown sequences are swallowed. The second argument
 * says no more bytes are coming: without it a partial sequence is incomplete and uses nothing, and
 * with it the sequence is settled. LocalConsole is then driven by a scripted terminal and clock.
 * It buffers reads, hands out one key per ReadKey, and waits kEscapeWaitMillis before settling a
 * lone escape. It passes writes and bells to the terminal, or headless to its own screen.
 */
#include "platform/pc_codes/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/console/local_console.h"
#include "platform/system/clock.h"

namespace mm {
namespace {

using namespace std::string_literals;

struct KeyCase {
  std::string bytes;
  std::string key;  // "" when the bytes are swallowed
  size_t consumed;
};

class DecodeKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodeKeyTest, FirstKeyAndBytesUsed) {
  const KeyCase& c = GetParam();
  DecodedKey decoded = DecodeKey(c.bytes, false);
  // An empty expected key stands for a swallowed sequence.
  EXPECT_EQ(decoded.kind, c.key.empty() ? DecodedKey::Kind::kSwallowed : DecodedKey::Kind::kKey);
  EXPECT_EQ(decoded.text, c.key);
  EXPECT_EQ(decoded.consumed, c.consumed);
}

// A valid UTF-8 character with no code page 437 byte is swallowed whole. A lead byte not followed
// by a continuation byte is taken alone. A control byte inside a sequence ends it without being
// used. An overlong sequence is swallowed after 32 bytes.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeKeyTest,
    ::testing::Values(
        // Plain keys as themselves; both backspaces as 8.
        KeyCase{"a", "a", 1}, KeyCase{"\r", "\r", 1}, KeyCase{"\x7f", "\b", 1},
        KeyCase{"\b", "\b", 1}, KeyCase{"\x03", "\x03", 1}, KeyCase{"Qx", "Q", 1},
        // Cursor keys, normal and application mode, with and without modifiers.
        KeyCase{"\x1b[A", "\0H"s, 3}, KeyCase{"\x1b[B", "\0P"s, 3}, KeyCase{"\x1b[C", "\0M"s, 3},
        KeyCase{"\x1b[D", "\0K"s, 3}, KeyCase{"\x1bOA", "\0H"s, 3}, KeyCase{"\x1b[1;5A", "\0H"s, 6},
        KeyCase{"\x1b[H", "\0G"s, 3}, KeyCase{"\x1b[1~", "\0G"s, 4}, KeyCase{"\x1bOH", "\0G"s, 3},
        KeyCase{"\x1b[3~", "\0S"s, 4}, KeyCase{"\x1b[6~", "\0Q"s, 4},
        // F1-F10 in the xterm, VT220 and Linux console forms: scan codes 59-68.
        KeyCase{"\x1bOP", "\0;"s, 3}, KeyCase{"\x1bOS", "\0>"s, 3}, KeyCase{"\x1b[[A", "\0;"s, 4},
        KeyCase{"\x1b[[E", "\0?"s, 4}, KeyCase{"\x1b[11~", "\0;"s, 5},
        KeyCase{"\x1b[13~", "\0="s, 5}, KeyCase{"\x1b[15~", "\0?"s, 5},
        KeyCase{"\x1b[17~", "\0@"s, 5}, KeyCase{"\x1b[19~", "\0B"s, 5},
        KeyCase{"\x1b[20~", "\0C"s, 5}, KeyCase{"\x1b[21~", "\0D"s, 5},
        KeyCase{"\x1b[1;2P", "\0;"s, 6},
        // Alt+letter (either case) and Alt+digit.
        KeyCase{"\x1bx", "\0-"s, 2}, KeyCase{"\x1bN", "\x00\x31"s, 2},
        KeyCase{"\x1bq", "\0\x10"s, 2}, KeyCase{"\x1bm", "\x00\x32"s, 2},
        KeyCase{"\x1b"
                "1",
                "\0x"s, 2},
        KeyCase{"\x1b"
                "0",
                "\0\x81"s, 2},
        // Escape before another escape or a non-ASCII byte is the Escape key itself.
        KeyCase{"\x1b\x1b[A", "\x1b", 1}, KeyCase{"\x1b\xc3\xa9", "\x1b", 1},
        // UTF-8 becomes code page 437; a stray high byte is taken as it is.
        KeyCase{"\xc3\xa9", "\x82", 2}, KeyCase{"\xe2\x96\x91", "\xb0", 3},
        KeyCase{"\xe2\x82\xac", "", 3}, KeyCase{"\xb0x", "\xb0", 1}, KeyCase{"\xc3x", "\xc3", 1},
        // Unknown or broken sequences are swallowed, never shown as text.
        KeyCase{"\x1b[99~", "", 5}, KeyCase{"\x1b[12;40R", "", 8}, KeyCase{"\x1b[I", "", 3},
        KeyCase{"\x1b[1\x03", "", 3}, KeyCase{"\x1b!", "", 2}, KeyCase{"\x1bOz", "", 3},
        KeyCase{"\x1b[" + std::string(40, '1') + "~", "", 32}));

TEST(DecodeKeyTest, IncompleteUntilNoMoreComing) {
  struct Partial {
    std::string bytes;
    std::string settled;  // the key once no more bytes come; "" when swallowed
  };
  for (const Partial& p : {Partial{"\x1b", "\x1b"}, Partial{"\x1b[", ""}, Partial{"\x1b[1;5", ""},
                           Partial{"\x1bO", ""}, Partial{"\x1b[[", ""}, Partial{"\xe2\x96", ""}}) {
    DecodedKey waiting = DecodeKey(p.bytes, false);
    EXPECT_EQ(waiting.kind, DecodedKey::Kind::kIncomplete) << p.bytes;
    EXPECT_EQ(waiting.consumed, 0u);
    // Once settled, a lone escape is the Escape key and every other partial sequence is swallowed,
    // in each case using all its bytes.
    DecodedKey settled = DecodeKey(p.bytes, true);
    EXPECT_EQ(settled.text, p.settled) << p.bytes;
    EXPECT_EQ(settled.consumed, p.bytes.size()) << p.bytes;
  }
  // Empty input with nothing more coming is kNothing, not a swallowed key.
  EXPECT_EQ(DecodeKey("", true).kind, DecodedKey::Kind::kNothing);
}

// A terminal whose keystrokes arrive in given chunks, one chunk per read.
class ChunkedTerminal : public LocalTerminal {
 public:
  explicit ChunkedTerminal(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
  void Render(LocalScreen&) override { ++renders; }
  void Bell() override { ++bells; }
  // Each read hands back the next chunk, and "" once the script runs out.
  std::string ReadBytes() override {
    if (chunks_.empty()) return "";
    std::string chunk = chunks_.front();
    chunks_.pop_front();
    return chunk;
  }
  // A fixed value lets a test check that LocalConsole passes the terminal's descriptor through.
  int KeyDescriptor() const override { return 5; }
  void Release() override {}
  void Reacquire() override {}
  bool HasMore() const { return !chunks_.empty(); }
  int renders = 0;
  int bells = 0;

 private:
  std::deque<std::string> chunks_;
};

// Time passes only while waiting; a wait ends early when the terminal has more bytes.
class TerminalClock : public Clock {
 public:
  ClockReading Now() override { return {}; }
  int64_t MonotonicMillis() override { return millis; }
  // A wait answered by a waiting chunk costs 1 ms. An unanswered wait costs its full timeout, so
  // `millis` mostly counts time spent waiting in vain.
  bool WaitReadable(std::span<const int>, int timeoutMillis) override {
    if (terminal && terminal->HasMore()) {
      millis += 1;
      return true;
    }
    millis += timeoutMillis;
    return false;
  }
  ChunkedTerminal* terminal = nullptr;
  int64_t millis = 0;
};

std::vector<std::string> ReadAllKeys(std::deque<std::string> chunks, int64_t* millis = nullptr) {
  auto terminal = std::make_unique<ChunkedTerminal>(std::move(chunks));
  TerminalClock clock;
  clock.terminal = terminal.get();
  // The console takes ownership of the terminal; `clock.terminal` stays valid because the console
  // lives to the end of this function.
  LocalConsole console(std::move(terminal), &clock);
  std::vector<std::string> keys;
  // Twenty reads are more than any script needs. Empty results (nothing ready, or a swallowed
  // sequence) are left out.
  for (int i = 0; i < 20; ++i) {
    std::string key = console.ReadKey();
    if (!key.empty()) keys.push_back(key);
  }
  if (millis) *millis = clock.millis;
  return keys;
}

TEST(LocalConsoleKeysTest, SequenceSplitAcrossReadsIsOneKey) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(ReadAllKeys({"\x1b", "[", "A"}), (Keys{"\0H"s}));
  // A sequence cut inside its digits still yields one key between the plain keys around it.
  EXPECT_EQ(ReadAllKeys({"x\x1b[2", "1~y"}), (Keys{"x", "\0D"s, "y"}));
  EXPECT_EQ(ReadAllKeys({"\xe2", "\x96\x88"}), (Keys{"\xdb"}));
}

TEST(LocalConsoleKeysTest, LoneEscapeAfterAShortWait) {
  int64_t millis = 0;
  EXPECT_EQ(ReadAllKeys({"\x1b"}, &millis), (std::vector<std::string>{"\x1b"}));
  // Only the wait for the lone escape adds time; the later empty reads add none.
  EXPECT_EQ(millis, kEscapeWaitMillis);
}

TEST(LocalConsoleKeysTest, SeveralKeysInOneReadComeOneAtATime) {
  EXPECT_EQ(ReadAllKeys({"ab\x1b[D\x1bx\r"}),
            (std::vector<std::string>{"a", "b", "\0K"s, "\0-"s, "\r"}));
}

TEST(LocalConsoleKeysTest, BrokenSequenceIsDroppedNotShown) {
  // The carriage return breaks the partial sequence, which is dropped; the return itself is
  // delivered.
  EXPECT_EQ(ReadAllKeys({"\x1b[1;", "\r"}), (std::vector<std::string>{"\r"}));
}

TEST(LocalConsoleKeysTest, SequenceCutOffByTheWaitIsDropped) {
  FakeClock clock({});
  // A null terminal makes the console headless, with input given only through TypeBytes.
  LocalConsole console(nullptr, &clock);
  console.TypeBytes("\x1b[1;");
  EXPECT_EQ(console.ReadKey(), "");
  console.TypeBytes("z");
  EXPECT_EQ(console.ReadKey(), "z");
}

TEST(LocalConsoleTest, HeadlessTypedBytesAndBells) {
  FakeClock clock({});
  LocalConsole console(nullptr, &clock);
  EXPECT_FALSE(console.HasTerminal());
  EXPECT_EQ(console.KeyDescriptor(), -1);
  EXPECT_EQ(console.ReadKey(), "");
  // The first sequence decodes as F3. The trailing escape has nothing after it, so it settles as
  // the Escape key.
  console.TypeBytes("\x1bOR\x1b");
  EXPECT_EQ(console.ReadKey(), "\0="s);
  EXPECT_EQ(console.ReadKey(), "\x1b");
  EXPECT_EQ(console.ReadKey(), "");
  console.Bell();
  console.Write("Hi\a");
  // Both the Bell call and the bell byte inside Write are counted.
  EXPECT_EQ(console.Screen().TakeBells(), 2);
  EXPECT_EQ(console.Screen().At(1, 2).ch, 'i');
}

TEST(LocalConsoleTest, WritesAndBellsReachTheTerminal) {
  auto owned = std::make_unique<ChunkedTerminal>(std::deque<std::string>{});
  ChunkedTerminal* terminal = owned.get();
  LocalConsole console(std::move(owned));
  console.Write("A");
  console.Refresh();
  console.Bell();
  // Write and Refresh each render once.
  EXPECT_EQ(terminal->renders, 2);
  EXPECT_EQ(terminal->bells, 1);
  EXPECT_EQ(console.KeyDescriptor(), 5);
}

}  // namespace
}  // namespace mm
