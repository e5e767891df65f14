#pragma once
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
#include <filesystem>
#include <string>
#include <vector>
#include "support/build_paths.h"
#include "support/inherited_clock.h"

namespace mm::test {

// The door on a pty left in the modes a shell leaves it in: as the sysop's terminal, or as
// the caller's line a board hands over (with standard error on it too when
// `errorsOnTerminal`, as many boards leave it). `com1Device` names serial port 1's device
// (MURAL_COM1); kThisTerminal stands for the door's own pty.
class PtyDoor {
 public:
  static constexpr const char* kThisTerminal = "this terminal";

  PtyDoor(const std::filesystem::path& dir, std::vector<std::string> args,
          bool errorsOnTerminal = false, std::string program = mm::test::DoorBinary(),
          std::string com1Device = {}) {
    winsize size{25, 80, 0, 0};
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    tcgetattr(master_, &before_);
    if (com1Device == kThisTerminal) com1Device = ttyname(slave);
    std::string com1 = "MURAL_COM1=" + com1Device;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(errorsOnTerminal ? slave : null, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      args.insert(args.begin(), program);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      char path[] = "PATH=/usr/bin:/bin";
      char term[] = "TERM=xterm";
      char home[] = "HOME=/tmp";
      std::vector<std::string> clock = InheritedClockSettings();
      std::vector<char*> envp = {path, term, home};
      if (!com1Device.empty()) envp.push_back(com1.data());
      for (std::string& setting : clock) envp.push_back(setting.data());
      envp.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(slave);
  }
  ~PtyDoor() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Expect(const std::string& text, int timeoutMillis = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
      auto found = output_.find(text, mark_);
      if (found != std::string::npos) {
        mark_ = found + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }
  void Send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "write to the terminal";
  }
  int WaitExit(int timeoutMillis = 15000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (std::chrono::steady_clock::now() < deadline) {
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
  int fd() const { return master_; }
  // The board's side of the terminal goes away, as when the modem hangs up.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  std::string SinceMark() const { return output_.substr(mark_); }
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

inline void ExpectSameModes(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

}  // namespace mm::test
