#pragma once
// The sysop's side of the review queue: what waits, and putting each on the wall or not.
#include <string>
#include <vector>

#include "call/door.h"
#include "mural/admin/gallery_tool.h"
#include "mural/gallery_files.h"
#include "mural/review_queue.h"

namespace mm {

// A review entry ID argument; ToolFailure for anything else (a path, a sign, a leading zero).
int ReviewIdArgument(const std::string& text);

// "3  Sunrise  by Grace Hopper 2026-12-13 21:05  1234 bytes  ZMODEM  "Title" by Author"
std::string PendingLine(const ReviewEntry& entry);

// Puts entry `id` on the wall as the next slot, with its uploader record naming the entry,
// and takes it out of the queue; returns the slot. The record's append is the moment it is
// done: a kill before leaves it waiting, one after leaves only leftovers the next start
// clears. ToolFailure, with nothing changed, when there is no such entry or no room.
int ApproveReviewEntry(Door& door, int id, const GalleryLock& held);
// Takes entry `id` out of the queue; ToolFailure when there is none.
void RejectReviewEntry(const std::filesystem::path& dir, int id, const GalleryLock& held);

// The tool's commands: pending, approve ID, reject ID.
int PendingCommand(ToolContext& context, const std::vector<std::string>& args);
int ApproveCommand(ToolContext& context, const std::vector<std::string>& args);
int RejectCommand(ToolContext& context, const std::vector<std::string>& args);

}  // namespace mm
