/*
 * Turns any exception that escapes the door's main body into one of the door's run-time error
 * numbers, reports it, and ends the run with DoorExit. A DoorExit thrown by the body, or by the
 * report, passes out unchanged. A DoorError supplies its number and location directly. Any other
 * exception goes to ErrorNumberForException, which rethrows the stored exception and maps its type
 * to a number.
 */
#include "lintel/error_trap.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "display/error_report.h"
#include "platform/system/door_error.h"

namespace mm {

namespace {

constexpr int16_t kIllegalFunctionCall = 5;
constexpr int16_t kOverflow = 6;
constexpr int16_t kOutOfMemory = 7;
constexpr int16_t kSubscriptOutOfRange = 9;
constexpr int16_t kOutOfStringSpace = 14;
constexpr int16_t kPathFileAccess = 75;

int16_t SystemErrorNumber(const std::error_code& code) {
  // Codes in the errno categories go through the door's errno map. A code from any other category
  // becomes path/file access error 75.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return ErrorNumberFromErrno(code.value());
  }
  return kPathFileAccess;
}

}  // namespace

int16_t ErrorNumberForException(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DoorError& e) {
    return e.number;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const std::system_error& e) {  // filesystem_error included
    return SystemErrorNumber(e.code());
  } catch (const std::out_of_range&) {
    return kSubscriptOutOfRange;
  } catch (const std::length_error&) {
    return kOutOfStringSpace;
  } catch (const std::overflow_error&) {
    return kOverflow;
  } catch (const std::range_error&) {
    return kOverflow;
  } catch (...) {
    return kIllegalFunctionCall;
  }
}

void RunWithErrorTrap(Door& door, const std::function<void()>& body) {
  int16_t number = 0;
  int16_t location = 0;
  try {
    body();
    return;
  } catch (const DoorExit&) {
    throw;
  } catch (const DoorError& e) {
    number = e.number;
    location = e.location;
  } catch (...) {
    // Plain C++ exceptions carry no location, so the location stays 0.
    number = ErrorNumberForException(std::current_exception());
  }
  // The report runs inside its own try, so a failure there cannot escape as a second error and the
  // run still ends with DoorExit{0}.
  try {
    ReportRunTimeError(door, number, location);
  } catch (const DoorExit&) {
    throw;
  } catch (...) {
    // The report itself failed (screen or log); the run still ends, just without it.
  }
  throw DoorExit{0};
}

}  // namespace mm
