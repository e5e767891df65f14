/*
 * Maps errno values to the door's error numbers and throws them as DoorError with the caller's
 * location code. An unlisted errno gets the same number as EISDIR and EBUSY.
 */
#include "platform/system/door_error.h"

#include <cerrno>

namespace mm {

int16_t ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT: return 53;
    case ENOSPC: case EDQUOT: case EFBIG: return 61;
    case EACCES: case EPERM: case EROFS: return 70;
    case EIO: return 57;
    case ENOTDIR: return 76;
    case ENOMEM: return 7;
    case EEXIST: return 58;
    case EBADF: return 52;
    case ENAMETOOLONG: case EINVAL: return 64;
    case EISDIR: case EBUSY: case ETXTBSY: case ELOOP: return 75;
    case ENXIO: case ENODEV: return 68;
    case ETIMEDOUT: return 24;
    case EMFILE: case ENFILE: return 67;
    default: return 75;
  }
}

void ThrowErrno(int err, int16_t location) { throw DoorError(ErrorNumberFromErrno(err), location); }

}  // namespace mm
