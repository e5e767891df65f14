#include "platform/system/dos_path.h"

#include <strings.h>

#include <system_error>
#include <vector>

namespace mm {
namespace {

// Strips a drive prefix, notes a leading separator as absolute, and splits on both separators.
std::vector<std::string> SplitComponents(std::string_view dosPath, bool& absolute) {
  std::string path(dosPath);
  // "C:\DOOR\X.DAT" and "\DOOR\X.DAT" resolve alike, both from "/".
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    path.erase(0, 2);
  }
  absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      // Doubled and trailing separators add no empty components: "A\\B\" gives A and B.
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// The entry of `dir` named `name` without regard to case; an exact match wins.
std::optional<std::filesystem::path> MatchEntry(const std::filesystem::path& dir,
                                                const std::string& name) {
  // "." and ".." are joined as given, without listing the directory.
  if (name == "." || name == "..") return dir / name;
  std::error_code ec;
  // With an error_code, exists does not throw; an error counts as not found and falls through to
  // the scan.
  if (std::filesystem::exists(dir / name, ec)) return dir / name;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    std::string entryName = entry.path().filename().string();
    // The first case-blind match in directory order wins.
    if (strcasecmp(entryName.c_str(), name.c_str()) == 0) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> ResolveDosPath(std::string_view dosPath,
                                                    const std::filesystem::path& base) {
  bool absolute = false;
  auto parts = SplitComponents(dosPath, absolute);
  // An empty path resolves to base itself, and "\" resolves to "/".
  std::filesystem::path current = absolute ? std::filesystem::path("/") : base;
  for (const auto& part : parts) {
    auto next = MatchEntry(current, part);
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

std::optional<std::filesystem::path> DosPathForWriting(std::string_view dosPath,
                                                       const std::filesystem::path& base) {
  bool absolute = false;
  auto parts = SplitComponents(dosPath, absolute);
  // A path with no components names nothing to write.
  if (parts.empty()) return std::nullopt;
  std::filesystem::path current = absolute ? std::filesystem::path("/") : base;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto next = MatchEntry(current, parts[i]);
    if (!next) return std::nullopt;
    current = *next;
  }
  if (auto existing = MatchEntry(current, parts.back())) return existing;
  // "data\new.txt" with an existing "Data" directory gives base/Data/new.txt.
  return current / parts.back();
}

}  // namespace mm
