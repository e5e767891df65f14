#pragma once
// DOS file names on a case-sensitive file system: "\" and "/" separate components, and each
// component matches an existing entry without regard to case.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mm {

// Resolves a DOS path (relative paths against `base`) to the existing file or directory,
// matching each component case-blind. A drive prefix such as "C:" is dropped.
// Returns nullopt when some component does not exist.
std::optional<std::filesystem::path> ResolveDosPath(std::string_view dosPath,
                                                    const std::filesystem::path& base);

// The path to create or replace: the existing entry when one matches case-blind, else the
// directory resolved case-blind and the last component spelt as given.
std::optional<std::filesystem::path> DosPathForWriting(std::string_view dosPath,
                                                       const std::filesystem::path& base);

}  // namespace mm
