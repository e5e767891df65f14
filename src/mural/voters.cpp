#include "mural/voters.h"

#include <unistd.h>

#include <algorithm>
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

// Whether `line` is quoted items with commas between, every quote closing where its item
// ends, as this door writes it.
bool SplitsCleanly(std::string_view line) {
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < line.size() && line[pos] == ' ') ++pos;
  };
  while (true) {
    skipBlanks();
    if (pos < line.size() && line[pos] == '"') {
      std::size_t close = line.find('"', pos + 1);
      if (close == std::string_view::npos) return false;
      pos = close + 1;
      skipBlanks();
    } else {
      std::size_t end = std::min(line.find(',', pos), line.size());
      if (line.substr(pos, end - pos).find('"') != std::string_view::npos) return false;
      pos = end;
    }
    if (pos >= line.size()) return true;
    if (line[pos] != ',') return false;
    ++pos;
  }
}

// Calls `visit(name, legacy)` for every name the list holds, line by line, so no line can
// spend another's vote. A line that splits cleanly holds its items (names in their listed
// form); any other line is one name an older door wrote with a quote in it, quotes and all:
// `"Ann" Lee"` is Ann" Lee.
template <typename Visit>
void ForEachListedName(std::string_view bytes, Visit visit) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  while (!bytes.empty()) {
    std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    if (SplitsCleanly(line)) {
      ItemReader items(line);
      while (!items.AtEnd()) {
        if (!visit(items.Next(), false)) return;
      }
      continue;
    }
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      line = line.substr(1, line.size() - 2);
    }
    if (!visit(line, true)) return;
  }
}

bool ListHolds(std::string_view bytes, std::string_view userName) {
  std::string form = ListedForm(userName);
  bool found = false;
  ForEachListedName(bytes, [&](std::string_view name, bool legacy) {
    found = name == (legacy ? userName : std::string_view(form));
    return !found;
  });
  return found;
}

std::filesystem::path VotersFile(const Door& door) {
  return GalleryPath(door.directory, kVotersFileName);
}

}  // namespace

std::size_t CountVoters(std::string_view listBytes) {
  std::size_t count = 0;
  ForEachListedName(listBytes, [&count](std::string_view, bool) {
    ++count;
    return true;
  });
  return count;
}

bool HasVoted(Door& door, std::string_view userName) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
  return ListHolds(ReadIfPresent(VotersFile(door), kLocVoters), userName);
}

VoteOutcome CastVote(Door& door, Gallery& gallery, int slot, const std::string& shown) {
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  const std::string& userName = door.state.UserName;
  auto path = VotersFile(door);
  std::string bytes = ReadIfPresent(path, kLocVoters);
  if (ListHolds(bytes, userName)) return VoteOutcome::kAlreadyVoted;
  if (slot < 1 || slot > RecordCountHeld(door, lock)) return VoteOutcome::kNoSuchSlot;
  if (!SlotStillHolds(door, slot, shown, lock)) return VoteOutcome::kGalleryChanged;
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
