#pragma once
// What the board-side tests share: fixture files, the door's configuration file, the
// shortest call a caller can make, and written-back files whose time lines move with the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "support/door_process.h"
#include "support/build_paths.h"

namespace mm::test {

inline std::filesystem::path FixtureFile(const std::string& relative) {
  return std::filesystem::path(mm::test::SourceDir()) / "tests" / "fixtures" / relative;
}

inline void WriteBytesTo(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The four configuration lines (and any extra ones) in the door's directory.
inline void WriteDoorConfig(const std::filesystem::path& dir, const std::string& dropFilePath,
                            const std::vector<std::string>& extraLines = {}) {
  std::vector<std::string> lines = {dropFilePath, "Test Board", "Jane", "Doe"};
  lines.insert(lines.end(), extraLines.begin(), extraLines.end());
  WriteDosLines(dir / "door.cfg", lines);
}

// The door's time of day for a call whose written-back times are checked: set, so the result
// does not depend on the hour the test runs. The door's clock starts at 21:00:00 when it
// starts; `MinuteNow()` is never earlier than the door's minute.
class DoorDay {
 public:
  static constexpr int kStartMinute = 21 * 60;

  DoorProcessOptions Set(DoorProcessOptions options) const {
    return UnderFakeTime(std::move(options), "@2026-12-01 21:00:00");
  }
  int MinuteNow() const {
    auto elapsed = std::chrono::steady_clock::now() - started_;
    auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    return (kStartMinute + static_cast<int>(minutes)) % 1440;
  }

 private:
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Probe answered, intro passed, no help, "Q" at the menu.
inline ::testing::AssertionResult QuitAtOnce(DoorProcess& door) {
  auto menu = EnterMainMenu(door);
  if (menu) door.Send("Q");
  return menu;
}

// The minutes between two minutes of the day, across midnight.
inline int MinutesBetween(int from, int to) { return ((to - from) % 1440 + 1440) % 1440; }

// Compares a written-back text file with its expected form line by line. An expected line
// may hold one clock-bound number: "{LEFT n}" is n minus the minutes the call took, and
// "{SINCE hh:mm}" the minutes from hh:mm to the end of the call. `startMinute` and
// `endMinute` bracket the call.
inline void ExpectWrittenBack(const std::string& actual, const std::string& expected,
                              int startMinute, int endMinute) {
  auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  };
  std::vector<std::string> got = split(actual), want = split(expected);
  ASSERT_EQ(got.size(), want.size()) << actual;
  int callMinutes = MinutesBetween(startMinute, endMinute);
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::size_t open = want[i].find('{');
    if (open == std::string::npos) {
      EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
      continue;
    }
    std::size_t close = want[i].find('}', open);
    std::string token = want[i].substr(open + 1, close - open - 1);
    std::string prefix = want[i].substr(0, open), suffix = want[i].substr(close + 1);
    ASSERT_TRUE(got[i].starts_with(prefix) && got[i].ends_with(suffix) &&
                got[i].size() > prefix.size() + suffix.size())
        << "line " << i + 1 << ": " << got[i];
    int value =
        std::stoi(got[i].substr(prefix.size(), got[i].size() - prefix.size() - suffix.size()));
    int low = 0, high = 0;
    if (token.starts_with("LEFT ")) {
      high = std::stoi(token.substr(5));
      low = high - callMinutes;
    } else {
      int since = std::stoi(token.substr(6, 2)) * 60 + std::stoi(token.substr(9, 2));
      low = MinutesBetween(since, startMinute);
      high = low + callMinutes;
    }
    EXPECT_TRUE(value >= low && value <= high)
        << "line " << i + 1 << ": " << value << " not in " << low << ".." << high;
  }
}

}  // namespace mm::test
