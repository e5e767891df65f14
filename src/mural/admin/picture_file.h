#pragma once
// A slot's picture as the gallery tool reads it: a regular file in the gallery folder,
// never through a link, read up to a cap.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mm {

inline constexpr std::size_t kPictureReadCap = 16 * 1024 * 1024;

std::filesystem::path PicturePath(const std::filesystem::path& dir, int slot);
// The bytes of a regular file (not a link); nullopt when there is none.
std::optional<std::string> ReadPictureBytes(const std::filesystem::path& path,
                                            std::size_t cap = kPictureReadCap);
bool PictureExists(const std::filesystem::path& dir, int slot);

}  // namespace mm
