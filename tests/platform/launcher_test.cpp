/*
 * Tests the telnet launcher: option parsing, name reading, log lines and node files, then a real
 * launcher on a loopback port. The last group forks a child that runs Launcher::Serve and points
 * the door at this same test binary. When the launcher starts the door, kRunsAsFakeDoor takes over
 * that copy before any test runs. It writes a report of its working directory, open descriptors
 * and the node files it was handed back over the caller's socket. Each test then reads that report
 * through the client connection and checks it.
 */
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/launcher/launcher_log.h"
#include "app/launcher/launcher_node.h"
#include "app/launcher/launcher_options.h"
#include "app/launcher/launcher_server.h"
#include "app/launcher/launcher_telnet.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Drops one trailing CR from each line, so CRLF files such as DOOR32.SYS compare as plain strings;
// a missing file yields an empty vector.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// When the launcher under test starts "the door", this test program is started in its place
// and reports on the caller's socket what it was given, then echoes one caller byte.
[[maybe_unused]] const bool kRunsAsFakeDoor = [] {
  // Runs during static initialisation of every copy of this binary, before gtest starts, so only a
  // copy started with the variable set acts as the door; an ordinary test run gets false and
  // continues.
  if (std::getenv("MURAL_TEST_FAKE_DOOR") == nullptr) return false;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  // The kernel gives the arguments NUL-separated, so splitting on '\0' yields the program name
  // followed by each argument.
  for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
  cmdline.close();
  // The launcher must pass exactly one argument, the configuration path; anything else ends with
  // code 3 so the calling test sees no report.
  if (args.size() != 2) ::_exit(3);
  std::vector<std::string> config = ReadLines(args[1]);
  // The configuration's first line names the DOOR32.SYS file, and that file's second line holds
  // the socket descriptor number (3 in the loopback tests).
  std::vector<std::string> door32 = ReadLines(config.at(0));
  int socket = std::stoi(door32.at(1));
  std::string report = "DOOR cwd=" + fs::current_path().string() + "\r\n";
  report += "FDS";
  // Probes every descriptor below 1024 with F_GETFD, which fails on closed ones, so the report
  // lists exactly what the door inherited.
  for (int fd = 0; fd < 1024; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) report += " " + std::to_string(fd);
  }
  report += "\r\n";
  for (int fd : {0, 1}) {
    std::error_code ec;
    report += "FD" + std::to_string(fd) + " " +
              fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string() + "\r\n";
  }
  for (const auto& line : config) report += "CFG " + line + "\r\n";
  for (const auto& line : door32) report += "D32 " + line + "\r\n";
  report += "END\r\n";
  ::send(socket, report.data(), report.size(), MSG_NOSIGNAL);
  char byte = 0;
  // Waits for one caller byte and echoes its decimal value, e.g. 'x' comes back as "GOT 120".
  if (::recv(socket, &byte, 1, 0) == 1) {
    std::string got = "GOT " + std::to_string(static_cast<unsigned char>(byte)) + "\r\n";
    ::send(socket, got.data(), got.size(), MSG_NOSIGNAL);
  }
  ::_exit(0);
}();

// Each accepted option is given once with a distinct value, so a field read from the wrong flag
// would show.
TEST(LauncherOptionsTest, ReadsEachOptionAndRefusesBadOnes) {
  test::TempDir gallery;
  std::string error;
  const std::vector<std::pair<std::string, std::string>> given = {
      {"--port", "4000"},      {"--bind", "127.0.0.2"}, {"--gallery", gallery.path()},
      {"--door", "/opt/door"}, {"--max-calls", "8"},    {"--max-per-address", "2"},
      {"--name-timeout", "5"}};
  std::vector<std::string> args;
  for (const auto& [flag, value] : given) {
    args.push_back(flag);
    args.push_back(value);
  }
  auto options = ParseLauncherOptions(args, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->port, 4000);
  EXPECT_EQ(options->bindAddress, "127.0.0.2");
  EXPECT_EQ(options->gallery, gallery.path());
  EXPECT_EQ(options->door, "/opt/door");
  EXPECT_EQ(options->maxCalls, 8);
  EXPECT_EQ(options->maxCallsPerAddress, 2);
  EXPECT_EQ(options->nameTimeoutSeconds, 5);
  EXPECT_FALSE(options->showHelp);

  // With no arguments every default applies, and the gallery defaults to the current directory.
  auto defaults = ParseLauncherOptions({}, error);
  ASSERT_TRUE(defaults.has_value()) << error;
  EXPECT_EQ(defaults->port, 2323);
  EXPECT_EQ(defaults->bindAddress, "127.0.0.1");
  EXPECT_EQ(defaults->gallery, fs::current_path());
  EXPECT_EQ(defaults->maxCalls, 16);
  EXPECT_EQ(defaults->maxCallsPerAddress, 4);
  EXPECT_EQ(defaults->nameTimeoutSeconds, 60);
  EXPECT_TRUE(
      ParseLauncherOptions(std::vector<std::string>{"--port", "1", "--help"}, error)->showHelp);

  // Each case must fail with a non-empty error: a flag without a value, an out-of-range or
  // non-numeric port, a host name where an address is needed, a gallery that does not exist, an
  // unknown flag, a zero or negative limit, and a non-numeric timeout.
  const std::vector<std::vector<std::string>> refused = {
      {"--port"},
      {"--port", "70000"},
      {"--port", "23x"},
      {"--bind", "localhost"},
      {"--gallery", (gallery / "missing").string()},
      {"--shell", "/bin/sh"},
      {"--max-calls", "0"},
      {"--max-per-address", "-1"},
      {"--name-timeout", "ten"},
      {"--name-timeout"},
  };
  for (const auto& bad : refused) {
    SCOPED_TRACE(bad.front());
    error.clear();
    EXPECT_FALSE(ParseLauncherOptions(bad, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

struct NameCase {
  std::string label;
  std::string typed;
  std::string name;
  std::string echo;
};

// Feeds one byte at a time and checks the kept name and the echo sent back to the caller. Refused
// bytes echo BEL (0x07) and an erased letter echoes "\b \b". Telnet commands and subnegotiations,
// as well as NUL, are consumed silently.
TEST(NameReaderTest, KeepsPrintableTextAndSkipsTelnetCommands) {
  const std::string longName(30, 'a');
  const std::vector<NameCase> cases = {
      {"plain", "Bob Smith\r", "Bob Smith", "Bob Smith\r\n"},
      {"line feed", "Ann\n", "Ann", "Ann\r\n"},
      {"blanks trimmed", "  Ann  \r", "Ann", "  Ann  \r\n"},
      {"telnet replies skipped",
       "\xff\xfd\x01"
       "A\xff\xfb\x18"
       "b\xff\xfa\x18\x00xterm\xff\xf0"
       "c\r"s,
       "Abc", "Abc\r\n"},
      {"backspace and delete",
       "Boc\x08"
       "b\x7f"
       "b\r",
       "Bob", "Boc\b \bb\b \bb\r\n"},
      {"backspace on nothing",
       "\x08"
       "A\r",
       "A", "A\r\n"},
      {"control and high bytes refused",
       "A\x1b[B\x01\xe9\xff\xff"
       "B\r",
       "A[BB",
       "A\x07[B\x07\x07\x07"
       "B\r\n"},
      {"telnet NUL ignored", "A\0B\r"s, "AB", "AB\r\n"},
      {"length limit", longName + "\r", longName.substr(0, kMaxCallerName),
       longName.substr(0, kMaxCallerName) + std::string(5, '\x07') + "\r\n"},
      {"nothing", "   \r", "", "   \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NameReader reader;
    std::string echo;
    NameReader::Step step = NameReader::Step::kMore;
    std::size_t used = 0;
    // Stops feeding at the first non-kMore step, so the used == size check proves kDone comes on
    // the last byte and not earlier.
    for (; used < c.typed.size() && step == NameReader::Step::kMore; ++used) {
      step = reader.Take(static_cast<unsigned char>(c.typed[used]), echo);
    }
    EXPECT_EQ(step, NameReader::Step::kDone);
    EXPECT_EQ(used, c.typed.size());
    EXPECT_EQ(reader.Name(), c.name);
    EXPECT_EQ(echo, c.echo);
  }
}

TEST(LauncherLogTest, SaysWhenWhereWhoAndHowEachCallEnded) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(CallStartedLine(when, 2, "10.0.0.7", "Ann Lee"),
            "2023-11-14 22:13:20 node 2 from 10.0.0.7: \"Ann Lee\" started\n");
  EXPECT_EQ(CallEndedLine(when, 2, "10.0.0.7", "Ann Lee", 65, "the door exited with code 0"),
            "2023-11-14 22:13:20 node 2 from 10.0.0.7: \"Ann Lee\" ended after 65 s, the door "
            "exited with code 0\n");
  // An empty name drops the quoted name from the line entirely, leaving "node 1 from ...: ended".
  EXPECT_EQ(CallEndedLine(when, 1, "10.0.0.8", "", 60, "no name given within 60 s"),
            "2023-11-14 22:13:20 node 1 from 10.0.0.8: ended after 60 s, no name given within "
            "60 s\n");
  EXPECT_EQ(CallRefusedLine(when, "10.0.0.9"),
            "2023-11-14 22:13:20 from 10.0.0.9: refused, all lines are busy\n");

  struct Ending {
    bool named;
    int status;
    std::string how;
  };
  // Statuses are in waitpid form: an exit code shifted left by 8, or a bare signal number for a
  // killed process. When the caller was never named, the special exit codes describe how naming
  // ended, and the timeout argument (30) appears in the text.
  const std::vector<Ending> endings = {
      {true, 0, "the door exited with code 0"},
      {true, 1 << 8, "the door exited with code 1"},
      {true, SIGKILL, "the door was ended by signal 9 (Killed)"},
      {true, kDoorNotStarted << 8, "the door could not be started (code 127)"},
      {false, kCallerLeftUnnamed << 8, "the caller left before giving a name"},
      {false, kCallerGaveNoName << 8, "no name given within 30 s"},
      {false, SIGTERM, "the call was ended by signal 15 (Terminated)"},
  };
  for (const auto& ending : endings) {
    EXPECT_EQ(HowCallEnded(ending.named, ending.status, 30), ending.how);
  }
}

TEST(LauncherNodeTest, WritesTheDropFileAndTheConfigurationPointingAtIt) {
  test::TempDir node;
  // NodeCall{"Ann Lee", 7, 3} becomes the drop file's second line "7" (the socket) and its last
  // line "3" (the node number).
  fs::path config = WriteNodeFiles(node.path(), NodeCall{"Ann Lee", 7, 3});
  ASSERT_EQ(config, node / "MURAL.CFG");
  EXPECT_EQ(ReadLines(config), (std::vector<std::string>{(node / "DOOR32.SYS").string(), "Telnet",
                                                         "Sysop", "Telnet"}));
  std::ifstream in(node / "DOOR32.SYS", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "2\r\n7\r\n38400\r\nMURALMAKER\r\n1\r\nAnn Lee\r\nAnn Lee\r\n10\r\n60\r\n1\r\n3\r\n");
  // A directory that does not exist makes the write fail, reported as an empty path.
  EXPECT_TRUE(WriteNodeFiles(node / "missing", NodeCall{"Ann", 7, 1}).empty());
}

// A launcher on a loopback port in a child process, starting this program as its door.
class LauncherLoopbackTest : public ::testing::Test {
 protected:
  // Listens in the parent before forking, so the port is known and connections queue even before
  // the child begins serving.
  void SetUp() override {
    LauncherOptions options;
    options.port = 0;
    options.gallery = gallery_.path();
    // The door is this test binary itself, which turns into the fake door because the server child
    // sets MURAL_TEST_FAKE_DOOR.
    options.door = fs::read_symlink("/proc/self/exe");
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.Listen(error)) << error;
    port_ = launcher.Port();
    // Whatever the launcher's parent left open must not reach the door.
    leaked_ = ::open("/dev/zero", O_RDONLY);
    server_ = ::fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      ::setenv("MURAL_TEST_FAKE_DOOR", "1", 1);
      ::setenv("TMPDIR", work_.path().c_str(), 1);
      ::_exit(launcher.Serve());
    }
  }
  // StopServer sets server_ to -1, so only a server still running is killed here, and it is reaped
  // to avoid a zombie.
  void TearDown() override {
    for (int fd : clients_) ::close(fd);
    if (leaked_ >= 0) ::close(leaked_);
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
  }

  // Connects to the loopback address on the port the launcher reported; each client descriptor is
  // kept so TearDown closes it.
  int Connect() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    clients_.push_back(fd);
    return fd;
  }

  // Reads until `marker` has arrived (or ten seconds pass, or the launcher hangs up).
  static std::string ReadUntil(int fd, std::string_view marker) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.find(marker) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd wait{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) != 1) break;
      char buffer[512];
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  static void Send(int fd, std::string_view bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // SIGTERM lets the launcher shut down cleanly; the waitpid status is returned, 0 meaning the
  // launcher exited with code 0.
  int StopServer() {
    ::kill(server_, SIGTERM);
    int status = -1;
    ::waitpid(server_, &status, 0);
    server_ = -1;
    return status;
  }

  test::TempDir gallery_;
  test::TempDir work_;
  int port_ = 0;
  pid_t server_ = -1;
  int leaked_ = -1;
  std::vector<int> clients_;
};

TEST_F(LauncherLoopbackTest, NegotiatesAsksTheNameAndStartsTheDoorOnTheSocket) {
  int caller = Connect();
  // The first bytes must be exactly the telnet negotiation followed by the name prompt, with
  // nothing between them.
  std::string greeting = ReadUntil(caller, kNamePrompt);
  TelnetOptions options(false);
  EXPECT_EQ(greeting, TelnetGreeting(options) + std::string(kNamePrompt));
  Send(caller, "Ann Lee\r\n");
  std::string report = ReadUntil(caller, "END\r\n");
  // The echo of the typed name comes before anything the door sends.
  EXPECT_TRUE(report.starts_with("Ann Lee\r\n")) << report;
  EXPECT_NE(report.find("DOOR cwd=" + gallery_.path().string() + "\r\n"), std::string::npos);
  EXPECT_NE(report.find("CFG Telnet\r\nCFG Sysop\r\nCFG Telnet\r\n"), std::string::npos);
  // Input and output are /dev/null, standard error the launcher's, the socket descriptor 3,
  // and nothing else: not the launcher's own descriptors, not what its parent left open.
  EXPECT_NE(report.find("FDS 0 1 2 3\r\nFD0 /dev/null\r\nFD1 /dev/null\r\n"), std::string::npos)
      << report;
  // The drop file's first two values are 2 and the socket descriptor 3, as the door sees it.
  EXPECT_NE(report.find("D32 2\r\nD32 3\r\n"), std::string::npos);
  // The drop file ends with node number 1, this being the only call.
  EXPECT_NE(report.find("D32 38400\r\nD32 MURALMAKER\r\nD32 1\r\nD32 Ann Lee\r\nD32 Ann Lee\r\n"
                        "D32 10\r\nD32 60\r\nD32 1\r\nD32 1\r\nEND\r\n"),
            std::string::npos)
      << report;
  // The line end's LF was taken by the launcher: the door's first byte is the caller's next.
  Send(caller, "x");
  // 120 is 'x', showing that the byte after the CR reached the door and the LF did not.
  EXPECT_NE(ReadUntil(caller, "GOT").find("GOT 120\r\n"), std::string::npos);

  EXPECT_EQ(StopServer(), 0);
  // An empty work_ shows the launcher removed each directory it made under TMPDIR before exiting.
  EXPECT_TRUE(fs::is_empty(work_.path()));  // node and work directories removed
}

TEST_F(LauncherLoopbackTest, ServesSeveralCallersAtOnceOnTheirOwnNodes) {
  int first = Connect();
  int second = Connect();
  EXPECT_NE(ReadUntil(first, kNamePrompt).find(kNamePrompt), std::string::npos);
  EXPECT_NE(ReadUntil(second, kNamePrompt).find(kNamePrompt), std::string::npos);
  // Names are given in the reverse order of connecting, so node numbers cannot depend on which
  // name arrives first.
  Send(second, "Bea\r");
  Send(first, "Al\r");
  std::set<std::string> nodes;
  for (int caller : {first, second}) {
    std::string report = ReadUntil(caller, "END\r\n");
    std::size_t end = report.rfind("\r\nEND\r\n");
    ASSERT_NE(end, std::string::npos) << report;
    // Takes the value of the last "D32 " line before "\r\nEND", the node number: in "...D32
    // 2\r\nEND\r\n" it yields "2".
    nodes.insert(report.substr(report.rfind("D32 ", end) + 4, end - report.rfind("D32 ", end) - 4));
  }
  // Two concurrent calls must hold nodes 1 and 2, never the same node.
  EXPECT_EQ(nodes, (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(StopServer(), 0);
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

TEST_F(LauncherLoopbackTest, AnEndedCallIsReapedAndItsNodeDirectoryRemoved) {
  int first = Connect();
  ReadUntil(first, kNamePrompt);
  Send(first, "Al\r");
  ReadUntil(first, "END\r\n");
  Send(first, "q");
  // The fake door exits after echoing one byte, so this read ends when the connection closes,
  // whether or not that text arrives.
  ReadUntil(first, "no more: wait for the hang-up");  // the door has ended
  // The hang-up reaches us before the launcher has reaped the call; wait for that.
  auto nodeCount = [this] {
    int count = 0;
    // Counts the node directories inside each work directory under work_; zero means the ended
    // call's node was removed.
    for (const auto& work : fs::directory_iterator(work_.path())) {
      count += static_cast<int>(std::distance(fs::directory_iterator(work.path()), {}));
    }
    return count;
  };
  // Polls for up to 500 × 10 ms = 5 s before failing.
  for (int tries = 0; tries < 500 && nodeCount() > 0; ++tries) ::usleep(10000);
  ASSERT_EQ(nodeCount(), 0) << "the ended call's node directory was never removed";
  int second = Connect();
  ReadUntil(second, kNamePrompt);
  Send(second, "Cy\r");
  std::string report = ReadUntil(second, "END\r\n");
  EXPECT_NE(report.find("D32 Cy\r\nD32 10\r\nD32 60\r\nD32 1\r\nD32 1\r\nEND"), std::string::npos)
      << report;
  std::vector<std::string> nodeDirectories;
  for (const auto& work : fs::directory_iterator(work_.path())) {
    for (const auto& node : fs::directory_iterator(work.path())) {
      nodeDirectories.push_back(node.path().filename());
    }
  }
  // Node 1 was freed by the earlier call, so the next caller reuses it instead of taking node 2.
  EXPECT_EQ(nodeDirectories, std::vector<std::string>{"node1"});
  EXPECT_EQ(StopServer(), 0);
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

}  // namespace
}  // namespace mm
