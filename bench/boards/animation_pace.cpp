// Measures an animation played by the real door on a scripted caller line: how long it takes
// on the line against the time its size needs at the call's speed, and the door's CPU time
// for it.
//   bench_animation_pace [bytes] [bps]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_call.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace {

using mm::test::DoorProcess;

// CPU time of a process in nanoseconds, from the scheduler's own account.
long long CpuNanos(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long nanos = 0;
  in >> nanos;
  return nanos;
}

using bench::Fail;

// Frames that move the cursor up, as animations do, ending with a marker of its own.
std::string Animation(std::size_t bytes) {
  std::string text = "\x1b[2J";
  for (int frame = 0; text.size() + 40 < bytes; ++frame) {
    text += "\x1b[A\x1b[1;3" + std::to_string(frame % 8) + "mframe " + std::to_string(frame) +
            " \xdb\xdb\xdb\xb2\xb1\xb0\r\n";
  }
  text += std::string(bytes - text.size() - 12, '.') + "LAST-FRAME\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long bytes = argc > 1 ? std::atol(argv[1]) : 4800;
  const std::string bps = argc > 2 ? argv[2] : "2400";
  mm::test::TempDir dir;
  const std::string animation = Animation(static_cast<std::size_t>(bytes));
  std::ofstream(dir / "1", std::ios::binary) << animation;
  std::ofstream(dir / "mural.dat", std::ios::binary) << "\"Anim\",\"pw\",\"0\"\r\n";
  mm::test::WriteDosLines(
      dir / "door.sys",
      {"COM1:", bps,   "8",   "1",  bps, "Y",        "N",    "N",  "N", "Bench Caller",
       "Town",  "555", "555", "PW", "10", "1", "01/01/26", "3600", "60", "GR"});
  mm::test::WriteDosLines(dir / "door.cfg", {"DOOR.SYS", "Bench Board", "Sys", "Op"});
  DoorProcess door({.args = {"door.cfg", "/FD"}, .cwd = dir.path()});
  if (!bench::ReachViewPrompt(door)) return 1;
  door.Send("1\r");

  // From the first frame on the line to the NUL that ends the animation.
  if (!door.Expect("frame 0")) return Fail("the first frame", door);
  const auto first = std::chrono::steady_clock::now();
  const long long cpuBefore = CpuNanos(door.pid());
  const int patience = static_cast<int>(bytes * 10 * 1000 / std::atol(bps.c_str())) * 2 + 10000;
  if (!door.Expect(std::string("LAST-FRAME\0", 11), patience)) return Fail("the last frame", door);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
  const long long cpu = CpuNanos(door.pid()) - cpuBefore;

  // The line carries the joined lines: the file less its line ends. The clock started once
  // the first frame had come.
  std::string joined;
  for (char c : animation) {
    if (c != '\r' && c != '\n') joined += c;
  }
  const long sent = static_cast<long>(joined.size());
  const long timed = sent - static_cast<long>(joined.find("frame 0") + 7);
  const double expected = static_cast<double>(timed) * 10 / std::atof(bps.c_str());
  std::printf("animation of %ld bytes on the line at %s bps: %.2f s (size/speed %.2f s)\n", sent,
              bps.c_str(), seconds, expected);
  std::printf("door CPU during playback: %.1f ms, %.2f us per animation byte, %.3f %% of one core\n",
              static_cast<double>(cpu) / 1e6, static_cast<double>(cpu) / 1e3 / static_cast<double>(sent),
              100.0 * static_cast<double>(cpu) / 1e9 / seconds);
  door.Expect("Press", 5000);
  door.Send("\rQ");
  return door.WaitExit() == 0 ? 0 : 1;
}
