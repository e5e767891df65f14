#include "mural/admin/gallery_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "display/error_report.h"
#include "mural/admin/slot_removal.h"
#include "mural/admin/vote_reset.h"
#include "mural/gallery_items.h"
#include "mural/uploader_record.h"
#include "platform/system/clock.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

std::filesystem::path JournalPath(const std::filesystem::path& dir) {
  return GalleryPath(dir, kGalleryJournalName);
}

}  // namespace

std::string ContentHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

void FlushDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::optional<JournalEntry> ReadJournal(const std::filesystem::path& dir) {
  std::string bytes = ReadIfPresent(JournalPath(dir), kLocGalleryLock);
  if (bytes.empty()) return std::nullopt;
  std::istringstream in(bytes);
  JournalEntry entry;
  in >> entry.operation;
  if (entry.operation == "remove") {
    in >> entry.phase >> entry.slot >> entry.count >> entry.galleryHash;
    if (!in) return std::nullopt;
  } else if (entry.operation != "reset") {
    return std::nullopt;
  }
  in >> std::ws;
  if (!in.eof()) return std::nullopt;  // more than one entry's words
  return entry;
}

std::optional<std::string> JournalMisfit(const std::filesystem::path& dir) {
  if (!JournalPending(dir)) return std::nullopt;
  std::optional<JournalEntry> entry = ReadJournal(dir);
  if (!entry) return "not a removal or a vote reset";
  if (entry->operation != "remove") return std::nullopt;
  if (entry->phase != "stage" && entry->phase != "restore") return "no such step of a removal";
  if (entry->galleryHash.size() != 16 ||
      entry->galleryHash.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return "no fingerprint of a gallery file";
  }
  // Doors only ever add records while a removal waits, and its new gallery file, once in
  // place, holds one record less than the count. So the slot lies within what the gallery
  // holds: 1 to 80, or past them in a gallery file edited by hand to hold more.
  const int records = static_cast<int>(
      ParseGalleryRecords(ReadIfPresent(GalleryPath(dir, kGalleryFileName), kLocGalleryLock))
          .size());
  const bool staged = entry->phase == "stage";
  if (entry->slot < 1 || entry->slot > entry->count) return "no such slot";
  if (entry->count > records + (staged ? 0 : 1)) return "a count of records the gallery never held";
  if (staged && ::access((dir / kPreparedGalleryName).c_str(), F_OK) != 0) {
    return "a removal's first step without its prepared gallery file";
  }
  return std::nullopt;
}

std::string JournalText(const std::filesystem::path& dir, std::string_view name) {
  constexpr std::size_t kMostShown = 120;
  std::string bytes = ReadIfPresent(GalleryPath(dir, name), kLocGalleryLock);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  if (bytes.size() > kMostShown) bytes = bytes.substr(0, kMostShown) + "...";
  for (char& c : bytes) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return bytes;
}

void SetAsideJournal(const std::filesystem::path& dir, const std::string& why) {
  std::string text = JournalText(dir, kGalleryJournalName);
  auto aside = GalleryPath(dir, kSetAsideJournalName);
  if (::rename(JournalPath(dir).c_str(), aside.c_str()) != 0) ThrowErrno(errno, kLocGalleryLock);
  FlushDirectory(dir);
  // The door and the tool both get here, neither with a clock of a call's own.
  SystemClock clock;
  NoteInErrorLog(dir,
                 std::string(kGalleryJournalName) + " set aside as " +
                     std::string(kSetAsideJournalName) + ", not replayed (" + why + "): " + text,
                 clock.Now());
}

void WriteJournal(const std::filesystem::path& dir, const JournalEntry& entry) {
  std::string text = entry.operation;
  if (entry.operation == "remove") {
    text += " " + entry.phase + " " + std::to_string(entry.slot) + " " +
            std::to_string(entry.count) + " " + entry.galleryHash;
  }
  text += "\r\n";
  ReplaceFileVia(dir / kJournalWork, JournalPath(dir), text, kLocGalleryLock);
}

void ClearJournal(const std::filesystem::path& dir) {
  if (::unlink(JournalPath(dir).c_str()) != 0 && errno != ENOENT) {
    ThrowErrno(errno, kLocGalleryLock);
  }
  FlushDirectory(dir);
}

void FinishJournalledChange(const std::filesystem::path& dir, const GalleryLock& held) {
  ReplayGalleryJournal(dir, held);
  // Once no change is under way, its work files are only leftovers of a kill before it began.
  for (std::string_view name : kChangeWorkFiles) ::unlink((dir / name).c_str());
  // So are an uploader record's work file and one a removal killed before it began set aside.
  std::error_code ec;
  auto uploaders = GalleryPath(dir, kUploaderFolderName);
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(uploaders, ec))) return;
  for (const auto& entry : std::filesystem::directory_iterator(uploaders, ec)) {
    if (entry.path().filename().string().starts_with(".")) ::unlink(entry.path().c_str());
  }
}

bool JournalPending(const std::filesystem::path& dir) {
  return ::access(JournalPath(dir).c_str(), F_OK) == 0;
}

bool ReplayGalleryJournal(const std::filesystem::path& dir, const GalleryLock& held) {
  if (!JournalPending(dir)) return false;
  // Written in one rename, so a journal that does not fit is none of this gallery's changes.
  if (auto misfit = JournalMisfit(dir)) {
    SetAsideJournal(dir, *misfit);
    return false;
  }
  auto entry = ReadJournal(dir);
  if (entry->operation == "remove") {
    ContinueRemoval(dir, *entry, held);
  } else {
    ContinueVoteReset(dir, held);
  }
  return true;
}

}  // namespace mm
