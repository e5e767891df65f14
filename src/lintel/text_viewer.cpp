#include "lintel/text_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "display/art_screen.h"
#include "display/colour_print.h"
#include "display/ice_colours.h"
#include "display/pause.h"
#include "display/sauce.h"
#include "display/screen.h"
#include "lintel/caller_abilities.h"
#include "lintel/paced_sender.h"
#include "lintel/prompt_input.h"
#include "platform/system/dos_path.h"
#include "platform/system/file_reading.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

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

// How the art's iCE colours reach this caller; the local copy always gets the art's bytes.
class IceForCaller {
 public:
  IceForCaller(Door& door, bool iceArt)
      : door_(door), showing_(iceArt ? IceShowingFor(door.line) : IceShowing::kAsSent) {}

  void Send(std::string_view bytes) {
    if (door_.state.LocalMode != 0 || bytes.empty()) return;
    switch (showing_) {
      case IceShowing::kAsSent:
        door_.line.SendString(bytes);
        break;
      case IceShowing::kBrightMode:
        door_.line.SendString(std::string(kBrightBackgroundsOn) + std::string(bytes) +
                              std::string(kBrightBackgroundsOff));
        break;
      case IceShowing::kRewritten:
        door_.line.SendString(rewriter_.Rewrite(bytes));
        break;
    }
  }

 private:
  Door& door_;
  IceShowing showing_;
  IceRewriter rewriter_;
};

// The picture as the caller's terminal gets it: each line ended as a PC text is sent.
std::string ShownArt(const std::vector<std::string>& lines) {
  std::string art;
  for (const auto& line : lines) art += line + '\0' + kLineEnd;
  return art;
}

// The NUL after each line is for the caller's terminal; a PC's screen would draw it. The
// sysop's copy takes the page over the whole screen, as the caller's does, rather than
// scrolling it in the door's window above the status lines (which are drawn again).
void SendArt(Door& door, IceForCaller& caller, std::string_view bytes) {
  if (door.state.LocalDisplay == kYes) {
    std::string local(bytes);
    std::erase(local, '\0');
    LocalScreen& screen = door.console.Screen();
    const int top = screen.WindowTop(), bottom = screen.WindowBottom();
    screen.SetWindow(top, LocalScreen::kRows);
    door.console.Write(local);
    screen.SetWindow(top, bottom);
  }
  caller.Send(bytes);
}

// The colours in force where a page goes on, and its place when that is not the top left.
std::string PageStart(const Door& door, const ArtPage& page) {
  std::string start = page.colours.Sequence();
  if ((page.row != 1 || page.column != 1) && door.state.AnsiCapable == kYes) {
    start += "\x1b[" + std::to_string(page.row) + ";" + std::to_string(page.column) + "H";
  }
  return start;
}

// A picture that fits the caller's screen above its last row is shown whole with the prompt
// under it; a taller one a screen at a time, the page prompt on the screen's last row.
// Returns the row for the prompt after the picture.
int ShowPages(Door& door, const SauceScan& scan, std::string_view art) {
  auto& state = door.state;
  const int screenRows = door.line.Terminal().ScreenRows();
  // The row under the last page is left free, so a page never scrolls.
  const std::vector<ArtPage> pages = ArtPages(art, screenRows - 1);
  IceForCaller caller(door, scan.record && scan.record->IceColours());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const ArtPage& page = pages[i];
    if (i > 0) SendArt(door, caller, PageStart(door, page));
    SendArt(door, caller, art.substr(page.begin, page.end - page.begin));
    state.CursorRow = static_cast<int16_t>(page.rowsFilled);
    state.CursorColumn = 1;
    if (i + 1 == pages.size()) break;
    PagePromptAt(door, screenRows);
    if (state.InputResult == "E" || state.InputResult == "e") return screenRows;
    ClearScreen(door, 0);
  }
  // A picture on one screen may say it is taller than what it draws.
  const int sauceRows = scan.record && pages.size() == 1 ? scan.record->Rows() : 0;
  return std::min(std::max(pages.back().rowsFilled, sauceRows) + 1, screenRows);
}

// A picture's SAUCE record and comments describe it for tools; the caller sees only the art,
// whether or not a Ctrl-Z stands before them.
struct Picture {
  SauceScan scan;
  std::vector<std::string> lines;
};

Picture ParsePicture(std::string_view bytes) {
  Picture picture{ScanSauce(bytes), {}};
  picture.lines = SplitDosText(bytes.substr(0, picture.scan.artLength));
  return picture;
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
  const Picture picture = ParsePicture(bytes);
  if (IsAnimation(picture.lines)) {
    ShowAnimation(door, picture.lines);
    if (pauseAtEnd == 1) PressEnter(door);
    return;
  }
  const std::string art = ShownArt(picture.lines);
  const int promptRow = ShowPages(door, picture.scan, art);
  if (pauseAtEnd == 1) PressEnterAt(door, promptRow);
}

// Nothing longer than an upload may be is shown, and never the file behind a link.
std::string ReadShownPicture(const Door& door, const std::filesystem::path& path) {
  const ReadRule rule{static_cast<std::size_t>(door.settings.uploadSizeLimit), Links::kRefuse,
                      PastCap::kCut};
  return ReadRegularFile(path, rule, kViewerLocation);
}

}  // namespace mm
