#include "lintel/text_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <limits>

#include "display/colour_print.h"
#include "display/pause.h"
#include "display/sauce.h"
#include "display/screen.h"
#include "lintel/paced_sender.h"
#include "lintel/prompt_input.h"
#include "platform/system/dos_path.h"
#include "platform/system/file_reading.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr int kLinesPerPage = 21;
constexpr int16_t kViewerLocation = 0;
constexpr std::string_view kAnimationLetters = "ABCDS";

void TrimBlanks(std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool CanOpenForReading(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool LineMovesCursor(const std::string& line) {
  for (std::size_t at = line.find("\x1b["); at != std::string::npos;
       at = line.find("\x1b[", at + 1)) {
    if (at + 2 < line.size()) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[at + 2])));
      if (kAnimationLetters.find(letter) != std::string_view::npos) return true;
    }
  }
  return false;
}

int16_t CountForRow(std::size_t count) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int16_t>::max());
  return static_cast<int16_t>(count < kMax ? count : kMax);
}

// The animation plays at the call's line speed, as it was drawn to be watched.
void ShowAnimation(Door& door, const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line;
  SendPaced(door, joined, AnimationBitsPerSecond(door.env, door.state.BaudRate));
  if (door.state.LocalDisplay == kYes) door.console.Write(kLineEnd);
  if (door.state.LocalMode == 0) door.line.SendString(std::string_view("\0", 1));
  door.state.CursorRow = CountForRow(lines.size());
}

void ShowPages(Door& door, const std::vector<std::string>& lines) {
  auto& state = door.state;
  int shown = 0;
  for (const auto& line : lines) {
    // The local copy keeps the colour a line leaves behind, as the caller's terminal does;
    // art often carries a colour over to the next line.
    if (state.LocalDisplay == kYes) door.console.Write(line + kLineEnd);
    if (state.LocalMode == 0) door.line.SendString(line + '\0' + kLineEnd);
    ++state.CursorRow;
    state.CursorColumn = 1;
    if (++shown == kLinesPerPage) {
      PagePrompt(door);
      if (state.InputResult == "E" || state.InputResult == "e") return;
      shown = 0;
      ClearScreen(door, 0);
    }
  }
}

// A picture's SAUCE record and comments describe it for tools; the caller sees only the art,
// whether or not a Ctrl-Z stands before them.
std::vector<std::string> PictureLines(std::string_view bytes) {
  return SplitDosText(bytes.substr(0, ScanSauce(bytes).artLength));
}

void ReportMissingFile(Door& door) {
  NewLines(door, 1);
  ColourPrint(door, "File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
  PauseSeconds(door, 2);
}

}  // namespace

std::optional<std::filesystem::path> FindViewableFile(const std::filesystem::path& directory,
                                                      std::string_view fileName) {
  if (!IsPlainName(fileName)) return std::nullopt;
  auto path = ResolveDosPath(fileName, directory);
  if (!path) return std::nullopt;
  std::error_code ec;
  auto status = std::filesystem::symlink_status(*path, ec);
  // A link is found, so that reading it reports it to the sysop instead of following it.
  if (std::filesystem::is_symlink(status)) return path;
  if (!std::filesystem::is_regular_file(status) || !CanOpenForReading(*path)) return std::nullopt;
  return path;
}

bool IsAnimation(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    if (LineMovesCursor(line)) return true;
  }
  return false;
}

void ShowTextFile(Door& door, std::string& fileName, int pauseAtEnd, int mode) {
  TrimBlanks(fileName);
  const auto path = FindViewableFile(door.directory, fileName);
  if (!path) {
    ReportMissingFile(door);
    return;
  }
  if (mode == 1) ClearScreen(door, 0);
  ShowPictureBytes(door, ReadShownPicture(door, *path), pauseAtEnd, 0);
}

void ShowPictureBytes(Door& door, std::string_view bytes, int pauseAtEnd, int mode) {
  if (mode == 1) ClearScreen(door, 0);
  const std::vector<std::string> lines = PictureLines(bytes);
  if (IsAnimation(lines)) {
    ShowAnimation(door, lines);
  } else {
    ShowPages(door, lines);
  }
  if (pauseAtEnd == 1) PressEnter(door);
}

// Nothing longer than an upload may be is shown, and never the file behind a link.
std::string ReadShownPicture(const Door& door, const std::filesystem::path& path) {
  const ReadRule rule{static_cast<std::size_t>(door.settings.uploadSizeLimit), Links::kRefuse,
                      PastCap::kCut};
  return ReadRegularFile(path, rule, kViewerLocation);
}

}  // namespace mm
