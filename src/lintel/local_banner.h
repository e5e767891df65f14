#pragma once
// The big "ERROR!" banner with one line of explanation, on the local screen only: the sysop's
// notice when the door cannot run or cannot hand the call back.
#include <string_view>

#include "call/door.h"

namespace mm {

void ShowLocalErrorBanner(Door& door, std::string_view message);

}  // namespace mm
