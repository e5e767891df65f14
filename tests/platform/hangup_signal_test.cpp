#include "platform/system/hangup_signal.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>

#include "platform/system/fd_io.h"
#include "platform/line_fixtures.h"
#include "platform/line/telnet_line.h"

namespace mm {
namespace {

volatile std::sig_atomic_t handedOnCount = 0;
extern "C" void CountHandedOn(int) { handedOnCount = handedOnCount + 1; }

// Sends `signal` to this thread as the kernel or another process would have.
void Deliver(int signal, int code) {
  siginfo_t info{};
  info.si_signo = signal;
  info.si_code = code;
  info.si_pid = getpid();
  syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), signal, &info);
}

struct SignalCase {
  const char* label;
  int signal;
  int code;        // SI_USER: kill() from a process; SI_KERNEL: typed on a terminal
  bool endsCall;   // caught into the flag; otherwise handed on to what was there before
};

TEST(ProcessHangupSignal, EndingSignalsHangUpButKeysTypedOnATerminalAreHandedOn) {
  const SignalCase cases[] = {
      {"SIGTERM from a service manager", SIGTERM, SI_USER, true},
      {"SIGHUP from the board", SIGHUP, SI_USER, true},
      {"SIGINT from another process", SIGINT, SI_USER, true},
      {"SIGQUIT from another process", SIGQUIT, SI_USER, true},
      {"Ctrl-C on the sysop's terminal", SIGINT, SI_KERNEL, false},
      {"Ctrl-\\ on the sysop's terminal", SIGQUIT, SI_KERNEL, false},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.label);
    struct sigaction counting {}, before{};
    counting.sa_handler = CountHandedOn;
    sigemptyset(&counting.sa_mask);
    sigaction(c.signal, &counting, &before);
    handedOnCount = 0;
    {
      ProcessHangupSignal signals;
      EXPECT_FALSE(signals.Raised());
      Deliver(c.signal, c.code);
      EXPECT_EQ(signals.Raised(), c.endsCall);
      EXPECT_EQ(handedOnCount, c.endsCall ? 0 : 1);
    }
    struct sigaction after {};
    sigaction(c.signal, &before, &after);
    EXPECT_EQ(after.sa_handler, CountHandedOn) << "the disposition found comes back";
  }
}

// Every caller line reads the flag as a lost carrier, also in the middle of a send.
TEST(ProcessHangupSignal, ATelnetLineLosesItsCarrier) {
  test::FdPair pair = test::MakeSocketPair();
  bool raised = false;
  struct Flag final : HangupSignal {
    explicit Flag(const bool& r) : raised(r) {}
    bool Raised() const override { return raised; }
    const bool& raised;
  };
  TelnetLine line(pair.a.fd, false, std::make_unique<Flag>(raised));
  EXPECT_TRUE(line.CarrierPresent());
  raised = true;
  EXPECT_FALSE(line.CarrierPresent());
  EXPECT_FALSE(line.Send("x"));
}

// A caller who takes nothing ends the write after the stall limit instead of pinning it.
TEST(WriteAll, ACallerWhoReadsNothingIsGoneAfterTheStallLimit) {
  test::FdPair pair = test::MakeSocketPair();
  int small = 4096;
  setsockopt(pair.b.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  setsockopt(pair.a.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string screen(1 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteAll(pair.a.fd, screen, {}, 300));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(5));
}

// The caller's time running out gives a stalled send up after a second, not a minute; a
// send that moves is never asked.
TEST(WriteAll, AStalledSendGivesUpWhenTheWatchSaysSo) {
  test::FdPair pair = test::MakeSocketPair();
  int small = 4096;
  setsockopt(pair.a.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  int asked = 0;
  EXPECT_TRUE(WriteAll(pair.a.fd, "fits at once", {}, kCallerStallMillis, [&] {
    ++asked;
    return true;
  }));
  EXPECT_EQ(asked, 0);
  std::string screen(1 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteAll(pair.a.fd, screen, {}, kCallerStallMillis, [] { return true; }));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace mm
