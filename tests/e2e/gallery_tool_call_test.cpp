// muralmaker-gallery run on a gallery folder, then the door on the same folder: the caller
// sees exactly what the sysop's tool made.
#include <gtest/gtest.h>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/pty_door.h"
#include "e2e/screen_rows.h"
#include "e2e/sysop_terminal.h"
#include "support/build_paths.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "mural/gallery_items.h"
#include "mural/password.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Resolves the name against the source tree, not the test's working directory, so the tool can
// open the fixture wherever the test runs.
std::string ArtFixture(const std::string& name) {
  return (std::filesystem::path(SourceDir()) / "tests/fixtures/art" / name).string();
}

// Each test gets a fresh temporary folder holding a three-record gallery and a board's remote
// door.sys, and the sysop's tool and the door are pointed at the same gallery folder.
class GalleryToolCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    // The tests below rely on what this builds: records named Art 1 to Art 3, record n holding n
    // votes, 25-byte pictures, and slot 1 opened by the password pw.
    BuildGallery(gallery(), GallerySpec{"", 3, {}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  // Runs the tool on this gallery with input piped in rather than typed at a terminal, so it never
  // prompts; the empty stderr on the password run shows this.
  ToolResult Tool(std::vector<std::string> args, const std::string& input = "") {
    return RunGalleryTool(gallery(), std::move(args), input);
  }

  TempDir dir_;
  std::filesystem::path config_;
};

TEST_F(GalleryToolCallTest, TheDoorShowsWhatTheToolMade) {
  // The fake clock fixes the upload time that list prints, and the piped line becomes the new
  // slot's password, which the door accepts later on.
  ToolResult added = RunGalleryTool(
      UnderFakeTime(GalleryToolOptions(gallery(), {"add", ArtFixture("bs-ansilove.ans"), "Tool Pick"}),
                    "@2026-12-01 21:00:00"),
      "toolpw\n");
  ASSERT_EQ(added.code, 0) << added.err;
  // With three records the new one lands in slot 4; once slot 2 is removed, it moves down to slot
  // 3.
  EXPECT_EQ(added.out, "added as slot 4\n");
  ASSERT_EQ(Tool({"remove", "2"}).code, 0);
  // The piped line replaces slot 1's password, so the old pw must fail at the door below.
  ToolResult password = Tool({"password", "1"}, "fresh1\n");
  ASSERT_EQ(password.code, 0) << password.err;
  EXPECT_EQ(password.err, "");  // not a terminal: no prompt

  ToolResult list = Tool({"list"});
  ASSERT_EQ(list.code, 0) << list.err;
  // After the removal, Art 3 and Tool Pick each move up one slot and keep their votes and sizes;
  // the tool's record shows its title, author, uploader and upload time.
  EXPECT_EQ(list.out,
            " 1  Art 1                1 vote        25 bytes\n"
            " 2  Art 3                3 votes       25 bytes\n"
            " 3  Tool Pick            0 votes     4729 bytes  \"ansilove\" by burps"
            "  uploaded by Sysop 2026-12-01 21:00\n"
            "2 voters\n");

  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  std::size_t from = OutputMark(door);
  door.Send("C");
  ASSERT_TRUE(door.Expect("Choose a number to view "));
  // Row 0 is skipped, and rows 1 to 3 must follow the tool's order, with an empty fourth row after
  // them.
  auto rows = ScreenRows(door, from);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1].substr(0, 18), " 1  Art 1         ");
  EXPECT_EQ(rows[2].substr(0, 18), " 2  Art 3         ");
  EXPECT_EQ(rows[3].substr(0, 18), " 3  Tool Pick     ");
  EXPECT_EQ(rows[4].substr(0, 18), " 4                ");
  // Choosing 2 shows Art 3, so the door reads the renumbered gallery rather than the old
  // numbering.
  door.Send("2\r");
  ASSERT_TRUE(Step(door, "picture of Art 3", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));

  // The old password no longer opens slot 1; the tool's new one does.
  ASSERT_TRUE(Step(door, "Your Choice? ", "R"));
  ASSERT_TRUE(Step(door, "wish to replace? ", "1\r"));
  // This was slot 1's password before the tool changed it; the door must now refuse it.
  ASSERT_TRUE(Step(door, "Password: ", "pw\r"));
  ASSERT_TRUE(Step(door, "Computer Police", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "R"));
  // Slot 3 is Tool Pick after the renumbering, and the password given at its add opens it; the
  // call then hangs up at the file prompt, so nothing is replaced.
  ASSERT_TRUE(Step(door, "wish to replace? ", "3\r"));
  ASSERT_TRUE(Step(door, "Password: ", "toolpw\r"));
  ASSERT_TRUE(Step(door, "FileName to replace", ""));
  door.HangUp();
  door.WaitExit();
}

TEST_F(GalleryToolCallTest, VotesResetByTheToolCountAgainAtTheDoor) {
  ASSERT_EQ(Tool({"reset-votes"}).code, 0);
  // The line is planted between two resets, so the second reset has a listed voter to clear; the
  // file at the end must hold exactly this one line again.
  test::WriteAll(gallery() / "voters.dat", ReadAll(gallery() / "voters.dat") +
                                                "\"Ada Lovelace\"\r\n");
  ASSERT_EQ(Tool({"reset-votes"}).code, 0);

  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("V");
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Which ANSI gets your vote ", "3\r"));
  // A second vote attempt in the same call must not add to the count, and slot 3 still shows
  // exactly 1.
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(door.Expect("Your Choice? "));
  std::size_t from = OutputMark(door);
  door.Send("S");
  ASSERT_TRUE(door.Expect("Press ("));
  auto rows = ScreenRows(door, from);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1].substr(0, 12), "0   Art 1   ");
  EXPECT_EQ(rows[2].substr(0, 12), "0   Art 2   ");
  EXPECT_EQ(rows[3].substr(0, 12), "1   Art 3   ");
  door.Send("\r");
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(ReadAll(gallery() / "voters.dat"), "\"Ada Lovelace\"\r\n");
}

TEST_F(GalleryToolCallTest, PasswordTypedAtATerminalIsNotEchoedAndTheModesComeBack) {
  // Runs the tool at a pseudo-terminal so that it prompts twice; the terminal modes after it exits
  // are compared with those from before it started.
  PtyDoor tool(gallery(), {"--dir", gallery().string(), "password", "2"}, true,
               GalleryToolBinary());
  ASSERT_TRUE(tool.Expect("Password: "));
  tool.Send("Hidden77\r");
  ASSERT_TRUE(tool.Expect("Password again: "));
  tool.Send("Hidden77\r");
  ASSERT_TRUE(tool.Expect("slot 2 has its new password"));
  EXPECT_EQ(tool.WaitExit(), 0);
  EXPECT_EQ(tool.Output().find("Hidden77"), std::string::npos) << tool.Output();
  ExpectSameModes(tool.Modes(), tool.ModesBefore());
  // Slot 2 is index 1, and the stored password is checked through PasswordMatches rather than
  // compared as plain text.
  auto records = ParseGalleryRecords(ReadAll(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(PasswordMatches(records[1].password, "Hidden77"));
}

TEST_F(GalleryToolCallTest, HelpAndFailuresAreOneLineAndExitOne) {
  ToolResult help = Tool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("reset-votes"), std::string::npos);
  ToolResult removeHelp = Tool({"remove", "--help"});
  EXPECT_EQ(removeHelp.code, 0);
  EXPECT_NE(removeHelp.out.find("Usage: muralmaker-gallery [--dir DIR] remove N"),
            std::string::npos);
  // Lets the lock file be made before the snapshot, so a refused command cannot differ from it
  // just by creating that file.
  ASSERT_EQ(Tool({"list"}).code, 0);
  auto before = Snapshot(gallery());
  ToolResult refused = Tool({"remove", "9"});
  EXPECT_EQ(refused.code, 1);
  // The gallery has 3 records, so slot 9 is out of range and the tool refuses at once.
  EXPECT_EQ(refused.err, "muralmaker-gallery: remove: no slot 9 (the gallery has 3 records)\n");
  // With no input piped, the password is empty and falls outside 1 to 12 characters.
  ToolResult noPassword = Tool({"password", "1"});
  EXPECT_EQ(noPassword.code, 1);
  EXPECT_EQ(noPassword.err,
            "muralmaker-gallery: password: the password must be 1 to 12 characters\n");
  EXPECT_EQ(Snapshot(gallery()), before);
}

// The sysop at a terminal is asked before a slot goes, and told which one went; two
// passwords that differ change nothing.
TEST_F(GalleryToolCallTest, AtATerminalTheToolAsksBeforeItRemovesOrSetsAPassword) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> dialogue;  // what it asks, what is typed
    int code;
    std::string last;  // its last words
  };
  const std::string question =
      "Remove slot 2 (Art 2), its picture and its 2 votes? Later slots move down one. [y/N] ";
  // The order matters: the two refusals must leave the gallery as it was, and only then does the
  // confirmed removal take Art 2, leaving Art 1 and Art 3.
  const Case cases[] = {
      {{"remove", "2"}, {{question, "n\r"}}, 1,
       "muralmaker-gallery: remove: not confirmed; nothing removed"},
      {{"password", "2"}, {{"Password: ", "Secret7\r"}, {"Password again: ", "Secret8\r"}}, 1,
       "muralmaker-gallery: password: the two passwords differ; nothing changed"},
      {{"remove", "2"}, {{question, "y\r"}}, 0,
       "slot 2 (Art 2) removed; later slots moved down one"},
  };
  ASSERT_EQ(Tool({"list"}).code, 0);  // the lock file is made once
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    auto before = Snapshot(gallery());
    // These runs bypass GalleryToolOptions, so the gallery folder is passed explicitly.
    std::vector<std::string> args{"--dir", gallery().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtyDoor tool(gallery(), args, true, GalleryToolBinary());
    for (const auto& [asked, typed] : c.dialogue) {
      ASSERT_TRUE(tool.Expect(asked)) << tool.Output();
      tool.Send(typed);
    }
    ASSERT_TRUE(tool.Expect(c.last)) << tool.Output();
    EXPECT_EQ(tool.WaitExit(), c.code);
    ExpectSameModes(tool.Modes(), tool.ModesBefore());
    // Neither typed password may appear in the terminal's output.
    EXPECT_EQ(tool.Output().find("Secret"), std::string::npos);
    if (c.code != 0) {
      EXPECT_EQ(Snapshot(gallery()), before);
    }
  }
  EXPECT_EQ(RecordNames(gallery()), (std::vector<std::string>{"Art 1", "Art 3"}));
  // The remaining pictures must have moved down with their records.
  EXPECT_EQ(MisalignedPictures(gallery()), "");
  // From a script nothing is asked.
  ASSERT_EQ(Tool({"remove", "2"}).out, "slot 2 (Art 3) removed; later slots moved down one\n");
}

// An upload killed before its record: check says what is wrong and how to fix it, and the
// repair says what it did.
TEST_F(GalleryToolCallTest, CheckSaysHowToFixAndTheRepairWhatItDid) {
  // A picture numbered past the last record, as left by an upload killed before its record was
  // written.
  WriteAll(gallery() / "4", PictureText("Stray"));
  ToolResult check = Tool({"check"});
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out,
            "problem: picture 4 has no record\n"
            "  fix: muralmaker-gallery check --repair does it\n");
  EXPECT_EQ(check.err, "muralmaker-gallery: check: 1 problem found\n");
  ToolResult repair = Tool({"check", "--repair"});
  EXPECT_EQ(repair.code, 0);
  EXPECT_EQ(repair.out,
            "repaired: picture 4 has no record: moved picture 4 to UNLISTED/\n"
            "the gallery is valid\n");
  // The repair moves the stray picture to UNLISTED/ instead of deleting it.
  EXPECT_FALSE(std::filesystem::exists(gallery() / "4"));
}

TEST_F(GalleryToolCallTest, EveryProgramTellsItsVersionAlone) {
  for (std::string program : {"muralmaker", "muralmaker-gallery", "muralmaker-telnetd"}) {
    DoorProcessOptions options;
    options.program = std::string(BinaryDir()) + "/" + program;
    options.args = {"--version"};
    options.cwd = dir_.path();
    DoorProcess run(options);
    // The input is closed at once, so each program must print its version line and exit 0 without
    // reading anything.
    run.HangUp();
    EXPECT_EQ(run.WaitExit(), 0) << program;
    EXPECT_EQ(run.Output(), program + " " + ProjectVersion() + "\n");
  }
}

// A node's files owned by another user: the tool names the file, the reason and the owner.
TEST_F(GalleryToolCallTest, APermissionErrorNamesTheFileTheReasonAndTheOwner) {
  ASSERT_EQ(Tool({"list"}).code, 0);  // the lock file is made, as the gallery's owner
  auto before = Snapshot(gallery());
  auto lock = gallery() / "mural.lck";
  DoorProcessOptions options = GalleryToolOptions(gallery(), {"remove", "1"});
  bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    // Root may open anything: the tool runs as nobody, as a node of another user would.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // setpriv runs the tool as uid and gid 65534 with no extra groups, so the root-owned lock file
    // cannot be opened for writing.
    options.args.insert(options.args.begin(),
                        {"--reuid=65534", "--regid=65534", "--clear-groups", options.program});
    options.program = "/usr/bin/setpriv";
  } else {
    // Not root: the lock is made read-only for its owner, so the tool's open for writing fails.
    std::filesystem::permissions(lock, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
  }
  DoorProcess tool(options);
  tool.HangUp();
  EXPECT_EQ(tool.WaitExit(), 1);
  std::string expected =
      "muralmaker-gallery: remove: " + lock.string() + ": Permission denied (error 70)";
  // Only in the root case does the file belong to a different user, so only then is the owner
  // named in the message.
  if (asRoot) expected += "; " + lock.string() + " belongs to root: run the tool as that user";
  EXPECT_EQ(tool.StderrText(), expected + "\n");
  // The refused removal must leave every gallery file as it was.
  EXPECT_EQ(Snapshot(gallery()), before);
}

}  // namespace
}  // namespace mm::test
