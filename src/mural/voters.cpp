#include "mural/voters.h"

#include <string>

#include "mural/gallery_files.h"
#include "mural/gallery_items.h"
#include "mural/gallery_store.h"
#include "platform/text_file.h"

namespace mm {
namespace {

bool ListHolds(std::string_view bytes, std::string_view userName) {
  for (const auto& item : ParseItems(bytes)) {
    if (item == userName) return true;
  }
  // A name that the item reader cannot give back whole (one with a quote or leading blanks)
  // is still found on its own line, so it cannot vote twice.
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
  GalleryLock lock(door.directory, GalleryLock::kShared);
  return ListHolds(ReadIfPresent(VotersFile(door), kLocVoters), userName);
}

VoteOutcome CastVote(Door& door, Gallery& gallery, int slot) {
  GalleryLock lock(door.directory, GalleryLock::kExclusive);
  const std::string& userName = door.state.UserName;
  auto path = VotersFile(door);
  std::string bytes = ReadIfPresent(path, kLocVoters);
  if (ListHolds(bytes, userName)) return VoteOutcome::kAlreadyVoted;
  if (!RecordVoteHeld(door, gallery, slot, lock)) return VoteOutcome::kNoSuchSlot;
  std::string line;
  if (!bytes.empty() && bytes.back() != '\n') line = "\r\n";
  line += FormatQuotedLine(userName);
  AppendAndFlush(path, line, kLocVoters);
  return VoteOutcome::kRecorded;
}

}  // namespace mm
