#include "lintel/paced_sender.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "display/status_line.h"
#include "lintel/watches.h"
#include "platform/system/text_util.h"

namespace mm {
namespace {

constexpr int64_t kBitsPerByte = 10;
constexpr int64_t kDefaultBitsPerSecond = 38400;
constexpr int64_t kSlowestConnect = 300, kFastestConnect = 115200;
constexpr int64_t kFastestSetting = 1'000'000'000;
// About one screen refresh: a fast line sends a few dozen bytes a wake-up rather than waking
// the processor for every byte.
constexpr int64_t kShortestStepMillis = 40;
// The watches look at the clock's seconds, so the door wakes at least once a second.
constexpr int64_t kLongestStepMillis = 1000;
constexpr int32_t kStatusRefreshSeconds = 30;

std::optional<int64_t> WholeNumber(std::string_view text) {
  const std::string digits = TrimBlanks(text);
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || stop != end || value < 0) return std::nullopt;
  return value;
}

// The watches draw the status area and put the cursor where the door thinks it is; the
// picture being played goes on from its own place in its own colour.
class LocalPlaceKept {
 public:
  explicit LocalPlaceKept(LocalScreen& screen)
      : screen_(screen),
        row_(screen.CursorRow()),
        column_(screen.CursorColumn()),
        attribute_(screen.Attribute()),
        visible_(screen.CursorVisible()) {}
  ~LocalPlaceKept() {
    screen_.SetCursor(row_, column_);
    screen_.SetAttribute(attribute_);
    screen_.SetCursorVisible(visible_);
  }
  LocalPlaceKept(const LocalPlaceKept&) = delete;
  LocalPlaceKept& operator=(const LocalPlaceKept&) = delete;

 private:
  LocalScreen& screen_;
  int row_, column_;
  uint8_t attribute_;
  bool visible_;
};

// Time limit and status area once a second, as the input loop runs them. The bytes flowing
// count as the caller's activity, as a transfer's do, so a long animation is not a keyboard
// time-out.
class PlaybackWatches {
 public:
  void Run(Door& door) {
    const int32_t now = SecondsOfDay(door.clock.Now());
    if (now == second_) return;
    second_ = now;
    // Sending and looking for keys raise the carrier event at once; this catches a line
    // whose event is not armed.
    if (door.state.LocalMode == 0 && door.line.CarrierDropped() != 0) CarrierLost(door);
    LocalPlaceKept kept(door.console.Screen());
    int32_t lastKey = now;
    CheckTime(door, lastKey);
    if (now % kStatusRefreshSeconds == 0) DrawStatusLine(door);
  }

 private:
  int32_t second_ = -1;
};

// A key from either side; it only ends the playback, so it and whatever came with it (the
// rest of an escape sequence) are used up here.
bool KeyArrived(Door& door) {
  if (door.state.LocalMode == 0 && door.line.CharWaiting() != 0) {
    door.line.PurgeInput();
    return true;
  }
  return !door.console.ReadKey().empty();
}

}  // namespace

std::size_t LinePace::BytesCarried(int64_t nowMillis) const {
  const int64_t elapsed = nowMillis - startMillis_;
  if (elapsed <= 0 || bitsPerSecond_ <= 0) return 0;
  return static_cast<std::size_t>(elapsed * bitsPerSecond_ / (kBitsPerByte * 1000));
}

int64_t LinePace::MillisUntil(std::size_t count, int64_t nowMillis) const {
  if (bitsPerSecond_ <= 0) return 0;
  const int64_t bits = static_cast<int64_t>(count) * kBitsPerByte * 1000;
  const int64_t at = startMillis_ + (bits + bitsPerSecond_ - 1) / bitsPerSecond_;
  return std::max<int64_t>(at - nowMillis, 0);
}

int64_t AnimationBitsPerSecond(const Environment& env, std::string_view baudRate) {
  if (auto setting = env.Get("MURAL_ANIMATION_BPS")) {
    auto bits = WholeNumber(*setting);
    if (bits && *bits <= kFastestSetting) return *bits;
  }
  auto connect = WholeNumber(baudRate);
  if (connect && *connect >= kSlowestConnect && *connect <= kFastestConnect) return *connect;
  return kDefaultBitsPerSecond;
}

bool SendPaced(Door& door, std::string_view bytes, int64_t bitsPerSecond) {
  const bool toCaller = door.state.LocalMode == 0;
  const bool toLocal = door.state.LocalDisplay == kYes;
  auto send = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (toLocal) door.console.Write(piece);
    if (toCaller) door.line.SendString(piece);
  };
  if (bitsPerSecond <= 0 || (!toCaller && !toLocal)) {
    send(bytes);
    return false;
  }

  const LinePace pace(bitsPerSecond, door.clock.MonotonicMillis());
  PlaybackWatches watches;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    watches.Run(door);
    if (KeyArrived(door)) {
      send(bytes.substr(sent));
      return true;
    }
    const int64_t now = door.clock.MonotonicMillis();
    const std::size_t due = std::min(bytes.size(), pace.BytesCarried(now));
    if (due > sent) {
      send(bytes.substr(sent, due - sent));
      sent = due;
    }
    if (sent == bytes.size()) break;
    const int64_t wait =
        std::clamp(pace.MillisUntil(sent + 1, now), kShortestStepMillis, kLongestStepMillis);
    const std::array<int, 2> fds{toCaller ? door.line.WaitDescriptor() : -1,
                                 door.console.KeyDescriptor()};
    door.clock.WaitReadable(fds, static_cast<int>(wait));
  }
  return false;
}

}  // namespace mm
