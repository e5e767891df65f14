#include "mural/admin/gallery_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "mural/admin/slot_removal.h"
#include "mural/admin/vote_reset.h"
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
    if (!in || entry.slot < 1 || entry.count < entry.slot) return std::nullopt;
  } else if (entry.operation != "reset") {
    return std::nullopt;
  }
  return entry;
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
}

bool JournalPending(const std::filesystem::path& dir) {
  return ::access(JournalPath(dir).c_str(), F_OK) == 0;
}

bool ReplayGalleryJournal(const std::filesystem::path& dir, const GalleryLock& held) {
  if (!JournalPending(dir)) return false;
  auto entry = ReadJournal(dir);
  if (!entry) {
    // Written in one rename, so a journal that does not read is none of ours: drop it.
    ClearJournal(dir);
    return false;
  }
  if (entry->operation == "remove") {
    ContinueRemoval(dir, *entry, held);
  } else {
    ContinueVoteReset(dir, held);
  }
  return true;
}

}  // namespace mm
