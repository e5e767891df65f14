#pragma once
#include <string>

#include "lintel/record/door.h"

namespace mm {

// Shows a text file or ANSI animation from the door's directory (name matched case-blind).
void ShowTextFile(Door& door, std::string& fileName, int pauseAtEnd, int mode);

}  // namespace mm
