#pragma once
// A whole door in memory: fake clock, map environment, in-memory caller line, headless
// local screen and a temporary current directory.
#include <memory>
#include <string>

#include "call/door.h"
#include "platform/line/memory_line.h"
#include "support/temp_dir.h"

namespace mm::test {

struct TestDoor {
  explicit TestDoor(ClockReading start = ClockReading{2026, 12, 10, 20, 19, 2})
      : clock(start),
        kit([this](int, bool) { return std::make_unique<MemoryLine>(lineState); }),
        door(clock, env, kit, console, dir.path()) {}

  // Opens the in-memory line as a remote call would.
  void OpenLine() {
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 3, 1);
    door.state.LocalMode = 0;
  }
  std::string TakeOutput() {
    std::string out;
    out.swap(lineState.output);
    return out;
  }

  TempDir dir;
  FakeClock clock;
  MapEnvironment env;
  MemoryLineState lineState;
  SerialKit kit;
  LocalConsole console;
  Door door;
};

}  // namespace mm::test
