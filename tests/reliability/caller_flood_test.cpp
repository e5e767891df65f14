// Callers who flood the line as fast as it takes bytes: an answer to the terminal probe
// that never ends, and input that makes no key (NULs) at a prompt. The door keeps to its
// clock: with two minutes left the call ends at its time limit, the drop file written
// back, and its memory stays small. Through the telnet launcher, the probe flood as it was
// first seen. Each prints the figures the reliability table quotes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "e2e/call_clock.h"
#include "e2e/wire_transcript.h"
#include "lintel/door_sys_fixture.h"
#include "reliability/process_memory.h"
#include "reliability/scripted_caller.h"
#include "support/launcher_process.h"
#include "support/loopback_connection.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr double kMemoryCapMiB = 16;

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// An answer to the probe that never completes, and no key at a prompt either: each escape
// breaks off the sequence before it.
const std::string kEndlessAnswer = "\x1b[24;80";
const std::string kNul(1, '\0');

// Sends `pattern` into `fd` over and over, as fast as the far end takes it, from a thread
// of its own, until stopped or the far end is gone.
class Flood {
 public:
  Flood(int fd, const std::string& pattern) : started_(SteadyClock::now()) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);  // the test's own end
    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += pattern;
    thread_ = std::thread([this, fd, chunk] {
      while (running_) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = write(fd, chunk.data(), chunk.size());
        if (n > 0) {
          sent_ += static_cast<uint64_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          break;  // the door has let go of the line
        }
      }
      seconds_ = SecondsSince(started_);
    });
  }
  ~Flood() { Stop(); }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  double SentMiB() const { return static_cast<double>(sent_) / (1 << 20); }
  // Once stopped: what the door took, per second of the flood.
  double MiBPerSecond() const { return seconds_ > 0 ? SentMiB() / seconds_ : 0; }

 private:
  SteadyClock::time_point started_;
  std::atomic<bool> running_{true};
  std::atomic<uint64_t> sent_{0};
  double seconds_ = 0;
  std::thread thread_;
};

enum class LineKind { kPipe, kSocket };

// A call with `minutesLeft` on one node, the door's clock starting ten seconds before a
// minute: on its standard input and output ("/FD", DOOR.SYS), or on a TCP connection
// handed over in DOOR32.SYS as the launcher hands it.
class FloodedCall {
 public:
  FloodedCall(const fs::path& gallery, const fs::path& node, LineKind kind, int minutesLeft)
      : node_(node), kind_(kind) {
    fs::create_directories(node);
    DoorProcessOptions options;
    options.cwd = gallery;
    std::string dropFile;
    if (kind == LineKind::kPipe) {
      auto lines = RemoteDoorSysLines();
      lines[17] = std::to_string(minutesLeft * 60);
      lines[18] = std::to_string(minutesLeft);
      dropFile = (node / "door.sys").string();
      WriteDoorSys(dropFile, lines);
      options.args = {(node / "node.cfg").string(), "/FD"};
    } else {
      auto [caller, door] = ConnectOnLoopback();
      callerFd_ = caller;
      dropFile = (node / "door32.sys").string();
      WriteDosLines(dropFile, {"2", std::to_string(door), "38400", "Test BBS", "7", "Joe Sample",
                               "JoeS", "50", std::to_string(minutesLeft), "1", "1"});
      options.args = {(node / "node.cfg").string()};
      options.inheritFds = {door};
      doorFd_ = door;
    }
    WriteDosLines(node / "node.cfg", {dropFile, "The Mural Board", "Grace", "Hopper"});
    dropBefore_ = ReadFileBytes(dropFile);
    door_ = std::make_unique<DoorProcess>(TenSecondsBeforeAMinute(options));
    if (callerFd_ >= 0) wire_ = std::make_unique<WireTranscript>(callerFd_);
  }
  // The board holds its end of the connection until after the door: the door's exit never
  // resets a connection with the flood still unread, which would lose its last words.
  ~FloodedCall() {
    if (callerFd_ >= 0) close(callerFd_);
    if (doorFd_ >= 0) close(doorFd_);
  }

  DoorProcess& door() { return *door_; }
  int FloodDescriptor() const { return kind_ == LineKind::kPipe ? door_->InputDescriptor() : callerFd_; }
  bool Expect(const std::string& text) {
    return wire_ ? wire_->Expect(text) : door_->Expect(text);
  }
  void Send(const std::string& keys) {
    if (wire_) {
      (void)send(callerFd_, keys.data(), keys.size(), MSG_NOSIGNAL);
    } else {
      door_->Send(keys);
    }
  }
  ::testing::AssertionResult ReachMenu() {
    for (auto [text, keys] : {std::pair{"\x1b[6n", "\x1b[1;1R"}, {"Press", "\r"},
                              {"Do you need help", "N"}, {"Your Choice? ", ""}}) {
      if (!Expect(text)) return ::testing::AssertionFailure() << "no \"" << text << "\"";
      Send(keys);
    }
    return ::testing::AssertionSuccess();
  }
  // Reads what the door sends until it has ended; false when it has not within the time.
  bool ReadUntilEnded(int timeoutMillis) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMillis);
    while (SteadyClock::now() < deadline) {
      if (EndsUnread(door_->pid(), 50)) return true;
      if (wire_) {
        wire_->Expect("\x01never sent", 50);
      } else {
        door_->Drain(50);
      }
    }
    return false;
  }
  // Everything the door sent, once it has ended.
  std::string Output() {
    if (!wire_) return door_->Output();
    wire_->Expect("\x01never sent", 300);
    return wire_->Wire();
  }

  // After the exit: DOOR.SYS written back with the minutes charged, DOOR32.SYS left as the
  // board's.
  void ExpectDropFileHandedBack() {
    if (kind_ == LineKind::kPipe) {
      auto lines = ReadLines(node_ / "door.sys");
      ASSERT_GT(lines.size(), 18u);
      EXPECT_LT(std::stoi(lines[18]), 2) << "the minutes are charged";
    } else {
      EXPECT_EQ(ReadFileBytes(node_ / "door32.sys"), dropBefore_);
    }
  }

 private:
  fs::path node_;
  LineKind kind_;
  int callerFd_ = -1;
  int doorFd_ = -1;
  std::string dropBefore_;
  std::unique_ptr<DoorProcess> door_;
  std::unique_ptr<WireTranscript> wire_;
};

struct FloodCase {
  const char* name;
  LineKind line;
  bool atTheProbe;  // the flood answers the probe; otherwise it starts at the menu
  std::string pattern;
  bool everyRun;  // also in the normal run, not only the long one
};

const FloodCase kFloods[] = {
    {"an endless answer to the probe on a handed-over socket", LineKind::kSocket, true,
     kEndlessAnswer, true},
    {"NULs at the menu on a pipe", LineKind::kPipe, false, kNul, true},
    {"an endless answer to the probe on a pipe", LineKind::kPipe, true, kEndlessAnswer, false},
    {"NULs at the menu on a handed-over socket", LineKind::kSocket, false, kNul, false},
};

// Flooded with two minutes left (three in the long run): the call ends at its limit, the
// door never grows past a few megabytes.
TEST(CallerFlood, AFloodedCallEndsAtItsTimeLimitInLittleMemory) {
  const int minutesLeft = LongMode() ? 3 : 2;
  for (const FloodCase& c : kFloods) {
    if (!c.everyRun && !LongMode()) continue;
    SCOPED_TRACE(c.name);
    TempDir gallery, nodes;
    WriteDosLines(gallery / "mural.dat", {"\"Spin\",\"spin\",\"1\""});
    auto began = SteadyClock::now();
    FloodedCall call(gallery.path(), nodes / "node1", c.line, minutesLeft);
    ASSERT_TRUE(c.atTheProbe ? ::testing::AssertionResult(call.Expect("\x1b[6n"))
                             : call.ReachMenu());
    PeakResidentWatch memory(call.door().pid());
    Flood flood(call.FloodDescriptor(), c.pattern);
    EXPECT_TRUE(call.ReadUntilEnded(60000 * minutesLeft)) << "the flood holds the call";
    double endedAfter = SecondsSince(began);
    flood.Stop();
    memory.Stop();
    EXPECT_EQ(call.door().WaitExit(), 0);
    const std::string output = call.Output();
    EXPECT_NE(output.find("Sorry, but your time has expired!"), std::string::npos)
        << output.substr(output.size() - std::min<std::size_t>(output.size(), 600));
    // The door's clock starts ten seconds before a minute; a minute more for each minute past
    // the last two.
    EXPECT_LT(endedAfter, 10 + 60 * (minutesLeft - 2) + 10);
    call.ExpectDropFileHandedBack();
    if (kMemoryMeasurable) {
      EXPECT_LT(memory.PeakMiB(), kMemoryCapMiB);
    }
    std::printf(
        "[ figures ] flood, %s, %d minutes left: the door took %.0f MiB at %.1f MiB/s and "
        "ended at its time limit %.1f s after it started; resident memory %.1f MiB before, "
        "%.1f MiB at most%s\n",
        c.name, minutesLeft, flood.SentMiB(), flood.MiBPerSecond(), endedAfter,
        memory.FirstMiB(), memory.PeakMiB(), kMemoryMeasurable ? "" : " (sanitized build)");
  }
}

// The probe flood as first seen, through the telnet launcher: the answer's wait ends in
// its two seconds while the flood goes on, and the door's memory stays put for as long as
// the caller keeps sending.
TEST(CallerFlood, AnEndlessProbeAnswerThroughTheLauncherIsCutOffInLittleMemory) {
  const int floodSeconds = LongMode() ? 50 : 8;
  TempDir gallery, work;
  WriteDosLines(gallery / "mural.dat", {"\"Spin\",\"spin\",\"1\""});
  LauncherProcess launcher(gallery.path(), work.path());
  ASSERT_TRUE(launcher.WaitListening());
  int caller = ConnectLoopback(launcher.port());
  ASSERT_GE(caller, 0);
  WireTranscript wire(caller);
  ASSERT_TRUE(wire.Expect("Your name: "));
  (void)send(caller, "Flo Od\r\n", 8, MSG_NOSIGNAL);
  ASSERT_TRUE(wire.Expect("\x1b[6n"));
  ASSERT_EQ(launcher.Children().size(), 1u);
  pid_t door = launcher.Children()[0];
  auto asked = SteadyClock::now();
  PeakResidentWatch memory(door);
  Flood flood(caller, kEndlessAnswer);
  EXPECT_TRUE(wire.Expect("Press", 10000)) << "the door still waits for the answer";
  double answerWait = SecondsSince(asked);
  while (SecondsSince(asked) < floodSeconds) wire.Expect("\x01never sent", 100);
  memory.Stop();
  flood.Stop();
  close(caller);
  wire.Detach();
  EXPECT_TRUE(EndsUnread(door, 10000)) << "the hang-up ends the door";
  EXPECT_EQ(launcher.Stop(), 0);
  if (kMemoryMeasurable) {
    EXPECT_LT(memory.PeakMiB(), kMemoryCapMiB);
  }
  std::printf(
      "[ figures ] launcher, an endless answer to the probe for %d s: the wait ended after "
      "%.1f s, the door took %.0f MiB at %.1f MiB/s, resident memory %.1f MiB before, %.1f MiB "
      "at most%s\n",
      floodSeconds, answerWait, flood.SentMiB(), flood.MiBPerSecond(), memory.FirstMiB(),
      memory.PeakMiB(), kMemoryMeasurable ? "" : " (sanitized build)");
}

}  // namespace
}  // namespace mm::test
