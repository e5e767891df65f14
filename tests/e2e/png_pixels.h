#pragma once
// Just enough of PNG to look at a browser's screenshot: 8-bit RGB or RGBA, not interlaced.
#include <filesystem>
#include <string>
#include <vector>

namespace mm::test {

struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned> rgb;  // 0xRRGGBB, row by row; empty when the file could not be read
};

Pixels ReadPng(const std::filesystem::path& path);

}  // namespace mm::test
