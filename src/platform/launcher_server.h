#pragma once
// The telnet launcher: listens for callers, and for each one forks a process that
// negotiates telnet, asks the caller's name, writes the call's files into a private node
// directory and becomes the door on the socket, in the shared gallery directory. The
// launcher reaps each call and removes its node directory when it ends. SIGTERM, SIGINT or
// SIGHUP ends the launcher: no new callers, running calls are asked to end, then all of
// its node directories are removed.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/launcher_options.h"

namespace mm {

class Launcher {
 public:
  explicit Launcher(LauncherOptions options) : options_(std::move(options)) {}
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Binds and listens; false with `error` set when the address cannot be used.
  bool Listen(std::string& error);
  // The port actually bound (useful with port 0).
  int Port() const;
  // Serves callers until told to stop; returns the process exit code.
  int Serve();

 private:
  struct Call {
    int node;
    std::filesystem::path directory;
  };
  bool MakeWorkDirectory();
  void StartCall(int socket);
  [[noreturn]] void RunCall(int socket, int node, const std::filesystem::path& directory);
  void ReapCalls();
  void EndCalls(int signalFd);
  int FreeNode() const;

  LauncherOptions options_;
  int listener_ = -1;
  int signalFd_ = -1;
  std::filesystem::path workDirectory_;
  std::map<pid_t, Call> calls_;
};

}  // namespace mm
