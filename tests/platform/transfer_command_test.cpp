/*
 * Tests ReceiverArguments, which turns a door's dsz command line into a receiver call or refuses
 * it. An accepted line yields a protocol letter, the upload name, an argv for the lrzsz receiver
 * and whether its messages are discarded. Every other line, including near misses of the accepted
 * ones, yields no value.
 */
#include "platform/transfer/transfer_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mm {
namespace {

// One accepted command line and the call it must produce.
struct AcceptedCase {
  std::string text;
  char protocol;
  std::string fileName;
  // Only rx gets the name, after "--" so a name such as "-U" is never read as an option; rb and rz
  // get just the restricted flags and take the name the sender offers.
  std::vector<std::string> argv;
  // True in these cases exactly when the line ends in "> NUL"; the "port 12" line without it gives
  // false.
  bool discard;
};

TEST(ReceiverArgumentsTest, TheDoorsCommandLinesBecomeRestrictedReceivers) {
  const std::vector<AcceptedCase> cases = {
      {"dsz port 2 pB4096 rx -c SUNSET> NUL",
       'X',
       "SUNSET",
       {"rx", "--restricted", "--restricted", "-c", "--", "SUNSET"},
       true},
      {"dsz port 1 rb -c -k SUNSET> NUL",
       'Y',
       "SUNSET",
       {"rb", "--restricted", "--restricted"},
       true},
      {"dsz port 4 ha bo pB4096 estimate 0 z rz my_pic1> NUL",
       'Z',
       "my_pic1",
       {"rz", "--restricted", "--restricted"},
       true},
      {"dsz port 12 rb -c -k A", 'Y', "A", {"rb", "--restricted", "--restricted"}, false},
      // Any DOS name: an extension and the symbols DOS allows.
      {"dsz port 2 pB4096 rx -c PIC.ANS> NUL",
       'X',
       "PIC.ANS",
       {"rx", "--restricted", "--restricted", "-c", "--", "PIC.ANS"},
       true},
      {"dsz port 1 rb -c -k A'B$(X)~> NUL", 'Y', "A'B$(X)~", {"rb", "--restricted", "--restricted"},
       true},
      // A name that looks like an option stays a name.
      {"dsz port 2 pB4096 rx -c -U> NUL",
       'X',
       "-U",
       {"rx", "--restricted", "--restricted", "-c", "--", "-U"},
       true},
  };
  // SCOPED_TRACE tags any failure with the command line, since all cases share one test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto call = ReceiverArguments(c.text);
    // ASSERT stops this case at a refusal, so the dereferences below never touch an empty
    // optional.
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->protocol, c.protocol);
    EXPECT_EQ(call->fileName, c.fileName);
    EXPECT_EQ(call->argv, c.argv);
    EXPECT_EQ(call->discardMessages, c.discard);
  }
}

// Refused forms include paths, shell separators, a space in the name, a lowercase name, an empty
// name, text after the redirect, a doubled redirect, a missing or non-numeric port, a sender
// command, an extra option and uppercase command words.
TEST(ReceiverArgumentsTest, AnythingElseIsRefused) {
  const std::vector<std::string> refused = {
      "",
      "rm -rf /",
      "dsz port 2 pB4096 rx -c ../x> NUL",
      "dsz port 2 pB4096 rx -c /etc/passwd> NUL",
      "dsz port 2 pB4096 rx -c SUN;ls> NUL",
      "dsz port 2 pB4096 rx -c SUN SET> NUL",
      "dsz port 2 pB4096 rx -c mural.dat> NUL",
      "dsz port 2 pB4096 rx -c VOTERS.DAT> NUL",
      "dsz port 2 pB4096 rx -c PIC.ANSI> NUL",
      "dsz port 2 pB4096 rx -c PIC..AN> NUL",
      "dsz port 2 rb -c -k > NUL",
      "dsz port 2 rb -c -k NINECHARS> NUL",
      "dsz port 2 rb -c -k SUNSET> NUL; rm x",
      "dsz port 2 rb -c -k SUNSET> NUL> NUL",
      "dsz port  rb -c -k SUNSET> NUL",
      "dsz port x rb -c -k SUNSET> NUL",
      "dsz port 2 sz -c SUNSET> NUL",
      "dsz port 2 rb -c -k -C SUNSET> NUL",
      "DSZ PORT 2 RB -C -K SUNSET> NUL",
      "dsz port 2 rb -c -k \xc3\xa9t\xc3\xa9> NUL",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReceiverArguments(text).has_value());
  }
}

}  // namespace
}  // namespace mm
