/*
 * Takes the gallery lock for a call, checking for a dropped carrier between tries.
 */
#include "mural/call_gallery_lock.h"

#include "lintel/watches.h"

namespace mm {

GalleryLock LockGalleryForCall(Door& door, GalleryLock::Mode mode) {
  return GalleryLock(door.directory, mode, [&door] {
    if (door.line.CarrierDropped()) CarrierLost(door);
  });
}

}  // namespace mm
