// A door the board cannot start properly tells the sysop which file is wrong and why: in
// LINTEL.ERR after the error line, and on standard error unless that is the caller's line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/pty_door.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

struct FailureCase {
  std::string label;
  std::function<fs::path(const fs::path& board)> prepare;  // returns the configuration's path
  std::string detail;  // what the sysop is told; {BOARD} stands for the board's folder
};

std::string WithBoard(std::string text, const fs::path& board) {
  for (std::size_t at; (at = text.find("{BOARD}")) != std::string::npos;) {
    text.replace(at, 7, board.string());
  }
  return text;
}

// A configuration whose first line is `dropLine`.
fs::path ConfigNaming(const fs::path& board, const std::string& dropLine) {
  WriteDosLines(board / "mural.cfg", {dropLine, "Board", "Jane", "Doe"});
  return board / "mural.cfg";
}

const std::vector<FailureCase> kFailures = {
    {"missing configuration", [](const fs::path& board) { return board / "none.cfg"; },
     R"(configuration file "{BOARD}/none.cfg" ({BOARD}/none.cfg): No such file or directory)"},
    // Configuration line 1 as written, and the path the door looked for.
    {"missing drop file",
     [](const fs::path& board) { return ConfigNaming(board, "C:\\BBS\\NODE7\\DOOR.SYS"); },
     R"(drop file "C:\BBS\NODE7\DOOR.SYS" (/BBS/NODE7/DOOR.SYS): No such file or directory)"},
    {"drop file a directory",
     [](const fs::path& board) {
       fs::create_directory(board / "door.sys");
       return ConfigNaming(board, (board / "door.sys").string());
     },
     R"(drop file "{BOARD}/door.sys" ({BOARD}/door.sys): Is a directory)"},
};

class StartupFailure : public ::testing::Test {
 protected:
  TempDir board_;
  TempDir gallery_;
};

TEST_F(StartupFailure, EachNamesTheFileAndTheReasonInTheLogAndOnStandardError) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.label);
    TempDir board;
    TempDir gallery;
    fs::path config = c.prepare(board.path());
    // Started in the board's folder; MURAL_GALLERY sends it to the gallery.
    DoorProcess door({.args = {config.string(), "/FD"},
                      .cwd = board.path(),
                      .env = {{"MURAL_GALLERY", gallery.path().string()}}});
    EXPECT_EQ(door.WaitExit(30000), 0);
    const std::string detail = WithBoard(c.detail, board.path());
    std::vector<std::string> log = ReadDosLines(gallery / "LINTEL.ERR");
    ASSERT_EQ(log.size(), 2U) << ReadFileBytes(gallery / "LINTEL.ERR");
    EXPECT_TRUE(log[0].starts_with("Lintel: ERROR #  53  in Line")) << log[0];
    EXPECT_EQ(log[1], "  " + detail);
    EXPECT_EQ(door.StderrText(), "muralmaker: " + detail + "\n");
    EXPECT_FALSE(fs::exists(board / "LINTEL.ERR"));
  }
}

// Ends the start-up chooses itself log no error, but the sysop still hears why.
TEST_F(StartupFailure, EndsWithoutAnErrorLineStillSayWhyOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string told;
  };
  const std::vector<Case> cases = {
      {{}, "muralmaker: no configuration file named on the command line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    DoorProcess door({.args = c.args, .cwd = gallery_.path()});
    EXPECT_EQ(door.WaitExit(30000), 0);
    EXPECT_EQ(door.StderrText(), c.told);
    EXPECT_FALSE(fs::exists(gallery_ / "LINTEL.ERR"));
  }
}

// A board that names a drop file the door does not know meant a caller to be served: the
// door logs it, tells the sysop and exits with code 1.
TEST_F(StartupFailure, AnUnknownDropFileNameIsLoggedAndEndsWithExitCodeOne) {
  const std::string told =
      "drop file \"C:\\BBS\\CHAIN.TXT\": not a drop file the door reads (its name says which "
      "kind)";
  DoorProcess door({.args = {ConfigNaming(board_.path(), "C:\\BBS\\CHAIN.TXT").string(), "/FD"},
                    .cwd = gallery_.path()});
  EXPECT_EQ(door.WaitExit(30000), 1);
  EXPECT_EQ(door.StderrText(), "muralmaker: " + told + "\n");
  std::vector<std::string> log = ReadDosLines(gallery_ / "LINTEL.ERR");
  ASSERT_EQ(log.size(), 2U);
  EXPECT_TRUE(log[0].starts_with("Lintel: ERROR #  64  in Line")) << log[0];
  EXPECT_EQ(log[1], "  " + told);
  EXPECT_EQ(door.Output(), "");
}

TEST_F(StartupFailure, AGalleryFolderThatCannotBeUsedEndsTheDoorWithAnError) {
  fs::path config = WriteBoardFiles(board_.path(), "door.sys", RemoteDoorSysLines());
  fs::path missing = gallery_ / "gone";
  DoorProcess door({.args = {config.string(), "/FD"},
                    .cwd = board_.path(),
                    .env = {{"MURAL_GALLERY", missing.string()}}});
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_EQ(door.StderrText(), "muralmaker: gallery folder \"" + missing.string() +
                                   "\" (MURAL_GALLERY): No such file or directory\n");
  EXPECT_EQ(door.Output(), "");  // the caller sees nothing
}

TEST_F(StartupFailure, UnderAPtyWhoseErrorsReachTheCallerNothingExtraIsSent) {
  fs::path config = ConfigNaming(board_.path(), "C:\\BBS\\NODE7\\DOOR.SYS");
  PtyDoor door(gallery_.path(), {config.string(), "/FD"}, /*errorsOnTerminal=*/true);
  EXPECT_EQ(door.WaitExit(30000), 0);
  EXPECT_EQ(door.Output().find("muralmaker:"), std::string::npos) << door.Output();
  EXPECT_EQ(door.Output().find("No such file"), std::string::npos) << door.Output();
  std::vector<std::string> log = ReadDosLines(gallery_ / "LINTEL.ERR");
  ASSERT_EQ(log.size(), 2U);
  EXPECT_NE(log[1].find("No such file or directory"), std::string::npos) << log[1];
}

TEST_F(StartupFailure, MuralGalleryIsTheFolderTheCallRunsIn) {
  WriteGallery(gallery_.path(), {{"Sunset", "sun1", "3", "PICTURE ONE\r\n"}});
  fs::path config = WriteBoardFiles(board_.path(), "door.sys", RemoteDoorSysLines());
  DoorProcess door({.args = {config.string(), "/FD"},
                    .cwd = board_.path(),
                    .env = {{"MURAL_GALLERY", gallery_.path().string()}}});
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("C");
  ASSERT_TRUE(Step(door, "to view", "1\r"));
  EXPECT_TRUE(door.Expect("PICTURE ONE")) << door.SinceMark();
}

}  // namespace
}  // namespace mm::test
