#pragma once
// What a gallery directory must look like between calls, whatever happened during them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mm::test {

inline std::string ReadGalleryFile(const std::filesystem::path& dir,
                                   const char* name = "mural.dat") {
  std::ifstream in(dir / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Files that only exist while an operation runs: the vote's backup file, private upload
// directories and half-written temporary files.
inline std::vector<std::string> LeftoversIn(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name == "Muralbak.dat" || name.starts_with(".upload-") ||
        name.find(".tmp") != std::string::npos) {
      found.push_back(name);
    }
  }
  return found;
}

}  // namespace mm::test
