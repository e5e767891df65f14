/*
 * Tests text file helpers for DOS-style files. SplitDosText splits on CR LF or LF and stops at the
 * 0x1A end-of-file mark. WriteDosTextAtomic writes lines ending in CR LF by way of a work file; it
 * keeps the old file whole when writing fails, keeps the file's mode and writes through a link.
 * ReplaceFileVia renames a work file over its target, and failures throw DoorError carrying a
 * number and the location argument.
 */
#include "platform/system/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system/door_error.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

struct SplitCase {
  const char* bytes;
  std::vector<std::string> lines;
};

TEST(SplitDosTextTest, LineEndsAndEndOfFileMark) {
  // A final line end adds no empty line, a blank middle line stays, and anything after 0x1A is
  // dropped. "\x1a" "c" is split so the hex escape does not swallow the c.
  const SplitCase cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\nb\x1a" "c\r\n", {"a", "b"}},
      {"\x1a" "a", {}},
      {"tab\tand, comma\r\n", {"tab\tand, comma"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitDosText(c.bytes), c.lines) << c.bytes;
}

TEST(WriteDosTextAtomicTest, WritesCrLfAndReplacesTheFile) {
  test::TempDir dir;
  auto path = dir / "DOOR.SYS";
  std::ofstream(path) << "old contents that are longer than the new ones\n";
  // The last argument is the location carried by a DoorError when the write fails.
  WriteDosTextAtomic(path, {"COM1:", "", "LAST"}, 30);
  EXPECT_EQ(ReadWholeFile(path, 30), "COM1:\r\n\r\nLAST\r\n");
  // Only DOOR.SYS is left in the folder, so the work file was renamed or removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no work file left behind";
}

TEST(WriteDosTextAtomicTest, AFailedWriteLeavesTheOldFileWhole) {
  // Root can write into a read-only folder, so it checks a missing folder instead.
  if (::geteuid() == 0) {
    // Root writes into read-only folders; a missing folder fails for everyone.
    test::TempDir dir;
    EXPECT_THROW(WriteDosTextAtomic(dir / "missing" / "DOOR.SYS", {"x"}, 30), DoorError);
    return;
  }
  test::TempDir dir;
  auto path = dir / "DOOR.SYS";
  std::ofstream(path) << "as the board wrote it\r\n";
  ::chmod(dir.path().c_str(), 0555);
  try {
    WriteDosTextAtomic(path, {"new"}, 30);
    FAIL() << "the write should fail";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.number, 70);
    EXPECT_EQ(error.location, 30);
  }
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(path, 30), "as the board wrote it\r\n");
}

TEST(ReplaceFileViaTest, RenamesTheWorkFileOverTheTarget) {
  test::TempDir dir;
  std::ofstream(dir / "mural.dat") << "\"a\",\"b\",\"1\"\r\n";
  // The work file name is gone afterwards, so it was renamed over mural.dat.
  ReplaceFileVia(dir / "Muralbak.dat", dir / "mural.dat", "\"a\",\"b\",\"2\"\r\n", 0);
  EXPECT_EQ(ReadWholeFile(dir / "mural.dat", 0), "\"a\",\"b\",\"2\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Muralbak.dat"));
}

TEST(ReplaceFileViaTest, ALinkAtTheWorkNameIsReplacedNotWrittenThrough) {
  test::TempDir dir;
  std::ofstream(dir / "target") << "untouched";
  std::filesystem::create_symlink(dir / "target", dir / "Muralbak.dat");
  // The link at the work name is replaced, not followed: target keeps its text and mural.dat is a
  // regular file.
  ReplaceFileVia(dir / "Muralbak.dat", dir / "mural.dat", "new", 0);
  EXPECT_EQ(ReadWholeFile(dir / "target", 0), "untouched");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "mural.dat")));
  EXPECT_EQ(ReadWholeFile(dir / "mural.dat", 0), "new");
}

// The board's file keeps its mode and stays where a link points to it.
TEST(WriteDosTextAtomicTest, KeepsTheModeAndWritesThroughALink) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "board");
  std::filesystem::create_directories(dir / "node");
  const auto boardFile = dir / "board" / "DOOR.SYS";
  std::ofstream(boardFile) << "old\r\n";
  ASSERT_EQ(::chmod(boardFile.c_str(), 0640), 0);
  std::filesystem::create_symlink(boardFile, dir / "node" / "DOOR.SYS");

  // Writes by the link's path; the link stays, the board file takes the text and keeps mode 0640,
  // and no work file is left in the board folder.
  WriteDosTextAtomic(dir / "node" / "DOOR.SYS", {"new"}, 30);

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "node" / "DOOR.SYS"));
  EXPECT_EQ(ReadWholeFile(boardFile, 30), "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(boardFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "board"),
                          std::filesystem::directory_iterator()),
            1);
}

// The location argument, here 45, is copied into the thrown error.
TEST(ReadWholeFileTest, MissingFileIsErrorFiftyThreeAtTheLocation) {
  test::TempDir dir;
  try {
    ReadWholeFile(dir / "none", 45);
    FAIL();
  } catch (const DoorError& error) {
    EXPECT_EQ(error.number, 53);
    EXPECT_EQ(error.location, 45);
  }
}

}  // namespace
}  // namespace mm
