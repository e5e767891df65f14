/*
 * Builds the three kinds of intrusion-log entry as CR LF text and appends one to the log in the
 * gallery directory, turning a nonzero result from AppendToLogFile into a thrown DoorError.
 */
#include "mural/intrusion_log.h"

#include <cctype>
#include <cstdio>

#include "mural/gallery_files.h"
#include "mural/number_text.h"
#include "platform/system/door_error.h"
#include "platform/system/log_file.h"

namespace mm {

namespace {

std::string Stamp(const ClockReading& when) {
  char stamp[64];
  // Month, day, four-digit year, then the time of day, each field zero-padded.
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d at: %02d:%02d:%02d", when.month, when.day,
                when.year, when.hour, when.minute, when.second);
  return stamp;
}

}  // namespace

std::string IntrusionEntry(std::string_view userName, std::string_view lastInput,
                           const ClockReading& when) {
  std::string upper(lastInput);
  // Upper-cased a byte at a time through unsigned char, so bytes above 127 never reach toupper as
  // negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string stamp = Stamp(when);
  return "\r\n" + std::string(userName) +
         " may have attemped enter your system illegally by entering this command,   " + upper +
         "\r\nThis happened on " + stamp + "\r\n";
}

std::string FailedPasswordEntry(std::string_view firstName, double slotValue) {
  // Slot 7 gives "  failed password request for file number  7 " before the line end, because the
  // log form puts a sign blank before the number and a blank after it.
  return "\r\n" + std::string(firstName) + "  failed password request for file number " +
         LoggedNumber(slotValue) + "\r\n";
}

std::string LockoutEntry(double slotValue, const ClockReading& until) {
  return "\r\nFile number " + LoggedNumber(slotValue) +
         " takes no password after 5 wrong ones in 15 minutes, until " + Stamp(until) + "\r\n";
}

void AppendToIntrusionLog(Door& door, std::string_view entry) {
  constexpr std::string_view kFullNote =
      "\r\nLOG FULL: later entries are not kept until this file is emptied\r\n";
  int16_t error = AppendToLogFile(GalleryPath(door.directory, kIntrusionLogName), entry, kFullNote);
  if (error != 0) ThrowDoorError(error, kLocIntrusionLog);
}

}  // namespace mm
