/*
 * Hands the build's paths and version out as strings compiled in from the MURAL_ macros.
 */
#include "support/build_paths.h"

namespace mm::test {

const char* SourceDir() { return MURAL_SOURCE_DIR; }
const char* DoorBinary() { return MURAL_BINARY; }
const char* BinaryDir() { return MURAL_BINARY_DIR; }
const char* ProjectVersion() { return MURAL_VERSION; }

}  // namespace mm::test
