#pragma once
// Settings the sysop gives through the environment.
#include "call/door.h"

namespace mm {

// MURAL_UPLOAD_LIMIT (bytes, a positive whole number) replaces the upload size limit; any
// other value leaves the default. MURAL_REVIEW=1 sends uploads to the sysop's review queue;
// any other value (or none) puts them on the wall at once.
void ApplyEnvironmentSettings(Door& door);

}  // namespace mm
