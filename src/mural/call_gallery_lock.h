#pragma once
// The gallery lock as a call waits for it: while another node or the sysop's tool holds it,
// a hang-up (the board's SIGHUP or SIGTERM, a dropped line) ends the call in order, with the
// drop file written back, instead of leaving the door deaf until the board kills it.
#include "call/door.h"
#include "mural/gallery_files.h"

namespace mm {

GalleryLock LockGalleryForCall(Door& door, GalleryLock::Mode mode);

}  // namespace mm
