/*
 * Runs a telnet front end that gives each caller a forked process which becomes the door. Serve
 * handles the listening socket and the launcher's signals in one poll loop. A SIGCHLD reaps
 * finished calls; any other signal stops the loop. StartCall takes the lowest free node number,
 * makes that node's directory inside a private work directory, forks, and records the child's pid.
 * The child, in RunCall, greets the caller, asks the name, writes the node files and execs the
 * door on the socket. Listen must succeed before Serve; otherwise Serve returns 1.
 */
#include "platform/launcher_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/launcher_node.h"
#include "platform/launcher_telnet.h"

namespace mm {
namespace {

// One deadline covers all name attempts together: AskName sets it once, before its loop.
constexpr int kNameTimeoutMillis = 120 * 1000;
constexpr int kLineEndGraceMillis = 200;
constexpr int kNameAttempts = 3;
constexpr int kShutdownGraceMillis = 5000;

// Serve blocks these and reads them from a signalfd; RunCall unblocks them again in each call's
// child.
sigset_t LauncherSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  return set;
}

// MSG_NOSIGNAL turns a hung-up caller into an error return instead of SIGPIPE; on any error the
// rest is dropped silently.
void SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// One byte from the caller within the time left; false on hang-up or time-out.
bool ReadByte(int socket, int64_t deadline, unsigned char& byte) {
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds left, recomputed on every pass, so a retry after EINTR never waits past the
    // deadline.
    int64_t left = deadline - (static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    if (left <= 0) return false;
    pollfd wait{socket, POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = ::recv(socket, &byte, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    return got == 1;
  }
}

int64_t MonotonicMillisNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Asks for the caller's name; empty when the caller left or never gave one.
std::string AskName(int socket) {
  int64_t deadline = MonotonicMillisNow() + kNameTimeoutMillis;
  // A name that comes back empty from the reader prompts again, up to kNameAttempts times, all
  // within the one deadline.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    SendAll(socket, kNamePrompt);
    NameReader reader;
    unsigned char byte = 0;
    std::string echo;
    NameReader::Step step = NameReader::Step::kMore;
    while (step == NameReader::Step::kMore) {
      if (!ReadByte(socket, deadline, byte)) return {};
      echo.clear();
      step = reader.Take(byte, echo);
      SendAll(socket, echo);
    }
    if (reader.EndedWithCarriageReturn()) {
      // Telnet ends a line with CR LF or CR NUL; take the second byte so the door does not
      // see it as a key, but leave anything else for the door.
      pollfd wait{socket, POLLIN, 0};
      // The byte is peeked first, so anything other than LF or NUL stays in the socket for the
      // door to read.
      if (::poll(&wait, 1, kLineEndGraceMillis) == 1 && ::recv(socket, &byte, 1, MSG_PEEK) == 1 &&
          (byte == '\n' || byte == 0)) {
        ::recv(socket, &byte, 1, 0);
      }
    }
    std::string name = reader.Name();
    if (!name.empty()) return name;
  }
  return {};
}

std::filesystem::path TemporaryRoot() {
  // The door takes the first blank-free word of its command line as the configuration
  // path, so a temporary directory with blanks in its path cannot be used.
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0' && std::strchr(tmp, ' ') == nullptr) return tmp;
  return "/tmp";
}

}  // namespace

Launcher::~Launcher() {
  if (listener_ >= 0) ::close(listener_);
  if (signalFd_ >= 0) ::close(signalFd_);
}

bool Launcher::Listen(std::string& error) {
  // SOCK_CLOEXEC keeps the listener out of any program the launcher execs.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options_.port));
  // Only numeric IPv4 addresses are accepted; a host name fails here.
  if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + options_.bindAddress;
    return false;
  }
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0) {
    error =
        options_.bindAddress + ":" + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Reads back the bound address; -1 when that fails. With port 0 this is the port the system chose.
int Launcher::Port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

bool Launcher::MakeWorkDirectory() {
  // mkdtemp replaces the X's and creates the directory readable only by its owner; every node
  // directory lives under it.
  std::string pattern = (TemporaryRoot() / "muralmaker-telnetd-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  workDirectory_ = pattern;
  return true;
}

int Launcher::Serve() {
  sigset_t signals = LauncherSignals();
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  signalFd_ = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd_ < 0 || listener_ < 0 || !MakeWorkDirectory()) return 1;

  bool stopping = false;
  while (!stopping) {
    std::array<pollfd, 2> waits{pollfd{listener_, POLLIN, 0}, pollfd{signalFd_, POLLIN, 0}};
    // Any poll failure other than EINTR leaves the loop, but still goes through the shutdown
    // below.
    if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) break;
    signalfd_siginfo info{};
    // The signalfd is non-blocking and is read until empty. Several SIGCHLDs can arrive as one, so
    // ReapCalls itself loops over waitpid.
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGCHLD) {
        ReapCalls();
      } else {
        stopping = true;
      }
    }
    if (stopping || !(waits[0].revents & POLLIN)) continue;
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    // The forked child holds its own copy of the socket, so the parent closes its copy whether or
    // not the fork succeeded.
    StartCall(socket);
    ::close(socket);
  }
  ::close(listener_);
  // Set to -1 so the destructor does not close the listener a second time.
  listener_ = -1;
  EndCalls(signalFd_);
  std::error_code ec;
  // Errors are ignored; the call directories under this one are removed along with it.
  std::filesystem::remove_all(workDirectory_, ec);
  return 0;
}

// Returns the lowest number no running call holds. With calls on nodes 1 and 3, it returns 2.
int Launcher::FreeNode() const {
  for (int node = 1;; ++node) {
    bool used = false;
    for (const auto& [pid, call] : calls_) used = used || call.node == node;
    if (!used) return node;
  }
}

void Launcher::StartCall(int socket) {
  int node = FreeNode();
  std::filesystem::path directory = workDirectory_ / ("node" + std::to_string(node));
  std::error_code ec;
  // Clears anything left under this node's name, because mkdir fails on an existing path.
  std::filesystem::remove_all(directory, ec);
  if (::mkdir(directory.c_str(), 0700) != 0) {
    SendAll(socket, "Sorry, no node is free just now.\r\n");
    return;
  }
  pid_t pid = ::fork();
  // RunCall never returns, so only the parent goes on past this line.
  if (pid == 0) RunCall(socket, node, directory);
  if (pid < 0) {
    SendAll(socket, "Sorry, no node is free just now.\r\n");
    std::filesystem::remove_all(directory, ec);
    return;
  }
  calls_[pid] = Call{node, directory};
}

// The child drops the launcher's descriptors and clears the inherited signal mask, which would
// otherwise survive the exec into the door. setsid puts the call in a session of its own.
void Launcher::RunCall(int socket, int node, const std::filesystem::path& directory) {
  ::close(listener_);
  ::close(signalFd_);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setsid();

  SendAll(socket, TelnetGreeting());
  std::string name = AskName(socket);
  // _exit keeps the child from running the launcher's exit handlers.
  if (name.empty()) ::_exit(0);

  ::fcntl(socket, F_SETFD, 0);  // the door inherits the caller's socket
  // An empty path from WriteNodeFiles counts as failure through the check below.
  std::filesystem::path config = WriteNodeFiles(directory, NodeCall{name, socket, node});
  int null = ::open("/dev/null", O_RDWR);
  // Standard input and output go to /dev/null so the door cannot reach the launcher's terminal;
  // the door then runs in the gallery directory.
  bool ready = !config.empty() && null >= 0 && ::dup2(null, STDIN_FILENO) >= 0 &&
               ::dup2(null, STDOUT_FILENO) >= 0 && ::chdir(options_.gallery.c_str()) == 0;
  if (ready) {
    // The door must use the socket it was given and not the launcher's terminal.
    ::unsetenv("MURAL_CONNECT");
    ::unsetenv("MURAL_CONSOLE");
    std::string door = options_.door.string();
    std::string configText = config.string();
    // The door gets the configuration path as its only argument; execvp searches PATH when the
    // door has no slash.
    char* argv[] = {door.data(), configText.data(), nullptr};
    ::execvp(argv[0], argv);
  }
  // Reached only when a step above failed or the exec itself returned.
  SendAll(socket, "Sorry, the door could not be started.\r\n");
  ::_exit(1);
}

// Reaps without blocking until no exited child is left; children not in calls_ are skipped.
void Launcher::ReapCalls() {
  for (;;) {
    int status = 0;
    pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    auto found = calls_.find(pid);
    if (found == calls_.end()) continue;
    std::error_code ec;
    std::filesystem::remove_all(found->second.directory, ec);
    calls_.erase(found);
  }
}

void Launcher::EndCalls(int signalFd) {
  // Each call gets SIGTERM first and up to kShutdownGraceMillis to end.
  for (const auto& [pid, call] : calls_) ::kill(pid, SIGTERM);
  int64_t deadline = MonotonicMillisNow() + kShutdownGraceMillis;
  while (!calls_.empty()) {
    int64_t left = deadline - MonotonicMillisNow();
    if (left <= 0) break;
    pollfd wait{signalFd, POLLIN, 0};
    ::poll(&wait, 1, static_cast<int>(left));
    // Each wake drains the signalfd so the next poll blocks until another signal arrives instead
    // of returning at once.
    signalfd_siginfo info{};
    while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    ReapCalls();
  }
  // Calls still running after the grace time get SIGKILL and are then waited for with a blocking
  // waitpid; an error such as no children left ends the wait.
  for (const auto& [pid, call] : calls_) ::kill(pid, SIGKILL);
  while (!calls_.empty()) {
    int status = 0;
    pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) break;
    auto found = calls_.find(pid);
    if (found == calls_.end()) continue;
    std::error_code ec;
    std::filesystem::remove_all(found->second.directory, ec);
    calls_.erase(found);
  }
}

}  // namespace mm
