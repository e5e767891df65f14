#pragma once
// The door's two logs, MURAL.KIK (intrusions, failed passwords) and LINTEL.ERR (run-time
// errors), as readable text for the sysop's terminal.
#include <filesystem>
#include <ostream>

namespace mm {

void ShowLogs(const std::filesystem::path& dir, std::ostream& out);

}  // namespace mm
