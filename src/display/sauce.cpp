#include "display/sauce.h"

#include <algorithm>
#include <optional>

namespace mm {
namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLineSize = 64;
constexpr char kCtrlZ = '\x1a';
// YMODEM-1K's block: the most padding a transfer can add is one byte less.
constexpr std::size_t kLargestBlock = 1024;

bool IsPadding(char c) { return c == kCtrlZ || c == '\0'; }

bool AllPadding(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), IsPadding);
}

// Where the record starts: at the end, or the last one followed by padding only.
std::optional<std::size_t> RecordStart(std::string_view bytes) {
  if (bytes.size() < kSauceRecordSize) return std::nullopt;
  const std::size_t atEnd = bytes.size() - kSauceRecordSize;
  if (bytes.substr(atEnd, kSauceId.size()) == kSauceId) return atEnd;
  const std::size_t earliest = atEnd >= kLargestBlock - 1 ? atEnd - (kLargestBlock - 1) : 0;
  for (std::size_t at = bytes.rfind(kSauceId, atEnd);
       at != std::string_view::npos && at >= earliest;
       at = at == 0 ? std::string_view::npos : bytes.rfind(kSauceId, at - 1)) {
    if (AllPadding(bytes.substr(at + kSauceRecordSize))) return at;
  }
  return std::nullopt;
}

// Character-based file types whose first info field is the width in columns:
// plain text, ANSI, ANSI animation, PCBoard, Avatar, TundraDraw.
constexpr uint8_t kCharacterDataType = 1;
constexpr uint8_t kColumnFileTypes[] = {0, 1, 2, 4, 5, 8};
constexpr uint8_t kBinaryTextDataType = 5;

std::string Field(std::string_view bytes, std::size_t offset, std::size_t size) {
  std::string_view text = bytes.substr(offset, size);
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

uint16_t Word(std::string_view bytes, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

uint32_t DoubleWord(std::string_view bytes, std::size_t offset) {
  return static_cast<uint32_t>(Word(bytes, offset)) |
         static_cast<uint32_t>(Word(bytes, offset + 2)) << 16;
}

SauceRecord ParseRecord(std::string_view record) {
  SauceRecord sauce;
  sauce.title = Field(record, 7, 35);
  sauce.author = Field(record, 42, 20);
  sauce.group = Field(record, 62, 20);
  sauce.date = Field(record, 82, 8);
  sauce.fileSize = DoubleWord(record, 90);
  sauce.dataType = static_cast<uint8_t>(record[94]);
  sauce.fileType = static_cast<uint8_t>(record[95]);
  sauce.info1 = Word(record, 96);
  sauce.info2 = Word(record, 98);
  sauce.info3 = Word(record, 100);
  sauce.info4 = Word(record, 102);
  sauce.flags = static_cast<uint8_t>(record[105]);
  sauce.font = Field(record, 106, 22);
  return sauce;
}

// A block whose count is wrong is still no art: its marker stands a whole number of lines
// before the record, and the nearest such marker is taken as its start.
std::size_t DamagedCommentBlockSize(std::string_view beforeRecord) {
  for (std::size_t lines = 1; lines <= 255; ++lines) {
    std::size_t block = kCommentId.size() + lines * kCommentLineSize;
    if (block > beforeRecord.size()) break;
    if (beforeRecord.substr(beforeRecord.size() - block, kCommentId.size()) == kCommentId) {
      return block;
    }
  }
  return 0;
}

}  // namespace

int SauceRecord::Columns() const {
  if (dataType == kCharacterDataType &&
      std::find(std::begin(kColumnFileTypes), std::end(kColumnFileTypes), fileType) !=
          std::end(kColumnFileTypes)) {
    return info1;
  }
  // Binary text keeps half its width in the file type.
  if (dataType == kBinaryTextDataType) return fileType * 2;
  return 0;
}

int SauceRecord::Rows() const {
  const bool characterArt =
      dataType == kCharacterDataType &&
      std::find(std::begin(kColumnFileTypes), std::end(kColumnFileTypes), fileType) !=
          std::end(kColumnFileTypes);
  return characterArt ? info2 : 0;
}

SauceScan ScanSauce(std::string_view bytes) {
  SauceScan scan;
  std::size_t end = bytes.size();
  scan.recordEnd = bytes.size();
  if (const auto start = RecordStart(bytes)) {
    end = *start;
    scan.recordEnd = end + kSauceRecordSize;
    scan.record = ParseRecord(bytes.substr(end, kSauceRecordSize));
    // The count says how far back the block starts; a count that does not land on its
    // marker is a damaged record, and its comments are not taken.
    std::size_t count = static_cast<uint8_t>(bytes[end + 104]);
    std::size_t block = kCommentId.size() + count * kCommentLineSize;
    if (count > 0 && block <= end && bytes.substr(end - block, kCommentId.size()) == kCommentId) {
      for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = end - block + kCommentId.size() + i * kCommentLineSize;
        scan.record->comments.push_back(Field(bytes, at, kCommentLineSize));
      }
      end -= block;
    } else {
      end -= DamagedCommentBlockSize(bytes.substr(0, end));
    }
  }
  scan.artLength = std::min(end, bytes.substr(0, end).find(kCtrlZ));
  return scan;
}

std::size_t LengthWithoutBlockPadding(std::string_view bytes) {
  const SauceScan scan = ScanSauce(bytes);
  if (scan.record) return scan.recordEnd;
  const std::size_t endOfText = bytes.find(kCtrlZ);
  if (endOfText != std::string_view::npos && AllPadding(bytes.substr(endOfText))) {
    return endOfText + 1;
  }
  return bytes.size();
}

}  // namespace mm
