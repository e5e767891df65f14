#include "dropfile/drop_file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

// A drop file with a second name is written in place, so the board's name sees the new text
// whether it is longer or shorter than the old, and keeps its mode; a file with one name is
// replaced as before.
TEST(WriteDropLines, AFileWithTwoNamesChangesUnderBoth) {
  struct Case {
    const char* label;
    std::string old;
    std::vector<std::string> lines;
    std::string written;
  } cases[] = {
      {"longer", "A\r\n", {"Alpha", "Beta"}, "Alpha\r\nBeta\r\n"},
      {"shorter", "A long old line\r\nand another\r\n", {"B"}, "B\r\n"},
      {"empty", "Old\r\n", {}, ""},
  };
  for (const auto& c : cases) {
    TestDoor t;
    fs::create_directory(t.dir / "board");
    fs::path board = t.dir / "board" / "DOOR.SYS";
    WriteBytes(board, c.old);
    ASSERT_EQ(::chmod(board.c_str(), 0640), 0);
    fs::create_hard_link(board, t.dir / "door.sys");
    WriteDropLines(t.door, "DOOR.SYS", c.lines, 160);
    EXPECT_EQ(ReadBytes(board), c.written) << c.label;
    EXPECT_TRUE(fs::equivalent(board, t.dir / "door.sys")) << c.label;
    struct stat info {};
    ASSERT_EQ(::stat(board.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << c.label;
    for (const auto& entry : fs::directory_iterator(t.dir.path())) {
      EXPECT_TRUE(entry.path().filename() == "door.sys" || entry.path().filename() == "board")
          << c.label << ": " << entry.path();
    }
  }
}

}  // namespace
}  // namespace mm::test
