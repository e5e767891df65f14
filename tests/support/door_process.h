#pragma once
// Runs the real door binary the way a board does and plays the caller on its line:
// standard input/output as pipes. (tests/e2e/pty_door.h runs it on a terminal.)
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "support/build_paths.h"

namespace mm::test {

struct DoorProcessOptions {
  std::string program = mm::test::DoorBinary();
  std::vector<std::string> args;
  std::filesystem::path cwd;
  std::map<std::string, std::string> env;  // added to a minimal environment
  std::vector<int> inheritFds;  // descriptors the door keeps at their numbers
};

class DoorProcess {
 public:
  explicit DoorProcess(DoorProcessOptions options);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  void Send(std::string_view bytes);
  // Waits until `text` appears in the output after the last match; the match moves the
  // mark past it. False on time-out or when the door's output ends first.
  bool Expect(std::string_view text, int timeoutMillis = 10000);
  // Answers the terminal probe (ESC [ 6 n) as an ANSI terminal would.
  bool AnswerProbe(int timeoutMillis = 10000);
  // Everything the door sent so far, and what came after the last match.
  const std::string& Output() const { return output_; }
  std::string SinceMark() const { return output_.substr(mark_); }
  // Reads whatever arrives within the time.
  void Drain(int timeoutMillis);
  // End of input, as when the caller hangs up.
  void HangUp();
  // Exit status (0-255), 128+signal, or -1 on time-out.
  int WaitExit(int timeoutMillis = 15000);
  // Runs a sender (sz, sb, sx) joined to the door's line; returns its exit status.
  int RunSender(const std::vector<std::string>& argv, int timeoutMillis = 60000);
  pid_t pid() const { return pid_; }
  // The test's end of the door's standard input, for a caller that writes on its own.
  int InputDescriptor() const { return toDoor_; }
  std::string StderrText() const;

 private:
  bool ReadSome(int timeoutMillis);

  pid_t pid_ = -1;
  int toDoor_ = -1;
  int fromDoor_ = -1;
  std::filesystem::path stderrPath_;
  std::string output_;
  std::size_t mark_ = 0;
  int exitStatus_ = -1;
  bool exited_ = false;
};

// Writes a text file with CR LF line ends.
void WriteDosLines(const std::filesystem::path& path, const std::vector<std::string>& lines);
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace mm::test
