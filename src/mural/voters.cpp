#include "mural/voters.h"

#include <unistd.h>

#include <string>

#include "mural/call_gallery_lock.h"
#include "mural/gallery_files.h"
#include "mural/gallery_items.h"
#include "mural/gallery_store.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

// The name as it is listed, as one quoted item. A double quote would end the item early and
// leave the rest to read as other names, so it is written as \x01 and an apostrophe; a \x01
// of the name itself doubles, so no two names are listed alike. Plain names are unchanged.
std::string ListedForm(std::string_view userName) {
  std::string form;
  for (char c : userName) {
    if (c == '"') {
      form += "\x01'";
    } else if (c == '\x01') {
      form += "\x01\x01";
    } else {
      form += c;
    }
  }
  return form;
}

bool ListHolds(std::string_view bytes, std::string_view userName) {
  std::string form = ListedForm(userName);
  for (const auto& item : ParseItems(bytes)) {
    if (item == form) return true;
  }
  // A list written before names were escaped holds such a name on its own line, quotes and
  // all, so it cannot vote twice.
  std::string quoted = "\"" + std::string(userName) + "\"";
  for (const auto& line : SplitDosText(bytes)) {
    if (line == quoted) return true;
  }
  return false;
}

std::filesystem::path VotersFile(const Door& door) {
  return GalleryPath(door.directory, kVotersFileName);
}

}  // namespace

bool HasVoted(Door& door, std::string_view userName) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
  return ListHolds(ReadIfPresent(VotersFile(door), kLocVoters), userName);
}

VoteOutcome CastVote(Door& door, Gallery& gallery, int slot) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  const std::string& userName = door.state.UserName;
  auto path = VotersFile(door);
  std::string bytes = ReadIfPresent(path, kLocVoters);
  if (ListHolds(bytes, userName)) return VoteOutcome::kAlreadyVoted;
  if (slot < 1 || slot > RecordCountHeld(door, lock)) return VoteOutcome::kNoSuchSlot;
  // The voter is listed before the vote is counted: a kill between the two loses this one
  // vote, and never lets the name vote again.
  bool listExisted = std::filesystem::exists(std::filesystem::symlink_status(path));
  std::string line;
  if (!bytes.empty() && bytes.back() != '\n') line = "\r\n";
  line += FormatQuotedLine(ListedForm(userName));
  AppendAndFlush(path, line, kLocVoters);
  try {
    RecordVoteHeld(door, gallery, slot, lock);
  } catch (const DoorError&) {
    // A count that could not be written takes the voter back off the list.
    int undone = listExisted ? ::truncate(path.c_str(), static_cast<off_t>(bytes.size()))
                             : ::unlink(path.c_str());
    (void)undone;
    throw;
  }
  return VoteOutcome::kRecorded;
}

}  // namespace mm
