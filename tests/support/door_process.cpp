/*
 * Starts a program in a forked child and lets a test feed it bytes and wait on what it prints. The
 * child's standard input and output are pipes, and its standard error goes to a temporary file.
 * Output collects in one buffer that only grows, and Expect moves a mark through that buffer, so
 * expectations must come in the order the program prints them. ReadSome is the only place that
 * reads bytes, and the waiting methods keep calling it so a child that prints a lot is not left
 * blocked on a full pipe. If WaitExit has not seen the exit, the destructor kills the child.
 */
#include "support/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/inherited_clock.h"

namespace mm::test {
namespace {

int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void ExecDoor(const DoorProcessOptions& options) {
  // This runs in the child after fork. A failed chdir exits with 126 and a failed execve with 127,
  // and WaitExit returns these like any other status.
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  std::vector<std::string> envStrings = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm",
                                         "HOME=/tmp"};
  // The names in options.env are added after the base three, so a test that sets PATH, TERM or
  // HOME puts that name into envp twice.
  for (const auto& [name, value] : options.env) envStrings.push_back(name + "=" + value);
  // A test that sets LD_PRELOAD picks its own clock, so the run's faketime settings are not passed
  // on.
  if (!options.env.contains("LD_PRELOAD")) {
    for (const std::string& setting : InheritedClockSettings()) envStrings.push_back(setting);
  }
  std::vector<char*> envp;
  // envp and argv point into envStrings and argStrings, so those strings must stay alive until
  // execve.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {options.program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  execve(options.program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

DoorProcess::DoorProcess(DoorProcessOptions options) {
  // mkstemp replaces the XXXXXX in place, so afterwards pattern holds the file's real name.
  char pattern[] = "/tmp/mural-door-stderr-XXXXXX";
  int errFd = mkstemp(pattern);
  if (errFd < 0) throw std::runtime_error("mkstemp failed");
  stderrPath_ = pattern;
  // With SIGPIPE ignored, writing to a door that has closed its input gives Send an error instead
  // of killing the test process.
  signal(SIGPIPE, SIG_IGN);

  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(errFd, 2);
    // Every descriptor from 3 to 1023 is closed unless it is in inheritFds, so the door does not
    // hold the test's other pipes open. A kept descriptor stays at its own number.
    for (int fd = 3; fd < 1024; ++fd) {
      bool keep = false;
      for (int k : options.inheritFds) keep = keep || k == fd;
      if (!keep) close(fd);
    }
    ExecDoor(options);
  }
  close(in[0]);
  close(out[1]);
  toDoor_ = in[1];
  fromDoor_ = out[0];
  close(errFd);
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // Non-blocking reads let ReadSome take whatever poll reported without hanging.
  fcntl(fromDoor_, F_SETFL, fcntl(fromDoor_, F_GETFL) | O_NONBLOCK);
}

DoorProcess::~DoorProcess() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (toDoor_ >= 0) close(toDoor_);
  if (fromDoor_ >= 0) close(fromDoor_);
  std::error_code ec;
  std::filesystem::remove(stderrPath_, ec);
}

// Keeps writing until every byte is sent and retries on EINTR. Any other error drops the rest
// without notice, and after HangUp nothing is written.
void DoorProcess::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && toDoor_ >= 0) {
    ssize_t n = write(toDoor_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Returns true when bytes arrived, when the wait simply timed out, or on EAGAIN or EINTR. It
// returns false when there is no pipe, when poll fails, or at end of output, and end of output
// also sets fromDoor_ to -1.
bool DoorProcess::ReadSome(int timeoutMillis) {
  if (fromDoor_ < 0) return false;
  pollfd p{fromDoor_, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMillis);
  if (ready <= 0) return ready == 0;
  char buffer[8192];
  ssize_t n = read(fromDoor_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  close(fromDoor_);  // end of output
  fromDoor_ = -1;
  return false;
}

// Each search starts at mark_, so earlier matches are never found again. For example, with output
// "AB AB" and the mark at 2, Expect("AB") matches at 3 and moves the mark to 5.
bool DoorProcess::Expect(std::string_view text, int timeoutMillis) {
  int64_t deadline = NowMillis() + timeoutMillis;
  for (;;) {
    auto found = output_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    int64_t left = deadline - NowMillis();
    if (left <= 0) return false;
    // Once the output has ended, one last search covers the bytes read before the close. If it
    // finds the text, the next turn of the loop returns true.
    if (!ReadSome(static_cast<int>(left)) && fromDoor_ < 0) {
      found = output_.find(text, mark_);
      if (found == std::string::npos) return false;
    }
  }
}

bool DoorProcess::AnswerProbe(int timeoutMillis) {
  if (!Expect("\x1b[6n", timeoutMillis)) return false;
  Send("\x1b[1;1R");
  return true;
}

void DoorProcess::Drain(int timeoutMillis) {
  int64_t deadline = NowMillis() + timeoutMillis;
  while (fromDoor_ >= 0) {
    int64_t left = deadline - NowMillis();
    if (left <= 0) break;
    ReadSome(static_cast<int>(left));
  }
}

// Closing the write end is what gives the door end of file on its standard input.
void DoorProcess::HangUp() {
  if (toDoor_ >= 0) {
    close(toDoor_);
    toDoor_ = -1;
  }
}

int DoorProcess::WaitExit(int timeoutMillis) {
  // A second call returns the stored status without waiting again.
  if (exited_) return exitStatus_;
  int64_t deadline = NowMillis() + timeoutMillis;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      // A killed door reports 128 plus the signal number, so SIGKILL gives 137.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // A short drain picks up what the door printed just before it exited.
      Drain(50);
      return exitStatus_;
    }
    int64_t left = deadline - NowMillis();
    if (left <= 0) return -1;
    // Keep reading so a door blocked on a full pipe can finish.
    if (fromDoor_ >= 0) {
      ReadSome(static_cast<int>(std::min<int64_t>(left, 20)));
    } else {
      usleep(10000);
    }
  }
}

int DoorProcess::RunSender(const std::vector<std::string>& argv, int timeoutMillis) {
  pid_t sender = fork();
  if (sender == 0) {
    // The sender gets duplicates of the test's pipe ends as its standard input and output, so it
    // talks to the door directly while the parent only waits.
    int in = dup(fromDoor_);
    int out = dup(toDoor_);
    int flags = fcntl(in, F_GETFL);
    // Clearing the flag changes the open file description that both processes share. That also
    // makes the parent's fromDoor_ blocking, which is why both exits below set O_NONBLOCK again.
    fcntl(in, F_SETFL, flags & ~O_NONBLOCK);
    dup2(in, 0);
    dup2(out, 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int64_t deadline = NowMillis() + timeoutMillis;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(sender, &status, WNOHANG);
    if (done == sender) {
      // Restore our own non-blocking reads.
      fcntl(fromDoor_, F_SETFL, fcntl(fromDoor_, F_GETFL) | O_NONBLOCK);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A sender past its deadline is killed and reaped, and the call returns -1, as WaitExit does
    // on a time-out.
    if (NowMillis() > deadline) {
      kill(sender, SIGKILL);
      waitpid(sender, nullptr, 0);
      fcntl(fromDoor_, F_SETFL, fcntl(fromDoor_, F_GETFL) | O_NONBLOCK);
      return -1;
    }
    usleep(20000);
  }
}

std::string DoorProcess::StderrText() const { return ReadFileBytes(stderrPath_); }

// Every line ends in CR LF, the last line included.
void WriteDosLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& line : lines) out << line << "\r\n";
}

// A file that cannot be opened gives an empty string.
std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace mm::test
