#pragma once
// The list of callers who have voted: one vote per name, ever.
#include <string>
#include <string_view>

#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

// Whether `userName` appears in the voters list (exactly, case counts). A missing list
// means nobody has voted.
bool HasVoted(Door& door, std::string_view userName);

// How many names a voters list holds.
std::size_t CountVoters(std::string_view listBytes);

enum class VoteOutcome { kRecorded, kAlreadyVoted, kNoSuchSlot, kGalleryChanged };

// Checks the list, adds the vote and appends the caller's UserName, all under one exclusive
// lock, so a name votes once even when two nodes try at the same moment. The name is listed
// first; a count that fails takes it off again. The vote counts only while `slot` still
// holds the record the caller was shown as `shown` (its identity from the tables).
VoteOutcome CastVote(Door& door, Gallery& gallery, int slot, const std::string& shown);

}  // namespace mm
