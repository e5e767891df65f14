#pragma once
// The telnet launcher: listens for callers, and for each one forks a process that
// negotiates telnet, asks the caller's name, writes the call's files into a private node
// directory and becomes the door on the socket, in the shared gallery directory. The
// launcher limits the calls at once (in all and per peer address), reaps each call, logs
// its start and end on standard error, and removes its node directory when it ends.
// SIGTERM, SIGINT or SIGHUP ends the launcher: no new callers, running calls are asked to
// end, then all of its node directories are removed.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/launcher/launcher_options.h"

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
    std::string peer;
    int64_t startMillis;
    int nameFd;        // the call's process writes the caller's name here before the door starts
    std::string name;  // empty until then
  };
  bool MakeWorkDirectory();
  void Accept();
  bool HasRoomFor(const std::string& peer) const;
  void StartCall(int socket, const std::string& peer);
  [[noreturn]] void RunCall(int socket, int node, const std::filesystem::path& directory,
                            int nameFd);
  void TakeName(Call& call);
  void ReapCalls();
  void EndCall(pid_t pid, int status);
  void EndCalls(int signalFd);
  int FreeNode() const;

  LauncherOptions options_;
  int listener_ = -1;
  int signalFd_ = -1;
  std::filesystem::path workDirectory_;
  std::map<pid_t, Call> calls_;
};

}  // namespace mm
