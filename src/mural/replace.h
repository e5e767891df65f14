#pragma once
// The "R" choice: the owner of a slot puts a new picture in place of the old one.
#include <string_view>

#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

void ReplacePicture(Door& door, Gallery& gallery);
// Logs the failed attempt and shows the warning screen, reading no key for two seconds and
// dropping what was typed meanwhile; the caller goes back to the menu. The fifth failure
// of a call ends it through IntrusionResponse instead. `lockoutEntry` (the slot's lockout
// beginning) is logged right after the failure.
void FailedPasswordResponse(Door& door, Gallery& gallery, double slotValue,
                            std::string_view lockoutEntry = {});

}  // namespace mm
