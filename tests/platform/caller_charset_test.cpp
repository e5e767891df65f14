/*
 * Tests translation between the door's code page 437 bytes and a caller's character set.
 * CallerCharset, once Use names a kind, encodes outgoing bytes. For UTF-8 callers, each high byte
 * and each low byte a PC draws as a glyph becomes its Unicode character, while bytes the screen
 * acts on pass unchanged; for CP437 callers nothing changes. TakeTyped goes the other way, giving
 * one code page byte per call, holding a cut UTF-8 sequence across reads and dropping what has no
 * code page byte. The SerialKit tests check the same translation over a memory line, plus a cursor
 * home after every screen clear.
 */
#include "platform/line/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/line/memory_line.h"
#include "platform/line/serial_kit.h"

namespace mm {
namespace {

// Each call uses a fresh charset, so no partial state from an earlier test reaches the result.
std::string Encoded(CallerCharsetKind kind, std::string_view bytes) {
  CallerCharset charset;
  charset.Use(kind);
  std::string out;
  charset.Encode(bytes, out);
  return out;
}

TEST(CallerCharset, Utf8CallerGetsEveryHighByteAsItsCharacterAndTheRestUnchanged) {
  // Escape sequences, bell and CR LF pass unchanged; only the high bytes change, for example 0xDB
  // to U+2588, 0x80 to U+00C7 and 0xFF to U+00A0.
  const std::string door = "\x1b[1;33mA\xdb\xb0\xc9\xcd\xbb\x80\xff\r\n\x07\x1b[2J";
  EXPECT_EQ(Encoded(CallerCharsetKind::kUtf8, door),
            "\x1b[1;33mA\u2588\u2591\u2554\u2550\u2557\u00c7\u00a0\r\n\x07\x1b[2J");
  EXPECT_EQ(Encoded(CallerCharsetKind::kCp437, door), door);
}

TEST(CallerCharset, Utf8CallerGetsTheLowBytesAPcDrawsAsTheirGlyphs) {
  struct Case {
    int byte;
    std::string_view sent;
  };
  // Bytes with glyphs are translated, while NUL, bell, backspace, tab, LF, CR, the end-of-text
  // byte 26 and ESC are sent as they are.
  for (const Case& c : {Case{1, "\u263a"}, Case{3, "\u2665"}, Case{12, "\u2640"},
                        Case{17, "\u25c4"}, Case{22, "\u25ac"}, Case{24, "\u2191"},
                        Case{25, "\u2193"}, Case{28, "\u221f"}, Case{31, "\u25bc"},
                        Case{127, "\u2302"},
                        // Acted on by a PC screen, or the end of a DOS text: as they are.
                        Case{0, std::string_view("\0", 1)}, Case{7, "\a"}, Case{8, "\b"},
                        Case{9, "\t"}, Case{10, "\n"}, Case{13, "\r"}, Case{26, "\x1a"},
                        Case{27, "\x1b"}}) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Encoded(CallerCharsetKind::kUtf8, byte), c.sent) << c.byte;
    EXPECT_EQ(Encoded(CallerCharsetKind::kCp437, byte), byte) << c.byte;
  }
  std::string printable;
  // Printable ASCII from 32 to 126 is the same in both sets and passes through unchanged.
  for (int c = 32; c < 127; ++c) printable += static_cast<char>(c);
  EXPECT_EQ(Encoded(CallerCharsetKind::kUtf8, printable), printable);
}

TEST(CallerCharset, EveryHighByteSentComesBackWhenTyped) {
  CallerCharset charset;
  charset.Use(CallerCharsetKind::kUtf8);
  // Every high byte sent as UTF-8 must come back from TakeTyped as the same byte, with all its
  // encoded bytes consumed.
  for (int byte = 128; byte < 256; ++byte) {
    std::string encoded =
        Encoded(CallerCharsetKind::kUtf8, std::string(1, static_cast<char>(byte)));
    std::string_view typed = encoded;
    EXPECT_EQ(charset.TakeTyped(typed), byte);
    EXPECT_TRUE(typed.empty());
  }
}

TEST(CallerCharset, TypedUtf8BecomesCodePage437ACutCharacterWaitsForItsRest) {
  struct Case {
    std::vector<std::string> reads;
    std::string typed;  // the code page 437 bytes the door takes
  };
  for (const Case& c : {
           // For example, C3 A9 is taken as 0x82, the byte that encodes back to the same
           // character.
           Case{{"a\xc3\xa9z"}, "a\x82z"},
           Case{{"\xc3", "\xa9"}, "\x82"},               // split between two reads
           Case{{"\xe2\x96", "\x91!"}, "\xb0!"},         // three bytes, split after two
           Case{{"\xe2\x82\xac" "b"}, "b"},              // no such character: dropped
           Case{{"\xe2\x98\xba" "c"}, "c"},              // would be a control byte: dropped
           Case{{"\xa9\xff" "d"}, "d"},                  // stray bytes dropped
           Case{{"\xe2\x96", "e"}, "e"},                 // a character never finished
           Case{{"\xf0\x9f\x98\x80" "f"}, "f"},          // outside the code page
       }) {
    CallerCharset charset;
    charset.Use(CallerCharsetKind::kUtf8);
    std::string got;
    // Each read is fully consumed even when it ends inside a character; the cut bytes wait inside
    // the charset for the next read.
    for (const std::string& read : c.reads) {
      std::string_view received = read;
      while (auto byte = charset.TakeTyped(received)) got += static_cast<char>(*byte);
      EXPECT_TRUE(received.empty());
    }
    EXPECT_EQ(got, c.typed) << c.reads[0];
  }
}

TEST(CallerCharset, SettingNamesTheSetOrLeavesItToTheProbe) {
  using Kind = CallerCharsetKind;
  // Names are matched without regard to case or the hyphen; an unknown name or no setting gives
  // nullopt.
  EXPECT_EQ(CallerCharsetSetting(std::string("utf8")), Kind::kUtf8);
  EXPECT_EQ(CallerCharsetSetting(std::string("UTF-8")), Kind::kUtf8);
  EXPECT_EQ(CallerCharsetSetting(std::string("CP437")), Kind::kCp437);
  EXPECT_EQ(CallerCharsetSetting(std::string("auto")), std::nullopt);
  EXPECT_EQ(CallerCharsetSetting(std::string("latin1")), std::nullopt);
  EXPECT_EQ(CallerCharsetSetting(std::nullopt), std::nullopt);
}

struct KitOnMemory {
  MemoryLineState state;
  // The kit's line factory hands back a MemoryLine on this state, so what is sent lands in
  // state.output and state.input feeds reads.
  SerialKit kit{[this](int, bool) { return std::make_unique<MemoryLine>(state); }};
  KitOnMemory() {
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  }
};

TEST(CallerLine, EveryClearSentToTheCallerAlsoHomesTheCursor) {
  for (auto kind : {CallerCharsetKind::kCp437, CallerCharsetKind::kUtf8}) {
    KitOnMemory line;
    line.kit.Charset().Use(kind);
    line.kit.SendString("\x1b[1;37;40m\x1b[2J");
    line.kit.SendString("art\x1b\x1b[2Jmore\x1b[");  // a clear inside a picture, one cut off
    line.kit.SendString("2Jend\x1b[2K\x1b[J");
    // Each ESC [ 2 J gains ESC [ H after it, even when the sequence is cut across two sends, while
    // ESC [ 2 K and ESC [ J gain nothing.
    EXPECT_EQ(line.state.output,
              "\x1b[1;37;40m\x1b[2J\x1b[H"
              "art\x1b\x1b[2J\x1b[Hmore\x1b[2J\x1b[Hend\x1b[2K\x1b[J");
  }
}

TEST(CallerLine, Utf8CallerIsTranslatedBothWaysButATransferGetsTheRawBytes) {
  KitOnMemory line;
  line.kit.Charset().Use(CallerCharsetKind::kUtf8);
  line.kit.SendString("\xc9\xcd");
  EXPECT_EQ(line.state.output, "\u2554\u2550");

  line.state.input = "\xc3\xa7\xc3";
  // C3 A7 becomes 0x87, and the trailing C3 is held, so the next read gives 0 until A9 completes
  // it as 0x82.
  EXPECT_EQ(line.kit.ReadChar(), 0x87);
  EXPECT_EQ(line.kit.ReadChar(), 0);  // half a character: nothing yet
  line.state.input = "\xa9";
  EXPECT_EQ(line.kit.ReadChar(), 0x82);

  // A sender that starts before the door hands the line over loses nothing.
  line.state.input = "\xe2";
  EXPECT_EQ(line.kit.ReadChar(), 0);
  line.state.input = "**\x18" "B00\x8a";
  EXPECT_EQ(line.kit.CharWaiting(), 1);
  // The held E2 comes back first, ahead of the later bytes, and none of it is translated.
  EXPECT_EQ(line.kit.TakePendingInput(), "\xe2**\x18" "B00\x8a");
}

}  // namespace
}  // namespace mm
