/*
 * Stands in for the sysop's screen: a pty whose device path the door opens, and a libvterm screen
 * fed from the pty's master by a reader thread. The constructor sizes the pty to the screen, saves
 * the slave's starting modes and starts ReadOutput, which keeps the raw bytes and the rendered
 * screen under mutex_ and wakes arrived_ waiters. Type writes keys into the master as the sysop's
 * keyboard, and WaitUntil and WaitForText block until output satisfies a check. InterpretAnsi
 * renders a caller's output on a separate, throwaway screen.
 */
#include "e2e/sysop_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace mm::test {
namespace {

// ANSI colour order (red first) to the PC's (blue first); the map is its own inverse.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Returns -1 for the default colour and -2 for colours outside the 16 indexed ones; otherwise
// keeps the bright bit, so ANSI index 11 (bright yellow) gives 8 + kAnsiToPc[3] = 14.
int PcColour(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -2;
  const int index = colour.indexed.idx;
  return (index & 8) + kAnsiToPc[index & 7];
}

// Records cursor visibility into the bool passed as user; other properties are accepted and
// ignored.
int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

constexpr VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// Compares the flag words and control characters only, not the line speeds.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

SysopTerminal::SysopTerminal() {
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Close-on-exec keeps the door from inheriting either end; it opens devicePath_ itself.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so a wake-up with nothing to read returns EAGAIN and Type can wait for room
  // instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  devicePath_ = ptsname(master_);
  // The modes before the door touches the terminal, which ModesAsOriginal compares against.
  tcgetattr(slave_, &original_);

  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // cursorVisible_ is written from vterm_input_write on the reader thread, under mutex_.
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);

  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  reader_ = std::thread([this] { ReadOutput(); });
}

SysopTerminal::~SysopTerminal() {
  const char stop = 's';
  // The byte wakes the reader's poll; the join must come before vterm_free so the thread never
  // writes into a freed screen.
  ssize_t ignored = write(stopPipe_[1], &stop, 1);
  (void)ignored;
  reader_.join();
  vterm_free(vterm_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  close(master_);
  close(slave_);
}

void SysopTerminal::ReadOutput() {
  for (;;) {
    std::array<pollfd, 2> fds = {pollfd{master_, POLLIN, 0}, pollfd{stopPipe_[0], POLLIN, 0}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request wins over output still waiting on the master.
    if (fds[1].revents != 0) return;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
    // Raw bytes and screen are updated under one lock before waking waiters, so a check never sees
    // one without the other.
    std::lock_guard lock(mutex_);
    raw_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
    arrived_.notify_all();
  }
}

void SysopTerminal::Type(std::string_view keys) {
  while (!keys.empty()) {
    // Short writes loop; on EAGAIN it waits up to 100 ms for room, and on any other error the rest
    // of the keys are dropped.
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

bool SysopTerminal::WaitUntil(const std::function<bool()>& done, int timeoutMillis) {
  std::unique_lock lock(mutex_);
  // The check runs under mutex_, first at once and then after each wake-up, and the result is its
  // last value.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMillis), done);
}

bool SysopTerminal::WaitForText(std::string_view text, int first, int last, int timeoutMillis) {
  return WaitUntil(
      [&] {
        for (int row = first; row <= last; ++row) {
          if (Row(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMillis);
}

// Only sleeps; the reader thread keeps rendering meanwhile.
void SysopTerminal::Drain(int timeoutMillis) {
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMillis));
}

SysopCell SysopTerminal::At(int row, int column) const {
  std::lock_guard lock(mutex_);
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  SysopCell result;
  // An empty cell reads as a space, so a cleared row compares equal to a row of spaces.
  result.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = PcColour(cell.fg);
  result.background = PcColour(cell.bg);
  result.blink = cell.attrs.blink != 0;
  return result;
}

std::string SysopTerminal::Row(int row) const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const char32_t ch = At(row, column).ch;
    // Non-ASCII becomes '?', keeping one byte per column.
    text += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return text;
}

std::string SysopTerminal::Screen() const {
  std::string text;
  // The '|' marks each row's end so trailing spaces show in failure messages.
  for (int row = 1; row <= kRows; ++row) text += Row(row) + "|\n";
  return text;
}

termios SysopTerminal::Modes() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool SysopTerminal::ModesAsOriginal() const { return SameModes(Modes(), original_); }

bool SysopTerminal::CursorVisible() const {
  std::lock_guard lock(mutex_);
  return cursorVisible_;
}

std::string SysopTerminal::RawOutput() const {
  std::lock_guard lock(mutex_);
  return raw_;
}

SysopCell SysopTerminal::ProbeRightEdge() {
  std::lock_guard lock(mutex_);
  // Clears, moves to row 1 column 80 and writes "AB": with line wrap on, A fills the last column
  // and B lands at row 2 column 1, the cell returned. Only the emulator sees these bytes.
  constexpr std::string_view kProbe = "\x1b[2J\x1b[1;80HAB";
  vterm_input_write(vterm_, kProbe.data(), kProbe.size());
  return At(2, 1);
}

std::string InterpretAnsi(std::string_view bytes) {
  VTerm* vterm = vterm_new(SysopTerminal::kRows, SysopTerminal::kColumns);
  // Without UTF-8, each byte is one cell, so a high byte becomes one '?'.
  vterm_set_utf8(vterm, 0);
  VTermScreen* screen = vterm_obtain_screen(vterm);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vterm, bytes.data(), bytes.size());
  std::string text;
  for (int row = 0; row < SysopTerminal::kRows; ++row) {
    for (int column = 0; column < SysopTerminal::kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const uint32_t ch = cell.chars[0];
      text += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    // Each row is kColumns characters plus a newline, so row r starts at (r-1) * (kColumns + 1).
    text += '\n';
  }
  vterm_free(vterm);
  return text;
}

}  // namespace mm::test
