#pragma once
// The end of a run after a run-time failure: big "ERROR!" locally, one line in LINTEL.ERR.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "call/door.h"

namespace mm {

std::string ErrorText(int errorNumber);
// The LINTEL.ERR line for an error at a moment (without its CR LF).
std::string ErrorLogLine(int errorNumber, int location, const ClockReading& when);
// Appends a line (given without its CR LF) to the error log in `directory`: something the
// sysop must hear of that is no run-time failure.
void AppendErrorLogNote(const std::filesystem::path& directory, std::string_view note);
// Appends a line of the sysop's to LINTEL.ERR in `directory`: what the door did about
// something it found, at a moment. A log that cannot be written is given up on silently.
void NoteInErrorLog(const std::filesystem::path& directory, std::string_view what,
                    const ClockReading& when);
// Shows, logs and ends the program (throws DoorExit). Sends nothing to the caller and does
// not write the drop file back.
[[noreturn]] void ReportRunTimeError(Door& door, int16_t errorNumber, int16_t location);

}  // namespace mm
