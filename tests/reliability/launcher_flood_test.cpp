// Silent connections flooding the telnet launcher from loopback: it holds no more calls
// than its limits, turns the rest away with a short message, gives none of them a node
// folder, lets each go when its time for a name is up, and then serves an honest caller.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "reliability/scripted_caller.h"
#include "support/launcher_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Only the name time-out is passed to the launcher, as --name-timeout. The two call limits are
// never passed, so they must match what the launcher uses when it is given none.
constexpr int kMaxCalls = 16;
constexpr int kMaxPerAddress = 4;
constexpr int kNameTimeoutSeconds = 6;

// kNothing covers silence past the deadline, a closed connection and a read error alike.
enum class Answer { kNamePrompt, kBusy, kNothing };

// What the launcher answers a new connection within two seconds.
Answer ReadAnswer(int fd) {
  // Bytes pile up across reads, so a prompt split over two packets is still found. The deadline is
  // set once, so the whole wait lasts at most two seconds, not two seconds per read.
  std::string got;
  auto deadline = SteadyClock::now() + std::chrono::seconds(2);
  for (;;) {
    if (got.find("Your name: ") != std::string::npos) return Answer::kNamePrompt;
    if (got.find("all lines are busy") != std::string::npos) return Answer::kBusy;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    pollfd wait{fd, POLLIN, 0};
    // poll returning 0 (time-out) or -1 (error) both count as no answer.
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) != 1) {
      return Answer::kNothing;
    }
    char buffer[256];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return Answer::kNothing;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// mostCalls and mostNodeFolders are peaks sampled after each connection, not totals.
struct FloodCounts {
  int connections = 0;
  int prompted = 0;
  int busy = 0;
  int unanswered = 0;
  std::size_t mostCalls = 0;
  std::size_t mostNodeFolders = 0;
};

// Connects from each source address in turn and keeps every connection open, silent.
void Flood(LauncherProcess& launcher, const std::vector<std::string>& sources,
           std::vector<int>& open, FloodCounts& counts) {
  for (const std::string& source : sources) {
    int fd = ConnectLoopback(launcher.port(), source);
    ASSERT_GE(fd, 0) << source;
    open.push_back(fd);
    ++counts.connections;
    switch (ReadAnswer(fd)) {
      case Answer::kNamePrompt:
        ++counts.prompted;
        break;
      case Answer::kBusy:
        ++counts.busy;
        break;
      case Answer::kNothing:
        ++counts.unanswered;
        break;
    }
    // Sampled right after the answer, while every earlier connection of the flood is still held
    // open.
    counts.mostCalls = std::max(counts.mostCalls, launcher.Children().size());
    counts.mostNodeFolders = std::max(counts.mostNodeFolders, launcher.NodeDirectories().size());
  }
}

// Checks done every 50 ms. Returns true as soon as it holds, false once the deadline has passed
// with it still false.
bool WaitUntil(const std::function<bool()>& done, int timeoutMillis) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMillis);
  while (!done()) {
    if (SteadyClock::now() > deadline) return false;
    ::usleep(50000);
  }
  return true;
}

TEST(LauncherFlood, SilentConnectionsAreBoundedTurnedAwayAndLetGo) {
  TempDir gallery;
  TempDir work;
  LauncherProcess launcher(gallery.path(), work.path(),
                           {"--name-timeout", std::to_string(kNameTimeoutSeconds)});
  ASSERT_TRUE(launcher.WaitListening());
  const int rounds = LongMode() ? 10 : 1;
  auto started = SteadyClock::now();
  FloodCounts total;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int> open;
    // 100 from one address, then 100 from 100 others.
    FloodCounts one;
    Flood(launcher, std::vector<std::string>(100, "127.0.0.1"), open, one);
    EXPECT_EQ(one.prompted, kMaxPerAddress);
    EXPECT_EQ(one.busy, 100 - kMaxPerAddress);
    std::vector<std::string> many;
    for (int i = 1; i <= 100; ++i) many.push_back("127.0.2." + std::to_string(i));
    FloodCounts spread;
    Flood(launcher, many, open, spread);
    EXPECT_EQ(spread.prompted, kMaxCalls - kMaxPerAddress);
    EXPECT_EQ(spread.busy, 100 - (kMaxCalls - kMaxPerAddress));
    for (const FloodCounts& part : {one, spread}) {
      EXPECT_EQ(part.unanswered, 0);
      EXPECT_LE(part.mostCalls, static_cast<std::size_t>(kMaxCalls));
      EXPECT_EQ(part.mostNodeFolders, 0U);
      total.connections += part.connections;
      total.prompted += part.prompted;
      total.busy += part.busy;
      total.unanswered += part.unanswered;
      total.mostCalls = std::max(total.mostCalls, part.mostCalls);
    }
    // The first flood comes from a single address, so it can never hold more than 4 calls at once.
    EXPECT_LE(one.mostCalls, static_cast<std::size_t>(kMaxPerAddress));

    // The silent callers still hold their lines; when their time is up they are let go.
    EXPECT_TRUE(
        WaitUntil([&] { return launcher.Children().empty(); }, (kNameTimeoutSeconds + 5) * 1000))
        << launcher.Children().size() << " calls still held";
    // The sockets close only after the launcher has dropped every call. The release checked above
    // therefore comes from the name time-out, not from callers hanging up.
    for (int fd : open) ::close(fd);

    int honest = ConnectLoopback(launcher.port());
    ASSERT_GE(honest, 0);
    EXPECT_EQ(ReadAnswer(honest), Answer::kNamePrompt) << "an honest caller after the flood";
    ::close(honest);
    // The honest caller has hung up; its call must end within 5 s so the next round starts with no
    // calls held.
    ASSERT_TRUE(WaitUntil([&] { return launcher.Children().empty(); }, 5000));
  }
  double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
  EXPECT_EQ(launcher.Stop(), 0);
  // No node folder remains after Stop. None was seen during the floods either, since
  // mostNodeFolders was 0.
  EXPECT_TRUE(launcher.NodeDirectories().empty());
  std::printf(
      "[ figures ] launcher flood: %d silent connections from loopback in %d rounds, %.1f s: at "
      "most %zu calls at once (limit %d, %d from one address), 0 node folders, %d told \"all "
      "lines are busy\", %d unanswered, every held call let go after the %d s name time-out\n",
      total.connections, rounds, seconds, total.mostCalls, kMaxCalls, kMaxPerAddress, total.busy,
      total.unanswered, kNameTimeoutSeconds);
}

// The time for a name when none is set: 60 seconds. Only in the long run.
TEST(LauncherFlood, ASilentCallerIsLetGoAfterSixtySecondsByDefault) {
  if (!LongMode()) GTEST_SKIP() << "a long wait; runs with MURAL_LONG=1";
  TempDir gallery;
  TempDir work;
  LauncherProcess launcher(gallery.path(), work.path());
  ASSERT_TRUE(launcher.WaitListening());
  int silent = ConnectLoopback(launcher.port());
  ASSERT_EQ(ReadAnswer(silent), Answer::kNamePrompt);
  auto connected = SteadyClock::now();
  pollfd wait{silent, POLLIN, 0};
  char buffer[256];
  // Reads and discards until the launcher closes the connection (recv returns 0) or 70 s pass with
  // nothing to read. held is measured from the name prompt.
  while (::poll(&wait, 1, 70000) == 1 && ::recv(silent, buffer, sizeof buffer, 0) > 0) {
  }
  double held = std::chrono::duration<double>(SteadyClock::now() - connected).count();
  // The window of 59 to 62 s brackets the 60-second default.
  EXPECT_GE(held, 59.0);
  EXPECT_LE(held, 62.0);
  ::close(silent);
  EXPECT_EQ(launcher.Stop(), 0);
  std::printf("[ figures ] launcher: a silent caller was let go after %.1f s by default\n", held);
}

}  // namespace
}  // namespace mm::test
