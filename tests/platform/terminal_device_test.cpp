/*
 * Tests OpenLocalTerminal against a pseudo-terminal whose slave path is placed in MURAL_CONSOLE of
 * a MapEnvironment. While the terminal object is open the slave is raw; it is restored when the
 * object is destroyed, when it is released, and when a signal ends the process. The open terminal
 * renders a LocalScreen as text on the master side and reads typed keys without blocking. It
 * returns null when no console is named or the named path is not a terminal.
 */
#include "platform/console/terminal_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/temp_dir.h"

namespace mm {
namespace {

// A pseudo-terminal standing in for the sysop's console.
class PtyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    // openpty writes the slave's path into name, which is what OpenLocalTerminal finds in the
    // environment.
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    env_.Set("MURAL_CONSOLE", name);
  }
  // Both ends are closed even when the test failed.
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  termios SlaveModes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  // Everything the terminal has shown so far.
  std::string Drain() const {
    // Reads until a 100 ms poll finds nothing more, so it returns once output has paused that
    // long.
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  int slave_ = -1;
  MapEnvironment env_;
};

TEST_F(PtyFixture, RawWhileOpenAndRestoredAfter) {
  const termios before = SlaveModes();
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    auto terminal = OpenLocalTerminal(env_, true);
    ASSERT_NE(terminal, nullptr);
    const termios raw = SlaveModes();
    EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    EXPECT_FALSE(raw.c_oflag & OPOST);
  }
  const termios after = SlaveModes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const std::string shown = Drain();
  // At close the screen is left with attributes reset, the cursor shown, autowrap on, and the
  // cursor at row 25 column 1 followed by CR LF.
  EXPECT_TRUE(shown.ends_with("\x1b[0m\x1b[?25h\x1b[?7h\x1b[25;1H\r\n")) << shown;
}

TEST_F(PtyFixture, DrawsTheScreenAndReadsKeys) {
  auto terminal = OpenLocalTerminal(env_, false);
  ASSERT_NE(terminal, nullptr);
  LocalScreen screen;
  // Three CP437 box-drawing bytes at row 2, column 3; they appear as UTF-8 after two spaces for
  // columns 1 and 2.
  screen.Write("\x1b[2;3H\xc9\xcd\xbb");
  terminal->Render(screen);
  EXPECT_NE(Drain().find("\x1b[2;1H  \u2554\u2550\u2557"), std::string::npos);

  // Nothing has been typed, so ReadBytes returns empty instead of waiting.
  EXPECT_EQ(terminal->ReadBytes(), "");
  ASSERT_EQ(write(master_, "\x1b[A", 3), 3);
  pollfd p{terminal->KeyDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_EQ(terminal->ReadBytes(), "\x1b[A");
}

TEST_F(PtyFixture, ReleaseGivesModesBackUntilReacquired) {
  auto terminal = OpenLocalTerminal(env_, true);
  ASSERT_NE(terminal, nullptr);
  terminal->Release();
  EXPECT_TRUE(SlaveModes().c_lflag & ECHO);
  terminal->Reacquire();
  EXPECT_FALSE(SlaveModes().c_lflag & ECHO);
  Drain();
  LocalScreen screen;
  // After Reacquire the whole 80 by 25 screen is drawn again, so at least 2000 bytes arrive.
  terminal->Render(screen);  // everything is drawn again after a shell
  EXPECT_GE(Drain().size(), 80u * 25u);
}

TEST_F(PtyFixture, ModesRestoredWhenASignalEndsTheProgram) {
  // Exit status 3 means the terminal failed to open and 4 means the raised signal returned;
  // otherwise the child must end by that same signal, with echo back on and the cursor shown
  // again.
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGILL}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto terminal = OpenLocalTerminal(env_, true);
      if (!terminal) _exit(3);
      raise(signal);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    } else {
      // Only a sanitizer's own fault report may end the child by exiting instead.
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_NE(WEXITSTATUS(status), 3) << "terminal not opened";
      EXPECT_NE(WEXITSTATUS(status), 4) << "signal " << signal << " did not end the program";
    }
    EXPECT_TRUE(SlaveModes().c_lflag & ECHO) << signal;
    EXPECT_NE(Drain().find("\x1b[?25h"), std::string::npos) << signal;
  }
}

TEST(OpenLocalTerminalTest, HeadlessWithoutATerminal) {
  test::TempDir dir;
  MapEnvironment env;
  // The caller's line is never taken for the sysop's terminal.
  EXPECT_EQ(OpenLocalTerminal(env, true), nullptr);
  env.Set("MURAL_CONSOLE", dir.path().string() + "/missing");
  EXPECT_EQ(OpenLocalTerminal(env, false), nullptr);
  env.Set("MURAL_CONSOLE", "/dev/null");  // a device, but not a terminal
  EXPECT_EQ(OpenLocalTerminal(env, false), nullptr);
}

}  // namespace
}  // namespace mm
