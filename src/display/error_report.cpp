/*
 * Ends a run after a run-time failure and keeps the error log. ReportRunTimeError shows a large
 * "ERROR!" and the error text locally, pauses, appends one timestamped entry to the log in the
 * door's directory and throws DoorExit. Every log write goes through AppendToLog, which resolves
 * the file name with DosPathForWriting and appends each entry in one write. NoteInErrorLog and
 * AppendErrorLogNote let other code add lines that are not run-time failures, and ErrorText maps
 * an error number through a fixed table.
 */
#include "display/error_report.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "display/number_format.h"
#include "display/pause.h"
#include "display/screen.h"
#include "platform/system/door_error.h"
#include "platform/system/dos_path.h"
#include "platform/system/log_file.h"

namespace mm {

namespace {

struct ErrorEntry {
  int number;
  const char* text;
};

// ErrorText turns any number not in this table into "Undefined error".
constexpr std::array<ErrorEntry, 24> kErrorTexts = {{
    {2, "Syntax Error"},
    {5, "Illegal Function Call"},
    {6, "Overflow"},
    {7, "Out of Memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate Definition"},
    {11, "Division by Zero"},
    {13, "Type Mismatch"},
    {14, "Out of String Space"},
    {24, "Device Timeout"},
    {52, "Bad File Number"},
    {53, "File not found"},
    {54, "Bad File Mode"},
    {55, "File already OPEN"},
    {57, "Device I/O Error"},
    {58, "File Already Exists"},
    {61, "Disk Full"},
    {62, "Input Past End"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

constexpr const char* kLogName = "LINTEL.ERR";
constexpr uint8_t kBannerAttribute = 207;  // blinking bright white on red
constexpr uint8_t kWhiteOnBlack = 0x0F;

// Passed along with every line to AppendToLogFile, which decides when it is written.
constexpr std::string_view kLogFullNote =
    "Lintel: LOG FULL, later errors are not kept until this file is emptied\r\n";

// One write of the whole line onto the end of the log, so two nodes failing at once cannot
// interleave their lines. A log that cannot be written is given up on silently.
void AppendToLog(const std::filesystem::path& directory, const std::string& line) {
  // With no writable path, the line is dropped and no error is raised.
  std::optional<std::filesystem::path> path = DosPathForWriting(kLogName, directory);
  if (!path) return;
  AppendToLogFile(*path, line, kLogFullNote);
}

// The window is set to rows 1-23 before clearing, so rows below it keep their contents.
void ShowLocally(Door& door, const std::string& text) {
  LocalScreen& screen = door.console.Screen();
  screen.SetWindow(1, 23);
  screen.ClearWindow(kWhiteOnBlack);
  door.console.Bell();
  BigText(door, "ERROR!", "#", 8, 20, kBannerAttribute);
  // The error text goes at row 20, column 20, and "Aborting" follows on the same line in white on
  // black.
  screen.SetCursor(20, 20);
  screen.SetAttribute(static_cast<uint8_t>(MakeAttribute(28, 0)));
  door.console.Write(text);
  screen.SetAttribute(kWhiteOnBlack);
  door.console.Write(std::string("  Aborting.......") + kLineEnd);
  // Pushes the drawing to the console before the pause that follows.
  door.console.Refresh();
}

std::string LogDate(const ClockReading& when) {
  // The order is month, then day, then a four-digit year. snprintf truncates rather than overflows
  // if a field prints wider than expected.
  char date[32];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d AT %02d:%02d:%02d", when.month, when.day,
                when.year, when.hour, when.minute, when.second);
  return date;
}

}  // namespace

std::string ErrorText(int errorNumber) {
  for (const ErrorEntry& entry : kErrorTexts) {
    if (entry.number == errorNumber) return entry.text;
  }
  return "Undefined error";
}

std::string ErrorLogLine(int errorNumber, int location, const ClockReading& when) {
  return "Lintel: ERROR # " + PrintedNumberWithBlank(errorNumber) + " in Line" +
         PrintedNumberWithBlank(location) + " ON " + LogDate(when);
}

void NoteInErrorLog(const std::filesystem::path& directory, std::string_view what,
                    const ClockReading& when) {
  AppendToLog(directory, "Lintel: " + std::string(what) + " ON " + LogDate(when) + kLineEnd);
}

void AppendErrorLogNote(const std::filesystem::path& directory, std::string_view note) {
  AppendToLog(directory, std::string(note) + kLineEnd);
}

// The error is shown first and held for two seconds, or less if a local key is pressed. The logged
// time is read after the pause.
void ReportRunTimeError(Door& door, int16_t errorNumber, int16_t location) {
  ShowLocally(door, ErrorText(errorNumber));
  PauseSeconds(door, 2, true);
  std::string entry = ErrorLogLine(errorNumber, location, door.clock.Now()) + kLineEnd;
  // A recorded startup failure goes indented on the next line of the same append, so the two lines
  // stay together.
  if (!door.startupFailure.empty()) entry += "  " + door.startupFailure + kLineEnd;
  AppendToLog(door.directory, entry);
  // Throwing means nothing after the failed step runs; the exit carries 0.
  throw DoorExit{0};
}

}  // namespace mm
