#pragma once
// Entries of the sysop's intrusion log: wrong passwords and forbidden answers.
#include <string>
#include <string_view>

#include "call/door.h"

namespace mm {

// Empty line, who typed what (upper-cased), and when; CR LF after each line.
std::string IntrusionEntry(std::string_view userName, std::string_view lastInput,
                           const ClockReading& when);
// Empty line, then the first name and the slot value as typed, in log-number form.
std::string FailedPasswordEntry(std::string_view firstName, double slotValue);
// Empty line, then the slot that stops taking passwords and until when.
std::string LockoutEntry(double slotValue, const ClockReading& until);
// Appends an entry to the log, creating it with the first entry. A log grown to 1 MiB
// takes a note that it is full and then no more entries.
void AppendToIntrusionLog(Door& door, std::string_view entry);

}  // namespace mm
