// The arguments of "export": the page's title and the base of its links, and every bad one
// refused with a message before anything is written.
#include "export/export_options.h"

#include <gtest/gtest.h>

#include "mural/admin/tool_failure.h"
#include "support/gallery_builder.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

// One accepted argument list with the title and base URL it must give; the output folder is
// expected to be "out" in every case.
struct GoodCase {
  std::vector<std::string> args;
  std::string title, baseUrl;
};

// Options may come before or after OUTDIR. Without --title the title is "MURALMAKER gallery". A
// base URL gets a trailing slash appended when it lacks one, while the scheme's case, the port, an
// IPv6 host and percent escapes pass unchanged. The title is kept raw, with its HTML specials
// included.
TEST(ExportOptionsTest, TitleAndBaseUrlTakenAsGiven) {
  const std::vector<GoodCase> cases = {
      {{"out"}, "MURALMAKER gallery", ""},
      {{"out", "--title", "The Cave <BBS> & \"Co\""}, "The Cave <BBS> & \"Co\"", ""},
      {{"--title", "Böard ✨", "out"}, "Böard ✨", ""},
      {{"out", "--base-url", "https://art.example.org/mural"}, "MURALMAKER gallery",
       "https://art.example.org/mural/"},
      {{"--base-url", "HTTP://example.org:8080/", "out"}, "MURALMAKER gallery",
       "HTTP://example.org:8080/"},
      {{"--base-url", "http://[::1]/a%20b/", "out"}, "MURALMAKER gallery",
       "http://[::1]/a%20b/"},
  };
  for (const auto& c : cases) {
    ExportOptions options = ParseExportOptions(c.args);
    EXPECT_EQ(options.outDir, "out");
    EXPECT_EQ(options.page.title, c.title);
    EXPECT_EQ(options.page.baseUrl, c.baseUrl);
  }
}

struct BadCase {
  std::vector<std::string> args;
  std::string message;
};

// Refused base URLs are non-http schemes, scheme-relative and hostless ones, and ones with quotes,
// angle brackets, spaces, a query, a fragment or CR LF. Refused titles are empty, blank or hold
// ESC, a C1 code written in UTF-8, or a lone non-UTF-8 byte.
TEST(ExportOptionsTest, BadArgumentsAreRefusedWithAReason) {
  const std::string notUrl = "is not an http:// or https:// address";
  const std::string badTitle = "--title must be UTF-8 text, not empty, without control characters";
  const std::vector<BadCase> cases = {
      {{"out", "--base-url", "javascript:alert(1)"}, notUrl},
      {{"out", "--base-url", "ftp://example.org/"}, notUrl},
      {{"out", "--base-url", "//example.org/"}, notUrl},
      {{"out", "--base-url", "https://"}, notUrl},
      {{"out", "--base-url", "http:///path"}, notUrl},
      {{"out", "--base-url", "https://example.org/\"onmouseover=\"x"}, notUrl},
      {{"out", "--base-url", "https://example.org/<b>"}, notUrl},
      {{"out", "--base-url", "https://example.org/a b"}, notUrl},
      {{"out", "--base-url", "https://example.org/?page="}, notUrl},
      {{"out", "--base-url", "https://example.org/#top"}, notUrl},
      {{"out", "--base-url", "https://example.org/\r\nX: y"}, notUrl},
      {{"out", "--title", ""}, badTitle},
      {{"out", "--title", "   "}, badTitle},
      {{"out", "--title", "a\x1b[2Jb"}, badTitle},
      {{"out", "--title", "a\xc2\x9b" "2J"}, badTitle},
      {{"out", "--title", "caf\xe9"}, badTitle},
      {{"out", "--title"}, "--title needs a value"},
      {{"out", "--title", "a", "--title", "b"}, "--title given twice"},
      {{"out", "--colour", "red"}, "unknown option \"--colour\""},
      {{"out", "more"}, "give one OUTDIR"},
      {{"--title", "a"}, "give one OUTDIR"},
  };
  // Each case must throw ToolFailure; if the call returns, ADD_FAILURE records it and the loop
  // goes on to the next case.
  for (const auto& c : cases) {
    try {
      ParseExportOptions(c.args);
      ADD_FAILURE() << "accepted: " << testing::PrintToString(c.args);
    } catch (const ToolFailure& failure) {
      // The message only has to contain the expected text, so it may carry more around it.
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
          << failure.what();
    }
  }
}

TEST(ExportOptionsTest, TheBoardNameOfADoorConfigurationIsTheDefaultTitle) {
  test::TempDir dir;
  // As a board writes it: CR LF lines, CP437 (0x81 is u with two dots).
  test::WriteAll(dir / "MURAL.CFG", "C:\\BBS\\DOOR.SYS\r\n  The K\x81hle Cave  \r\nJo\r\nSysop\r\n");
  // Only two lines, which is too few: reading it must fail at the end of the input.
  test::WriteAll(dir / "SHORT.CFG", "C:\\BBS\\DOOR.SYS\r\nName\r\n");
  test::WriteAll(dir / "BLANK.CFG", "C:\\BBS\\DOOR.SYS\r\n   \r\nJo\r\nSysop\r\n");
  std::string config = (dir / "MURAL.CFG").string();
  EXPECT_EQ(ParseExportOptions({"out", "--config", config}).page.title, "The Kühle Cave");
  EXPECT_EQ(ParseExportOptions({"--title", "Mine", "--config", config, "out"}).page.title,
            "Mine");

  // A missing file, a file that is too short and a blank board name each give their own message,
  // prefixed with the file name.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {(dir / "NONE.CFG").string(), "NONE.CFG: File not found (error 53)"},
      {(dir / "SHORT.CFG").string(), "SHORT.CFG: Input Past End (error 62)"},
      {(dir / "BLANK.CFG").string(), "BLANK.CFG: line 2 (the board's name) is empty"},
  };
  for (const auto& [file, message] : bad) {
    try {
      ParseExportOptions({"out", "--config", file});
      ADD_FAILURE() << "accepted " << file;
    } catch (const ToolFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(message), std::string::npos) << failure.what();
    }
  }
}

}  // namespace
}  // namespace mm
