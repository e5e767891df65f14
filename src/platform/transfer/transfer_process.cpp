/*
 * Starts a receiver program as a child process with its standard input and output on pipes, its
 * working directory set from a descriptor, standard error optionally sent to /dev/null, and a
 * file-size limit. The constructor opens everything the child needs before fork, so the child runs
 * only async-signal-safe calls in RunChild and PrepareChild. A close-on-exec report pipe tells the
 * parent whether exec succeeded. On success the parent keeps non-blocking pipe ends and a pidfd.
 * Ended peeks at the child without reaping it, Wait reaps it, and the destructor kills and reaps
 * any child still held.
 */
#include "platform/transfer/transfer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace mm {
namespace {

// One MiB is asked for the child's input pipe. The F_SETPIPE_SZ result is ignored, so a refused
// request leaves the pipe at its default size.
constexpr int kInputPipeBytes = 1024 * 1024;

// Negative entries are skipped, so arrays still holding -1 from an unopened or failed call can be
// passed whole.
void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

// Only async-signal-safe calls between fork and exec: everything is prepared before.
bool PrepareChild(int in, int out, int directoryFd, int nullFd, int64_t sizeLimit, int keepFd) {
  ::setsid();
  // Descriptors below 3 would be overwritten by the redirections, so move them up first.
  in = ::fcntl(in, F_DUPFD, 3);
  // F_DUPFD returns the lowest free descriptor of 3 or more. An `in` that was 0 therefore cannot
  // be clobbered when the later dup2 writes onto 0.
  out = ::fcntl(out, F_DUPFD, 3);
  if (nullFd >= 0) nullFd = ::fcntl(nullFd, F_DUPFD, 3);
  if (in < 0 || out < 0 || nullFd < -1) return false;
  if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0) return false;
  if (nullFd >= 0 && ::dup2(nullFd, STDERR_FILENO) < 0) return false;
  // The directory was opened before fork, so the child does no path lookup here.
  if (::fchdir(directoryFd) != 0) return false;
  // Soft and hard limits are equal, so an unprivileged receiver cannot raise its own limit. A core
  // limit of 0 keeps crash dumps out of the directory.
  rlimit size{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
  rlimit core{0, 0};
  if (::setrlimit(RLIMIT_FSIZE, &size) != 0 || ::setrlimit(RLIMIT_CORE, &core) != 0) return false;
  // A write past the limit fails with EFBIG, so the receiver cancels and removes the file
  // instead of being killed half way.
  ::signal(SIGXFSZ, SIG_IGN);
  // Ignored dispositions survive exec, so these are reset to defaults rather than left as the
  // parent had them.
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM}) {
    ::signal(sig, SIG_DFL);
  }
  // A blocked mask also survives exec, so the receiver starts with nothing blocked.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::close_range(3, static_cast<unsigned>(keepFd) - 1, 0);
  ::close_range(static_cast<unsigned>(keepFd) + 1, ~0U, 0);
  return true;
}

// Any return from execvp means failure. The saved errno goes up the report pipe and the child
// exits with 127, without running atexit handlers.
[[noreturn]] void RunChild(char* const* argv, int in, int out, int directoryFd, int nullFd,
                           int64_t sizeLimit, int reportFd) {
  // The report end is copied to 3 or above so the redirections cannot overwrite it. It keeps
  // close-on-exec, so a successful exec closes it, and the parent reads that as end-of-file. The
  // close_range pair spares exactly this descriptor.
  reportFd = ::fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
  if (reportFd >= 0 && PrepareChild(in, out, directoryFd, nullFd, sizeLimit, reportFd)) {
    ::execvp(argv[0], argv);
  }
  // errno is captured before write can change it.
  int err = errno;
  if (reportFd >= 0) {
    [[maybe_unused]] auto written = ::write(reportFd, &err, sizeof err);
  }
  ::_exit(127);
}

}  // namespace

// Every failure path returns with pid_ still -1 and errno set, so Running() is false.
ReceiverProcess::ReceiverProcess(const ReceiverLaunch& launch) {
  if (launch.argv.empty()) {
    errno = EINVAL;
    return;
  }
  std::vector<char*> argv;
  // execvp takes non-const pointers but does not write through them. The strings belong to
  // `launch`, which outlives the fork.
  for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The -1 starting values let CloseAll after a partial pipe2 failure close only the ends that
  // were made.
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  int report[2] = {-1, -1};
  // All ends are close-on-exec; only the copies dup2 places on 0 and 1 lose that flag and reach
  // the receiver.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
      ::pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    CloseAll({toChild[0], toChild[1], fromChild[0], fromChild[1], report[0], report[1]});
    errno = err;
    return;
  }
  int directoryFd = ::open(launch.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int nullFd = launch.discardMessages ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  int err = errno;
  pid_t pid = -1;
  // fork happens only when the directory opened and, if messages are discarded, /dev/null opened
  // too.
  if (directoryFd >= 0 && (nullFd >= 0 || !launch.discardMessages)) {
    pid = ::fork();
    err = errno;
    if (pid == 0) {
      CloseAll({toChild[1], fromChild[0], report[0]});
      RunChild(argv.data(), toChild[0], fromChild[1], directoryFd, nullFd, launch.fileSizeLimit,
               report[1]);
    }
  }
  // The parent must drop its copy of report[1]. Otherwise the read below never sees end-of-file
  // after a successful exec.
  CloseAll({toChild[0], fromChild[1], report[1], directoryFd, nullFd});
  if (pid < 0) {
    CloseAll({toChild[1], fromChild[0], report[0]});
    errno = err;
    return;
  }
  // The report pipe closes on a successful exec; an errno arrives when the exec failed.
  int childErr = 0;
  ssize_t got;
  // The read blocks until exec closes the pipe (0 bytes) or the child writes its errno
  // (sizeof(int) bytes). EINTR is retried.
  do {
    got = ::read(report[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  pid_ = pid;
  input_ = toChild[1];
  output_ = fromChild[0];
  // A full errno came back: reap the exit-127 child and close both ends. The object stays not
  // Running, with the child's errno.
  if (got == static_cast<ssize_t>(sizeof childErr)) {
    Wait();
    CloseAll({input_, output_});
    input_ = output_ = -1;
    errno = childErr;
    return;
  }
  // Only the parent's ends become non-blocking; the child's ends stay blocking.
  for (int fd : {input_, output_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Room for a good run of the caller's bytes, so the relay hands them over in large
  // pieces and the receiver never waits for it to be scheduled.
  ::fcntl(input_, F_SETPIPE_SZ, kInputPipeBytes);
  // If pidfd_open fails, pidFd_ is -1, which poll ignores.
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ReceiverProcess::~ReceiverProcess() {
  if (pid_ > 0) {
    Kill();
    Wait();
  }
  CloseAll({input_, output_, pidFd_});
}

// WNOWAIT leaves the child reapable, so Wait still gets its status. With WNOHANG, si_pid stays 0
// while it runs. A waitid error counts as ended.
bool ReceiverProcess::Ended() const {
  if (pid_ <= 0) return true;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return true;
  return info.si_pid == pid_;
}

void ReceiverProcess::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

// pid_ becomes -1 whatever waitpid returned. A second Wait then returns -1, and Kill no longer
// targets a pid that may have been reused.
int ReceiverProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  pid_ = -1;
  return got < 0 ? -1 : status;
}

// The -1 that Wait returns when there is no child fails the first test.
bool ExitedCleanly(int waitStatus) {
  return waitStatus >= 0 && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

}  // namespace mm
