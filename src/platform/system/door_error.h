#pragma once
// Control flow for the two ways a call ends:
//  - DoorExit: an orderly end (after the exit work is done); unwinds to main, exit code 0.
//  - DoorError: a run-time failure with the door's error number and location code; the
//    top level hands it to ReportRunTimeError.
#include <cstdint>
#include <exception>

namespace mm {

struct DoorExit {
  int exitCode = 0;
};

struct DoorError : std::exception {
  DoorError(int16_t errorNumber, int16_t locationCode) : number(errorNumber), location(locationCode) {}
  const char* what() const noexcept override { return "door run-time error"; }
  int16_t number;
  int16_t location;
};

// Error numbers of the door's table for system failures.
int16_t ErrorNumberFromErrno(int err);
[[noreturn]] void ThrowErrno(int err, int16_t location);
[[noreturn]] inline void ThrowDoorError(int16_t number, int16_t location) {
  throw DoorError(number, location);
}

}  // namespace mm
