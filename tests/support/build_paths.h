#pragma once
// Where the build put things, compiled into one support file so the test sources do not
// depend on the checkout's path (and build caches can share their objects).

namespace mm::test {

const char* SourceDir();      // the source tree
const char* DoorBinary();     // the door's executable
const char* BinaryDir();      // the build folder with the other programs
const char* ProjectVersion(); // the version the programs tell

}  // namespace mm::test
