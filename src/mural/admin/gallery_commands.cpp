// The commands of the sysop's gallery tool: what each checks, which lock it takes, what it says.
#include "mural/admin/gallery_backup.h"
#include "mural/admin/gallery_check.h"
#include "mural/admin/gallery_listing.h"
#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/gallery_tool.h"
#include "mural/admin/picture_addition.h"
#include "mural/admin/review_commands.h"
#include "mural/admin/slot_password.h"
#include "mural/admin/slot_removal.h"
#include "mural/admin/sysop_logs.h"
#include "mural/admin/sysop_text.h"
#include "mural/admin/tool_failure.h"
#include "mural/admin/vote_reset.h"
#include "mural/gallery.h"
#include "mural/number_text.h"
#include "mural/password.h"

namespace mm {
namespace {

// Every command works on the door's directory taken from the context.
const std::filesystem::path& Dir(const ToolContext& context) { return context.door.directory; }

int List(ToolContext& context, const std::vector<std::string>&) {
  // One shared lock spans every slot's snapshot and the voter count, so the lines and the count
  // describe the same state while doors may be writing.
  GalleryLock lock(Dir(context), GalleryLock::kShared);
  ForEachSlotSnapshot(Dir(context), lock, [&context](const SlotSnapshot& slot) {
    context.out << ListingLine(slot) << "\n";
  });
  context.out << VotersLine(VoterCount(Dir(context), lock)) << "\n";
  return 0;
}

int Show(ToolContext& context, const std::vector<std::string>& args) {
  // The command table gives "show" exactly one argument, so args[0] always exists.
  int slot = SlotArgument(args[0]);
  GalleryLock lock(Dir(context), GalleryLock::kShared);
  auto snapshot = ReadSlotSnapshot(Dir(context), slot, lock);
  // The record count for the message is read under the same shared lock as the snapshot that was
  // not found.
  if (!snapshot) throw NoSuchSlot(slot, ReadAllRecords(Dir(context)).size());
  for (const auto& line : SlotDetails(*snapshot)) context.out << line << "\n";
  return 0;
}

// The shared lock is released on return, so the record can be out of date by the time the caller
// uses it; Remove compares again under the exclusive lock.
GalleryRecord RecordOfSlot(const ToolContext& context, int slot) {
  GalleryLock lock(Dir(context), GalleryLock::kShared);
  auto records = ReadAllRecords(Dir(context));
  if (static_cast<std::size_t>(slot) > records.size()) throw NoSuchSlot(slot, records.size());
  return records[static_cast<std::size_t>(slot) - 1];
}

// Votes are not compared: a vote cast while the sysop reads the question does not make the removal
// refuse, but a changed name or password does.
bool SameRecord(const GalleryRecord& a, const GalleryRecord& b) {
  return a.name == b.name && a.password == b.password;
}

std::string SlotLabel(int slot, const GalleryRecord& record) {
  return "slot " + std::to_string(slot) + " (" + SysopText(record.name) + ")";
}

// The sysop at a terminal says yes to what is about to go; the lock is not held meanwhile.
void ConfirmRemoval(ToolContext& context, int slot, const GalleryRecord& record) {
  // Only for the question's wording, so the sysop sees how many votes go with the slot.
  int votes = RoundToInt16(NumericValue(record.votes));
  std::string answer = context.askAtTerminal(
      "Remove " + SlotLabel(slot, record) + ", its picture and its " +
          Counted(votes, "vote", "votes") + "? Later slots move down one. [y/N] ",
      true);
  // Only y, Y, yes and YES count. Anything else, including "Yes" or an empty answer, throws and
  // nothing is removed.
  if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES") {
    throw ToolFailure("not confirmed; nothing removed");
  }
}

int Remove(ToolContext& context, const std::vector<std::string>& args) {
  // The table allows one or two arguments, so "--yes" may come before or after the number. "--yes"
  // alone, or two numbers, leaves no single slot and is refused.
  std::vector<std::string> slotArgs;
  bool yes = false;
  for (const auto& arg : args) {
    if (arg == "--yes") {
      yes = true;
    } else {
      slotArgs.push_back(arg);
    }
  }
  if (slotArgs.size() != 1) throw ToolFailure("give one slot number (and --yes to not be asked)");
  int slot = SlotArgument(slotArgs[0]);
  // askAtTerminal is a callable that tests empty when there is no terminal, so a script's standard
  // input is never asked.
  bool asked = context.askAtTerminal && !yes;
  // Read under a short shared lock that is released before the question, so the gallery is never
  // held exclusively while the sysop decides.
  GalleryRecord shown = RecordOfSlot(context, slot);
  if (asked) ConfirmRemoval(context, slot, shown);
  GalleryLock lock(Dir(context), GalleryLock::kExclusive);
  // Another node or tool may have moved the slots while the sysop read the question.
  auto records = ReadAllRecords(Dir(context));
  // The count is tested first so that the index below stays in range. Example: slot 5 was shown as
  // one name, but another tool removed slot 3 meanwhile, so slot 5 now holds a different record
  // and nothing is removed.
  if (static_cast<std::size_t>(slot) > records.size() ||
      !SameRecord(records[static_cast<std::size_t>(slot) - 1], shown)) {
    throw ToolFailure(SlotLabel(slot, shown) + " changed meanwhile; nothing removed");
  }
  RemoveSlot(Dir(context), slot, lock);
  context.out << SlotLabel(slot, shown) << " removed; later slots moved down one\n";
  return 0;
}

int ResetAllVotes(ToolContext& context, const std::vector<std::string>&) {
  // No confirmation is asked; the exclusive lock is taken at once and held through the reset.
  GalleryLock lock(Dir(context), GalleryLock::kExclusive);
  ResetVotes(Dir(context), lock);
  context.out << "every vote count is 0 and the voters list is empty\n";
  return 0;
}

// What the sysop typed: at a terminal twice, since an unseen typo would lock the owner out.
std::string TypedPassword(ToolContext& context) {
  // Without a terminal the password is read once, with no second typing to compare.
  if (!context.askAtTerminal) return context.readPassword();
  std::string typed = context.askAtTerminal("Password: ", false);
  std::string again = context.askAtTerminal("Password again: ", false);
  bool same = typed == again;
  // The second copy is zeroed once compared, and the first is zeroed too when they differ, so no
  // copy of the typed text is left behind. When they match, the first is returned for the caller
  // to wipe.
  std::fill(again.begin(), again.end(), '\0');
  if (!same) {
    std::fill(typed.begin(), typed.end(), '\0');
    throw ToolFailure("the two passwords differ; nothing changed");
  }
  return typed;
}

// The password is asked for only once the rest is known to be right, and hashed before the
// lock is taken, so the gallery is never held while the sysop types.
std::string AskHashedPassword(ToolContext& context) {
  std::string typed = TypedPassword(context);
  // Each step's string is zeroed once the next one is made, so only the hash outlives this call.
  std::string text = NewPasswordText(typed);
  std::fill(typed.begin(), typed.end(), '\0');
  std::string hashed = HashPassword(text);
  std::fill(text.begin(), text.end(), '\0');
  return hashed;
}

// The lock is released on return, so the count can change before a later exclusive lock is taken.
std::size_t RecordCount(const ToolContext& context) {
  GalleryLock lock(Dir(context), GalleryLock::kShared);
  return ReadAllRecords(Dir(context)).size();
}

int Password(ToolContext& context, const std::vector<std::string>& args) {
  int slot = SlotArgument(args[0]);
  // Checked before any password is asked, so the sysop does not type one for a slot that does not
  // exist.
  if (std::size_t count = RecordCount(context); static_cast<std::size_t>(slot) > count) {
    throw NoSuchSlot(slot, count);
  }
  std::string hashed = AskHashedPassword(context);
  GalleryLock lock(Dir(context), GalleryLock::kExclusive);
  SetSlotPassword(Dir(context), slot, hashed, lock);
  context.out << "slot " << slot << " has its new password\n";
  return 0;
}

int Add(ToolContext& context, const std::vector<std::string>& args) {
  // The checks on FILE and NAME come first, so a bad file or name fails before anything is asked.
  PictureAddition addition = PrepareAddition(context.door, args[0], args[1]);
  // Counted under a shared lock before the password is asked. At 80 or more records, nothing is
  // asked and nothing is added.
  if (RecordCount(context) >= kGallerySlots) {
    throw ToolFailure("no room left: the gallery has 80 slots");
  }
  std::string hashed = AskHashedPassword(context);
  GalleryLock lock(Dir(context), GalleryLock::kExclusive);
  // AddPicture returns the slot number the picture was given.
  int slot = AddPicture(context.door, addition, hashed, lock);
  context.out << "added as slot " << slot << "\n";
  return 0;
}

int Log(ToolContext& context, const std::vector<std::string>&) {
  // The shared lock keeps the logs from being read while a change holds the exclusive lock.
  GalleryLock lock(Dir(context), GalleryLock::kShared);
  ShowLogs(Dir(context), context.out);
  return 0;
}

int Backup(ToolContext& context, const std::vector<std::string>& args) {
  GalleryLock lock(Dir(context), GalleryLock::kShared);
  // args[0] is DIR, the only argument the table allows; the number of files copied is returned for
  // the message.
  int copied = BackUpGallery(Dir(context), args[0], lock);
  context.out << Counted(copied, "file", "files") << " copied to " << args[0] << "\n";
  return 0;
}

int Check(ToolContext& context, const std::vector<std::string>& args) {
  // The table allows at most one argument. Any argument means repair, and anything other than
  // --repair is refused before a lock is taken.
  bool repair = !args.empty();
  if (repair && args[0] != "--repair") throw ToolFailure("unknown option \"" + args[0] + "\"");
  // Repairs change files and need the exclusive lock; a check alone only reads, so a shared lock
  // is enough.
  GalleryLock lock(Dir(context), repair ? GalleryLock::kExclusive : GalleryLock::kShared);
  CheckReport report = CheckGallery(Dir(context), repair, lock);
  // Repairs are printed first, then each problem with its fix on an indented line below.
  for (const auto& line : report.repaired) context.out << "repaired: " << line << "\n";
  for (const auto& finding : report.problems) {
    context.out << "problem: " << finding.what << "\n  fix: " << finding.fix << "\n";
  }
  // Only problems count, so a run that repaired everything it found still ends with 0. Two
  // problems left give "2 problems found" and a failure.
  if (!report.problems.empty()) {
    throw ToolFailure(
        Counted(static_cast<long long>(report.problems.size()), "problem", "problems") + " found");
  }
  context.out << "the gallery is valid\n";
  return 0;
}

}  // namespace

// Each entry holds a name, its argument words, a one-line summary, the longer help, the least and
// most arguments, and the handler. The handlers index args up to the least count without checking
// it, so the counts must stay in step with them (remove takes 1 to 2 for "N [--yes]"). The check
// entry carries one more value, true.
std::vector<ToolCommand> GalleryCommands() {
  return {
      {"list", "", "one line per slot, then the number of voters",
       "One line per slot: number, menu name, votes, picture size (or \"missing\"), the\n"
       "picture's SAUCE title and author, and who uploaded it when; then the number of\n"
       "voters.\n",
       0, 0, List},
      {"show", "N", "everything about slot N",
       "Shows slot N whole: its record (menu name, votes, whether a password is set), its\n"
       "picture's size and SAUCE, and who uploaded it, when and how.\n",
       1, 1, Show},
      {"remove", "N [--yes]", "remove slot N; later slots move down one",
       "Removes slot N: its record and picture go, every later slot moves down one with its\n"
       "picture renamed to match. Other slots keep their votes; the voters list stays.\n"
       "At a terminal it names the slot and asks first; --yes does not ask (nor does a\n"
       "script's standard input). Safe to interrupt: an unfinished removal is completed by\n"
       "the next door or tool.\n",
       1, 2, Remove},
      {"reset-votes", "", "every count to 0 and the voters list emptied",
       "Starts a new vote: every slot's count becomes 0 and the voters list is emptied.\n", 0, 0,
       ResetAllVotes},
      {"password", "N", "set slot N's password",
       "Sets slot N's password (1 to 12 characters), typed twice at the terminal without\n"
       "echo, or the first line of standard input when that is not a terminal. It is stored\n"
       "hashed, as the door stores passwords.\n",
       1, 1, Password},
      {"add", "FILE NAME", "add a picture of your own as the next slot",
       "Adds FILE as the next slot with the menu name NAME, with the checks an upload gets:\n"
       "room left, NAME 1 to 15 characters without quotes, FILE within the upload limit\n"
       "(MURAL_UPLOAD_LIMIT). The password is read as for \"password\".\n",
       2, 2, Add},
      {"pending", "", "the uploads waiting for your review",
       "With MURAL_REVIEW=1 uploads wait in REVIEW/ until you look at them. One line per\n"
       "entry: its ID, menu name, uploader, date, size, protocol and SAUCE title and\n"
       "author; then how many wait (at most 20: callers are turned away before their\n"
       "transfer when the queue is full).\n",
       0, 0, PendingCommand},
      {"approve", "ID", "put review entry ID on the wall as the next slot",
       "Puts review entry ID on the wall as the next slot, with the caller's menu name,\n"
       "password and uploader record, and takes it out of the queue. Refused with nothing\n"
       "changed when the gallery has no room left. Safe to kill at any moment.\n",
       1, 1, ApproveCommand},
      {"reject", "ID", "delete review entry ID",
       "Deletes review entry ID: its picture never goes on the wall.\n", 1, 1, RejectCommand},
      {"log", "", "show MURAL.KIK and LINTEL.ERR",
       "Shows the intrusion log MURAL.KIK and the error log LINTEL.ERR, CP437 turned into\n"
       "UTF-8 and control characters shown as their glyphs.\n",
       0, 0, Log},
      {"backup", "DIR", "copy the gallery to DIR while calls are on",
       "Copies mural.dat, voters.dat, MURAL.KIK, LINTEL.ERR, every slot's picture and its\n"
       "uploader record (UPLOADERS/) and the uploads waiting for review (REVIEW/) into DIR\n"
       "(made when missing), all read under one shared lock, so the copy is consistent\n"
       "even while callers vote and upload. Restore by copying the files back while no\n"
       "call is on.\n",
       1, 1, Backup},
      {"check", "[--repair]", "look for damage; --repair fixes what is sure",
       "Reports records without a picture, pictures without a record, lines of mural.dat\n"
       "that are not one record, records past slot 80, stale private upload folders and\n"
       "work files and changes left unfinished, all as found, and a journal that does not\n"
       "fit the gallery (set aside as mural.jnl.bad, never replayed), and what a killed\n"
       "review upload or approval left in REVIEW/. --repair finishes an unfinished removal\n"
       "or reset, removes stale folders, work files and pictures past the last record, and\n"
       "clears the review queue's leftovers (as a door's start does), and puts back a\n"
       "mural.dat lost during a vote; the rest needs the sysop.\n"
       "Exit code 1 while problems remain.\n",
       0, 1, Check, true},
  };
}

}  // namespace mm
