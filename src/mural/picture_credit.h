#pragma once
// A received picture's title and author, as its SAUCE record names them, shown with the
// question whether the picture is right.
#include <filesystem>
#include <string>
#include <string_view>

#include "call/door.h"

namespace mm {

// "TITLE" by AUTHOR (either part alone when the record names only one); "" when the picture
// has no record or it names neither. Control characters become blanks.
std::string PictureCredit(std::string_view pictureBytes);

// Shows the credit of the picture file centred on a row of its own above the confirmation
// question; nothing when there is none.
void ShowPictureCredit(Door& door, const std::filesystem::path& picture);

}  // namespace mm
