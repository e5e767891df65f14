// Preloaded into the door by the crash tests. Once the file named by MURAL_KILL_ARMED exists,
// the door is killed at its MURAL_KILL_AT_STEP-th file-system step (an open, an fsync or a
// rename), just before the step runs: every write before it is done, nothing after it is.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

void KillIfDue() {
  static long steps = 0;
  const char* armed = getenv("MURAL_KILL_ARMED");
  const char* at = getenv("MURAL_KILL_AT_STEP");
  if (armed == nullptr || at == nullptr || access(armed, F_OK) != 0) return;
  if (++steps == atol(at)) kill(getpid(), SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  KillIfDue();
  va_list rest;
  va_start(rest, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

extern "C" int fsync(int fd) {
  KillIfDue();
  static auto real = Next<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  KillIfDue();
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}
