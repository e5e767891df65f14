/*
 * Tests StdioLine, a caller's line over a read descriptor and a write descriptor, using pipes, a
 * socket pair and a pseudo-terminal. Receive returns whatever has arrived without blocking and
 * Send writes every byte. End of input, a gone peer or a raised hangup source each drop the
 * carrier, after which Send fails. ProcessHangupSignal catches SIGHUP and ignores SIGPIPE while it
 * lives, then restores the dispositions it found. On a terminal the line is raw for the call and
 * the modes come back at Close or at process exit.
 */
#include "platform/line/stdio_line.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/line_fixtures.h"

namespace mm {
namespace {

using test::FdPair;

// Hangup source that reads a bool through a reference, so a test can raise the hangup at any
// moment after the line is built.
class FlagHangup final : public HangupSignal {
 public:
  explicit FlagHangup(const bool& raised) : raised_(raised) {}
  bool Raised() const override { return raised_; }

 private:
  // The referenced bool must outlive this object; in PipeCall it is the hungUp member.
  const bool& raised_;
};

// A line whose caller writes into `in.b` and reads from `out.a`.
struct PipeCall {
  // Members initialise in declaration order, so in, out and hungUp exist before line takes their
  // descriptors and a reference to hungUp.
  FdPair in = test::MakePipe();
  FdPair out = test::MakePipe();
  bool hungUp = false;
  StdioLine line{in.a.fd, out.b.fd, std::make_unique<FlagHangup>(hungUp)};
};

// An empty read still returns true: no data is not carrier loss. CR and 0xff pass through
// untranslated.
TEST(StdioLine, ReceiveTakesWhatHasArrivedWithoutWaiting) {
  PipeCall call;
  std::string got;
  EXPECT_TRUE(call.line.Receive(got));
  EXPECT_EQ(got, "");
  test::WriteBytes(call.in.b.fd, "Q\r\xff");
  EXPECT_TRUE(call.line.Receive(got));
  EXPECT_EQ(got, "Q\r\xff");
  EXPECT_TRUE(call.line.CarrierPresent());
  EXPECT_EQ(call.line.ReadDescriptor(), call.in.a.fd);
  EXPECT_TRUE(call.line.Inherited());
}

// The carrier is already reported gone while "bye" is still unread; Receive hands those bytes over
// once, and only the next Receive returns false.
TEST(StdioLine, EndOfInputDeliversTheLastBytesThenDropsTheCarrier) {
  PipeCall call;
  test::WriteBytes(call.in.b.fd, "bye");
  call.in.b.Close();
  EXPECT_FALSE(call.line.CarrierPresent());
  std::string got;
  EXPECT_TRUE(call.line.Receive(got));
  EXPECT_EQ(got, "bye");
  EXPECT_FALSE(call.line.Receive(got));
  EXPECT_FALSE(call.line.Send("x"));
}

// More bytes than a pipe buffers, so Send can only finish if it waits while the reader thread
// drains the pipe.
TEST(StdioLine, SendWaitsForAFullPipeAndKeepsEveryByte) {
  PipeCall call;
  std::string picture;
  // 7 is odd, so i * 7 truncated to a byte runs through all 256 values before repeating.
  for (int i = 0; i < 300000; ++i) picture.push_back(static_cast<char>(i * 7));
  std::string seen;
  std::thread caller([&] { seen = test::ReadBytes(call.out.a.fd, picture.size()); });
  EXPECT_TRUE(call.line.Send(picture));
  caller.join();
  EXPECT_EQ(seen, picture);
}

// With SIGPIPE ignored, writing to a pipe that has no reader fails with an error instead of
// killing the test process; a null hangup source is accepted.
TEST(StdioLine, CallerGoneOnOutputIsCarrierLoss) {
  ProcessHangupSignal signals;  // SIGPIPE ignored, as in a real call
  FdPair in = test::MakePipe();
  FdPair out = test::MakePipe();
  StdioLine line(in.a.fd, out.b.fd, nullptr);
  out.a.Close();
  EXPECT_FALSE(line.Send("hello"));
  EXPECT_FALSE(line.CarrierPresent());
}

// The flag is set after construction and is seen on the next call because FlagHangup reads it
// through the reference.
TEST(StdioLine, HangupSignalDropsTheCarrier) {
  PipeCall call;
  call.hungUp = true;
  EXPECT_FALSE(call.line.CarrierPresent());
  EXPECT_FALSE(call.line.Send("x"));
  std::string got;
  EXPECT_FALSE(call.line.Receive(got));
}

TEST(ProcessHangupSignal, CatchesSighupAndRestoresTheDispositionsFound) {
  struct sigaction pipeBefore {};
  // SIGHUP starts out ignored so the restore check at the end has a known, non-default disposition
  // to look for.
  signal(SIGHUP, SIG_IGN);
  sigaction(SIGPIPE, nullptr, &pipeBefore);
  {
    ProcessHangupSignal signals;
    EXPECT_FALSE(signals.Raised());
    struct sigaction pipeNow {};
    sigaction(SIGPIPE, nullptr, &pipeNow);
    EXPECT_EQ(pipeNow.sa_handler, SIG_IGN);
    // raise runs the handler before it returns, so Raised can be checked on the next line.
    raise(SIGHUP);
    EXPECT_TRUE(signals.Raised());
  }
  struct sigaction after {
  }, pipeAfter{};
  sigaction(SIGHUP, nullptr, &after);
  sigaction(SIGPIPE, nullptr, &pipeAfter);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);
  // Puts SIGHUP back to default so later tests do not inherit the ignored disposition.
  signal(SIGHUP, SIG_DFL);
}

TEST(StdioLine, SocketPeerClosingOrResettingDropsTheCarrier) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    FdPair pair = test::MakeSocketPair();
    StdioLine line(pair.a.fd, pair.a.fd, nullptr);
    test::WriteBytes(pair.b.fd, "k");
    if (reset) {
      // Linger on with a zero timeout asks close to abort the connection instead of closing it
      // gracefully.
      linger hard{1, 0};
      setsockopt(pair.b.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    pair.b.Close();
    std::string got = test::ReceiveBytes(line, 10);
    EXPECT_EQ(got, "k");
    EXPECT_FALSE(line.CarrierPresent());
    EXPECT_FALSE(line.Send("after"));
  }
}

TEST(StdioLine, TerminalIsRawForTheCallAndRestoredAtClose) {
  FdPair pty = test::MakePty();
  termios found{};
  ASSERT_EQ(tcgetattr(pty.b.fd, &found), 0);
  ASSERT_TRUE(found.c_lflag & ICANON);
  {
    // The same descriptor serves for reading and writing, as with a socket.
    StdioLine line(pty.b.fd, pty.b.fd, nullptr);
    termios during{};
    tcgetattr(pty.b.fd, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);
    EXPECT_FALSE(during.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&found));

    // Enter arrives as CR, a typed Ctrl-C as a byte, and CR LF goes out as sent.
    test::WriteBytes(pty.a.fd, "a\r\x03");
    EXPECT_EQ(test::ReceiveBytes(line, 3), "a\r\x03");
    EXPECT_TRUE(line.Send("line\r\n"));
    EXPECT_EQ(test::ReadBytes(pty.a.fd, 6), "line\r\n");
    line.Close();
  }
  termios after{};
  tcgetattr(pty.b.fd, &after);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
}

TEST(StdioLine, TerminalIsRestoredWhenTheProcessEndsWithoutClosing) {
  FdPair pty = test::MakePty();
  termios found{};
  tcgetattr(pty.b.fd, &found);
  // std::exit does not unwind the stack, so the child's line is never destroyed or closed; the
  // parent then checks that the modes were put back anyway.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StdioLine line(pty.b.fd, pty.b.fd, nullptr);
    termios during{};
    tcgetattr(pty.b.fd, &during);
    // Exit status 3 means raw mode was never set, so a status of 0 proves it was set before the
    // exit.
    std::exit((during.c_lflag & ICANON) ? 3 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios after{};
  tcgetattr(pty.b.fd, &after);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
}

TEST(StdioLine, TerminalHangUpDropsTheCarrier) {
  FdPair pty = test::MakePty();
  StdioLine line(pty.b.fd, pty.b.fd, nullptr);
  pty.a.Close();
  // Waits until the hangup after the master closes is visible on the slave before asking about the
  // carrier.
  EXPECT_TRUE(test::WaitReadable(pty.b.fd));
  EXPECT_FALSE(line.CarrierPresent());
  EXPECT_FALSE(line.Send("x"));
}

}  // namespace
}  // namespace mm
