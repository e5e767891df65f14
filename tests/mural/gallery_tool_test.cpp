/*
 * Runs the muralmaker-gallery admin tool the way its command line would. RunGalleryTool gets the
 * arguments, the GalleryCommands table and a ToolContext holding the door, output and error
 * streams, a password source and, when a terminal is simulated, a prompt function; it returns 0 or
 * 1. GalleryToolTest builds each gallery shape from GallerySpec and runs every command against it.
 * The other tests cover refusals, help, the log view, check and its repairs, singular and plural
 * wording, terminal prompts, a change made while a prompt waits, and file errors. A refused
 * command is expected to print one line on the error stream and leave the folder as it was.
 */
#include "mural/admin/gallery_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "mural/admin/gallery_journal.h"
#include "mural/admin/slot_removal.h"
#include "mural/gallery_items.h"
#include "mural/password.h"
#include "support/gallery_builder.h"
#include "support/test_door.h"

namespace mm {
namespace {

using ::testing::HasSubstr;
using test::BuildGallery;
using test::FolderContents;
using test::GallerySpec;
using test::MisalignedPictures;
using test::RecordNames;
using test::SlotName;

// Reads the records of a folder's mural.dat as they are now.
std::vector<GalleryRecord> ReadRecordsOf(const std::filesystem::path& dir) {
  return ParseGalleryRecords(test::ReadAll(dir / "mural.dat"));
}

// The exit code and what the tool wrote to each stream.
struct ToolRun {
  int code;
  std::string out, err;
};

class GalleryToolTest : public ::testing::TestWithParam<GallerySpec> {
 protected:
  void SetUp() override { BuildGallery(t.dir.path(), GetParam()); }

  // password is captured by value, so the source gives the same answer for the whole run.
  ToolRun Run(std::vector<std::string> args, std::string password = "newpass") {
    std::ostringstream out, err;
    // No prompt function is given here, so a new password comes from the password source; the
    // password test below relies on this.
    ToolContext context{t.door, out, err, [password] { return password; }};
    int code = RunGalleryTool(args, context, GalleryCommands());
    return {code, out.str(), err.str()};
  }
  int Records() const { return GetParam().records; }
  std::vector<GalleryRecord> ReadRecords() {
    return ParseGalleryRecords(test::ReadAll(t.dir / "mural.dat"));
  }
  // A failed command leaves every file as it was and says why on one line.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& why) {
    auto before = FolderContents(t.dir.path());
    ToolRun run = Run(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr(why));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(FolderContents(t.dir.path()), before);
  }

  test::TestDoor t;
};

// The list is expected to show slot N with N votes, one line per slot, with the missing and past
// slot 80 marks only where they apply, then the voter count as its last line.
TEST_P(GalleryToolTest, ListShowsEverySlotThenTheVoters) {
  ToolRun run = Run({"list"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  for (int slot = 1; slot <= Records(); ++slot) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_THAT(line, HasSubstr(SlotName(slot)));
    EXPECT_THAT(line, HasSubstr(slot == 1 ? " 1 vote " : std::to_string(slot) + " votes"));
    EXPECT_EQ(line.find("missing") != std::string::npos, GetParam().missingPictures.count(slot) > 0)
        << line;
    EXPECT_EQ(line.find("past slot 80") != std::string::npos, slot > 80) << line;
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, std::to_string(GetParam().voters) + " voters");
  EXPECT_FALSE(std::getline(lines, line));
}

TEST_P(GalleryToolTest, RemoveMovesLaterSlotsDownWithTheirPictures) {
  // An empty gallery has no slot 1 to remove, so only the refusal is checked.
  if (Records() == 0) return ExpectRefused({"remove", "1"}, "no slot 1");
  ExpectRefused({"remove", std::to_string(Records() + 1)}, "no slot");
  // The last, first and middle slots are removed in turn, each from the gallery the previous
  // removal left. With three records that removes 3, then 1, and the middle pick, 2, is skipped
  // because only one record remains.
  for (int slot : {Records(), 1, (Records() + 1) / 2}) {
    if (slot < 1 || slot > static_cast<int>(RecordNames(t.dir.path()).size())) continue;
    auto before = ReadRecords();
    ToolRun run = Run({"remove", std::to_string(slot)});
    ASSERT_EQ(run.code, 0) << run.err;
    auto after = ReadRecords();
    // The expected list is the old one minus that slot; names and votes must stay in order.
    before.erase(before.begin() + (slot - 1));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].name, before[i].name);
      EXPECT_EQ(after[i].votes, before[i].votes);
    }
    EXPECT_EQ(MisalignedPictures(t.dir.path()), "");
  }
  // Removal leaves the voters file as BuildGallery wrote it, and no journal remains once the
  // removal is done.
  EXPECT_EQ(test::ReadAll(t.dir / "voters.dat"), "\"Voter 1\"\r\n\"Voter 2\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(t.dir / "mural.jnl"));
}

TEST_P(GalleryToolTest, ResetVotesZeroesCountsAndEmptiesVoters) {
  ToolRun run = Run({"reset-votes"});
  ASSERT_EQ(run.code, 0) << run.err;
  auto records = ReadRecords();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(Records()));
  for (const auto& record : records) EXPECT_EQ(record.votes, "0");
  EXPECT_EQ(test::ReadAll(t.dir / "voters.dat"), "");
  EXPECT_EQ(MisalignedPictures(t.dir.path()), "");
}

// The new password replaces only the chosen slot's. It is stored in a form beginning "$y$" that
// PasswordMatches accepts for the exact text and rejects with a different case.
TEST_P(GalleryToolTest, PasswordIsStoredHashedForThatSlotOnly) {
  if (Records() == 0) return ExpectRefused({"password", "1"}, "no slot 1");
  ExpectRefused({"password", std::to_string(Records() + 1)}, "no slot");
  ExpectRefused({"password", "x1"}, "not a slot number");
  // (Records() + 1) / 2 picks the middle slot: 2 of 3, 3 of 6, 40 of 80, 41 of 82.
  int slot = (Records() + 1) / 2;
  ToolRun run = Run({"password", std::to_string(slot)}, "Secret7");
  ASSERT_EQ(run.code, 0) << run.err;
  auto records = ReadRecords();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(Records()));
  for (int i = 1; i <= Records(); ++i) {
    const auto& stored = records[static_cast<std::size_t>(i) - 1].password;
    if (i == slot) {
      EXPECT_TRUE(stored.starts_with("$y$"));
      EXPECT_TRUE(PasswordMatches(stored, "Secret7"));
      EXPECT_FALSE(PasswordMatches(stored, "secret7"));
    } else {
      // Every other slot keeps the "pw" BuildGallery gave it.
      EXPECT_EQ(stored, "pw");
    }
  }
}

// 80 slots is the limit: Full and PastEighty must refuse, and the others add the picture as file
// Records() + 1.
TEST_P(GalleryToolTest, AddTakesTheNextSlotWhenThereIsRoom) {
  test::WriteAll(t.dir / "art.ans", test::PictureText("Mine"));
  if (Records() >= 80) {
    return ExpectRefused({"add", (t.dir / "art.ans").string(), "Mine"}, "no room left");
  }
  ToolRun run = Run({"add", (t.dir / "art.ans").string(), "Mine"}, "pw");
  ASSERT_EQ(run.code, 0) << run.err;
  auto records = ReadRecords();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(Records() + 1));
  EXPECT_EQ(records.back().name, "Mine");
  EXPECT_EQ(records.back().votes, "0");
  EXPECT_TRUE(PasswordMatches(records.back().password, "pw"));
  // The picture lands as the file named by its new slot number.
  EXPECT_EQ(test::ReadAll(t.dir / std::to_string(Records() + 1)), test::PictureText("Mine"));
}

TEST_P(GalleryToolTest, BackupCopiesTheWholeGallery) {
  test::TempDir target;
  ToolRun run = Run({"backup", (target.path() / "copy").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  // The copy must hold the same top-level entries and the same UPLOADERS contents.
  EXPECT_EQ(FolderContents(target.path() / "copy"), FolderContents(t.dir.path()));
  EXPECT_EQ(FolderContents(target.path() / "copy" / "UPLOADERS"),
            FolderContents(t.dir.path() / "UPLOADERS"));
}

TEST_P(GalleryToolTest, CheckReportsMissingPicturesAndSlotsPast80) {
  ToolRun run = Run({"check"});
  // Check exits 0 only when no picture is missing and no record lies past slot 80; each missing
  // picture gets its own two-line problem and fix.
  bool clean = GetParam().missingPictures.empty() && Records() <= 80;
  EXPECT_EQ(run.code, clean ? 0 : 1) << run.out;
  for (int slot : GetParam().missingPictures) {
    std::string number = std::to_string(slot);
    EXPECT_THAT(run.out, HasSubstr("problem: slot " + number + " (" + SlotName(slot) +
                                   ") has no picture file\n  fix: put the picture back as file " +
                                   number + " (from a backup), or muralmaker-gallery remove " +
                                   number + "\n"));
  }
  EXPECT_EQ(run.out.find("past the 80 slots") != std::string::npos, Records() > 80);
  if (clean) {
    EXPECT_THAT(run.out, HasSubstr("the gallery is valid"));
  }
}

// GallerySpec fields run label, record count, slots without a picture and voter count; Empty sets
// no voters, and the others leave that count at GallerySpec's default.
INSTANTIATE_TEST_SUITE_P(
    Galleries, GalleryToolTest,
    ::testing::Values(GallerySpec{"Empty", 0, {}, 0}, GallerySpec{"Three", 3, {}},
                      GallerySpec{"Full", 80, {}}, GallerySpec{"PastEighty", 82, {}},
                      GallerySpec{"MissingPictures", 6, {2, 6}}),
    [](const auto& param) { return std::string(param.param.label); });

// The folder must not change for any refusal. Arguments ending in .ans are first made into paths
// inside the test folder, missing.ans included, which is never written.
TEST(GalleryToolCommandsTest, RefusesBadArgumentsAndNamesWithoutChangingAnything) {
  struct Refusal {
    std::vector<std::string> args;
    const char* why;
  };
  const Refusal refusals[] = {
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{}, "no command given"},
      {{"remove"}, "wrong number of arguments"},
      {{"remove", "0"}, "not a slot number"},
      {{"--dir", "/nonexistent/gallery", "list"}, "no such folder"},
      {{"add", "missing.ans", "Name"}, "not a readable file"},
      {{"add", "art.ans", "Sixteen chars..."}, "longer than 15 characters"},
      {{"add", "art.ans", "Say \"hi\""}, "not allowed"},
      {{"add", "big.ans", "Big"}, "over the upload limit"},
      {{"check", "--fix"}, "unknown option"},
  };
  test::TestDoor t;
  BuildGallery(t.dir.path(), GallerySpec{"", 2, {}});
  test::WriteAll(t.dir / "art.ans", "x");
  // 2 MiB of text, large enough to pass the tool's upload limit.
  test::WriteAll(t.dir / "big.ans", std::string(2 * 1024 * 1024, 'x'));
  for (auto refusal : refusals) {
    for (auto& arg : refusal.args) {
      if (arg.ends_with(".ans")) arg = (t.dir / arg).string();
    }
    auto before = FolderContents(t.dir.path());
    std::ostringstream out, err;
    ToolContext context{t.door, out, err, [] { return std::string("pw"); }};
    EXPECT_EQ(RunGalleryTool(refusal.args, context, GalleryCommands()), 1) << refusal.why;
    std::string said = err.str();
    EXPECT_THAT(said, HasSubstr(refusal.why));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(FolderContents(t.dir.path()), before) << refusal.why;
  }
}

// Every command answers --help with exit 0 and a usage line naming it, over 80 characters in all;
// the tool's own --help names each command.
TEST(GalleryToolCommandsTest, EveryCommandHasHelp) {
  test::TestDoor t;
  for (const auto& command : GalleryCommands()) {
    std::ostringstream out, err;
    ToolContext context{t.door, out, err, [] { return std::string(); }};
    EXPECT_EQ(RunGalleryTool({std::string(command.name), "--help"}, context, GalleryCommands()), 0);
    EXPECT_THAT(out.str(), HasSubstr("Usage: muralmaker-gallery [--dir DIR] " +
                                     std::string(command.name)));
    EXPECT_GT(out.str().size(), 80u);
  }
  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); }};
  EXPECT_EQ(RunGalleryTool({"--help"}, context, GalleryCommands()), 0);
  for (const auto& command : GalleryCommands()) EXPECT_THAT(out.str(), HasSubstr(command.name));
}

// MURAL.KIK holds a caller's raw text with an escape byte and a high byte. The log view must print
// them as the glyphs expected below, with line ends as plain LF, and never pass an escape byte
// through.
TEST(GalleryToolCommandsTest, LogShowsCallerTextAsGlyphsNotEscapes) {
  test::TestDoor t;
  test::WriteAll(t.dir / "MURAL.KIK",
                 "\r\nAnn Lee may have attemped enter your system illegally by entering this "
                 "command,   \x1b[2J\x82\r\n");
  test::WriteAll(t.dir / "LINTEL.ERR", "ERROR # 53 in Line 0\r\n");
  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); }};
  ASSERT_EQ(RunGalleryTool({"log"}, context, GalleryCommands()), 0) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("== MURAL.KIK ==\n\nAnn Lee may have"));
  EXPECT_THAT(out.str(), HasSubstr("command,   \u2190[2J\u00e9\n"));
  EXPECT_THAT(out.str(), HasSubstr("== LINTEL.ERR ==\nERROR # 53 in Line 0\n"));
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

// mural.dat is renamed away, a work file is left, and two pictures lack records: 4, just past the
// three records, and 90.
TEST(GalleryToolCommandsTest, CheckRepairsWorkFilesAndALostGalleryFile) {
  test::TestDoor t;
  BuildGallery(t.dir.path(), GallerySpec{"", 3, {}});
  std::filesystem::rename(t.dir / "mural.dat", t.dir / "Muralbak.dat");
  test::WriteAll(t.dir / "voters.dat.tmp123.45", "half");
  test::WriteAll(t.dir / "4", test::PictureText("Stray"));
  test::WriteAll(t.dir / "90", test::PictureText("Far"));

  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); }};
  // Repair restores mural.dat, removes the work file and moves picture 4 to UNLISTED, but picture
  // 90 is only reported, so one problem remains and the exit code is 1.
  EXPECT_EQ(RunGalleryTool({"check", "--repair"}, context, GalleryCommands()), 1);
  EXPECT_THAT(out.str(), HasSubstr("repaired: mural.dat is missing and Muralbak.dat holds the "
                                   "gallery: renamed Muralbak.dat to mural.dat\n"));
  EXPECT_THAT(out.str(), HasSubstr("repaired: voters.dat.tmp123.45 is a work file left by an "
                                   "interrupted change: removed voters.dat.tmp123.45\n"));
  EXPECT_THAT(out.str(),
              HasSubstr("repaired: picture 4 has no record: moved picture 4 to UNLISTED/\n"));
  EXPECT_THAT(out.str(), HasSubstr("problem: picture 90 has no record\n  fix: move the file 90 "
                                   "out of the folder"));
  // The error stream gets one summary line with the problem count.
  EXPECT_EQ(err.str(), "muralmaker-gallery: check: 1 problem found\n");
  EXPECT_EQ(RecordNames(t.dir.path()).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(t.dir / "voters.dat.tmp123.45"));
  EXPECT_FALSE(std::filesystem::exists(t.dir / "4"));
  EXPECT_EQ(test::ReadAll(t.dir / "UNLISTED" / "4"), test::PictureText("Stray"));
  EXPECT_TRUE(std::filesystem::exists(t.dir / "90"));
}

TEST(GalleryToolCommandsTest, CheckNamesLinesThatAreNotOneRecord) {
  test::TestDoor t;
  // The second record line has a stray x after its closing quote, so it does not read as one
  // three-field record.
  test::WriteAll(t.dir / "mural.dat", "\"A\",\"pw\",\"0\"\r\n\"B\"x\",\"pw\",\"0\"\r\n");
  test::WriteAll(t.dir / "1", "a");
  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); }};
  EXPECT_EQ(RunGalleryTool({"check"}, context, GalleryCommands()), 1);
  EXPECT_THAT(out.str(), HasSubstr("mural.dat line 2 is not one record"));
  EXPECT_THAT(err.str(), HasSubstr("problem"));
}

// A removal killed after its journal was written: check names it and how to finish it;
// --repair finishes it and says which pictures it moved.
TEST(GalleryToolCommandsTest, RepairSaysWhichPicturesItMoved) {
  test::TestDoor t;
  BuildGallery(t.dir.path(), GallerySpec{"", 4, {}});
  std::string before = test::ReadAll(t.dir / "mural.dat");
  auto records = ParseGalleryRecords(before);
  std::string without;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i != 1) without += FormatRecord(records[i]);
  }
  // The prepared gallery lacks Art 2, and the journal says staging of slot 2 of 4 had begun.
  test::WriteAll(t.dir / std::string(kPreparedGalleryName), without);
  WriteJournal(t.dir.path(), JournalEntry{"remove", "stage", 2, 4, ContentHash(before)});

  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); }};
  // Check alone reports the cut-short change, with the repair command as its fix, and exits 1.
  EXPECT_EQ(RunGalleryTool({"check"}, context, GalleryCommands()), 1);
  EXPECT_EQ(out.str(),
            "problem: a removal or vote reset was cut short (mural.jnl)\n"
            "  fix: muralmaker-gallery check --repair does it\n");
  std::ostringstream repairedOut, repairedErr;
  ToolContext repairing{t.door, repairedOut, repairedErr, [] { return std::string(); }};
  EXPECT_EQ(RunGalleryTool({"check", "--repair"}, repairing, GalleryCommands()), 0);
  // Removing slot 2 of 4 moves pictures 3 and 4 down one, which the message names as the range 3
  // to 4.
  EXPECT_EQ(repairedOut.str(),
            "repaired: a removal or vote reset was cut short (mural.jnl): finished removing "
            "slot 2 and moved pictures 3 to 4 down one\n"
            "the gallery is valid\n");
  EXPECT_EQ(RecordNames(t.dir.path()), (std::vector<std::string>{"Art 1", "Art 3", "Art 4"}));
  EXPECT_EQ(MisalignedPictures(t.dir.path()), "");
}

// Counts read as words do.
TEST(GalleryToolCommandsTest, CountsSayOneOrMany) {
  struct Case {
    int records, voters;
    std::vector<std::string> args;
    std::string out, err;
  };
  // In each list line the test picture is 25 bytes. For check, every picture from slot 2 up is
  // deleted: one is missing with two records, and two are missing with three.
  const Case cases[] = {
      {1, 1, {"list"}, " 1  Art 1                1 vote        25 bytes\n1 voter\n", ""},
      {2, 0, {"list"},
       " 1  Art 1                1 vote        25 bytes\n"
       " 2  Art 2                2 votes       25 bytes\n0 voters\n",
       ""},
      {2, 2, {"check"}, "", "muralmaker-gallery: check: 1 problem found\n"},
      {3, 2, {"check"}, "", "muralmaker-gallery: check: 2 problems found\n"},
  };
  for (const auto& c : cases) {
    test::TestDoor t;
    BuildGallery(t.dir.path(), GallerySpec{"", c.records, {}, c.voters});
    // One or two pictures gone, for check to find.
    if (c.args[0] == "check") {
      for (int slot = 2; slot <= c.records; ++slot) {
        std::filesystem::remove(t.dir / std::to_string(slot));
      }
    }
    std::ostringstream out, err;
    ToolContext context{t.door, out, err, [] { return std::string(); }};
    RunGalleryTool(c.args, context, GalleryCommands());
    if (!c.out.empty()) {
      EXPECT_EQ(out.str(), c.out);
    }
    EXPECT_EQ(err.str(), c.err);
  }
}

// The sysop at a terminal: a removal is confirmed first (the slot named, as it is when
// asked), a new password typed twice.
TEST(GalleryToolCommandsTest, AtATerminalRemovalIsConfirmedAndPasswordsTypedTwice) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> answers;
    std::vector<std::string> prompts;  // each with its echo: "+" shown, "-" hidden
    int code;
    std::string said;  // on standard output when done, else standard error
    std::vector<std::string> namesAfter;
  };
  // Slot 2 was built with 2 votes, so the question says "2 votes"; slot 1 gets "1 vote".
  const std::string askTwo =
      "+Remove slot 2 (Art 2), its picture and its 2 votes? Later slots move down one. [y/N] ";
  const std::vector<std::string> all{"Art 1", "Art 2", "Art 3"};
  // Only "y" and "yes" confirm; "n" or an empty answer refuses, and --yes skips the question. A
  // slot past the three records is refused before anything is asked.
  const Case cases[] = {
      {{"remove", "2"}, {"y"}, {askTwo}, 0,
       "slot 2 (Art 2) removed; later slots moved down one\n", {"Art 1", "Art 3"}},
      {{"remove", "1"},
       {"yes"},
       {"+Remove slot 1 (Art 1), its picture and its 1 vote? Later slots move down one. [y/N] "},
       0,
       "slot 1 (Art 1) removed; later slots moved down one\n",
       {"Art 2", "Art 3"}},
      {{"remove", "2"}, {"n"}, {askTwo}, 1,
       "muralmaker-gallery: remove: not confirmed; nothing removed\n", all},
      {{"remove", "2"}, {""}, {askTwo}, 1,
       "muralmaker-gallery: remove: not confirmed; nothing removed\n", all},
      {{"remove", "--yes", "2"}, {}, {}, 0,
       "slot 2 (Art 2) removed; later slots moved down one\n", {"Art 1", "Art 3"}},
      {{"remove", "9"}, {}, {}, 1,
       "muralmaker-gallery: remove: no slot 9 (the gallery has 3 records)\n", all},
      {{"password", "2"}, {"Secret7", "Secret7"}, {"-Password: ", "-Password again: "}, 0,
       "slot 2 has its new password\n", all},
      {{"password", "2"}, {"Secret7", "Secret8"}, {"-Password: ", "-Password again: "}, 1,
       "muralmaker-gallery: password: the two passwords differ; nothing changed\n", all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " answered " +
                 (c.answers.empty() ? "nothing" : c.answers[0]));
    test::TestDoor t;
    BuildGallery(t.dir.path(), GallerySpec{"", 3, {}});
    auto before = FolderContents(t.dir.path());
    std::ostringstream out, err;
    std::vector<std::string> prompts;
    std::size_t next = 0;
    // The password source answers "from a script", yet the stored password must be the typed
    // Secret7, so with a prompt function the typed answers are the ones used.
    ToolContext context{t.door, out, err, [] { return std::string("from a script"); },
                        [&](std::string_view prompt, bool echo) {
                          prompts.push_back((echo ? "+" : "-") + std::string(prompt));
                          // Once the scripted answers run out, the prompt returns an empty string.
                          return next < c.answers.size() ? c.answers[next++] : std::string();
                        }};
    EXPECT_EQ(RunGalleryTool(c.args, context, GalleryCommands()), c.code);
    // Prompts must match in order and in echo: the confirmation is shown, and both password
    // prompts are hidden.
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(c.code == 0 ? out.str() : err.str(), c.said);
    EXPECT_EQ(RecordNames(t.dir.path()), c.namesAfter);
    // A refused run must leave every file unchanged.
    if (c.code != 0) {
      EXPECT_EQ(FolderContents(t.dir.path()), before);
    }
    if (c.args[0] == "password" && c.code == 0) {
      EXPECT_TRUE(PasswordMatches(ReadRecordsOf(t.dir.path())[1].password, "Secret7"));
    }
  }
}

// Another node's change while the sysop reads the question moves the slots: the slot is
// looked at again under the lock, and a different picture is never removed.
TEST(GalleryToolCommandsTest, RemovalAnsweredAfterTheSlotsMovedRemovesNothing) {
  // Before the sysop answers, the prompt callback removes slot 1 under its own exclusive lock, so
  // Art 3 now sits in slot 2. The tool must notice that the slot's name changed and remove
  // nothing.
  test::TestDoor t;
  BuildGallery(t.dir.path(), GallerySpec{"", 3, {}});
  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); },
                      [&](std::string_view, bool) {
                        GalleryLock lock(t.dir.path(), GalleryLock::kExclusive);
                        RemoveSlot(t.dir.path(), 1, lock);
                        return std::string("y");
                      }};
  EXPECT_EQ(RunGalleryTool({"remove", "2"}, context, GalleryCommands()), 1);
  EXPECT_EQ(err.str(), "muralmaker-gallery: remove: slot 2 (Art 2) changed meanwhile; nothing "
                       "removed\n");
  // Only the callback's removal took effect.
  EXPECT_EQ(RecordNames(t.dir.path()), (std::vector<std::string>{"Art 2", "Art 3"}));
}

// A file the tool cannot use is named, with the system's reason.
TEST(GalleryToolCommandsTest, AFileErrorNamesTheFileAndTheReason) {
  test::TestDoor t;
  BuildGallery(t.dir.path(), GallerySpec{"", 2, {}});
  // A directory where the lock file belongs makes the lock fail; the message is expected to give
  // the full path, the system's text and its error number.
  std::filesystem::create_directory(t.dir / "mural.lck");
  std::ostringstream out, err;
  ToolContext context{t.door, out, err, [] { return std::string(); }};
  EXPECT_EQ(RunGalleryTool({"list"}, context, GalleryCommands()), 1);
  EXPECT_EQ(err.str(), "muralmaker-gallery: list: " + (t.dir / "mural.lck").string() +
                           ": Is a directory (error 75)\n");
}

}  // namespace
}  // namespace mm
