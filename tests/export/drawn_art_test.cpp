/*
 * Tests that BoundArt cuts ANSI art whose canvas would grow too large, keeping the bytes that fit,
 * setting the cut flag and taking the width from a SAUCE record when one is present. WithSauce and
 * Lines build the inputs, and each BoundCase pairs its bytes with the expected kept length, cut
 * flag and columns.
 */
#include "export/drawn_art.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace mm {
namespace {

// A SAUCE record for ANSI art `columns` wide, behind its Ctrl-Z.
std::string WithSauce(const std::string& art, int columns) {
  // Bytes 94 and 95 give the data and file type, and bytes 96 and 97 give the width low byte
  // first; for example, 160 becomes 0xA0 then 0x00.
  std::string record(128, '\0');
  record.replace(0, 7, "SAUCE00");
  record[94] = 1;  // character art
  record[95] = 1;  // ANSi
  record[96] = static_cast<char>(columns & 0xff);
  record[97] = static_cast<char>(columns >> 8);
  return art + "\x1a" + record;
}

// Each row is 5 bytes, so Lines(2000) is 10000 bytes, the kept size expected at the cap.
std::string Lines(int count) {
  std::string art;
  for (int i = 0; i < count; ++i) art += "row\r\n";
  return art;
}

struct BoundCase {
  const char* what;
  std::string bytes;
  std::size_t kept;  // bytes of art left to draw
  bool cut;
  int columns;
};

class BoundArtTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundArtTest, KeepsWhatFitsAndSaysWhenItCut) {
  DrawnArt drawn = BoundArt(GetParam().bytes);
  EXPECT_EQ(drawn.art.size(), GetParam().kept);
  EXPECT_EQ(drawn.cut, GetParam().cut);
  EXPECT_EQ(drawn.columns, GetParam().columns);
}

// In the cleared-screens case both halves are kept: 1500 rows of 5 bytes twice is 15000 bytes,
// plus the 4 bytes of the clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundArtTest,
    ::testing::Values(
        // 140 bytes with SAUCE: a canvas of 14,001 rows and 1,000 columns asked for.
        BoundCase{"hostile", WithSauce("X\x1b[14000BX", 1000), 9, true, 80},
        BoundCase{"hostile with a blank in the number", "X\x1b[ 14000BX", 10, true, 80},
        BoundCase{"far cursor position", "\x1b[2000000000;1HX", 15, true, 80},
        BoundCase{"exactly the cap", Lines(2000), 2000 * 5, false, 80},
        BoundCase{"one row past the cap", Lines(2001), 2000 * 5, true, 80},
        BoundCase{"screens cleared in between", Lines(1500) + "\x1b[2J" + Lines(1500),
                  1500 * 10 + 4, false, 80},
        BoundCase{"wrapped at the SAUCE width", WithSauce(std::string(160 * 2001, 'W'), 160),
                  160 * 2000, true, 160},
        BoundCase{"an ordinary picture", WithSauce("\x1b[1;33mhi\r\n", 80), 11, false, 80}),
    [](const auto& testCase) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // '_'.
      std::string name = testCase.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace mm
