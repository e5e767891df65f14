/*
 * Decodes a PNG file into a flat row-by-row list of 0xRRGGBB values for tests that check rendered
 * images. ReadPng walks the chunks, keeping the header fields, the palette and the joined image
 * data, inflates that data with zlib, undoes each row's filter against the row above, and reads
 * colours from RGB, RGBA or palette rows. Input it does not handle comes back with rgb empty.
 */
#include "e2e/png_pixels.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mm::test {
namespace {

// Big-endian 32-bit value at offset at; the caller must ensure four bytes remain.
unsigned Word(const std::string& bytes, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  return b(at) << 24 | b(at + 1) << 16 | b(at + 2) << 8 | b(at + 3);
}

// Returns whichever of left, above and upper-left lies nearest to left+above-upper-left, ties
// going to left then above; a=10, b=20, c=15 gives p=15, distances 5, 5, 0, so c.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

Pixels ReadPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Pixels pixels;
  // 33 bytes is the 8-byte signature plus a whole IHDR chunk (12 + 13); only the signature's "PNG"
  // letters are checked.
  if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0) return pixels;
  std::string idat, palette;
  int depth = 0, colour = 0, interlace = 0;
  // Each chunk is length, type, data and CRC; the CRC is skipped unchecked.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    unsigned length = Word(bytes, at);
    std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) return pixels;
    if (type == "IHDR") {
      pixels.width = static_cast<int>(Word(bytes, at + 8));
      pixels.height = static_cast<int>(Word(bytes, at + 12));
      depth = static_cast<unsigned char>(bytes[at + 16]);
      colour = static_cast<unsigned char>(bytes[at + 17]);
      interlace = static_cast<unsigned char>(bytes[at + 20]);
    } else if (type == "PLTE") {
      palette = bytes.substr(at + 8, length);
    } else if (type == "IDAT") {
      idat += bytes.substr(at + 8, length);
    }
    at += 12 + length;
  }
  // Palette images (what libansilove writes) may pack several pixels into a byte.
  bool indexed = colour == 3;
  // Colour type 2 is RGB, 6 is RGBA and 3 is palette; any other type is refused.
  int channels = colour == 2 ? 3 : colour == 6 ? 4 : indexed ? 1 : 0;
  if (channels == 0 || interlace != 0 || (!indexed && depth != 8) || depth > 8) return pixels;
  // Bytes per row, rounded up: width 10 at depth 4 gives (40+7)/8 = 5; each row in raw also
  // carries a leading filter byte.
  std::size_t stride = (static_cast<std::size_t>(pixels.width) * channels * depth + 7) / 8;
  std::vector<unsigned char> raw((stride + 1) * pixels.height);
  uLongf rawLength = raw.size();
  if (uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(idat.data()),
                 idat.size()) != Z_OK) {
    return pixels;
  }
  std::vector<unsigned char> previous(stride, 0), row(stride);
  for (int y = 0; y < pixels.height; ++y) {
    const unsigned char* line = &raw[y * (stride + 1)];
    int filter = line[0];
    for (std::size_t x = 0; x < stride; ++x) {
      // Since channels is 1 for palette rows, the left neighbour at depths below 8 is the previous
      // byte.
      int a = x >= static_cast<std::size_t>(channels) ? row[x - channels] : 0;
      int b = previous[x];
      int c = x >= static_cast<std::size_t>(channels) ? previous[x - channels] : 0;
      int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                    : filter == 4 ? Paeth(a, b, c) : 0;
      row[x] = static_cast<unsigned char>(line[x + 1] + predictor);
    }
    for (int x = 0; x < pixels.width; ++x) {
      if (indexed) {
        std::size_t bit = static_cast<std::size_t>(x) * depth;
        // Packed indices fill each byte from its high bits: at depth 2, pixel 1 starts at bit 2
        // and shifts right by 8-2-2 = 4.
        unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        if (index * 3 + 2 >= palette.size()) return {};
        auto p = reinterpret_cast<const unsigned char*>(palette.data()) + index * 3;
        pixels.rgb.push_back(static_cast<unsigned>(p[0]) << 16 | p[1] << 8 | p[2]);
        continue;
      }
      const unsigned char* p = &row[static_cast<std::size_t>(x) * channels];
      // The alpha byte of RGBA pixels is ignored.
      pixels.rgb.push_back(static_cast<unsigned>(p[0]) << 16 | p[1] << 8 | p[2]);
    }
    previous = row;
  }
  return pixels;
}

}  // namespace mm::test
