/*
 * Reads the tool's command line, finds the matching ToolCommand and runs it against an absolute
 * gallery folder, then turns any ToolFailure, FileError or DoorError into one line on the error
 * stream and exit code 1. Unless a command is marked asFound, the door's start-up recovery runs
 * first under an exclusive gallery lock. That lock is released before the command runs, and the
 * command takes its own. The help text, the slot-number parsing and the permission hints that name
 * a file's owner are also here.
 */
#include "mural/admin/gallery_tool.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "display/error_report.h"
#include "mural/admin/tool_failure.h"
#include "mural/gallery_files.h"
#include "mural/gallery_recovery.h"
#include "platform/system/file_error.h"

namespace mm {
namespace {

constexpr std::string_view kProgram = "muralmaker-gallery";

void ShowToolHelp(std::ostream& out, const std::vector<ToolCommand>& commands) {
  out << "Usage: " << kProgram << " [--dir DIR] COMMAND [ARGS]\n"
      << "Looks after a MURALMAKER gallery while calls are on: every command takes the\n"
      << "gallery lock the door takes and changes files only the way the door does.\n\n"
      << "  --dir DIR   the gallery folder (default: the current directory)\n"
      << "  --version   the version\n\n"
      << "Commands:\n";
  for (const auto& command : commands) {
    std::string head = std::string(command.name) + " " + std::string(command.usage);
    // The command name and its usage are padded to 24 columns, so every summary starts in the same
    // column unless a head is longer than that.
    head.resize(std::max<std::size_t>(head.size(), 24), ' ');
    out << "  " << head << command.summary << "\n";
  }
  out << "\n" << kProgram << " COMMAND --help tells more about a command.\n"
      << "Exit code 0 on success; 1 with a one-line message on standard error, and nothing\n"
      << "changed, when a command cannot do its job.\n";
}

void ShowCommandHelp(std::ostream& out, const ToolCommand& command) {
  out << "Usage: " << kProgram << " [--dir DIR] " << command.name;
  if (!command.usage.empty()) out << " " << command.usage;
  out << "\n" << command.help;
}

std::string DoorErrorText(const DoorError& error) {
  // The message is followed by its number, for example "... (error 13)".
  return ErrorText(error.number) + " (error " + std::to_string(error.number) + ")";
}

std::string UserName(uid_t uid) {
  struct passwd* entry = ::getpwuid(uid);
  // When the user database has no entry for the uid, the text falls back to "uid N".
  return entry != nullptr ? entry->pw_name : "uid " + std::to_string(uid);
}

// Whose file (or folder) it is, when the tool is not run as that user: the usual cause of a
// refusal on a gallery that the board's nodes write.
std::string OwnerHint(const std::filesystem::path& file) {
  struct stat info {};
  std::filesystem::path owned = file;
  // lstat looks at the path itself and does not follow a link. When the file does not exist, the
  // folder that would hold it is checked instead. When neither can be examined, no hint is given.
  if (::lstat(file.c_str(), &info) != 0) {
    owned = file.parent_path();
    if (::stat(owned.c_str(), &info) != 0) return {};
  }
  // A file owned by the effective user means ownership is not the cause, so no hint is added.
  if (info.st_uid == ::geteuid()) return {};
  return "; " + owned.string() + " belongs to " + UserName(info.st_uid) +
         ": run the tool as that user";
}

std::string FileErrorText(const FileError& error) {
  std::string text = error.file.string() + ": " + std::strerror(error.systemError) + " (error " +
                     std::to_string(error.number) + ")";
  // The owner hint is added only for permission errors, where running as the wrong user is the
  // likely cause.
  if (error.systemError == EACCES || error.systemError == EPERM) text += OwnerHint(error.file);
  return text;
}

}  // namespace

int SlotArgument(const std::string& text) {
  // Only one to four ASCII digits are accepted, so std::stoi cannot overflow or meet a sign or
  // spaces. "0" and "0000" are rejected, while "007" is taken as 7. Whether the slot exists is
  // left to the command.
  bool digits = !text.empty() && text.size() <= 4 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoi(text) < 1) throw ToolFailure("\"" + text + "\" is not a slot number");
  return std::stoi(text);
}

int RunGalleryTool(const std::vector<std::string>& args, ToolContext& context,
                   const std::vector<ToolCommand>& commands) {
  std::vector<std::string> rest;
  std::filesystem::path dir = context.door.directory;
  bool help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--dir" and "--help" are picked out wherever they appear, even after the command name. If
    // --dir is given more than once, the last folder wins.
    if (args[i] == "--dir") {
      if (i + 1 == args.size()) {
        context.err << kProgram << ": --dir needs a folder\n";
        return 1;
      }
      dir = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      help = true;
    } else {
      rest.push_back(args[i]);
    }
  }
  // "--help" on its own shows the tool's help. A bare command line with no command is an error.
  if (rest.empty() && help) {
    ShowToolHelp(context.out, commands);
    return 0;
  }
  if (rest.empty()) {
    context.err << kProgram << ": no command given (see --help)\n";
    return 1;
  }
  auto command = std::find_if(commands.begin(), commands.end(),
                              [&](const ToolCommand& each) { return each.name == rest[0]; });
  if (command == commands.end()) {
    context.err << kProgram << ": unknown command \"" << rest[0] << "\" (see --help)\n";
    return 1;
  }
  if (help) {
    ShowCommandHelp(context.out, *command);
    return 0;
  }
  std::vector<std::string> commandArgs(rest.begin() + 1, rest.end());
  std::string prefix = std::string(kProgram) + ": " + std::string(command->name) + ": ";
  // Each command's argument count must lie within its minArgs and maxArgs range before any folder
  // is looked at.
  if (commandArgs.size() < command->minArgs || commandArgs.size() > command->maxArgs) {
    context.err << prefix << "wrong number of arguments; usage: " << command->name << " "
                << command->usage << "\n";
    return 1;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    context.err << prefix << dir.string() << ": no such folder\n";
    return 1;
  }
  // The folder is stored as an absolute path before any lock is taken or any command runs.
  context.door.directory = std::filesystem::absolute(dir, ec);
  try {
    if (!command->asFound) {
      // This lock lives only inside the if-block, so it is released after recovery and before the
      // command runs.
      GalleryLock lock(context.door.directory, GalleryLock::kExclusive);
      RecoverGallery(context.door.directory, lock);
    }
    return command->run(context, commandArgs);
  } catch (const ToolFailure& failure) {
    context.err << prefix << failure.what() << "\n";
  } catch (const FileError& error) {
    context.err << prefix << FileErrorText(error) << "\n";
  } catch (const DoorError& error) {
    context.err << prefix << DoorErrorText(error) << "\n";
  }
  // Only the three caught exception types are reported here. Any other exception passes on to the
  // caller.
  return 1;
}

}  // namespace mm
