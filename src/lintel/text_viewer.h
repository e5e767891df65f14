#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call/door.h"

namespace mm {

// Shows a text file or ANSI animation from the door's directory (name matched case-blind).
// `fileName` is trimmed of blanks in place. With `pauseAtEnd` 1 the caller presses Enter
// afterwards; with `mode` 1 the screen is cleared first. At most the upload size limit is
// read; a link in the file's place is an error (DoorError), never followed.
void ShowTextFile(Door& door, std::string& fileName, int pauseAtEnd, int mode);
// The same for a picture already read (as ReadShownPicture reads it).
void ShowPictureBytes(Door& door, std::string_view bytes, int pauseAtEnd, int mode);

// The bytes of a picture about to be shown: at most the upload size limit (the rest is cut),
// never the file behind a link. Throws DoorError as the viewer does.
std::string ReadShownPicture(const Door& door, const std::filesystem::path& path);

// The file of `directory` named `fileName` without regard to case; only a plain name in
// that directory is found (no separators, no "." or ".."), and only a regular file or a link.
std::optional<std::filesystem::path> FindViewableFile(const std::filesystem::path& directory,
                                                      std::string_view fileName);

// Whether the lines move the cursor with a bare ESC [A, [B, [C, [D or [S (any letter case),
// which marks an animation that must be sent in one piece.
bool IsAnimation(const std::vector<std::string>& lines);

}  // namespace mm
