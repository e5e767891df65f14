// The sysop runs the door at the console: "LOCAL" on a terminal in its ordinary modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/board_call.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

using Clock = std::chrono::steady_clock;

// A sysop's terminal: a pty left in the modes a shell leaves it in, with the door on it.
class SysopTerminal {
 public:
  SysopTerminal(const std::filesystem::path& dir, std::vector<std::string> args) {
    winsize size{25, 80, 0, 0};
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    tcgetattr(master_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      args.insert(args.begin(), MURAL_BINARY);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      char path[] = "PATH=/usr/bin:/bin";
      char term[] = "TERM=xterm";
      char home[] = "HOME=/tmp";
      char* envp[] = {path, term, home, nullptr};
      execve(MURAL_BINARY, argv.data(), envp);
      _exit(127);
    }
    close(slave);
  }
  ~SysopTerminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Expect(const std::string& text, int timeoutMillis = 10000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
      auto found = output_.find(text, mark_);
      if (found != std::string::npos) {
        mark_ = found + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }
  void Send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "write to the terminal";
  }
  int WaitExit(int timeoutMillis = 15000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(50)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (!ReadSome(20)) usleep(20000);  // the pty reports EIO once the door is gone
    }
    return -1;
  }
  termios Modes() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }
  const termios& ModesBefore() const { return before_; }
  pid_t pid() const { return pid_; }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(int timeoutMillis) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMillis) <= 0) return false;
    char buffer[8192];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string output_;
  std::size_t mark_ = 0;
};

void ExpectSameModes(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

TEST(LocalMode, DrawsInColourOnTheSysopsTerminalAndQuitsBackToDos) {
  TempDir dir;
  SysopTerminal terminal(dir.path(), {"LOCAL"});
  // The intro's frame arrives as UTF-8 box drawing, its credits coloured with SGR.
  ASSERT_TRUE(terminal.Expect("\u250c")) << terminal.Output();
  ASSERT_TRUE(terminal.Expect("\x1b[0;94;40mMURALMAKER"));
  ASSERT_TRUE(terminal.Expect("Press"));
  EXPECT_EQ(terminal.Modes().c_lflag & (ICANON | ECHO), 0U);  // raw while the door runs
  terminal.Send("\r");
  ASSERT_TRUE(terminal.Expect("Do you need help"));
  terminal.Send("N");
  ASSERT_TRUE(terminal.Expect("Your Choice?"));
  terminal.Send("Q");
  EXPECT_TRUE(terminal.Expect("Returning you to DOS")) << terminal.Output();
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectSameModes(terminal.Modes(), terminal.ModesBefore());
  EXPECT_FALSE(std::filesystem::exists(dir / "LINTEL.ERR"));
}

TEST(LocalMode, TerminalModesComeBackWhenTheDoorIsTerminated) {
  TempDir dir;
  SysopTerminal terminal(dir.path(), {"LOCAL"});
  ASSERT_TRUE(terminal.Expect("Press"));
  kill(terminal.pid(), SIGTERM);
  EXPECT_NE(terminal.WaitExit(), -1);
  ExpectSameModes(terminal.Modes(), terminal.ModesBefore());
}

TEST(CommandLine, HelpAndVersionPrintTheUsageAndStartNoCall) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    DoorProcess door({.args = {option}, .cwd = dir.path()});
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_NE(door.Output().find("Usage: muralmaker CONFIG-FILE"), std::string::npos);
    EXPECT_EQ(door.Output().find("\x1b["), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no gallery file made, no log
  }
}

}  // namespace
}  // namespace mm::test
