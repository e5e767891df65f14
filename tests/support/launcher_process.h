#pragma once
// The real muralmaker-telnetd on a free loopback port, its node folders under `work`, its
// standard error kept in a file, and the callers' processes it started.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mm::test {

int FreeLoopbackPort();

// A TCP connection to `port` on 127.0.0.1 from `sourceAddress` (any 127.x.y.z), or -1.
int ConnectLoopback(int port, const std::string& sourceAddress = "127.0.0.1");

class LauncherProcess {
 public:
  LauncherProcess(const std::filesystem::path& gallery, const std::filesystem::path& work,
                  const std::vector<std::string>& extraArgs = {});
  ~LauncherProcess();
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Waits until the launcher accepts connections.
  bool WaitListening(int timeoutMillis = 10000) const;
  // The processes it has forked for calls, as /proc lists them now.
  std::vector<pid_t> Children() const;
  // The node folders it has made now.
  std::vector<std::filesystem::path> NodeDirectories() const;
  // Its standard error so far.
  std::string Log() const;
  // SIGTERM, then its exit status (0-255) or 128+signal.
  int Stop();

 private:
  std::filesystem::path work_;
  std::filesystem::path logPath_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace mm::test
