#pragma once
// The receiver as a child process: started directly (no shell) in its private directory,
// with its standard input and output on pipes the door relays to the caller (lrzsz reads
// a pipe in far larger pieces than a socket), under a file-size limit. Killed and reaped
// when this object goes away.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mm {

struct ReceiverLaunch {
  std::vector<std::string> argv;    // argv[0] is looked up on PATH
  std::filesystem::path directory;  // the child's working directory
  int64_t fileSizeLimit = 0;        // RLIMIT_FSIZE: the kernel stops a larger file
  bool discardMessages = false;     // standard error to /dev/null
};

class ReceiverProcess {
 public:
  // Starts the child; Running() is false when it could not be started (errno set).
  explicit ReceiverProcess(const ReceiverLaunch& launch);
  ReceiverProcess(const ReceiverProcess&) = delete;
  ReceiverProcess& operator=(const ReceiverProcess&) = delete;
  ~ReceiverProcess();

  bool Running() const { return pid_ > 0; }
  // The door's ends of the child's standard input and output (non-blocking).
  int Input() const { return input_; }
  int Output() const { return output_; }
  // Becomes readable when the child has ended.
  int ExitDescriptor() const { return pidFd_; }
  // Whether the child has ended (it is not reaped yet).
  bool Ended() const;
  void Kill();
  // Reaps the child (blocking until it ends) and returns its wait status; -1 when none.
  int Wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int pidFd_ = -1;
};

// True when a wait status says the child ended normally with exit code 0.
bool ExitedCleanly(int waitStatus);

}  // namespace mm
