#pragma once
// Who put a slot's picture there, when and how: one small file per slot in UPLOADERS/,
// beside the gallery files (mural.dat keeps its three fields, so older doors read it as
// ever). A record names its picture by fingerprint: one a kill left beside a picture that
// changed after it is known stale and never shown as the truth.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "mural/gallery_files.h"
#include "platform/system/clock.h"

namespace mm {

inline constexpr std::string_view kUploaderFolderName = "UPLOADERS";

struct UploaderRecord {
  std::string uploader;  // CP437: the caller's name from the drop file, or the sysop's
  ClockReading when;
  std::uintmax_t size = 0;
  std::string protocol;              // "ZMODEM", ..., or kAddedBySysop
  std::string title, author, group;  // the picture's SAUCE, CP437; empty without one
  std::string picture;               // fingerprint of the picture's bytes
  std::string reviewId;              // the review queue entry it came from; "" for none
};

inline constexpr std::string_view kAddedBySysop = "added by the sysop";

// The record of `pictureBytes` as uploaded now: size, SAUCE and fingerprint from the bytes.
UploaderRecord DescribeUpload(std::string_view pictureBytes, std::string uploader,
                              std::string protocol, const ClockReading& when);
std::string PictureFingerprint(std::string_view pictureBytes);

// `value` as one line of a record: control characters made blanks, at most `cap` bytes.
std::string OneLineValue(std::string_view value, std::size_t cap = std::string_view::npos);
// "Key: value" lines, CR LF after each; control characters in a value become blanks.
std::string FormatUploaderRecord(const UploaderRecord& record);
// nullopt when the text names no picture.
std::optional<UploaderRecord> ParseUploaderRecord(std::string_view text);
// "2026-12-13 21:05"
std::string UploadDate(const ClockReading& when);

// The folder (made when missing, and only a folder of its own) and a slot's record in it.
std::filesystem::path UploaderFolder(const std::filesystem::path& dir);
std::filesystem::path UploaderRecordPath(const std::filesystem::path& dir, int slot);
// Puts the slot's record in place in one rename; the exclusive lock is held.
void WriteUploaderRecord(const std::filesystem::path& dir, int slot, const UploaderRecord& record,
                         const GalleryLock& held);
// The slot's record when it names `pictureBytes`; nullopt when there is none or it is stale.
std::optional<UploaderRecord> ReadUploaderRecord(const std::filesystem::path& dir, int slot,
                                                 std::string_view pictureBytes);
// Any record at the slot's name, stale or not; nullopt when none can be read.
std::optional<UploaderRecord> ReadAnyUploaderRecord(const std::filesystem::path& dir, int slot);

}  // namespace mm
