/*
 * Starts the telnet launcher from the build folder on a free loopback port, passing it the door
 * binary, and lets a test connect to it, inspect it and stop it. The child sends its standard
 * error to a log file beside the work folder. WaitListening polls that log for the launcher's
 * ready line, so a test should call it before connecting. Children reads the kernel's list of the
 * launcher's direct child processes. NodeDirectories lists the entries two levels under the work
 * folder, which the launcher receives as TMPDIR. Stop sets pid_ to -1, so the destructor does not
 * signal the process a second time.
 */
#include "support/launcher_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/build_paths.h"
#include "support/inherited_clock.h"

namespace mm::test {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel pick a free port, and getsockname reads that port back.
int FreeLoopbackPort() {
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

// Binds the client side to sourceAddress first, so the launcher sees the connection coming from
// that address. Returns -1 if creating the socket, binding or connecting fails.
int ConnectLoopback(int port, const std::string& sourceAddress) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

LauncherProcess::LauncherProcess(const fs::path& gallery, const fs::path& work,
                                 const std::vector<std::string>& extraArgs)
    : work_(work), logPath_(work.parent_path() / (work.filename().string() + ".launcher.log")) {
  port_ = FreeLoopbackPort();
  pid_ = ::fork();
  if (pid_ == 0) {
    int null = ::open("/dev/null", O_RDWR);
    int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(log, 2);
    std::string program = std::string(BinaryDir()) + "/muralmaker-telnetd";
    std::string tmp = "TMPDIR=" + work.string();
    std::vector<std::string> args = {program,          "--port", std::to_string(port_), "--gallery",
                                     gallery.string(), "--door", DoorBinary()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char home[] = "HOME=/tmp";
    std::vector<std::string> clock = InheritedClockSettings();
    // The launcher's environment holds only PATH, HOME, TMPDIR and any inherited faketime
    // settings.
    std::vector<char*> envp = {path, home, tmp.data()};
    for (std::string& setting : clock) envp.push_back(setting.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

LauncherProcess::~LauncherProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  fs::remove(logPath_, ec);
}

bool LauncherProcess::WaitListening(int timeoutMillis) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Log().find("listening on") != std::string::npos) return true;
    ::usleep(20000);
  }
  return false;
}

std::vector<pid_t> LauncherProcess::Children() const {
  // The children file of the main thread lists direct child process ids separated by spaces. For
  // example, "812 815 " gives {812, 815}.
  std::string path =
      "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
  std::ifstream in(path);
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;) children.push_back(child);
  return children;
}

std::vector<fs::path> LauncherProcess::NodeDirectories() const {
  std::vector<fs::path> nodes;
  std::error_code ec;
  // Errors such as a missing work folder are absorbed by ec and give an empty or partial list.
  for (const auto& launcherDir : fs::directory_iterator(work_, ec)) {
    for (const auto& node : fs::directory_iterator(launcherDir.path(), ec)) nodes.push_back(node);
  }
  return nodes;
}

std::string LauncherProcess::Log() const {
  std::ifstream in(logPath_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends SIGTERM and then waits with no time limit. Returns the exit status, or 128 plus the signal
// number, as DoorProcess does.
int LauncherProcess::Stop() {
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace mm::test
