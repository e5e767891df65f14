#pragma once
// The gallery's journal: a change that touches more than one file (removing a slot, which
// renames every later picture; resetting the votes, which clears the voters too) first
// notes what it is doing in "mural.jnl". A change cut short, even by SIGKILL, is finished
// by the next door or tool that starts, under the exclusive lock, before anything else.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "mural/gallery_files.h"

namespace mm {

inline constexpr std::string_view kGalleryJournalName = "mural.jnl";
// Where a journal that does not fit the gallery waits for the sysop, never replayed.
inline constexpr std::string_view kSetAsideJournalName = "mural.jnl.bad";
// Work files: the gallery file a removal prepares (and its own work file), a picture being
// added, and the journal being written.
inline constexpr std::string_view kPreparedGalleryName = ".mural-new.dat";
inline constexpr std::string_view kPreparedGalleryWork = ".mural-new.tmp";
inline constexpr std::string_view kAddedPictureWork = ".mural-add.tmp";
inline constexpr std::string_view kJournalWork = ".mural-jnl.tmp";
inline constexpr std::string_view kChangeWorkFiles[] = {kPreparedGalleryName, kPreparedGalleryWork,
                                                        kAddedPictureWork, kJournalWork};

struct JournalEntry {
  std::string operation;  // "remove" or "reset"
  std::string phase;      // where a removal stands: "stage" or "restore"
  int slot = 0;           // the slot removed
  int count = 0;          // records in the gallery file when the removal began
  std::string galleryHash;  // of the gallery file the prepared new file was made from
};

std::optional<JournalEntry> ReadJournal(const std::filesystem::path& dir);
void WriteJournal(const std::filesystem::path& dir, const JournalEntry& entry);
void ClearJournal(const std::filesystem::path& dir);

// At the start of a door or the tool, under the exclusive lock: finishes the change a
// journal names, then removes the work files a change killed before it began left behind.
void FinishJournalledChange(const std::filesystem::path& dir, const GalleryLock& held);
// Whether a change is waiting to be finished.
bool JournalPending(const std::filesystem::path& dir);
// Finishes an interrupted change. Returns true when there was one. A journal that does not
// fit the gallery is set aside instead, with a line in LINTEL.ERR.
bool ReplayGalleryJournal(const std::filesystem::path& dir, const GalleryLock& held);

// Why the pending journal cannot be one a change of this gallery wrote, judged against the
// gallery as it is (a slot and a count of records the gallery file can have held, a staged
// removal's prepared file); nullopt when it fits or none is pending. Whatever does
// not fit is never replayed: its renames could run into the millions with the lock held.
std::optional<std::string> JournalMisfit(const std::filesystem::path& dir);
// The pending journal's text as the sysop may read it.
std::string JournalText(const std::filesystem::path& dir, std::string_view name);
// Moves the pending journal to kSetAsideJournalName and notes why in LINTEL.ERR.
void SetAsideJournal(const std::filesystem::path& dir, const std::string& why);

// A short fingerprint of file contents (FNV-1a, hex).
std::string ContentHash(std::string_view bytes);
// Makes the renames and removals so far durable.
void FlushDirectory(const std::filesystem::path& dir);

}  // namespace mm
