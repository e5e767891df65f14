/*
 * Reads and writes fixed-length records of a file as byte vectors, and gets and puts little-endian
 * integers, single bytes and fixed-width text at offsets inside one. ReadRecord and WriteRecord
 * place record number N at (N-1) times its length, so a caller can read an image, change it with
 * the Put functions and write it back under the same number. Every field access goes through
 * vector::at, so an offset past the end of the image throws std::out_of_range instead of reaching
 * memory outside it.
 */
#include "dropfile/record_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dropfile/drop_text.h"
#include "platform/system/door_error.h"
#include "platform/system/file_reading.h"

namespace mm {
namespace {

// Closes the descriptor when it leaves scope, so the throws in ReadRecord and WriteRecord do not
// leave it open; copying is deleted so one descriptor is never closed twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Record numbers start at 1: record 3 of length 258 starts at byte 516. Zero or a negative number
// throws kBadRecordNumber at the caller's location.
off_t RecordOffset(std::size_t length, long number, int16_t location) {
  if (number < 1) ThrowDoorError(kBadRecordNumber, location);
  return static_cast<off_t>(number - 1) * static_cast<off_t>(length);
}

}  // namespace

int16_t GetInt16(const RecordImage& image, std::size_t offset) {
  // Low byte first: bytes 0x34, 0x12 give 0x1234. The cast keeps the top bit as the sign, so 0xFF,
  // 0xFF gives -1.
  return static_cast<int16_t>(image.at(offset) | (image.at(offset + 1) << 8));
}

// Byte i goes to bits 8*i. The value is built unsigned so the top byte can set bit 31; the final
// cast turns that bit into a negative value.
int32_t GetInt32(const RecordImage& image, std::size_t offset) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(image.at(offset + i)) << (8 * i);
  return static_cast<int32_t>(value);
}

uint8_t GetByte(const RecordImage& image, std::size_t offset) { return image.at(offset); }

std::string GetText(const RecordImage& image, std::size_t offset, std::size_t width) {
  std::string text;
  // Copies exactly width bytes with no trimming; NULs and trailing blanks stay for callers such as
  // NulText to strip.
  for (std::size_t i = 0; i < width; ++i) text += static_cast<char>(image.at(offset + i));
  return text;
}

void PutInt16(RecordImage& image, std::size_t offset, uint16_t value) {
  image.at(offset) = static_cast<uint8_t>(value & 0xFF);
  image.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void PutInt32(RecordImage& image, std::size_t offset, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) image.at(offset + i) = static_cast<uint8_t>(bits >> (8 * i));
}

void PutByte(RecordImage& image, std::size_t offset, uint8_t value) { image.at(offset) = value; }

void PutText(RecordImage& image, std::size_t offset, std::size_t width, std::string_view text) {
  // All width bytes are written, so no part of a longer old value at this offset is left behind.
  for (std::size_t i = 0; i < width; ++i) {
    image.at(offset + i) = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
  }
}

RecordImage ReadRecord(const std::filesystem::path& path, std::size_t length, long number,
                       int16_t location) {
  // The offset is checked before the file is opened, so a bad number throws before anything is
  // opened.
  off_t offset = RecordOffset(length, number, location);
  FileDescriptor file(OpenRegularFile(path, Links::kFollow, location));
  RecordImage image(length);
  std::size_t done = 0;
  // pread does not move a file position, so only done has to be tracked. A short read asks for the
  // rest, EINTR retries, and a zero-byte read means the file ends inside the record.
  while (done < length) {
    ssize_t n =
        ::pread(file.get(), image.data() + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, location);
    }
    if (n == 0) ThrowDoorError(kInputPastEnd, location);
    done += static_cast<std::size_t>(n);
  }
  return image;
}

void WriteRecord(const std::filesystem::path& path, const RecordImage& image, long number,
                 int16_t location) {
  off_t offset = RecordOffset(image.size(), number, location);
  FileDescriptor file(OpenRegular(path, O_WRONLY, location));
  ssize_t n;
  // The whole image goes out in one pwrite, retried only on EINTR. A write that returns fewer
  // bytes is reported as ENOSPC, with no attempt at the rest.
  do {
    n = ::pwrite(file.get(), image.data(), image.size(), offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowErrno(errno, location);
  if (static_cast<std::size_t>(n) != image.size()) ThrowErrno(ENOSPC, location);
}

long long FileSize(const std::filesystem::path& path) {
  struct stat info {};
  // Any stat failure gives -1, not only a missing file. stat follows symbolic links, so the size
  // is that of the target.
  if (::stat(path.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

}  // namespace mm
