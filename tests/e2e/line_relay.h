#pragma once
// Runs a file sender (sz) on a caller's line through pipes, as the caller's own program would
// run on the far side: the sender never sees the line's terminal modes, and on a telnet line
// its 0xFF bytes are doubled going out and undoubled coming back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace mm::test {

enum class LineKind { kPlain, kTelnet };

constexpr char kIac = '\xff';

inline int MillisUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

inline void WriteAllTo(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Telnet data as the far end means it: IAC IAC is one 0xFF, other commands are dropped.
class TelnetUnescaper {
 public:
  std::string Take(const std::string& wire) {
    std::string data;
    for (char byte : wire) {
      switch (state_) {
        case State::kData:
          if (byte == kIac) {
            state_ = State::kAfterIac;
          } else {
            data += byte;
          }
          break;
        case State::kAfterIac:
          if (byte == kIac) {
            data += byte;
            state_ = State::kData;
          } else {
            unsigned char command = static_cast<unsigned char>(byte);
            state_ = command >= 251 ? State::kOption : State::kData;  // WILL WONT DO DONT
          }
          break;
        case State::kOption:
          state_ = State::kData;
          break;
      }
    }
    return data;
  }

 private:
  enum class State { kData, kAfterIac, kOption };
  State state_ = State::kData;
};

inline std::string DoubleIac(const std::string& data) {
  std::string wire;
  for (char byte : data) {
    wire += byte;
    if (byte == kIac) wire += kIac;
  }
  return wire;
}

inline int RunSenderOnLine(int lineFd, const std::vector<std::string>& argv, LineKind kind,
                           int timeoutMillis = 60000) {
  signal(SIGPIPE, SIG_IGN);  // a sender that has ended must not end the test
  int toSender[2], fromSender[2];
  if (pipe2(toSender, O_CLOEXEC) != 0 || pipe2(fromSender, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toSender[0], 0);
    dup2(fromSender[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(toSender[0]);
  close(fromSender[1]);
  TelnetUnescaper unescaper;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  // The relay ends with the sender's output. After a ZMODEM sender's closing "OO" the line
  // is left alone for a while, so that what the door sends next stays for the caller even
  // when the sender is slow to exit; "OO" inside a file only costs that pause.
  constexpr int kAfterClosingMillis = 2000;
  bool senderOpen = true;
  std::string lastSent;
  while (senderOpen && MillisUntil(deadline) > 0) {
    bool lineOpen = !lastSent.ends_with("OO");
    pollfd waits[2] = {{fromSender[0], POLLIN, 0}, {lineOpen ? lineFd : -1, POLLIN, 0}};
    int waitMillis = MillisUntil(deadline);
    if (!lineOpen) waitMillis = std::min(waitMillis, kAfterClosingMillis);
    if (poll(waits, 2, waitMillis) == 0 && !lineOpen) lastSent.clear();
    char buffer[8192];
    if (waits[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(fromSender[0], buffer, sizeof buffer);
      if (n <= 0) {
        senderOpen = false;
        continue;
      }
      std::string data(buffer, static_cast<std::size_t>(n));
      lastSent =
          (lastSent + data).substr(std::max<std::size_t>(lastSent.size() + data.size(), 2) - 2);
      if (kind == LineKind::kTelnet) data = DoubleIac(data);
      WriteAllTo(lineFd, data);
    }
    if (waits[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(lineFd, buffer, sizeof buffer);
      if (n <= 0) break;
      std::string data(buffer, static_cast<std::size_t>(n));
      if (kind == LineKind::kTelnet) data = unescaper.Take(data);
      WriteAllTo(toSender[1], data);  // a sender that stopped reading shows it in its status
    }
  }
  close(toSender[1]);
  close(fromSender[0]);
  int status = -1;
  while (MillisUntil(deadline) > 0) {
    int wstatus = 0;
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      pid = -1;
      break;
    }
    usleep(10000);  // its output has closed; it is exiting
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return status;
}

}  // namespace mm::test
