#pragma once
// The top-level trap: a failure anywhere below ends the run through ReportRunTimeError with the
// door's error number; an orderly end (DoorExit) passes through untouched.
#include <cstdint>
#include <exception>
#include <functional>

#include "call/door.h"

namespace mm {

// Error number for a failure that arrived as a C++ exception (not DoorError/DoorExit).
int16_t ErrorNumberForException(const std::exception_ptr& failure);

// Runs body; a DoorError, bad_alloc (7), system or filesystem error (errno-mapped) or any other
// exception is reported and ends the run by throwing DoorExit.
void RunWithErrorTrap(Door& door, const std::function<void()>& body);

}  // namespace mm
