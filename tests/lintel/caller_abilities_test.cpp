// How iCE art reaches a caller, from what the caller's terminal told the door.
#include "lintel/caller_abilities.h"

#include <gtest/gtest.h>

#include "support/test_door.h"

namespace mm {
namespace {

// Each case sets the terminal's attribute reply, the telnet terminal type and the charset in use.
// IceShowingFor must pick bright mode for the SyncTERM reply or type, a rewrite for the xterm
// reply or type or for a UTF-8 charset, and the art as sent for the rest.
TEST(CallerAbilities, IceArtReachesEachTerminalAsItCanShowIt) {
  struct Case {
    const char* what;
    std::string attributes, type;
    CallerCharsetKind charset;
    IceShowing expected;
  };
  using Kind = CallerCharsetKind;
  const std::string cterm = "\x1b[=67;84;101;114;109;1;319c";
  for (const Case& c : {
           Case{"SyncTERM", cterm, "", Kind::kCp437, IceShowing::kBrightMode},
           Case{"SyncTERM by telnet type", "", "syncterm", Kind::kCp437, IceShowing::kBrightMode},
           Case{"xterm answering", "\x1b[?64;1;2c", "", Kind::kCp437, IceShowing::kRewritten},
           Case{"a UTF-8 terminal", "", "", Kind::kUtf8, IceShowing::kRewritten},
           Case{"xterm by telnet type", "", "XTERM-256COLOR", Kind::kCp437, IceShowing::kRewritten},
           Case{"a PC's terminal program", "", "", Kind::kCp437, IceShowing::kAsSent},
           Case{"a terminal calling itself ANSI", "", "ANSI", Kind::kCp437, IceShowing::kAsSent},
       }) {
    // A fresh door for each case, so no setting carries over into the next one.
    test::TestDoor t;
    t.OpenLine();
    t.kit.Terminal().attributes = c.attributes;
    t.kit.Terminal().type = c.type;
    t.kit.Charset().Use(c.charset);
    EXPECT_EQ(IceShowingFor(t.kit), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace mm
