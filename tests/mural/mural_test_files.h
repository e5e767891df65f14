/*
 * Finds the gallery fixtures under the source tree and copies, reads and writes files byte for
 * byte for the gallery tests.
 */
#pragma once
// Fixture files and file reading for the gallery tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "support/build_paths.h"

namespace mm::test {

inline std::filesystem::path MuralFixture(const std::string& name) {
  return std::filesystem::path(mm::test::SourceDir()) / "tests" / "fixtures" / "mural" / name;
}

inline void CopyMuralFixture(const std::string& name, const std::filesystem::path& dir,
                             const std::string& as) {
  // overwrite_existing lets a fixture be laid over a file the test door already holds.
  std::filesystem::copy_file(MuralFixture(name), dir / as,
                             std::filesystem::copy_options::overwrite_existing);
}

inline std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps the CRLF line ends the gallery files are compared with; a file that cannot
  // be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& bytes) {
  // The unnamed stream is flushed and closed at the end of the statement, so the file is complete
  // when the next line reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace mm::test
