#pragma once
// Files for the drop-file tests: fixtures copied into the door's directory, files read
// back whole, and the DoorError a call raises.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/door_error.h"
#include "support/test_door.h"
#include "support/build_paths.h"

namespace mm::test {

inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(mm::test::SourceDir()) / "tests" / "fixtures" / "dropfile" / name;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Lines joined with CR LF, as a board writes them.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

inline void CopyFixture(TestDoor& t, const std::string& fixture, const std::string& asName) {
  WriteBytes(t.dir / asName, ReadBytes(FixturePath(fixture)));
}

// The DoorError a call raises, or nullopt when it raises none.
inline std::optional<DoorError> DoorErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const DoorError& error) {
    return error;
  }
  return std::nullopt;
}

// The text of one row of the local screen.
inline std::string ScreenRow(TestDoor& t, int row) {
  std::string text;
  for (int column = 1; column <= LocalScreen::kColumns; ++column) {
    text += static_cast<char>(t.console.Screen().At(row, column).ch);
  }
  return text;
}

inline bool ScreenShows(TestDoor& t, const std::string& text) {
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    if (ScreenRow(t, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Limits the size of files this process writes, as a full disk would, for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace mm::test
