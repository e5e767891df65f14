/*
 * Keeps the local screen in memory and mirrors it to the terminal after each write, so a terminal
 * attached later is first drawn with everything written so far. Keys come from the terminal's
 * non-blocking reads or from bytes queued by TypeBytes. ReadKey decodes them one at a time,
 * holding an incomplete escape sequence only up to kEscapeWaitMillis before taking what is there
 * as complete.
 */
#include "platform/console/local_console.h"

#include <array>

#include "platform/system/clock.h"
#include "platform/pc_codes/key_decoder.h"

namespace mm {

LocalConsole::LocalConsole() = default;

LocalConsole::LocalConsole(std::unique_ptr<LocalTerminal> terminal, Clock* clock)
    : terminal_(std::move(terminal)), clock_(clock) {}

void LocalConsole::AttachTerminal(std::unique_ptr<LocalTerminal> terminal) {
  // A terminal is attached at most once; a second one, or a null one, is ignored.
  if (terminal_ || !terminal) return;
  terminal_ = std::move(terminal);
  terminal_->Render(screen_);
}

LocalConsole::~LocalConsole() = default;

void LocalConsole::Write(std::string_view bytes) {
  screen_.Write(bytes);
  if (terminal_) terminal_->Render(screen_);
}

void LocalConsole::Refresh() {
  if (terminal_) terminal_->Render(screen_);
}

void LocalConsole::Bell() {
  if (terminal_) {
    terminal_->Bell();
  } else {
    screen_.Write("\a");  // headless: the screen keeps count
  }
}

int LocalConsole::KeyDescriptor() const { return terminal_ ? terminal_->KeyDescriptor() : -1; }

std::string LocalConsole::ReadKey() {
  if (terminal_) keyBytes_ += terminal_->ReadBytes();
  for (;;) {
    if (keyBytes_.empty()) {
      pendingSinceMillis_ = -1;
      return "";
    }
    // A decode that is neither a key nor incomplete is erased below and the loop goes on with the
    // rest of the buffer.
    DecodedKey key = DecodeKey(keyBytes_, false);
    if (key.kind == DecodedKey::Kind::kIncomplete) {
      // The rest of a sequence follows within moments; a lone Escape does not.
      SystemClock systemClock;
      // Without an injected clock, the real system clock times the wait.
      Clock& clock = clock_ ? *clock_ : systemClock;
      // The start time is kept across calls, so a caller polling ReadKey again does not restart
      // the wait.
      if (pendingSinceMillis_ < 0) pendingSinceMillis_ = clock.MonotonicMillis();
      const std::array<int, 1> fds = {KeyDescriptor()};
      for (;;) {
        const long long waited = clock.MonotonicMillis() - pendingSinceMillis_;
        if (waited >= kEscapeWaitMillis) break;
        clock.WaitReadable(fds, static_cast<int>(kEscapeWaitMillis - waited));
        if (terminal_) keyBytes_ += terminal_->ReadBytes();
        key = DecodeKey(keyBytes_, false);
        if (key.kind != DecodedKey::Kind::kIncomplete) break;
      }
      if (key.kind == DecodedKey::Kind::kIncomplete) key = DecodeKey(keyBytes_, true);
    }
    pendingSinceMillis_ = -1;
    keyBytes_.erase(0, key.consumed);
    if (key.kind == DecodedKey::Kind::kKey) return key.text;
  }
}

}  // namespace mm
