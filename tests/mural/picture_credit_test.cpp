/*
 * Checks that PictureCredit builds a quoted title followed by "by" and the author from the SAUCE
 * record after a picture's Ctrl-Z, dropping whichever part is blank. Real art files and records
 * built by Signed go through the same table.
 */
#include "mural/picture_credit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/build_paths.h"
#include "support/door_process.h"
#include "support/sauce_record.h"

namespace mm {
namespace {

// Art, a Ctrl-Z and a SAUCE record naming `title` and `author`.
std::string Signed(const std::string& title, const std::string& author) {
  return test::SignedPicture("\x1b[1;31mart\r\n", title, author);
}

// Real art files are read from the source tree's fixtures, so they must be present in the
// checkout.
std::string Fixture(const char* name) {
  return test::ReadFileBytes(std::filesystem::path(test::SourceDir()) / "tests/fixtures/art" / name);
}

TEST(PictureCredit, NamesTheTitleAndTheAuthorTheRecordGives) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string credit;
  };
  for (const Case& c : {
           // A file without a record, and fields that are empty or only spaces, give an empty
           // credit. Each control byte becomes a space, so ESC and BEL in the title and CR in the
           // author turn into spaces. Bytes of code page 437 at 0x80 and up pass through
           // unchanged.
           Case{"real record", Fixture("bs-alove.ans"), "\"ansilove\" by burps"},
           Case{"real record, longer title", Fixture("cl-al05.ans"),
                "\"Ansilove - September 207\" by Cleaner"},
           Case{"no record", Fixture("cl-al02.ans"), ""},
           Case{"title only", Signed("Sunset", ""), "\"Sunset\""},
           Case{"author only", Signed("", "Ada"), "by Ada"},
           Case{"neither", Signed("", ""), ""},
           Case{"blank fields", Signed("     ", "   "), ""},
           Case{"control characters", Signed("a\x1b[2Jb\x07", "c\rd"), "\"a [2Jb \" by c d"},
           Case{"code page 437 kept", Signed("\xb0\xdb", "\x8e"), "\"\xb0\xdb\" by \x8e"},
       }) {
    EXPECT_EQ(PictureCredit(c.bytes), c.credit) << c.what;
  }
}

}  // namespace
}  // namespace mm
