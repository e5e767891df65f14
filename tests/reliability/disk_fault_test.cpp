// The real door on a disk that fills up or refuses writes. The error trap must log the
// matching number where the log can still be written, and no gallery or drop file may be
// left truncated or half written.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "mural/gallery_items.h"
#include "reliability/gallery_checks.h"
#include "reliability/scripted_caller.h"
#include "support/temp_dir.h"
#include "support/build_paths.h"

namespace mm {
namespace {

// Doors started while this lives cannot make a file larger than `bytes`: the kernel answers
// the write that would with EFBIG, as a full disk answers ENOSPC.
class FileSizeLimitForChildren {
 public:
  explicit FileSizeLimitForChildren(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes fail instead of killing the door
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimitForChildren() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimitForChildren(const FileSizeLimitForChildren&) = delete;
  FileSizeLimitForChildren& operator=(const FileSizeLimitForChildren&) = delete;

 private:
  rlimit saved_{};
};

class DiskFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= kRecords; ++i) {
      // Long names make the gallery file larger than the drop file and the log line.
      gallery_ += FormatRecord({"Picture number " + std::to_string(i), "pw", "1"});
    }
    std::ofstream(dir_ / "mural.dat", std::ios::binary) << gallery_;
    std::ofstream(dir_ / "1", std::ios::binary) << "\x1b[2JOne\r\n";
    picture_ = work_ / "PIC";
    std::ofstream(picture_, std::ios::binary) << "\x1b[2JNew picture\r\n";
  }

  std::unique_ptr<test::ScriptedCaller> StartCaller(rlim_t fileSizeLimit) {
    test::ScriptedCaller::WriteNodeFiles(work_ / "node", "Ann Lee");
    dropFile_ = test::ReadFileBytes(work_ / "node" / "door.sys");
    FileSizeLimitForChildren limit(fileSizeLimit);
    return std::make_unique<test::ScriptedCaller>(dir_.path(), work_ / "node", "Ann Lee");
  }

  // The door ended through its error trap and logged `number` at `location`.
  void ExpectLogged(test::ScriptedCaller& caller, int number, int location) {
    EXPECT_EQ(caller.door().WaitExit(20000), 0);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Lintel: ERROR # %3d  in Line %d  ON ", number,
                  location);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "LINTEL.ERR").rfind(expected, 0), 0u)
        << test::ReadFileBytes(dir_ / "LINTEL.ERR");
  }

  void ExpectNothingHalfWritten() {
    EXPECT_EQ(test::ReadFileBytes(dir_ / "mural.dat"), gallery_);
    EXPECT_EQ(test::ReadFileBytes(work_ / "node" / "door.sys"), dropFile_);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "voters.dat"));
    EXPECT_TRUE(test::LeftoversIn(dir_.path()).empty());
    EXPECT_TRUE(test::LeftoversIn(work_ / "node").empty());
  }

  static constexpr int kRecords = 60;
  test::TempDir dir_, work_;
  std::string gallery_, dropFile_;
  std::filesystem::path picture_;
};

TEST_F(DiskFaultTest, AVoteOnAFullDiskKeepsTheGalleryAndTheVoter) {
  auto caller = StartCaller(gallery_.size() / 2);
  ASSERT_TRUE(caller->ReachMenu());
  ASSERT_TRUE(caller->StartVote(3));
  ExpectLogged(*caller, 61, 130);
  ExpectNothingHalfWritten();
}

// The backup name is the door's own: a link planted there is removed, never written
// through, and the vote goes on.
TEST_F(DiskFaultTest, AVoteWhoseBackupNameLinksToTheFullDeviceRemovesTheLink) {
  auto caller = StartCaller(RLIM_INFINITY);
  ASSERT_TRUE(caller->ReachMenu());
  std::filesystem::create_symlink("/dev/full", dir_ / "Muralbak.dat");
  ASSERT_TRUE(caller->StartVote(3));
  ASSERT_TRUE(caller->door().Expect("Your Choice? "));
  caller->door().Send("Q");
  EXPECT_EQ(caller->door().WaitExit(20000), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_ / "Muralbak.dat")));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_ / "mural.dat")));
  EXPECT_EQ(ParseGalleryRecords(test::ReadFileBytes(dir_ / "mural.dat"))[2].votes, "2");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "LINTEL.ERR"));
}

TEST_F(DiskFaultTest, AnUploadOnAFullDiskAddsNoSlotAndLeavesNoPrivateDirectory) {
  // No byte of the new record fits, then only its first bytes.
  for (std::size_t room : {std::size_t{0}, std::size_t{20}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    auto caller = StartCaller(gallery_.size() + room);
    ASSERT_TRUE(caller->ReachMenu());
    ASSERT_TRUE(caller->StartUpload("PIC"));
    ASSERT_TRUE(caller->SendPicture(picture_));
    ASSERT_TRUE(caller->FinishUpload("Mine", "secret"));
    ExpectLogged(*caller, 61, 120);
    ExpectNothingHalfWritten();
    EXPECT_FALSE(std::filesystem::exists(dir_ / std::to_string(kRecords + 1)));
    std::filesystem::remove(dir_ / "LINTEL.ERR");
  }
}

TEST_F(DiskFaultTest, AnExitThatCannotWriteTheDropFileLeavesTheOldOne) {
  // Room for the log line, not for the drop file.
  auto caller = StartCaller(100);
  ASSERT_TRUE(caller->ReachMenu());
  caller->door().Send("Q");
  ExpectLogged(*caller, 61, 9919);
  ExpectNothingHalfWritten();
}

// A gallery directory that refuses every write (root ignores permission bits, so a
// read-only bind mount in a private mount namespace stands in for it there).
TEST_F(DiskFaultTest, AReadOnlyGalleryEndsTheCallWithoutChangingIt) {
  test::DoorProcessOptions options;
  test::ScriptedCaller::WriteNodeFiles(work_ / "node", "Ann Lee");
  dropFile_ = test::ReadFileBytes(work_ / "node" / "door.sys");
  std::string door =
      std::string(mm::test::DoorBinary()) + " " + (work_ / "node" / "node.cfg").string() + " /FD";
  options.cwd = dir_.path();
  if (::geteuid() == 0) {
    if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace";
    std::string d = dir_.path().string();
    options.program = "/usr/bin/unshare";
    options.args = {"-m", "sh", "-c",
                    "mount --bind " + d + " " + d + " && mount -o remount,bind,ro " + d +
                        " && cd " + d + " && exec " + door};
  } else {
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    options.program = "/bin/sh";
    options.args = {"-c", "exec " + door};
  }
  test::DoorProcess process(options);
  // The door sees it cannot write its folder and ends before reading anything, saying why.
  EXPECT_EQ(process.WaitExit(20000), 1) << process.Output();
  EXPECT_NE(process.StderrText().find("muralmaker: gallery folder "), std::string::npos)
      << process.StderrText();
  EXPECT_NE(process.StderrText().find(": the door cannot write there: "), std::string::npos)
      << process.StderrText();
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(test::ReadFileBytes(dir_ / "mural.dat"), gallery_);
  EXPECT_EQ(test::ReadFileBytes(work_ / "node" / "door.sys"), dropFile_);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "LINTEL.ERR"));
  EXPECT_TRUE(test::LeftoversIn(dir_.path()).empty());
}

// A real full disk: a small tmpfs, mounted in a private mount namespace of this test
// process, filled until a single page is free. The vote's rewrite runs out of room, gives
// the page back, and the log line takes it.
TEST_F(DiskFaultTest, AVoteOnAFullFilesystemIsLoggedAndKeepsTheGallery) {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no private mount namespace";
  }
  auto disk = dir_ / "disk";
  std::filesystem::create_directory(disk);
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0);
  // Unmounted on every way out, so the temporary directory can go.
  std::unique_ptr<const char, void (*)(const char*)> unmount(
      disk.c_str(), [](const char* path) { ::umount2(path, MNT_DETACH); });
  std::string gallery;
  const std::string hashed = "$y$j9T$" + std::string(22, 's') + "$" + std::string(43, 'h');
  for (int i = 1; i <= 80; ++i)
    gallery += FormatRecord({"Picture " + std::to_string(i), hashed, "1"});
  ASSERT_GT(gallery.size(), 4096u);
  std::ofstream(disk / "mural.dat", std::ios::binary) << gallery;
  const std::string page(4096, 'x');
  int fillers = 0;
  for (;; ++fillers) {
    auto filler = disk / ("filler" + std::to_string(fillers));
    std::ofstream out(filler, std::ios::binary);
    if (!(out << page << std::flush)) {
      out.close();
      std::filesystem::remove(filler);
      break;
    }
  }
  ASSERT_GT(fillers, 0);
  std::filesystem::remove(disk / ("filler" + std::to_string(fillers - 1)));

  test::ScriptedCaller::WriteNodeFiles(work_ / "node", "Ann Lee");
  dropFile_ = test::ReadFileBytes(work_ / "node" / "door.sys");
  {
    test::ScriptedCaller caller(disk, work_ / "node", "Ann Lee");
    ASSERT_TRUE(caller.ReachMenu());
    ASSERT_TRUE(caller.StartVote(3));
    EXPECT_EQ(caller.door().WaitExit(20000), 0);
  }
  EXPECT_EQ(
      test::ReadFileBytes(disk / "LINTEL.ERR").rfind("Lintel: ERROR #  61  in Line 130  ON ", 0),
      0u);
  EXPECT_EQ(test::ReadFileBytes(disk / "mural.dat"), gallery);
  EXPECT_EQ(test::ReadFileBytes(work_ / "node" / "door.sys"), dropFile_);
  EXPECT_FALSE(std::filesystem::exists(disk / "voters.dat"));
  EXPECT_TRUE(test::LeftoversIn(disk).empty());
}

}  // namespace
}  // namespace mm
