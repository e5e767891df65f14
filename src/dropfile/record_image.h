#pragma once
// Fixed-length binary records kept as byte images: little-endian fields at offsets,
// blank-padded text, and whole records read and written in place.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mm {

using RecordImage = std::vector<uint8_t>;

int16_t GetInt16(const RecordImage& image, std::size_t offset);
int32_t GetInt32(const RecordImage& image, std::size_t offset);
uint8_t GetByte(const RecordImage& image, std::size_t offset);
std::string GetText(const RecordImage& image, std::size_t offset, std::size_t width);
void PutInt16(RecordImage& image, std::size_t offset, uint16_t value);
void PutInt32(RecordImage& image, std::size_t offset, int32_t value);
void PutByte(RecordImage& image, std::size_t offset, uint8_t value);
// Blank-padded to the width; a longer text is cut.
void PutText(RecordImage& image, std::size_t offset, std::size_t width, std::string_view text);

// Record `number` (1-based) of `length` bytes. A record the file does not hold whole is an
// error at `location`.
RecordImage ReadRecord(const std::filesystem::path& path, std::size_t length, long number,
                       int16_t location);
// Writes the image as record `number` in one write, in place.
void WriteRecord(const std::filesystem::path& path, const RecordImage& image, long number,
                 int16_t location);
// The size of a file, or -1 when it cannot be looked at.
long long FileSize(const std::filesystem::path& path);

}  // namespace mm
