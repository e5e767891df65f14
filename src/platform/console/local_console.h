#pragma once
// The sysop's side: the in-memory local screen, shown on a real terminal when there is
// one, and the keys typed there. Headless when there is no terminal.
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/local_screen.h"

namespace mm {

class Clock;

// A real terminal the local screen is drawn on (the door's own tty or MURAL_CONSOLE).
// Implemented by the platform; absent when headless.
class LocalTerminal {
 public:
  virtual ~LocalTerminal() = default;
  // Draws what changed on the screen since the last call.
  virtual void Render(LocalScreen& screen) = 0;
  virtual void Bell() = 0;
  // Raw bytes typed on the terminal, without blocking ("" when none).
  virtual std::string ReadBytes() = 0;
  virtual int KeyDescriptor() const = 0;
  // Gives the terminal its own modes back (for a shell, or at exit) and takes it again.
  virtual void Release() = 0;
  virtual void Reacquire() = 0;
};

class LocalConsole {
 public:
  LocalConsole();
  explicit LocalConsole(std::unique_ptr<LocalTerminal> terminal, Clock* clock = nullptr);
  ~LocalConsole();

  LocalScreen& Screen() { return screen_; }
  // The local copy of output: interpreted into the screen and shown.
  void Write(std::string_view bytes);
  // Redraws the terminal from the screen (after direct cell writes).
  void Refresh();
  void Bell();

  // The next local key as the door's key text: a character, or "\0" + scan code for
  // extended keys, "\x1b" for a lone Escape; "" when none.
  std::string ReadKey();
  int KeyDescriptor() const;
  // Queues bytes as if typed on the terminal (headless runs and tests).
  void TypeBytes(std::string_view bytes) { keyBytes_.append(bytes); }
  bool HasTerminal() const { return terminal_ != nullptr; }
  // Shows the screen on `terminal` from now on, when there is none yet.
  void AttachTerminal(std::unique_ptr<LocalTerminal> terminal);
  LocalTerminal* Terminal() { return terminal_.get(); }

 private:
  LocalScreen screen_;
  std::unique_ptr<LocalTerminal> terminal_;
  Clock* clock_ = nullptr;
  std::string keyBytes_;
  long long pendingSinceMillis_ = -1;
};

}  // namespace mm
