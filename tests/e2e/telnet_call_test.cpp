// Callers over real TCP on loopback: through the telnet launcher, and on a socket handed to
// the door in DOOR32.SYS.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/board_call.h"
#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/line_relay.h"
#include "e2e/wire_transcript.h"
#include "support/build_paths.h"
#include "support/door_process.h"
#include "support/launcher_process.h"
#include "support/loopback_connection.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using SteadyClock = std::chrono::steady_clock;

// One caller's end of a TCP connection, reading the raw wire.
class TelnetCaller {
 public:
  explicit TelnetCaller(int port)
      : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), transcript_(fd_) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  explicit TelnetCaller(int connectedFd, bool)
      : fd_(connectedFd), connected_(true), transcript_(fd_) {}
  ~TelnetCaller() { Close(); }
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    transcript_.Detach();
  }
  void Send(const std::string& bytes) {
    if (send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
      ADD_FAILURE() << "send to the door";
    }
  }
  bool Expect(const std::string& text, int timeoutMillis = 10000) {
    return transcript_.Expect(text, timeoutMillis);
  }
  // True when the door closes the connection within the time.
  bool ExpectHangUp(int timeoutMillis = 10000) { return transcript_.ExpectClosed(timeoutMillis); }
  std::string Wire() const { return transcript_.Wire(); }
  std::string SinceMark() const { return transcript_.SinceMark(); }

  // The probe, the intro and no help: the caller stands at the main menu.
  std::string ReachMenu() {
    if (!Expect("\x1b[6n")) return "no terminal probe";
    Send("\x1b[1;1R");
    if (!Expect("Press")) return "no intro prompt";
    Send("\r");
    if (!Expect("Do you need help")) return "no help question";
    Send("N");
    if (!Expect("Your Choice? ")) return "no main menu";
    return "";
  }

  // Runs a sender on this connection, escaping its bytes the way telnet needs.
  int RunSender(const std::vector<std::string>& argv) {
    return RunSenderOnLine(fd_, argv, LineKind::kTelnet);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  WireTranscript transcript_;
};

// muralmaker-telnetd, with callers that reach it as telnet clients.
class TelnetLauncher : public LauncherProcess {
 public:
  using LauncherProcess::LauncherProcess;
  // A caller connected once the launcher listens.
  std::unique_ptr<TelnetCaller> Call() {
    auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    for (;;) {
      auto caller = std::make_unique<TelnetCaller>(port());
      if (caller->connected() || MillisUntil(deadline) == 0) return caller;
      usleep(50000);  // the launcher is still starting
    }
  }
};

std::vector<fs::path> NodeDirectories(const fs::path& work) {
  std::vector<fs::path> nodes;
  for (const auto& launcherDir : fs::directory_iterator(work)) {
    for (const auto& node : fs::directory_iterator(launcherDir.path())) nodes.push_back(node);
  }
  return nodes;
}

// A picture whose bytes include 0xFF, which telnet must double on the wire.
const std::string kPicture = "\x1b[1;33mHello \xff\xfe ANSI\r\nline two\r\n";

class TelnetCall : public ::testing::Test {
 protected:
  void SetUp() override { WriteGallery(gallery_.path(), {{"Sunset", "sun1", "3", kPicture}}); }
  TempDir gallery_;
  TempDir work_;
};

TEST_F(TelnetCall, ViewsVotesAndQuitsThroughTheLauncher) {
  TelnetLauncher launcher(gallery_.path(), work_.path());
  auto caller = launcher.Call();
  ASSERT_TRUE(caller->connected());
  ASSERT_TRUE(caller->Expect("Your name: "));
  caller->Send("Ann Lee\r\n");
  ASSERT_EQ(caller->ReachMenu(), "") << caller->Wire();

  caller->Send("C");
  ASSERT_TRUE(caller->Expect("Choose a number to view"));
  caller->Send("1\r");
  EXPECT_TRUE(caller->Expect("Hello \xff\xff\xfe ANSI\0\r\nline two\0\r\n"s))
      << caller->SinceMark();
  ASSERT_TRUE(caller->Expect("Press"));
  caller->Send("\r");
  ASSERT_TRUE(caller->Expect("Your Choice? "));

  caller->Send("V");
  ASSERT_TRUE(caller->Expect("Your Choice? "));
  caller->Send("V");
  ASSERT_TRUE(caller->Expect("Which ANSI gets your vote"));
  caller->Send("1\r");
  ASSERT_TRUE(caller->Expect("Your Choice? "));
  caller->Send("Q");
  EXPECT_TRUE(caller->Expect("Thank you for using "));
  EXPECT_TRUE(caller->ExpectHangUp());

  EXPECT_EQ(ReadFileBytes(gallery_ / "mural.dat"), "\"Sunset\",\"sun1\",\"4\"\r\n");
  EXPECT_NE(ReadFileBytes(gallery_ / "voters.dat").find("Ann Lee"), std::string::npos);
  EXPECT_EQ(launcher.Stop(), 0);
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

// The door takes "LOCAL" anywhere in its command line, in any case, for a local run with no
// caller line: node folders under such a path must still give the caller a live call.
TEST_F(TelnetCall, NodeFoldersUnderAPathNamedLocalStillGiveALiveCall) {
  fs::path local = work_.path() / "Local-nodes";
  fs::create_directories(local);
  TelnetLauncher launcher(gallery_.path(), local);
  auto caller = launcher.Call();
  ASSERT_TRUE(caller->connected());
  ASSERT_TRUE(caller->Expect("Your name: "));
  caller->Send("Ann Lee\r\n");
  ASSERT_EQ(caller->ReachMenu(), "") << caller->Wire();
  caller->Send("Q");
  EXPECT_TRUE(caller->Expect("Thank you for using "));
  EXPECT_TRUE(caller->ExpectHangUp());
  EXPECT_EQ(launcher.Stop(), 0);
  EXPECT_NE(launcher.Log().find("TMPDIR " + local.string() + " cannot hold the node folders"),
            std::string::npos)
      << launcher.Log();
}

TEST_F(TelnetCall, UploadWithSzArrivesByteForByte) {
  TempDir outbox;
  std::string picture = kPicture + "\xff\xff\x18\x11\x13\r\xff";  // escapes for telnet and zmodem
  for (int i = 0; i < 64; ++i) picture += static_cast<char>(i * 4 + 3);
  WriteBytesTo(outbox / "art.ans", picture);
  TelnetLauncher launcher(gallery_.path(), work_.path());
  auto caller = launcher.Call();
  ASSERT_TRUE(caller->Expect("Your name: "));
  caller->Send("Bo\r\n");
  ASSERT_EQ(caller->ReachMenu(), "");

  caller->Send("U");
  ASSERT_TRUE(caller->Expect("to upload?"));
  caller->Send("ART\r");
  ASSERT_TRUE(caller->Expect("Choose a protocol"));
  caller->Send("Z\r");
  ASSERT_TRUE(caller->Expect("START TRANSFER NOW")) << caller->SinceMark();
  EXPECT_EQ(caller->RunSender({"sz", "-q", (outbox / "art.ans").string()}), 0);
  ASSERT_TRUE(caller->Expect("Transfer complete!")) << caller->SinceMark();
  caller->Send("\r");
  ASSERT_TRUE(caller->Expect("line two"));  // the received picture is shown for checking
  ASSERT_TRUE(caller->Expect("Press"));
  caller->Send("\r");
  ASSERT_TRUE(caller->Expect("Is this screen OK")) << caller->SinceMark();
  caller->Send("Y\r");
  ASSERT_TRUE(caller->Expect("Name you want on the Menu?"));
  caller->Send("Dawn\r");
  ASSERT_TRUE(caller->Expect("Enter a Password"));
  caller->Send("pw\r");
  ASSERT_TRUE(caller->Expect("Your Choice? "));
  caller->Send("Q");
  EXPECT_TRUE(caller->ExpectHangUp());

  EXPECT_EQ(ReadFileBytes(gallery_ / "2"), picture);
  EXPECT_NE(ReadFileBytes(gallery_ / "mural.dat").find("\"Dawn\""), std::string::npos);
  EXPECT_EQ(launcher.Stop(), 0);
}

TEST_F(TelnetCall, ClosingTheConnectionMidScreenEndsTheCallInOrder) {
  TelnetLauncher launcher(gallery_.path(), work_.path());
  auto caller = launcher.Call();
  ASSERT_TRUE(caller->Expect("Your name: "));
  caller->Send("Cy\r\n");
  ASSERT_TRUE(caller->Expect("\x1b[6n"));
  caller->Send("\x1b[1;1R");
  ASSERT_TRUE(caller->Expect("\x1b[2J"));  // the intro has begun
  ASSERT_EQ(NodeDirectories(work_.path()).size(), 1U);
  caller->Close();
  // The launcher removes the node directory once the door has ended.
  auto deadline = SteadyClock::now() + std::chrono::seconds(10);
  while (!NodeDirectories(work_.path()).empty() && MillisUntil(deadline) > 0) usleep(50000);
  EXPECT_TRUE(NodeDirectories(work_.path()).empty());
  EXPECT_FALSE(fs::exists(gallery_ / "LINTEL.ERR"));
  EXPECT_EQ(launcher.Stop(), 0);
}

TEST_F(TelnetCall, ThreeCallersShareOneGallery) {
  TelnetLauncher launcher(gallery_.path(), work_.path());
  std::vector<std::unique_ptr<TelnetCaller>> callers;
  const std::vector<std::string> names = {"Al", "Bea", "Cy"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    callers.push_back(launcher.Call());
    ASSERT_TRUE(callers.back()->Expect("Your name: "));
  }
  for (std::size_t i = 0; i < names.size(); ++i) callers[i]->Send(names[i] + "\r\n");
  for (auto& caller : callers) ASSERT_EQ(caller->ReachMenu(), "");
  EXPECT_EQ(NodeDirectories(work_.path()).size(), 3U);
  for (auto& caller : callers) {
    caller->Send("V");
    ASSERT_TRUE(caller->Expect("Your Choice? "));
    caller->Send("V");
    ASSERT_TRUE(caller->Expect("Which ANSI gets your vote"));
  }
  for (auto& caller : callers) caller->Send("1\r");
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->Expect("Your Choice? "));
    caller->Send("Q");
    EXPECT_TRUE(caller->ExpectHangUp());
  }
  EXPECT_EQ(ReadFileBytes(gallery_ / "mural.dat"), "\"Sunset\",\"sun1\",\"6\"\r\n");
  std::string voters = ReadFileBytes(gallery_ / "voters.dat");
  for (const auto& name : names) EXPECT_NE(voters.find(name), std::string::npos) << voters;
  EXPECT_EQ(launcher.Stop(), 0);
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

// What /proc shows of a process's open descriptors: number and what each names.
std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> open;
  std::error_code ec;
  fs::path folder = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    open[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), ec);
  }
  return open;
}

TEST_F(TelnetCall, LauncherLogsEachCallAndTheDoorGetsOnlyTheCallersDescriptors) {
  int leftOpen = open("/dev/zero", O_RDONLY);  // by the launcher's parent, without close-on-exec
  TelnetLauncher launcher(gallery_.path(), work_.path(), {"--name-timeout", "1"});
  close(leftOpen);
  auto caller = launcher.Call();
  ASSERT_TRUE(caller->Expect("Your name: "));
  caller->Send("Ann Lee\r\n");
  ASSERT_EQ(caller->ReachMenu(), "") << caller->Wire();

  std::vector<pid_t> doors = launcher.Children();
  ASSERT_EQ(doors.size(), 1U);
  std::map<int, std::string> seen = OpenDescriptors(doors[0]);
  std::map<int, std::string> launcherSees = OpenDescriptors(launcher.pid());
  ASSERT_EQ(seen.size(), 4U) << "the door holds more than its lines and the socket";
  EXPECT_EQ(seen[0], "/dev/null");
  EXPECT_EQ(seen[1], "/dev/null");
  EXPECT_EQ(seen[2], launcherSees[2]);  // its errors go to the launcher's log
  EXPECT_TRUE(seen[3].starts_with("socket:")) << seen[3];

  caller->Send("Q");
  EXPECT_TRUE(caller->ExpectHangUp());
  auto silent = launcher.Call();
  ASSERT_TRUE(silent->Expect("Your name: "));
  EXPECT_TRUE(silent->ExpectHangUp(5000)) << "a caller who gives no name is let go";
  EXPECT_EQ(launcher.Stop(), 0);

  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )";
  // The silent caller is on node 1 again, or on 2 while the first call is still being reaped.
  const std::vector<std::string> expected = {
      stamp + R"(node 1 from 127\.0\.0\.1: "Ann Lee" started)",
      stamp +
          R"(node 1 from 127\.0\.0\.1: "Ann Lee" ended after \d+ s, the door exited with code 0)",
      stamp + R"(node \d from 127\.0\.0\.1: ended after \d+ s, no name given within 1 s)",
  };
  std::string log = launcher.Log();
  std::vector<std::string> callLines;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, std::regex("^" + stamp))) callLines.push_back(line);
  }
  ASSERT_EQ(callLines.size(), expected.size()) << log;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(std::regex_match(callLines[i], std::regex(expected[i]))) << callLines[i];
  }
}

TEST(TelnetLauncherHelp, NamesTheOptionsTheLimitsAndWhoCallersAre) {
  std::string command = std::string(BinaryDir()) + "/muralmaker-telnetd --help";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string help;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) help.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  for (const char* text : {"--max-calls N", "(default 16)", "--max-per-address N", "(default 4)",
                           "--name-timeout SECONDS", "(default 60)", "all lines are busy",
                           "callers name themselves", "not a board"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
  }
}

// The board hands the door a connected socket in DOOR32.SYS; the caller hangs up while a
// picture is on its way. The door ends in order and the drop file stays the board's.
TEST_F(TelnetCall, HangUpOnAHandedOverSocketEndsTheDoorWithExitZero) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::string door32 = "2\r\n" + std::to_string(pair[1]) +
                       "\r\n38400\r\nTest BBS\r\n7\r\nJoe Sample\r\nJoeS\r\n50\r\n59\r\n1\r\n2\r\n";
  WriteBytesTo(gallery_ / "node/door32.sys", door32);
  WriteDoorConfig(gallery_.path(), "NODE\\DOOR32.SYS");
  DoorProcess door({.args = {"door.cfg"}, .cwd = gallery_.path(), .inheritFds = {pair[1]}});
  close(pair[1]);
  TelnetCaller caller(pair[0], true);
  ASSERT_EQ(caller.ReachMenu(), "");
  caller.Send("C");
  ASSERT_TRUE(caller.Expect("Choose a number to view"));
  caller.Send("1\r");
  ASSERT_TRUE(caller.Expect("Hello "));
  caller.Close();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(ReadFileBytes(gallery_ / "node/door32.sys"), door32);
  EXPECT_FALSE(fs::exists(gallery_ / "LINTEL.ERR"));
}

// The caller's end with a small receive window, as a caller who stops reading leaves it.
using HandedOverConnection = LoopbackConnection;
HandedOverConnection ConnectWithSmallWindow() { return ConnectOnLoopback(4096); }

class HandedOverSocketCall : public TelnetCall {
 protected:
  // The door started by a DOOR32.SYS board on `connection` with `minutesLeft`.
  DoorProcessOptions Door32Start(const HandedOverConnection& connection, int minutesLeft) {
    std::string door32 = "2\r\n" + std::to_string(connection.door) +
                         "\r\n38400\r\nTest BBS\r\n7\r\nJoe Sample\r\nJoeS\r\n50\r\n" +
                         std::to_string(minutesLeft) + "\r\n1\r\n2\r\n";
    WriteBytesTo(gallery_ / "node/door32.sys", door32);
    WriteDoorConfig(gallery_.path(), "NODE\\DOOR32.SYS");
    return {.args = {"door.cfg"}, .cwd = gallery_.path(), .inheritFds = {connection.door}};
  }
};

// A telnet caller who stops reading with a small receive window is gone after a minute
// (six seconds on a clock ten times as fast), and the door ends in order.
TEST_F(HandedOverSocketCall, ACallerWhoStopsReadingIsTreatedAsGone) {
  std::string animation;
  for (int frame = 0; frame < 80000; ++frame) {
    animation += "\x1b[1;1H\x1b[1;3" + std::to_string(frame % 8) + "mX";
  }
  WriteGallery(gallery_.path(), {{"Sunset", "sun1", "3", animation + "\r\n"}});
  HandedOverConnection connection = ConnectWithSmallWindow();
  DoorProcessOptions options = TenTimesFaster(Door32Start(connection, 60));
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(2 * 1024 * 1024);
  DoorProcess door(options);
  close(connection.door);
  TelnetCaller caller(connection.caller, true);
  ASSERT_EQ(caller.ReachMenu(), "");
  caller.Send("C");
  ASSERT_TRUE(caller.Expect("Choose a number to view"));
  caller.Send("1\r");
  ASSERT_TRUE(EndsUnread(door.pid(), 20000)) << "still blocked on the full connection";
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_FALSE(fs::exists(gallery_ / "LINTEL.ERR"));
}

// The time limit striking in the middle of an upload on a handed-over socket: the
// receiver is stopped first, nothing is kept, and the door ends with exit code 0.
TEST_F(HandedOverSocketCall, TheTimeLimitStrikingMidUploadEndsTheCallInOrder) {
  TempDir outbox;
  WriteBytesTo(outbox / "long.ans", std::string(4 * 1024 * 1024, 'x'));
  std::string galleryBefore = ReadFileBytes(gallery_ / "mural.dat");
  HandedOverConnection connection = ConnectWithSmallWindow();
  DoorProcessOptions options = TenSecondsBeforeAMinute(Door32Start(connection, 2));
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(8 * 1024 * 1024);
  DoorProcess door(options);
  close(connection.door);
  TelnetCaller caller(connection.caller, true);
  ASSERT_EQ(caller.ReachMenu(), "");
  caller.Send("U");
  ASSERT_TRUE(caller.Expect("to upload?  "));
  caller.Send("long\r");
  ASSERT_TRUE(caller.Expect("Choose a protocol "));
  caller.Send("Z\r");
  ASSERT_TRUE(caller.Expect("START TRANSFER NOW"));
  auto started = SteadyClock::now();
  caller.RunSender(SlowSender(outbox / "long.ans"));
  EXPECT_EQ(door.WaitExit(), 0) << door.StderrText();
  EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(15)) << "ended by the time limit";
  EXPECT_TRUE(PrivateUploadFolders(gallery_.path()).empty());
  EXPECT_EQ(ReadFileBytes(gallery_ / "mural.dat"), galleryBefore);
  EXPECT_FALSE(fs::exists(gallery_ / "2"));
}

}  // namespace
}  // namespace mm::test
