#pragma once
// Reading and changing the gallery file. Every change runs under the exclusive gallery lock;
// the *Held forms are for callers that already hold it and must do more under the same lock.
#include <optional>
#include <string>
#include <string_view>

#include "call/door.h"
#include "mural/gallery.h"
#include "mural/gallery_files.h"
#include "mural/gallery_items.h"

namespace mm {

// Creates an empty gallery file when there is none (an existing one is left alone), and
// clears what a killed door left behind.
void EnsureGalleryFile(Door& door);

// Reads the gallery file into the tables with each slot's identity (records past the 80th
// are not shown) and sets loadedCount. Entries past the records read are emptied: the
// sysop's tool may have taken records away.
void LoadGallery(Door& door, Gallery& gallery);

// Whether `slot` still holds the record the caller was shown as `shown` (an identity from
// the tables); false for a slot past the records.
bool SlotStillHolds(Door& door, int slot, const std::string& shown, const GalleryLock& held);
// Record `slot` of the gallery file as it is now, with its identity; nullopt past the records.
struct HeldRecord {
  GalleryRecord record;
  std::string identity;
};
std::optional<HeldRecord> ReadSlotHeld(Door& door, int slot, const GalleryLock& held);

// Appends a record with "0" votes. Returns its slot number (the record count of the file
// afterwards), or 0 when the gallery already holds 80 records and nothing was written.
int AppendEntry(Door& door, std::string_view menuName, std::string_view password);
// How many records the gallery file holds (past the 80th too): the next record's slot is
// one more.
int RecordCountHeld(Door& door, const GalleryLock& held);
int AppendEntryHeld(Door& door, std::string_view menuName, std::string_view password,
                    const GalleryLock& held);

// Adds one vote to record `slot`, refreshing the tables from the file on the way. The file
// is rewritten through the backup file and renamed over the gallery file in one step.
// Returns false when the file holds no such record (nothing changes then).
bool RecordVote(Door& door, Gallery& gallery, int slot);
bool RecordVoteHeld(Door& door, Gallery& gallery, int slot, const GalleryLock& held);

}  // namespace mm
