#pragma once
// The whole door in one object: the call record and the platform it runs on. Passed
// explicitly to every procedure so a test can build a complete door in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "call/drop_file_memory.h"
#include "call/door_state.h"
#include "platform/line/caller_keys.h"
#include "platform/system/clock.h"
#include "platform/system/environment.h"
#include "platform/console/local_console.h"
#include "platform/line/serial_kit.h"

namespace mm {

struct DoorSettings {
  int64_t uploadSizeLimit = 1024 * 1024;  // MURAL_UPLOAD_LIMIT
  bool reviewUploads = false;              // MURAL_REVIEW=1: uploads wait for the sysop
};

struct Door {
  Door(Clock& doorClock, Environment& environment, SerialKit& callerLine,
       LocalConsole& localConsole, std::filesystem::path currentDirectory)
      : clock(doorClock),
        env(environment),
        line(callerLine),
        console(localConsole),
        directory(std::move(currentDirectory)) {}

  DoorState state;
  Clock& clock;
  Environment& env;
  SerialKit& line;
  CallerKeys callerKeys;  // what the caller typed, taken from the line key by key
  LocalConsole& console;
  std::filesystem::path directory;  // the door's current directory: gallery, logs
  DropFileMemory drop;
  DoorSettings settings;
  std::string startupFailure;  // which file stopped the start-up and why, in words
  int startupExitCode = 0;
  // Shows the local screen on the door's own terminal (set by the program; the start-up calls
  // it only where that terminal is the sysop's: a local call, or a serial-port call).
  std::function<void()> offerOwnTerminal;     // 1 when the start-up found no caller's line it could serve
};

}  // namespace mm
