/*
 * Tests the private upload directory and the checks on what lands in it. UploadDirectory makes a
 * ".upload-" directory under the gallery, open only to its owner, and removes it with its contents
 * when the object goes away. CleanStaleUploadDirectories clears other such directories, and
 * ChooseReceivedFile picks the received file by name or as the sole file and checks its size and
 * type. The picked file's mode is reset to PlainDataMode, which MakePlainDataFile refuses to apply
 * through a link.
 */
#include "platform/transfer/transfer_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace mm {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is written and closed by the end of the statement.
void WriteFile(const fs::path& path, std::size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Sorted, so comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UploadDirectoryTest, IsPrivateUnderTheGalleryAndGoesAwayWithItsContents) {
  test::TempDir gallery;
  fs::path made;
  {
    UploadDirectory dir(gallery.path());
    ASSERT_TRUE(dir.Valid());
    made = dir.Path();
    EXPECT_EQ(made.parent_path(), gallery.path());
    EXPECT_TRUE(made.filename().string().starts_with(".upload-"));
    // Masking with perms::all drops type bits; only owner read, write and execute (0700) may
    // remain.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    WriteFile(made / "SUNSET", 10);
  }
  // The directory went away even though it still held a file.
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(Entries(gallery.path()).empty());
}

TEST(UploadDirectoryTest, NoDirectoryWhenTheGalleryIsMissing) {
  test::TempDir gallery;
  UploadDirectory dir(gallery / "missing");
  EXPECT_FALSE(dir.Valid());
}

// Only the stale ".upload-" directory may go: the one `live` still holds, a directory without the
// prefix and a plain file with it all stay.
TEST(UploadDirectoryTest, CleaningRemovesOnlyDirectoriesNoDoorHolds) {
  test::TempDir gallery;
  UploadDirectory live(gallery.path());
  ASSERT_TRUE(live.Valid());
  fs::create_directory(gallery / ".upload-stale1");
  WriteFile(gallery / ".upload-stale1" / "SUNSET", 5);
  fs::create_directory(gallery / "keep");
  WriteFile(gallery / ".upload-file", 5);  // not a directory: not ours to remove

  CleanStaleUploadDirectories(gallery.path());

  // The live directory's name is random, so it is read from the object rather than spelled out.
  std::vector<std::string> expected = {".upload-file", live.Path().filename().string(), "keep"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(gallery.path()), expected);
}

// A directory's contents and what ChooseReceivedFile(dir, "SUNSET", 100) must return for it.
struct ChoiceCase {
  std::string label;
  std::vector<std::pair<std::string, std::size_t>> files;  // name, size
  std::string linkName;                                    // a symlink to outside, if set
  ReceivedFileChoice choice;
  // Name of the expected file; empty means the result path must be empty.
  std::string chosen;
};

// The upload name matches in any case, a sole file is taken whatever its name, and with several
// unnamed files the first written wins: "b" is chosen though "a" sorts first. The limit is
// inclusive: 100 bytes pass, 101 give kTooLarge.
TEST(ChooseReceivedFileTest, PicksTheUploadNameOrTheOnlyFile) {
  const std::vector<ChoiceCase> cases = {
      {"named, other case", {{"sunset", 10}}, "", ReceivedFileChoice::kChosen, "sunset"},
      {"named among others",
       {{"SUNSET", 10}, {"junk", 3}},
       "",
       ReceivedFileChoice::kChosen,
       "SUNSET"},
      {"single other name", {{"mural.dat", 10}}, "", ReceivedFileChoice::kChosen, "mural.dat"},
      {"nothing", {}, "", ReceivedFileChoice::kNothing, ""},
      {"several unnamed: the first", {{"b", 1}, {"a", 1}}, "", ReceivedFileChoice::kChosen, "b"},
      {"exactly the limit", {{"SUNSET", 100}}, "", ReceivedFileChoice::kChosen, "SUNSET"},
      {"over the limit", {{"SUNSET", 101}}, "", ReceivedFileChoice::kTooLarge, ""},
      {"named link", {}, "SUNSET", ReceivedFileChoice::kNotRegular, ""},
      {"single link", {}, "other", ReceivedFileChoice::kNotRegular, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    for (const auto& [name, size] : c.files) {
      WriteFile(dir / name, size);
      // Gives each file a later change time than the one before, which the "several unnamed" case
      // depends on.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later change time
    }
    // A link is refused whether it carries the upload name or is the only entry.
    if (!c.linkName.empty()) fs::create_symlink("/etc/hostname", dir / c.linkName);
    ReceivedFile got = ChooseReceivedFile(dir.path(), "SUNSET", 100);
    EXPECT_EQ(got.choice, c.choice);
    // Any choice other than kChosen leaves the path empty.
    EXPECT_EQ(got.path, c.chosen.empty() ? fs::path() : dir / c.chosen);
  }
}

TEST(ChooseReceivedFileTest, ADirectoryIsNotAFile) {
  test::TempDir dir;
  fs::create_directory(dir / "SUNSET");
  // A directory under the upload name is refused as kNotRegular rather than skipped for another
  // file.
  EXPECT_EQ(ChooseReceivedFile(dir.path(), "SUNSET", 100).choice, ReceivedFileChoice::kNotRegular);
}

// Whatever mode the sender asked for, the chosen file has the door's plain data mode.
TEST(ChooseReceivedFileTest, TheChosenFileGetsThePlainDataMode) {
  // Modes cover setuid, setgid, sticky, world-writable and no permissions at all; each must end as
  // the plain data mode.
  for (mode_t sent : {04755, 06777, 01777, 0777, 0600, 0}) {
    SCOPED_TRACE(sent);
    test::TempDir dir;
    WriteFile(dir / "SUNSET", 10);
    ASSERT_EQ(::chmod((dir / "SUNSET").c_str(), sent), 0);
    ASSERT_EQ(ChooseReceivedFile(dir.path(), "SUNSET", 100).choice, ReceivedFileChoice::kChosen);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "SUNSET").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, PlainDataMode());
  }
  // The umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // For example, a umask of 022 gives 0644 and a umask of 077 gives 0600.
  EXPECT_EQ(PlainDataMode(), 0644 & ~mask);
  EXPECT_EQ(PlainDataMode() & (S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID | S_ISVTX | S_IWOTH),
            0u);
}

// Refusing the link must leave its target as it was, setuid bit included.
TEST(MakePlainDataFileTest, ALinkIsNeitherFollowedNorChanged) {
  test::TempDir dir;
  WriteFile(dir / "target", 3);
  ASSERT_EQ(::chmod((dir / "target").c_str(), 04755), 0);
  fs::create_symlink(dir / "target", dir / "link");
  EXPECT_FALSE(MakePlainDataFile(dir / "link"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
}

}  // namespace
}  // namespace mm
