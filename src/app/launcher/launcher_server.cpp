/*
 * Runs the launcher's event loop and each call's process. Serve blocks the four signals and reads
 * them from a signalfd, polling that descriptor, the listener and each call's name pipe. Accept
 * applies the limits and forks through StartCall. The child runs RunCall: it greets the caller,
 * asks for the name, writes the name down the pipe and execs the door with the socket as
 * descriptor 3. The parent reads the name in TakeName, reaps children on SIGCHLD, then logs each
 * one and deletes its node folder. On a stop signal, EndCalls sends SIGTERM, waits up to five
 * seconds, then sends SIGKILL.
 */
#include "app/launcher/launcher_server.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "app/launcher/launcher_log.h"
#include "app/launcher/launcher_node.h"
#include "app/launcher/launcher_telnet.h"
#include "platform/line/telnet_codec.h"

namespace mm {
namespace {

constexpr int kDoorSocket = 3;
constexpr int kListenBacklog = 64;
// How long, after a CR, the launcher waits for the LF or NUL that telnet may send next.
constexpr int kLineEndGraceMillis = 200;
constexpr int kNameAttempts = 3;
constexpr int kShutdownGraceMillis = 5000;

sigset_t LauncherSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  return set;
}

void SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL stops a hung-up peer from raising SIGPIPE. On an error or a zero-byte send, the
    // rest of the bytes are dropped without any report.
    ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

int64_t MonotonicMillisNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // A monotonic clock, so changes to the wall clock never move the name deadline or the shutdown
  // deadline.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One byte from the caller within the time left; false on hang-up or time-out.
bool ReadByte(int socket, int64_t deadline, unsigned char& byte) {
  for (;;) {
    // The deadline is fixed by the caller, so the time left shrinks across every byte rather than
    // restarting for each one.
    int64_t left = deadline - MonotonicMillisNow();
    if (left <= 0) return false;
    pollfd wait{socket, POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll result of 0 means the time ran out; a negative result other than EINTR is a failure.
    // Both return false.
    if (ready <= 0) return false;
    ssize_t got = ::recv(socket, &byte, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    // A recv result of 0 means the caller hung up.
    return got == 1;
  }
}

enum class NameOutcome { kGiven, kLeft, kTimedOut };

// Asks for the caller's name within `timeoutSeconds` in all.
// Every offer and request of the client's gets its answer at once: clients wait for them
// before they let their user type.
NameOutcome AskName(int socket, int timeoutSeconds, TelnetDecoder& negotiation,
                    std::string& name) {
  // One deadline covers all three attempts, so the whole exchange takes at most timeoutSeconds.
  int64_t deadline = MonotonicMillisNow() + int64_t{timeoutSeconds} * 1000;
  std::string ignoredData;
  // A line that is empty or holds only blanks uses up one attempt; after three of them the call
  // ends as kLeft.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    SendAll(socket, kNamePrompt);
    NameReader reader;
    unsigned char byte = 0;
    std::string echo;
    NameReader::Step step = NameReader::Step::kMore;
    while (step == NameReader::Step::kMore) {
      if (!ReadByte(socket, deadline, byte)) {
        // A failed read counts as a time-out only if the clock has passed the deadline; otherwise
        // the caller left.
        return MonotonicMillisNow() >= deadline ? NameOutcome::kTimedOut : NameOutcome::kLeft;
      }
      // Each byte goes to the decoder so it can track negotiation and produce replies; its decoded
      // data is thrown away, because NameReader skips telnet commands itself.
      negotiation.Decode(std::string_view(reinterpret_cast<const char*>(&byte), 1), ignoredData);
      ignoredData.clear();
      // The negotiation replies start the echo buffer and the reader appends its echo, so both go
      // out in one send, with the replies first.
      echo = negotiation.TakeReplies();
      step = reader.Take(byte, echo);
      SendAll(socket, echo);
    }
    if (reader.EndedWithCarriageReturn()) {
      // Telnet ends a line with CR LF or CR NUL; take the second byte so the door does not
      // see it as a key, but leave anything else for the door.
      pollfd wait{socket, POLLIN, 0};
      // MSG_PEEK looks at the next byte before taking it. For "Ann\r\n" the LF is consumed, but a
      // typed key after the CR stays in the socket buffer for the door.
      if (::poll(&wait, 1, kLineEndGraceMillis) == 1 && ::recv(socket, &byte, 1, MSG_PEEK) == 1 &&
          (byte == '\n' || byte == 0)) {
        ::recv(socket, &byte, 1, 0);
      }
    }
    // The name has its surrounding blanks trimmed: "  Ann " gives "Ann".
    name = reader.Name();
    if (!name.empty()) return NameOutcome::kGiven;
  }
  return NameOutcome::kLeft;
}

// The door gets /dev/null for input and output, the launcher's standard error, the
// caller's socket as kDoorSocket and nothing else the launcher had open.
bool HandDescriptorsToDoor(int socket) {
  // Copies the socket to the lowest free descriptor above 3, so the dup2 onto 3 below cannot
  // overwrite the socket if it already sits at 3 or lower.
  int moved = ::fcntl(socket, F_DUPFD_CLOEXEC, kDoorSocket + 1);
  int null = ::open("/dev/null", O_RDWR);
  if (moved < 0 || null < 0) return false;
  if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0) return false;
  // Standard error is kept when it is open; /dev/null fills descriptor 2 only when it is closed.
  if (::fcntl(STDERR_FILENO, F_GETFD) < 0 && ::dup2(null, STDERR_FILENO) < 0) return false;
  // A descriptor made by dup2 does not carry close-on-exec, so descriptor 3 survives execvp.
  if (::dup2(moved, kDoorSocket) < 0) return false;
  // Closes everything above 3, which includes the moved copy, the original socket, the name pipe
  // and /dev/null's own descriptor.
  if (::close_range(kDoorSocket + 1, ~0U, 0) != 0) {
    // Kernels before 5.9 lack close_range.
    long most = ::sysconf(_SC_OPEN_MAX);
    // If sysconf reports no limit, the loop stops at 1024.
    for (long fd = kDoorSocket + 1; fd < (most > 0 ? most : 1024); ++fd) {
      ::close(static_cast<int>(fd));
    }
  }
  return true;
}

void SetSendTimeout(int socket, int seconds) {
  // SO_SNDTIMEO limits each blocked send to this many seconds; 0 removes the limit.
  timeval limit{seconds, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::string PeerAddress(const sockaddr_in& address) {
  // The text stays "?" if inet_ntop fails.
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

void Log(const std::string& line) { std::fputs(line.c_str(), stderr); }

std::filesystem::path TemporaryRoot() {
  // The door takes the first blank-free word of its command line as the configuration
  // path, and a run with "LOCAL" anywhere in it as a local run without the caller, so a
  // temporary directory with a blank or that word in its path cannot be used.
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  if (tmp == nullptr || *tmp == '\0') return "/tmp";
  if (std::strchr(tmp, ' ') != nullptr || DoorWouldRunLocal(tmp)) {
    Log(std::string("muralmaker-telnetd: TMPDIR ") + tmp +
        " cannot hold the node folders (the door would read a blank or \"LOCAL\" in its"
        " command line); using /tmp\n");
    return "/tmp";
  }
  return tmp;
}

}  // namespace

// Closes only the descriptors this object owns; the work directory is removed in Serve.
Launcher::~Launcher() {
  if (listener_ >= 0) ::close(listener_);
  if (signalFd_ >= 0) ::close(signalFd_);
}

bool Launcher::Listen(std::string& error) {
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
  if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + options_.bindAddress;
    return false;
  }
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, kListenBacklog) != 0) {
    // errno comes from whichever of bind or listen failed.
    error =
        options_.bindAddress + ":" + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int Launcher::Port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Returns -1 when getsockname fails, for example when Listen never opened a socket.
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

bool Launcher::MakeWorkDirectory() {
  std::filesystem::path root = TemporaryRoot();
  // The random part may spell the word too.
  for (int tries = 0; tries < 100; ++tries) {
    std::string pattern = (root / "muralmaker-telnetd-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern in place and creates the directory, so pattern
    // becomes the new path. A path that spells the word is removed and another try is made; after
    // 100 tries this gives up with false.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    if (!DoorWouldRunLocal(pattern)) {
      workDirectory_ = pattern;
      return true;
    }
    ::rmdir(pattern.c_str());
  }
  return false;
}

int Launcher::Serve() {
  sigset_t signals = LauncherSignals();
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  signalFd_ = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd_ < 0 || listener_ < 0 || !MakeWorkDirectory()) return 1;

  bool stopping = false;
  while (!stopping) {
    // The poll list is rebuilt on every pass, because calls_ changes as calls start, name
    // themselves and end.
    std::vector<pollfd> waits{pollfd{listener_, POLLIN, 0}, pollfd{signalFd_, POLLIN, 0}};
    for (const auto& [pid, call] : calls_) {
      if (call.nameFd >= 0) waits.push_back(pollfd{call.nameFd, POLLIN, 0});
    }
    // With no timeout, poll waits for an event. EINTR just repeats the loop; any other error
    // leaves it and goes straight to shutdown.
    if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) break;
    // Every call with an open pipe is tried on each wake; pipes with nothing to read return
    // EAGAIN, because they are non-blocking.
    for (auto& [pid, call] : calls_) TakeName(call);
    signalfd_siginfo info{};
    // The signalfd is non-blocking, so this drains every queued signal. Several SIGCHLDs may
    // arrive as one, which is why ReapCalls reaps until none are left.
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGCHLD) {
        ReapCalls();
      } else {
        stopping = true;
      }
    }
    // No new caller is accepted once a stop signal has been read.
    if (!stopping && (waits[0].revents & POLLIN)) Accept();
  }
  ::close(listener_);
  listener_ = -1;
  // Running calls end first, and each EndCall deletes its node folder; the work directory goes
  // after that.
  EndCalls(signalFd_);
  std::error_code ec;
  std::filesystem::remove_all(workDirectory_, ec);
  return 0;
}

void Launcher::Accept() {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  int socket = ::accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (socket < 0) return;
  std::string peer = PeerAddress(address);
  if (HasRoomFor(peer)) {
    StartCall(socket, peer);
  } else {
    const std::string_view busy = "Sorry, all lines are busy. Please call again later.\r\n";
    ::send(socket, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    Log(CallRefusedLine(std::time(nullptr), peer));
  }
  ::close(socket);
}

bool Launcher::HasRoomFor(const std::string& peer) const {
  // The limit counts every forked call, callers still typing their name included.
  if (calls_.size() >= static_cast<std::size_t>(options_.maxCalls)) return false;
  int fromPeer = 0;
  // Peers are compared by address text alone, so connections from one host on different ports
  // count together.
  for (const auto& [pid, call] : calls_) fromPeer += call.peer == peer ? 1 : 0;
  return fromPeer < options_.maxCallsPerAddress;
}

int Launcher::FreeNode() const {
  // Returns the lowest node number not in use, starting at 1: with nodes 1 and 3 busy it returns
  // 2. The loop ends, because calls_ is finite.
  for (int node = 1;; ++node) {
    bool used = false;
    for (const auto& [pid, call] : calls_) used = used || call.node == node;
    if (!used) return node;
  }
}

void Launcher::StartCall(int socket, const std::string& peer) {
  int node = FreeNode();
  std::filesystem::path directory = workDirectory_ / ("node" + std::to_string(node));
  int namePipe[2];
  // O_NONBLOCK keeps TakeName's read from blocking the loop; O_CLOEXEC keeps the pipe out of the
  // door.
  if (::pipe2(namePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    SendAll(socket, "Sorry, no node is free just now.\r\n");
    return;
  }
  pid_t pid = ::fork();
  // The child never returns from RunCall.
  if (pid == 0) {
    ::close(namePipe[0]);
    RunCall(socket, node, directory, namePipe[1]);
  }
  ::close(namePipe[1]);
  if (pid < 0) {
    ::close(namePipe[0]);
    SendAll(socket, "Sorry, no node is free just now.\r\n");
    return;
  }
  // The start time is taken at fork, so the logged duration includes the time spent typing the
  // name.
  calls_[pid] = Call{node, directory, peer, MonotonicMillisNow(), namePipe[0], {}};
}

void Launcher::RunCall(int socket, int node, const std::filesystem::path& directory, int nameFd) {
  ::close(listener_);
  ::close(signalFd_);
  // The child inherits the launcher's blocked mask; clearing it lets the door receive signals
  // normally.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setsid();

  // A caller who sends but never reads must not hold the line past the time for the name.
  SetSendTimeout(socket, options_.nameTimeoutSeconds);
  // TelnetGreeting records the offers it sends in the decoder's options, so the client's answers
  // to them are not answered again.
  TelnetDecoder negotiation;
  SendAll(socket, TelnetGreeting(negotiation.Options()));
  std::string name;
  switch (AskName(socket, options_.nameTimeoutSeconds, negotiation, name)) {
    case NameOutcome::kGiven:
      break;
    case NameOutcome::kLeft:
      ::_exit(kCallerLeftUnnamed);
    case NameOutcome::kTimedOut:
      SendAll(socket, "\r\nNo name given; goodbye.\r\n");
      ::_exit(kCallerGaveNoName);
  }
  // The name is at most kMaxCallerName characters plus a newline, which matches TakeName's buffer
  // of kMaxCallerName + 2.
  std::string report = name + "\n";
  ssize_t written = ::write(nameFd, report.data(), report.size());
  (void)written;  // the log line is all that is lost if the launcher is not reading

  // The send limit is removed before the door takes over the socket.
  SetSendTimeout(socket, 0);
  // A silent connection never gets this far, so it never costs a node folder.
  std::error_code ec;
  // A folder left behind by an earlier call on the same node number is cleared first.
  std::filesystem::remove_all(directory, ec);
  // Mode 0700 makes the node folder accessible only to the launcher's user.
  if (::mkdir(directory.c_str(), 0700) != 0 || !HandDescriptorsToDoor(socket)) {
    SendAll(socket, "Sorry, no node is free just now.\r\n");
    ::_exit(kDoorNotStarted);
  }
  // DOOR32.SYS names descriptor 3, not the socket's original number, because that is where the
  // door will find it.
  std::filesystem::path config = WriteNodeFiles(directory, NodeCall{name, kDoorSocket, node});
  if (!config.empty() && ::chdir(options_.gallery.c_str()) == 0) {
    // The door must use the socket it was given and not the launcher's terminal.
    ::unsetenv("MURAL_CONNECT");
    ::unsetenv("MURAL_CONSOLE");
    std::string door = options_.door.string();
    std::string configText = config.string();
    // The configuration path is the door's only argument. TemporaryRoot and MakeWorkDirectory have
    // screened it for blanks and "LOCAL", so the door reads it as a path and not as a local run.
    char* argv[] = {door.data(), configText.data(), nullptr};
    ::execvp(argv[0], argv);
  }
  // Reached when the files, chdir or execvp fail; it writes to descriptor 3, because the socket
  // has already been moved there.
  SendAll(kDoorSocket, "Sorry, the door could not be started.\r\n");
  ::_exit(kDoorNotStarted);
}

void Launcher::TakeName(Call& call) {
  if (call.nameFd < 0) return;
  char buffer[kMaxCallerName + 2];
  // A single non-blocking read: EAGAIN means the name has not arrived yet, so the pipe stays open.
  ssize_t got = ::read(call.nameFd, buffer, sizeof buffer);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  ::close(call.nameFd);
  call.nameFd = -1;
  // A read of 0 means the child closed the pipe without a name, so the name stays empty.
  if (got <= 0) return;
  call.name.assign(buffer, static_cast<std::size_t>(got));
  if (call.name.ends_with('\n')) call.name.pop_back();
  // The start line is logged only once a name arrives, so a caller who never gives one gets only
  // the end line.
  Log(CallStartedLine(std::time(nullptr), call.node, call.peer, call.name));
}

void Launcher::EndCall(pid_t pid, int status) {
  auto found = calls_.find(pid);
  if (found == calls_.end()) return;
  Call& call = found->second;
  // Reads a name written just before the process exited, so its end line carries the name.
  TakeName(call);
  if (call.nameFd >= 0) ::close(call.nameFd);
  // Rounds to the nearest second: 1499 ms gives 1, and 1500 ms gives 2.
  long long seconds = (MonotonicMillisNow() - call.startMillis + 500) / 1000;
  Log(CallEndedLine(std::time(nullptr), call.node, call.peer, call.name, seconds,
                    HowCallEnded(!call.name.empty(), status, options_.nameTimeoutSeconds)));
  std::error_code ec;
  std::filesystem::remove_all(call.directory, ec);
  calls_.erase(found);
}

void Launcher::ReapCalls() {
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 when no child has exited and -1 when there are no children; either one
    // ends the loop.
    pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    // EndCall ignores any pid that is not in calls_.
    EndCall(pid, status);
  }
}

void Launcher::EndCalls(int signalFd) {
  // The signal goes to each call's process by pid.
  for (const auto& [pid, call] : calls_) ::kill(pid, SIGTERM);
  int64_t deadline = MonotonicMillisNow() + kShutdownGraceMillis;
  while (!calls_.empty()) {
    int64_t left = deadline - MonotonicMillisNow();
    if (left <= 0) break;
    pollfd wait{signalFd, POLLIN, 0};
    ::poll(&wait, 1, static_cast<int>(left));
    signalfd_siginfo info{};
    while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    ReapCalls();
  }
  // Calls still running after the grace time are killed, then waited for with blocking waits.
  for (const auto& [pid, call] : calls_) ::kill(pid, SIGKILL);
  while (!calls_.empty()) {
    int status = 0;
    pid_t pid = ::waitpid(-1, &status, 0);
    // A waitpid error, such as having no children left, stops the loop.
    if (pid < 0) break;
    EndCall(pid, status);
  }
}

}  // namespace mm
