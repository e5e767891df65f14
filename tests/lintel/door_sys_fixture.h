/*
 * Builds a drop file for a remote caller and writes and reads it as text lines, so tests can start
 * a whole call from it and check what is written back. The 32 entries are written with CRLF
 * endings and read back without them, so a file round-trips to the same vector.
 */
#pragma once
// A DOOR.SYS as a board writes it for a remote caller, for tests that run a whole call.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mm::test {

inline std::vector<std::string> RemoteDoorSysLines() {
  return {"COM1:",      "38400",    "8",        "1",      "38400",
          "Y",          "N",        "N",        "N",      "Ada Lovelace",
          "London, UK", "555-0100", "555-0101", "ENGINE", "50",
          "12",         "12/01/26", "3600",     "60",     "GR",
          "24",         "N",        "1,2,3",    "1",      "12/31/27",
          "42",         "Z",        "3",        "7",      "0",
          "9999",       "12/10/15"};
}

inline void WriteDoorSys(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  // Binary mode keeps the "\r\n" exactly as written, with no newline translation on any platform.
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline splits only on '\n', so the '\r' of each CRLF ending is dropped here; a line without
    // one is kept whole.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace mm::test
