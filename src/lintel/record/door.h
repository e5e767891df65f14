#pragma once
// The whole door in one object: the call record and the platform it runs on. Passed
// explicitly to every procedure so a test can build a complete door in memory.
#include <cstdint>
#include <filesystem>
#include <string>

#include "dropfile/drop_file_memory.h"
#include "lintel/record/door_state.h"
#include "platform/caller_keys.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/local_console.h"
#include "platform/serial_kit.h"

namespace mm {

struct DoorSettings {
  int64_t uploadSizeLimit = 1024 * 1024;  // MURAL_UPLOAD_LIMIT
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
};

}  // namespace mm
