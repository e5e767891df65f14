/*
 * Writes and reads the per-slot uploader record as "Key: value" lines, with one table of keys
 * serving both directions. DescribeUpload builds a record from the received bytes, and
 * WriteUploaderRecord puts its text in place through a work file. The readers parse it back, and
 * ReadUploaderRecord keeps a record only when its Picture fingerprint matches the bytes now in the
 * slot.
 */
#include "mural/uploader_record.h"

#include <cstdio>
#include <cstdlib>

#include "display/sauce.h"
#include "mural/admin/gallery_journal.h"
#include "mural/admin/picture_file.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr int16_t kLocUploader = kLocPicture + 5;
// A record is a dozen short lines; anything bigger is not one.
constexpr std::size_t kRecordReadCap = 4096;
// Each text value is cut to this many bytes when it is written and again when it is read back.
constexpr std::size_t kValueCap = 80;

// One table for both directions: the key written and read for each field.
struct Field {
  std::string_view key;
  // A pointer to the member, used as record.*field.text, so one loop formats all seven keys and
  // one loop parses them.
  std::string UploaderRecord::*text;
};
constexpr Field kTextFields[] = {
    {"Uploader", &UploaderRecord::uploader}, {"Protocol", &UploaderRecord::protocol},
    {"Title", &UploaderRecord::title},       {"Author", &UploaderRecord::author},
    {"Group", &UploaderRecord::group},       {"Picture", &UploaderRecord::picture},
    {"Review", &UploaderRecord::reviewId},
};
constexpr std::string_view kDateKey = "Date", kSizeKey = "Size";

std::optional<ClockReading> ParseDate(const std::string& text) {
  ClockReading when;
  char tail = 0;
  // Six conversions mean the text ended after the seconds. Any further character is read into
  // tail, which makes seven, so trailing text is refused as well as a short one.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &when.year, &when.month, &when.day,
                  &when.hour, &when.minute, &when.second, &tail) != 6) {
    return std::nullopt;
  }
  return when;
}

// A slot's record is first written under this dot name in the same folder, then put in place under
// the slot's number.
std::string WorkFileName(int slot) { return ".work-" + std::to_string(slot); }

}  // namespace

std::string OneLineValue(std::string_view value, std::size_t cap) {
  std::string line(value.substr(0, cap));
  for (char& c : line) {
    // Bytes from 0x80 up are kept, since names and SAUCE fields are CP437. Only C0 controls and
    // DEL become blanks, so a value cannot break its line.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

std::string PictureFingerprint(std::string_view pictureBytes) {
  // Size first, then the content hash: a 4000-byte picture gives "4000-" followed by its hash.
  return std::to_string(pictureBytes.size()) + "-" + ContentHash(pictureBytes);
}

UploaderRecord DescribeUpload(std::string_view pictureBytes, std::string uploader,
                              std::string protocol, const ClockReading& when) {
  UploaderRecord record;
  record.uploader = std::move(uploader);
  record.protocol = std::move(protocol);
  record.when = when;
  record.size = pictureBytes.size();
  // Title, author and group stay empty for a picture that has no SAUCE record.
  if (auto sauce = ScanSauce(pictureBytes).record) {
    record.title = sauce->title;
    record.author = sauce->author;
    record.group = sauce->group;
  }
  record.picture = PictureFingerprint(pictureBytes);
  return record;
}

std::string UploadDate(const ClockReading& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute);
  return text;
}

std::string FormatUploaderRecord(const UploaderRecord& record) {
  char date[40];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", record.when.year,
                record.when.month, record.when.day, record.when.hour, record.when.minute,
                record.when.second);
  // Date and Size are always written, even when zero. The text fields are written only when not
  // empty, so an empty field reads back as empty.
  std::string text = std::string(kDateKey) + ": " + date + "\r\n" + std::string(kSizeKey) + ": " +
                     std::to_string(record.size) + "\r\n";
  for (const auto& field : kTextFields) {
    const std::string& value = record.*field.text;
    if (!value.empty()) {
      text += std::string(field.key) + ": " + OneLineValue(value, kValueCap) + "\r\n";
    }
  }
  return text;
}

std::optional<UploaderRecord> ParseUploaderRecord(std::string_view text) {
  UploaderRecord record;
  for (const auto& line : SplitDosText(text)) {
    auto colon = line.find(": ");
    // Lines without ": " are skipped, and a key given twice keeps its last value.
    if (colon == std::string::npos) continue;
    std::string_view key = std::string_view(line).substr(0, colon);
    std::string value = OneLineValue(std::string_view(line).substr(colon + 2), kValueCap);
    if (key == kDateKey) {
      // An unreadable date leaves the default reading, and a size that is not a number reads as 0.
      if (auto when = ParseDate(value)) record.when = *when;
    } else if (key == kSizeKey) {
      record.size = std::strtoull(value.c_str(), nullptr, 10);
    }
    for (const auto& field : kTextFields) {
      if (key == field.key) record.*field.text = value;
    }
  }
  // A record without Picture cannot be matched to any picture, so it counts as none.
  if (record.picture.empty()) return std::nullopt;
  return record;
}

std::filesystem::path UploaderFolder(const std::filesystem::path& dir) {
  return GallerySubfolder(dir, kUploaderFolderName, kLocUploader);
}

std::filesystem::path UploaderRecordPath(const std::filesystem::path& dir, int slot) {
  return GalleryPath(dir, kUploaderFolderName) / std::to_string(slot);
}

void WriteUploaderRecord(const std::filesystem::path& dir, int slot, const UploaderRecord& record,
                         const GalleryLock&) {
  auto folder = UploaderFolder(dir);
  ReplaceFileVia(folder / WorkFileName(slot), folder / std::to_string(slot),
                 FormatUploaderRecord(record), kLocUploader);
}

std::optional<UploaderRecord> ReadAnyUploaderRecord(const std::filesystem::path& dir, int slot) {
  auto text = ReadPictureBytes(UploaderRecordPath(dir, slot), kRecordReadCap);
  if (!text) return std::nullopt;
  return ParseUploaderRecord(*text);
}

std::optional<UploaderRecord> ReadUploaderRecord(const std::filesystem::path& dir, int slot,
                                                 std::string_view pictureBytes) {
  auto record = ReadAnyUploaderRecord(dir, slot);
  if (!record || record->picture != PictureFingerprint(pictureBytes)) return std::nullopt;
  return record;
}

}  // namespace mm
