/*
 * Tests ReadRegularFile under a ReadRule (byte cap, link handling, what to do past the cap). It
 * also tests the size cap of AppendToLogFile and its refusal to write through links or fifos.
 * ErrorReading turns a thrown DoorError into its number, or 0 when the read succeeds.
 */
#include "platform/system/file_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/system/door_error.h"
#include "platform/system/log_file.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

namespace fs = std::filesystem;

int16_t ErrorReading(const fs::path& path, const ReadRule& rule) {
  try {
    ReadRegularFile(path, rule, 7);
  } catch (const DoorError& error) {
    return error.number;
  }
  return 0;
}

TEST(ReadRegularFileTest, OnlyARegularFileWithinTheCapIsRead) {
  test::TempDir dir;
  std::ofstream(dir / "plain", std::ios::binary) << "12345678";
  fs::create_symlink(dir / "plain", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const ReadRule follow{8, Links::kFollow, PastCap::kError};
  const ReadRule refuse{8, Links::kRefuse, PastCap::kError};
  const ReadRule small{5, Links::kFollow, PastCap::kError};
  struct Case {
    fs::path path;
    ReadRule rule;
    int16_t error;
  };
  // Under kRefuse a link is an error even though its target is a plain file. A fifo, a device and
  // a directory all count as not a regular file. An 8-byte file under a 5-byte cap is too large.
  for (const Case& c : {Case{dir / "plain", refuse, 0}, Case{dir / "link", follow, 0},
                        Case{dir / "link", refuse, 75}, Case{dir / "fifo", follow, kNotARegularFile},
                        Case{"/dev/zero", follow, kNotARegularFile}, Case{dir.path(), follow, kNotARegularFile},
                        Case{dir / "plain", small, kFileTooLarge}, Case{dir / "none", follow, 53}}) {
    EXPECT_EQ(ErrorReading(c.path, c.rule), c.error) << c.path;
  }
  // With PastCap::kCut the read returns the first five bytes instead of failing.
  EXPECT_EQ(ReadRegularFile(dir / "plain", {5, Links::kRefuse, PastCap::kCut}, 7), "12345");
  EXPECT_EQ(ReadRegularFile(dir / "link", follow, 7), "12345678");
}

TEST(AppendToLogFileTest, AFullLogTakesItsNoteOnceAndNothingAfter) {
  test::TempDir dir;
  const fs::path log = dir / "LOG";
  const std::string note = "FULL\r\n";
  EXPECT_EQ(AppendToLogFile(log, "first entry\r\n", note, 33), 0);
  EXPECT_EQ(AppendToLogFile(log, "second entry\r\n", note, 33), 0);
  // No room for a third entry and the note: the note goes in its place.
  EXPECT_EQ(AppendToLogFile(log, "third\r\n", note, 33), 0);
  // Once the note is in, even a one-byte entry is dropped, and the call still returns 0.
  EXPECT_EQ(AppendToLogFile(log, "x", note, 33), 0);
  EXPECT_EQ(AppendToLogFile(log, "fourth entry\r\n", note, 33), 0);
  std::ifstream in(log, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "first entry\r\nsecond entry\r\nFULL\r\n");
  EXPECT_LE(bytes.size(), 33u);
}

TEST(AppendToLogFileTest, ALogThatIsALinkOrAFifoIsNeverWritten) {
  test::TempDir dir;
  std::ofstream(dir / "target", std::ios::binary) << "kept";
  fs::create_symlink(dir / "target", dir / "linked");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // A link gives a fixed error number and a fifo gives a nonzero one. Either way the link's target
  // stays unchanged.
  EXPECT_EQ(AppendToLogFile(dir / "linked", "entry", "FULL"), 75);
  EXPECT_NE(AppendToLogFile(dir / "fifo", "entry", "FULL"), 0);
  std::ifstream in(dir / "target", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "kept");
}

}  // namespace
}  // namespace mm
