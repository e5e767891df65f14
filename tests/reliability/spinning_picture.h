#pragma once
// A gallery of one long picture for callers who stop reading: a megabyte drawn over one
// spot, so no page ends and nothing pauses the output.
#include <filesystem>
#include <fstream>
#include <string>

namespace mm::test {

inline std::string SpinningPicture() {
  std::string animation;
  for (int frame = 0; frame < 80000; ++frame) {
    animation += "\x1b[1;1H\x1b[1;3" + std::to_string(frame % 8) + "mX";
  }
  return animation + "\r\n";
}

// Slot 1, "Spin", holds `picture`.
inline void WriteOnePictureGallery(const std::filesystem::path& gallery,
                                   const std::string& picture) {
  std::ofstream(gallery / "mural.dat", std::ios::binary) << "\"Spin\",\"spin\",\"1\"\r\n";
  std::ofstream(gallery / "1", std::ios::binary) << picture;
}

}  // namespace mm::test
