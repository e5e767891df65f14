#pragma once
// The door's configuration file: drop-file path, board name, sysop names, and for GTUSER.BBS
// the port and node. Read whole and closed at once; nothing stays open for the rest of the call.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/environment.h"

namespace mm {

// Lines of the configuration file named by a DOS path (case-blind, relative to `base`).
// A missing file is error 53; fewer than the four required lines is "Input Past End" (62).
std::vector<std::string> ReadDoorConfigLines(std::string_view dosPath,
                                             const std::filesystem::path& base);

// Line 1 as the drop-file path: trimmed, in capitals, then the first %PCBDRIVE%, %PCBDIR%,
// %PCBNODE% and %WCNODEID% replaced by their variables (an unset one gives nothing).
std::string FormDropFilePath(std::string_view line, const Environment& env);

}  // namespace mm
