#pragma once
// Settings the sysop gives through the environment.
#include "call/door.h"

namespace mm {

// MURAL_UPLOAD_LIMIT (bytes, a positive whole number) replaces the upload size limit; any
// other value leaves the default.
void ApplyEnvironmentSettings(Door& door);

}  // namespace mm
