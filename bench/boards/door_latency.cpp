// Measures the real door on a scripted caller line: CPU used while it waits at a prompt, and
// the time from a caller's key arriving to its echo leaving the door; once for a code page
// 437 caller and once for a UTF-8 caller, whose bytes the door translates both ways.
//   bench_door_latency [idle-seconds] [keys]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_call.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace {

using mm::test::DoorProcess;

// utime + stime of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

using bench::Fail;

// The answer to the probe: the column after the probe's test character tells the set.
struct Caller {
  const char* name;
  const char* positionReport;
};
constexpr Caller kCallers[] = {{"code page 437", "\x1b[1;3R"}, {"UTF-8", "\x1b[1;2R"}};

bool Measure(const Caller& caller, int idleSeconds, int keys) {
  mm::test::TempDir dir;
  mm::test::WriteDosLines(
      dir / "door.sys",
      {"COM1:", "38400", "8",   "1",  "38400", "Y", "N",        "N",    "N",  "Bench Caller",
       "Town",  "555",   "555", "PW", "10",    "1", "01/01/26", "3600", "60", "GR"});
  mm::test::WriteDosLines(dir / "door.cfg", {"DOOR.SYS", "Bench Board", "Sys", "Op"});
  DoorProcess door({.args = {"door.cfg", "/FD"}, .cwd = dir.path()});
  if (!bench::ReachViewPrompt(door, caller.positionReport)) return false;
  // The menu's frame is in Unicode for the UTF-8 caller only.
  const bool utf8 = std::string_view(caller.name) == "UTF-8";
  if ((door.Output().find("\xe2\x95") != std::string::npos) != utf8) {
    return Fail("the caller's character set", door);
  }
  std::printf("%s caller:\n", caller.name);
  // Idle at a prompt that waits for a line.
  long ticksPerSecond = sysconf(_SC_CLK_TCK);
  long before = CpuTicks(door.pid());
  sleep(static_cast<unsigned>(idleSeconds));
  long used = CpuTicks(door.pid()) - before;
  double percent = 100.0 * static_cast<double>(used) / static_cast<double>(ticksPerSecond) /
                   static_cast<double>(idleSeconds);
  std::printf("idle CPU over %d s: %ld ticks (%.3f %% of one core; target below 0.5 %%)\n",
              idleSeconds, used, percent);

  // A digit and a Backspace in turn, each timed to the end of its echo: the digit in its
  // colour, then "\b \b".
  std::vector<double> micros;
  for (int k = 0; k < keys; ++k) {
    bool digit = k % 2 == 0;
    auto sent = std::chrono::steady_clock::now();
    door.Send(digit ? "1" : "\b");
    if (!door.Expect(digit ? "1\x1b[0m" : "\b \b", 5000)) return Fail("an echo", door);
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
  }
  std::sort(micros.begin(), micros.end());
  double sum = 0;
  for (double m : micros) sum += m;
  std::printf(
      "key to echo over %d keys: median %.0f us, mean %.0f us, 95th %.0f us, max %.0f us "
      "(target below 5000 us)\n",
      keys, micros[micros.size() / 2], sum / static_cast<double>(micros.size()),
      micros[micros.size() * 95 / 100], micros.back());
  door.Send("\r");
  door.Expect("Press", 5000);
  door.Send("\rQ");
  return door.WaitExit() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  int keys = argc > 2 ? std::atoi(argv[2]) : 100;
  for (const Caller& caller : kCallers) {
    if (!Measure(caller, idleSeconds, keys)) return 1;
  }
  return 0;
}
