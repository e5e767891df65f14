#pragma once
// The sysop's own picture as the next slot, with the checks an upload gets.
#include <filesystem>
#include <string>

#include "call/door.h"
#include "mural/gallery_files.h"

namespace mm {

inline constexpr std::size_t kMenuNameLimit = 15;
inline constexpr std::size_t kPasswordLimit = 12;

struct PictureAddition {
  std::string picture;   // the file's bytes
  std::string menuName;  // as the door stores it (CP437)
};

// Reads the picture and checks it and the menu name as an upload is checked (size limit,
// name rules). Throws ToolFailure naming the problem.
PictureAddition PrepareAddition(const Door& door, const std::filesystem::path& file,
                                const std::string& menuName);
// The typed password as the door stores caller text; ToolFailure when a caller could not
// give it at the door's prompt.
std::string NewPasswordText(const std::string& typed);
// Puts the picture in the next slot and appends its record; returns the slot. Throws
// ToolFailure when there is no room left.
int AddPicture(Door& door, const PictureAddition& addition, const std::string& hashedPassword,
               const GalleryLock& held);

}  // namespace mm
