/*
 * Tests TelnetDecoder and TelnetEncode. Decode strips telnet commands and sub-negotiations from
 * the wire and appends only the caller's data to its output. State is kept across calls, so
 * commands and returns split between reads are still recognised. Outside transfer mode CR NUL and
 * CR LF each become a single CR; transfer mode keeps them but still removes commands. A decoder
 * built to learn the terminal answers option offers through TakeReplies and records window size
 * and terminal type in Options. TelnetEncode doubles IAC, and in transfer mode encoding then
 * decoding gives back the original bytes.
 */
#include "platform/line/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mm {
namespace {

// Each int is truncated to a char, so the bytes 128 to 255 can be written as numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct DecodeCase {
  const char* name;
  std::vector<std::string> reads;  // the wire, as it arrives read by read
  bool transferMode;
  std::string expected;
};

class TelnetDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecodeTest, LeavesOnlyTheCallersData) {
  const DecodeCase& c = GetParam();
  TelnetDecoder decoder;
  // The mode is set before any bytes are decoded, and every read of a case goes to the same
  // decoder in order.
  decoder.SetTransferMode(c.transferMode);
  std::string out;
  for (const auto& read : c.reads) decoder.Decode(read, out);
  EXPECT_EQ(out, c.expected);
}

// Several cases split one sequence over reads: an IAC ending one read, its verb in the next and
// its option in a third; an escaped IAC and the closing IAC SE of a sub-negotiation in different
// reads; a CR at the end of one read with its LF at the start of the next. In CrCommandLf a
// command between CR and LF does not stop the LF from being swallowed. In TwoReturns the first CR
// is followed by another CR, so both stay.
INSTANTIATE_TEST_SUITE_P(
    Wire, TelnetDecodeTest,
    testing::Values(
        DecodeCase{"PlainText", {"Hello"}, false, "Hello"},
        DecodeCase{"NegotiationsConsumed",
                   {"a" + Bytes({255, 251, 1, 255, 253, 3, 255, 252, 24, 255, 254, 31}) + "b"},
                   false,
                   "ab"},
        DecodeCase{"NegotiationSplitAcrossReads",
                   {"x" + Bytes({255}), Bytes({253}), Bytes({1}) + "y"},
                   false,
                   "xy"},
        DecodeCase{"SubNegotiationConsumed",
                   {"[" + Bytes({255, 250, 24, 0}) + "ANSI" + Bytes({255, 240}) + "]"},
                   false,
                   "[]"},
        DecodeCase{
            "SubNegotiationSplitWithEscapedIac",
            {Bytes({255, 250, 31, 0, 80, 255}), Bytes({255, 0, 24, 255}), Bytes({240}) + "k"},
            false,
            "k"},
        DecodeCase{
            "EscapedIacIsData", {Bytes({'<', 255, 255, '>'})}, false, Bytes({'<', 255, '>'})},
        DecodeCase{"EscapedIacSplit", {Bytes({255}), Bytes({255})}, true, Bytes({255})},
        DecodeCase{
            "OtherCommandsDropped", {Bytes({'a', 255, 241, 'b', 255, 246, 'c'})}, false, "abc"},
        DecodeCase{"CrNulIsOneReturn", {Bytes({'y', '\r', 0, 'n'})}, false, "y\rn"},
        DecodeCase{"CrLfIsOneReturn", {"y\r\nn"}, false, "y\rn"},
        DecodeCase{"CrThenLfInNextRead", {"y\r", "\nn"}, false, "y\rn"},
        DecodeCase{"CrCommandLf", {"y\r" + Bytes({255, 241}) + "\n"}, false, "y\r"},
        DecodeCase{"TwoReturns", {"\r\r\n"}, false, "\r\r"},
        DecodeCase{"LoneLfKept", {"a\nb"}, false, "a\nb"},
        DecodeCase{"TransferKeepsCrNulAndCrLf",
                   {Bytes({'\r', 0, '\r', '\n', 255, 255})},
                   true,
                   Bytes({'\r', 0, '\r', '\n', 255})},
        DecodeCase{
            "TransferStillConsumesCommands", {Bytes({1, 255, 251, 0, 2})}, true, Bytes({1, 2})}),
    [](const testing::TestParamInfo<DecodeCase>& caseInfo) {
      // The gtest parameter name comes from the case's name field, so every name must be unique
      // and a valid identifier.
      return std::string(caseInfo.param.name);
    });

// The CR was already written to out when it arrived; after the switch the pending return is
// forgotten, so the NUL that follows is data and is not swallowed.
TEST(TelnetDecoder, LeavingTransferModeForgetsAPendingReturn) {
  TelnetDecoder decoder;
  std::string out;
  decoder.Decode("\r", out);
  decoder.SetTransferMode(true);
  decoder.Decode(std::string(1, '\0'), out);
  EXPECT_EQ(out, std::string("\r") + '\0');
}

TEST(TelnetEncode, DoublesEveryIac) {
  // Every 255 is doubled, including two in a row, which become four.
  EXPECT_EQ(TelnetEncode(Bytes({'a', 255, 'b', 255, 255})),
            Bytes({'a', 255, 255, 'b', 255, 255, 255, 255}));
  EXPECT_EQ(TelnetEncode("\r\n\x1b[0m"), "\r\n\x1b[0m");
  EXPECT_EQ(TelnetEncode(""), "");
}

// Encodes all 256 byte values and decodes the wire in 7-byte reads, boundaries that do not line up
// with the data, expecting the same bytes back.
TEST(TelnetCodec, EncodedDataDecodesBackInTransferMode) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  TelnetDecoder decoder;
  decoder.SetTransferMode(true);
  std::string out;
  std::string wire = TelnetEncode(all);
  for (std::size_t i = 0; i < wire.size(); i += 7) decoder.Decode(wire.substr(i, 7), out);
  EXPECT_EQ(out, all);
}

}  // namespace
}  // namespace mm

namespace mm {
namespace {

struct NegotiationCase {
  const char* name;
  std::string fromClient;
  // Door and launcher answer some offers differently, so each case gives both expected replies.
  std::string door;      // what the door's line answers (it learns the caller's terminal)
  std::string launcher;  // what the launcher answers (it does not)
};

// Telnet command and option byte values used to spell out the test traffic.
constexpr int kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250, kSe = 240;
constexpr int kBinary = 0, kEcho = 1, kSga = 3, kLogout = 18, kTtype = 24, kNaws = 31;
constexpr int kAuth = 37, kNewEnviron = 39;

// A three-byte command: IAC, the verb, then the option.
std::string Cmd(int verb, int option) { return Bytes({kIac, verb, option}); }
// Terminal-type sub-negotiation with 1 after the option: the request sent to ask the client for
// its terminal's name.
const std::string kTtypeSend = Bytes({kIac, kSb, kTtype, 1, kIac, kSe});

// What C-Kermit and BSD telnet offer on connecting, one offer at a time: every offer gets
// exactly one answer.
class TelnetNegotiationTest : public testing::TestWithParam<NegotiationCase> {};

// Each offer goes to a door decoder and to a launcher decoder; neither may emit data for it. The
// offer is then sent again. A three-byte DONT or WONT reply counts as refused and must be
// repeated; any other reply must not be. For WillNaws the launcher's IAC DONT NAWS is repeated,
// the door's IAC DO NAWS is not, and the door's nine-byte reply to WillTtype is not a refusal.
TEST_P(TelnetNegotiationTest, AnswersEachOfferOnce) {
  const NegotiationCase& c = GetParam();
  for (bool learns : {true, false}) {
    SCOPED_TRACE(learns ? "door" : "launcher");
    TelnetDecoder decoder(learns);
    std::string data;
    decoder.Decode(c.fromClient, data);
    EXPECT_EQ(data, "");
    EXPECT_EQ(decoder.TakeReplies(), learns ? c.door : c.launcher);
    // The same offer again: an agreed one is not answered twice; a refused one is a new
    // request, refused again.
    const std::string first = learns ? c.door : c.launcher;
    const bool refused = first.size() == 3 && (static_cast<unsigned char>(first[1]) == kDont ||
                                               static_cast<unsigned char>(first[1]) == kWont);
    decoder.Decode(c.fromClient, data);
    EXPECT_EQ(decoder.TakeReplies(), refused ? first : "");
  }
}

// Only the door agrees to NAWS and TTYPE, asking for the type at once; both refuse NEW-ENVIRON,
// authentication and LOGOUT and agree to ECHO, SGA and BINARY. Refusals of options that were never
// on get an empty reply, and so nothing on the repeat either.
INSTANTIATE_TEST_SUITE_P(
    Offers, TelnetNegotiationTest,
    testing::Values(
        NegotiationCase{"WillNaws", Cmd(kWill, kNaws), Cmd(kDo, kNaws), Cmd(kDont, kNaws)},
        NegotiationCase{"WillTtype", Cmd(kWill, kTtype), Cmd(kDo, kTtype) + kTtypeSend,
                        Cmd(kDont, kTtype)},
        NegotiationCase{"WillNewEnviron", Cmd(kWill, kNewEnviron), Cmd(kDont, kNewEnviron),
                        Cmd(kDont, kNewEnviron)},
        NegotiationCase{"WillAuthentication", Cmd(kWill, kAuth), Cmd(kDont, kAuth),
                        Cmd(kDont, kAuth)},
        NegotiationCase{"DoLogout", Cmd(kDo, kLogout), Cmd(kWont, kLogout), Cmd(kWont, kLogout)},
        NegotiationCase{"DoEcho", Cmd(kDo, kEcho), Cmd(kWill, kEcho), Cmd(kWill, kEcho)},
        NegotiationCase{"DoSga", Cmd(kDo, kSga), Cmd(kWill, kSga), Cmd(kWill, kSga)},
        NegotiationCase{"WillBinary", Cmd(kWill, kBinary), Cmd(kDo, kBinary), Cmd(kDo, kBinary)},
        NegotiationCase{"WillEchoRefused", Cmd(kWill, kEcho), Cmd(kDont, kEcho),
                        Cmd(kDont, kEcho)},
        NegotiationCase{"RefusalsOfWhatWasNeverOnNeedNoAnswer",
                        Cmd(kWont, kNaws) + Cmd(kDont, kEcho), "", ""}),
    [](const testing::TestParamInfo<NegotiationCase>& caseInfo) {
      return std::string(caseInfo.param.name);
    });

// Opening returns the decoder's own DO requests; it must be called before the WILLs so the decoder
// knows they answer its requests.
TEST(TelnetOptions, AnswersToOurOwnRequestsAreNotAnsweredAgain) {
  TelnetDecoder decoder(true);
  std::string opening = decoder.Options().Opening();
  EXPECT_EQ(opening, Cmd(kDo, kNaws) + Cmd(kDo, kTtype));
  std::string data;
  decoder.Decode(Cmd(kWill, kNaws) + Cmd(kWill, kTtype), data);
  // Only the request for the type's name follows; no DO goes back for the WILLs.
  EXPECT_EQ(decoder.TakeReplies(), kTtypeSend);
  // A client turning an agreed option off is acknowledged once.
  decoder.Decode(Cmd(kWont, kNaws) + Cmd(kWont, kNaws), data);
  EXPECT_EQ(decoder.TakeReplies(), Cmd(kDont, kNaws));
}

// Opening is called for its effect of recording the decoder's requests; its bytes are dropped.
TEST(TelnetOptions, LearnsWindowSizeAndTerminalTypeOnceAgreed) {
  TelnetDecoder decoder(true);
  decoder.Options().Opening();
  std::string data;
  // Before the client agreed, its sub-negotiation is not believed.
  decoder.Decode(Bytes({kIac, kSb, kNaws, 0, 80, 0, 50, kIac, kSe}), data);
  EXPECT_EQ(decoder.Options().Rows(), 0);
  decoder.Decode(Cmd(kWill, kNaws) + Cmd(kWill, kTtype), data);
  // 132 x 255: the 255 of the height comes doubled.
  decoder.Decode(Bytes({kIac, kSb, kNaws, 0, 132, 0, 255, 255, kIac, kSe}), data);
  decoder.Decode(Bytes({kIac, kSb, kTtype, 0}) + "XTERM-256COLOR" + Bytes({kIac, kSe}) + "k",
                 data);
  EXPECT_EQ(data, "k");
  EXPECT_EQ(decoder.Options().Columns(), 132);
  EXPECT_EQ(decoder.Options().Rows(), 255);
  EXPECT_EQ(decoder.Options().TerminalType(), "XTERM-256COLOR");
  // TakeNews reports once that learned values changed, then resets.
  EXPECT_TRUE(decoder.Options().TakeNews());
  EXPECT_FALSE(decoder.Options().TakeNews());
}

// What a hostile client sends about its terminal is bounded and never taken as text.
TEST(TelnetOptions, HostileSubNegotiationsAreNotBelieved) {
  TelnetDecoder decoder(true);
  decoder.Options().Opening();
  std::string data;
  decoder.Decode(Cmd(kWill, kNaws) + Cmd(kWill, kTtype), data);
  // Both dimensions are 0x7fff, which is rejected and leaves Rows at 0.
  decoder.Decode(Bytes({kIac, kSb, kNaws, 0x7f, 0xff, 0x7f, 0xff, kIac, kSe}), data);
  EXPECT_EQ(decoder.Options().Rows(), 0);
  // A type containing an escape sequence, and one of 100000 bytes, are both rejected, and none of
  // their bytes leak into data.
  decoder.Decode(Bytes({kIac, kSb, kTtype, 0}) + "vt\x1b[2J" + Bytes({kIac, kSe}), data);
  EXPECT_EQ(decoder.Options().TerminalType(), "");
  decoder.Decode(Bytes({kIac, kSb, kTtype, 0}) + std::string(100000, 'A') + Bytes({kIac, kSe}),
                 data);
  EXPECT_EQ(decoder.Options().TerminalType(), "");
  EXPECT_EQ(data, "");
  // After the rejected sub-negotiations the decoder still delivers ordinary data.
  decoder.Decode("after", data);
  EXPECT_EQ(data, "after");
}

}  // namespace
}  // namespace mm
