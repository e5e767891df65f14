// Writing to a terminal whose caller reads nothing: the write gives up at the stall limit
// instead of blocking in the kernel, and the board's descriptor keeps its flags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/line_fixtures.h"
#include "platform/system/fd_io.h"

namespace mm {
namespace {

constexpr int64_t kStallMillis = 300;

// Exit codes of the child that writes: what went wrong, for the failure message.
enum Outcome { kGaveUp = 0, kReopened = 1, kWroteAll = 2, kTooSoonOrLate = 3, kFlagsChanged = 4 };

// In a child, so a write that blocks for ever shows as a child that never ends and the
// identity can be dropped: writes a megabyte to the slave of a pty nobody reads.
Outcome WriteToAStalledTerminal(bool reopenRefused) {
  test::FdPair pty = test::MakePty();
  termios raw{};
  tcgetattr(pty.b.fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(pty.b.fd, TCSANOW, &raw);
  if (reopenRefused) {
    // A terminal held exclusive cannot be opened again but by the superuser.
    ioctl(pty.b.fd, TIOCEXCL);
    if (geteuid() == 0 && setuid(65534) != 0) return kReopened;
    const std::string path = "/proc/self/fd/" + std::to_string(pty.b.fd);
    int again = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (again >= 0) return kReopened;
  }
  const int flagsBefore = fcntl(pty.b.fd, F_GETFL);
  const auto start = std::chrono::steady_clock::now();
  const bool wrote = WriteAll(pty.b.fd, std::string(1 << 20, 'x'), {}, kStallMillis);
  const auto took = std::chrono::steady_clock::now() - start;
  if (wrote) return kWroteAll;
  if (took < std::chrono::milliseconds(kStallMillis) || took > std::chrono::seconds(5)) {
    return kTooSoonOrLate;
  }
  return fcntl(pty.b.fd, F_GETFL) == flagsBefore ? kGaveUp : kFlagsChanged;
}

class StalledTerminal : public ::testing::TestWithParam<bool> {};

TEST_P(StalledTerminal, TheWriteGivesUpAtTheStallLimitAndTheFlagsStay) {
  const bool reopenRefused = GetParam();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WriteToAStalledTerminal(reopenRefused));
  int status = 0;
  for (int waited = 0; waited < 200 && waitpid(child, &status, WNOHANG) == 0; ++waited) {
    usleep(50000);
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the write blocked past ten seconds";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kGaveUp)
      << "1 the terminal opened again, 2 all written, 3 gave up too soon or too late, "
         "4 the descriptor's flags changed";
}

// Through a description of the door's own, and with O_NONBLOCK set for each write only
// where the terminal cannot be opened again.
std::string DescriptionName(const ::testing::TestParamInfo<bool>& reopenRefused) {
  return reopenRefused.param ? "OnTheBoardsDescription" : "OnItsOwnDescription";
}
INSTANTIATE_TEST_SUITE_P(LineWriter, StalledTerminal, ::testing::Values(false, true),
                         DescriptionName);

}  // namespace
}  // namespace mm
