#pragma once
// Finding, reading and replacing the text drop files: DOS names matched without regard to
// case, lines read up to the format's count, files replaced whole or not at all.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "call/door.h"

namespace mm {

enum class LineTrim { kTrimmed, kAsWritten };

// The existing file a DOS path names, or DoorError(53, location).
std::filesystem::path ResolveDropFile(const Door& door, const std::string& dosPath,
                                      int16_t location);
// Exactly `count` lines: lines past the end of the file are empty.
std::vector<std::string> ReadDropLines(const Door& door, const std::string& dosPath,
                                       std::size_t count, LineTrim trim, int16_t location);
// Replaces the file with the lines, each ended by CR LF: through a work file renamed over
// it, or, for a file with more than one name, in place, so every name sees the new text.
void WriteDropLines(const Door& door, const std::string& dosPath,
                    const std::vector<std::string>& lines, int16_t location);

}  // namespace mm
