// Blink as a bright background for a terminal that would only blink.
#include "display/ice_colours.h"

#include <gtest/gtest.h>

namespace mm {
namespace {

TEST(IceColours, BlinkBecomesABrightBackgroundAndNothingBlinks) {
  struct Case {
    const char* what;
    std::string art, sent;
  };
  // Blink (5) is dropped and the background 4x is sent as the bright 10x. Blink with no background
  // yet sends 100, and 25 turns blink off and resends the plain background. An empty "\x1b[m" is
  // written out as "\x1b[0m".
  for (const Case& c : {
           Case{"blink with a background", "\x1b[5;44mX", "\x1b[104mX"},
           Case{"bright black under blink", "\x1b[0;5;30;40mX", "\x1b[0;30;100mX"},
           Case{"blink, then the background", "\x1b[5m\x1b[46mX", "\x1b[100m\x1b[106mX"},
           Case{"foreground and bold kept", "\x1b[1;5;33;41mX", "\x1b[1;33;101mX"},
           Case{"no blink: unchanged", "\x1b[1;33;41mX\x1b[0m", "\x1b[1;33;41mX\x1b[0m"},
           Case{"blink off again", "\x1b[5;42mX\x1b[25mY", "\x1b[102mX\x1b[42mY"},
           Case{"reset after blink", "\x1b[5;42mX\x1b[0mY", "\x1b[102mX\x1b[0mY"},
           Case{"other sequences untouched", "\x1b[5;44m\x1b[3C\x1b[2JX",
                "\x1b[104m\x1b[3C\x1b[2JX"},
           Case{"an empty reset", "\x1b[mX", "\x1b[0mX"},
       }) {
    // A fresh rewriter for each case, so no blink or colour state carries over between cases.
    IceRewriter rewriter;
    EXPECT_EQ(rewriter.Rewrite(c.art), c.sent) << c.what;
  }
}

// The rewriter keeps blink on across calls: a foreground change passes unchanged, while a later
// background 45 still becomes 105.
TEST(IceColours, ColoursCarryFromOneCallToTheNext) {
  IceRewriter rewriter;
  EXPECT_EQ(rewriter.Rewrite("\x1b[5;43mA"), "\x1b[103mA");
  EXPECT_EQ(rewriter.Rewrite("\x1b[31mB"), "\x1b[31mB");
  EXPECT_EQ(rewriter.Rewrite("\x1b[45mC"), "\x1b[105mC");
}

}  // namespace
}  // namespace mm
