#include "platform/line/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mm {
namespace {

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
  decoder.SetTransferMode(c.transferMode);
  std::string out;
  for (const auto& read : c.reads) decoder.Decode(read, out);
  EXPECT_EQ(out, c.expected);
}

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
      return std::string(caseInfo.param.name);
    });

TEST(TelnetDecoder, LeavingTransferModeForgetsAPendingReturn) {
  TelnetDecoder decoder;
  std::string out;
  decoder.Decode("\r", out);
  decoder.SetTransferMode(true);
  decoder.Decode(std::string(1, '\0'), out);
  EXPECT_EQ(out, std::string("\r") + '\0');
}

TEST(TelnetEncode, DoublesEveryIac) {
  EXPECT_EQ(TelnetEncode(Bytes({'a', 255, 'b', 255, 255})),
            Bytes({'a', 255, 255, 'b', 255, 255, 255, 255}));
  EXPECT_EQ(TelnetEncode("\r\n\x1b[0m"), "\r\n\x1b[0m");
  EXPECT_EQ(TelnetEncode(""), "");
}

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
