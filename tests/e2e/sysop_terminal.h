#pragma once
// The sysop's terminal for a door run as a separate process: a pty whose slave the door
// opens as MURAL_CONSOLE, and whose output is interpreted (libvterm) into an 80 x 25 screen
// the test can read back cell by cell. A reader thread takes the output as it comes, so the
// door never blocks on a full pty while the test talks to the caller side.
#include <termios.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct VTerm;
struct VTermScreen;

namespace mm::test {

// One cell as the sysop sees it; colours in the PC palette (foreground 0-15, background
// 0-7), -1 for the terminal's default colour.
struct SysopCell {
  char32_t ch = U' ';
  int foreground = -1;
  int background = -1;
  bool blink = false;
};

class SysopTerminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  SysopTerminal();
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // The slave's name, for MURAL_CONSOLE.
  const std::string& DevicePath() const { return devicePath_; }

  // Bytes as typed on the sysop's keyboard.
  void Type(std::string_view keys);

  // Interprets what the door draws until `done` holds; false when the time runs out first.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMillis = 10000);
  // Waits for `text` anywhere on rows first..last.
  bool WaitForText(std::string_view text, int first = 1, int last = kRows,
                   int timeoutMillis = 10000);
  // Interprets whatever arrives within the time.
  void Drain(int timeoutMillis);

  // Row 1-25 as text (ASCII kept, anything else as '?'), always 80 characters.
  std::string Row(int row) const;
  std::string Screen() const;  // all rows, one per line, for failure messages
  SysopCell At(int row, int column) const;
  bool CursorVisible() const;

  // The slave's terminal modes now and before the door ever saw it.
  termios Modes() const;
  const termios& OriginalModes() const { return original_; }
  bool ModesAsOriginal() const;
  // Writes "AB" from the last column of row 1 with the terminal's modes and pen as the
  // door left them, and returns row 2 column 1: "B" there in default colours when line
  // wrap is on and the colours were reset. Draws on the screen: use last.
  SysopCell ProbeRightEdge();

  std::string RawOutput() const;

 private:
  void ReadOutput();

  mutable std::recursive_mutex mutex_;
  std::condition_variable_any arrived_;
  std::thread reader_;
  int stopPipe_[2] = {-1, -1};
  int master_ = -1;
  int slave_ = -1;
  std::string devicePath_;
  termios original_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  std::string raw_;
};

// The 80 x 25 screen that ANSI output (the caller's side) leaves, one line per row; bytes
// of 128 and above show as '?'.
std::string InterpretAnsi(std::string_view bytes);

// The sysop's keys as a terminal sends them.
namespace sysop_keys {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kF3 = "\x1bOR";
inline constexpr std::string_view kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~";
inline constexpr std::string_view kF7 = "\x1b[18~";
inline constexpr std::string_view kF8 = "\x1b[19~";
inline constexpr std::string_view kF9 = "\x1b[20~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kEscape = "\x1b";
}  // namespace sysop_keys

}  // namespace mm::test
