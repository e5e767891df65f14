/*
 * Checks how a run-time error is reported. ErrorLogLine formats one log line from an error number,
 * a location and a clock reading, and ErrorText maps numbers to messages. ReportRunTimeError is
 * driven through the FailingDoor fixture. It draws a notice on the local screen, appends a line to
 * the error log in the door directory and ends by throwing DoorExit, whose exit code the fixture
 * returns.
 */
#include "display/error_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "display_test_util.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm::test {
namespace {

// Reads in binary so the CR LF line endings written to the log are compared byte for byte.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ErrorLogLine, WritesSignPositionsDateAndTime) {
  struct Case {
    int number, location;
    ClockReading when;
    const char* line;
  };
  const Case cases[] = {
      {53,
       20,
       {2026, 12, 10, 20, 19, 2},
       "Lintel: ERROR #  53  in Line 20  ON 12-10-2026 AT 20:19:02"},
      {53, 30, {2027, 1, 2, 3, 4, 5}, "Lintel: ERROR #  53  in Line 30  ON 01-02-2027 AT 03:04:05"},
      {99, 0, {2026, 7, 9, 0, 0, 0}, "Lintel: ERROR #  99  in Line 0  ON 07-09-2026 AT 00:00:00"},
      {-5,
       -120,
       {2026, 12, 31, 23, 59, 59},
       "Lintel: ERROR # -5  in Line-120  ON 12-31-2026 AT 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorLogLine(c.number, c.location, c.when), c.line);
  }
}

TEST(ErrorText, LooksUpTheTable) {
  // Numbers in the table give their text, and any other number, including 0 and negatives, falls
  // back to "Undefined error".
  const std::pair<int, const char*> cases[] = {
      {2, "Syntax Error"},     {7, "Out of Memory"},           {53, "File not found"},
      {61, "Disk Full"},       {75, "Path/File access error"}, {76, "Path not found"},
      {99, "Undefined error"}, {0, "Undefined error"},         {-1, "Undefined error"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(ErrorText(number), text) << number;
}

struct FailingDoor : TestDoor {
  // ANSI and local display are switched on so the report draws its notice on the local screen.
  FailingDoor() {
    OpenLine();
    door.state.AnsiCapable = kYes;
    door.state.LocalDisplay = kYes;
  }
  // Runs the report and gives back the exit code it ended with.
  int Report(int16_t number, int16_t location) {
    // ReportRunTimeError is expected never to return normally: it ends by throwing DoorExit, so a
    // plain return is recorded as a failure and gives -1.
    try {
      ReportRunTimeError(door, number, location);
    } catch (const DoorExit& exit) {
      return exit.exitCode;
    }
    ADD_FAILURE() << "ReportRunTimeError returned";
    return -1;
  }
};

TEST(ReportRunTimeError, ShowsLocallyLogsAndEndsWithoutTellingTheCaller) {
  FailingDoor t;
  EXPECT_EQ(t.Report(53, 20), 0);
  EXPECT_EQ(t.TakeOutput(), "");
  // Two seconds waited before the line was written.
  EXPECT_EQ(ReadFile(t.dir / "LINTEL.ERR"),
            "Lintel: ERROR #  53  in Line 20  ON 12-10-2026 AT 20:19:04\r\n");
  const LocalScreen& screen = t.console.Screen();
  // The message row starts at column 20 with attribute 0x8C, and "Aborting" starts 16 columns
  // later at column 36 with attribute 0x0F.
  EXPECT_EQ(RowText(screen, 8, 20, 27), "####### ");  // top of the big "E"
  EXPECT_EQ(screen.At(8, 20).attr, 207);
  EXPECT_EQ(RowText(screen, 20, 20, 50), "File not found  Aborting.......");
  EXPECT_EQ(screen.At(20, 20).attr, 0x8C);
  EXPECT_EQ(screen.At(20, 36).attr, 0x0F);
  EXPECT_EQ(t.console.Screen().TakeBells(), 1);
}

// The existing lower-case log is reused instead of creating LINTEL.ERR. Each report waits two
// seconds, so the two new lines carry 20:19:04 and 20:19:06.
TEST(ReportRunTimeError, AppendsOldestFirstToAnExistingLogOfAnySpelling) {
  FailingDoor t;
  { std::ofstream(t.dir / "lintel.err", std::ios::binary) << "old line\r\n"; }
  t.Report(99, 0);
  t.Report(61, 5);
  EXPECT_EQ(ReadFile(t.dir / "lintel.err"),
            "old line\r\n"
            "Lintel: ERROR #  99  in Line 0  ON 12-10-2026 AT 20:19:04\r\n"
            "Lintel: ERROR #  61  in Line 5  ON 12-10-2026 AT 20:19:06\r\n");
  EXPECT_FALSE(std::filesystem::exists(t.dir / "LINTEL.ERR"));
  EXPECT_EQ(RowText(t.console.Screen(), 20, 20, 34), "Disk Full  Abor");
}

TEST(ReportRunTimeError, UnwritableLogStillEndsTheProgram) {
  FailingDoor t;
  // The log cannot be opened because the directory does not exist, yet the report still exits with
  // 0 and does not create the directory.
  t.door.directory = t.dir / "missing";
  EXPECT_EQ(t.Report(70, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(t.dir / "missing"));
}

}  // namespace
}  // namespace mm::test
