#pragma once
// A whole call in memory, from start-up to hand-back: the door reads a real configuration
// file and DOOR.SYS from its own directory, the caller types a script, a byte whenever the
// door waits, and hangs up once it is used up. Shared by the caller-input fuzz target and the
// reliability tests.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "call/door.h"
#include "lintel/door_sys_fixture.h"
#include "mural/gallery_items.h"
#include "mural/main_menu.h"
#include "platform/console/local_screen.h"
#include "platform/line/memory_line.h"
#include "platform/line/telnet_codec.h"
#include "platform/system/door_error.h"
#include "reliability/gallery_checks.h"

namespace mm::test {

// The fake clock moves only when the door waits; a call that keeps waiting far past any
// limit the door has is hung, and is stopped by throwing this from the wait.
struct CallHung {};

// The door's clock for a scripted call, which also plays the caller: whenever the door
// waits with nothing to read, the caller types the next byte of the script, and once the
// script is used up the caller hangs up.
class TypingClock final : public Clock {
 public:
  TypingClock(ClockReading start, int64_t limitMillis, std::string_view script,
              MemoryLineState& line)
      : inner_(start), limit_(limitMillis), script_(script), line_(line) {}
  ClockReading Now() override { return inner_.Now(); }
  int64_t MonotonicMillis() override { return inner_.MonotonicMillis(); }
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override {
    if (inner_.MonotonicMillis() > limit_) throw CallHung{};
    if (!script_.empty()) {
      line_.input += script_.front();
      script_.remove_prefix(1);
      return false;
    }
    if (line_.input.empty()) line_.carrier = false;
    return inner_.WaitReadable(fds, timeoutMillis);
  }

 private:
  FakeClock inner_;
  int64_t limit_;
  std::string_view script_;
  MemoryLineState& line_;
};

// The caller's side of a telnet connection: commands and escapes in what the caller sends
// are decoded, 0xFF in what the door sends is doubled.
class TelnetMemoryLine final : public LineBackend {
 public:
  explicit TelnetMemoryLine(MemoryLineState& state) : state_(state) {}
  bool Receive(std::string& out) override {
    decoder_.Decode(state_.input, out);
    state_.input.clear();
    return state_.carrier || !out.empty();
  }
  bool Send(std::string_view bytes) override {
    if (!state_.carrier) return false;
    std::string wire = TelnetEncode(bytes);
    if (state_.output.size() + wire.size() >= state_.hangUpAfterOutput) {
      state_.carrier = false;
      return false;
    }
    state_.output += wire;
    return true;
  }
  bool CarrierPresent() override { return state_.carrier; }
  int ReadDescriptor() const override { return -1; }
  bool Inherited() const override { return true; }
  void SetTransferMode(bool on) override { decoder_.SetTransferMode(on); }
  void Close() override { state_.closed = true; }

 private:
  MemoryLineState& state_;
  TelnetDecoder decoder_;
};

enum class CallEnd { kExit, kError, kHung };

struct MemoryCallResult {
  CallEnd end = CallEnd::kExit;
  int errorNumber = 0;
  int errorLocation = 0;
  std::string sent;                // everything the door sent to the caller
  bool carrierLostShown = false;   // the local screen's notice of a lost carrier
  bool dropFileRewritten = false;  // the exit wrote the drop file back
};

// Passwords of the seed gallery, kept in the clear as an old gallery file has them.
inline const GalleryRecord kSeedGallery[] = {
    {"Sunset", "dusk", "3"}, {"Harbour, night", "lights", "0"}, {"Robot", "beep", "12"}};

inline std::string SeedGalleryBytes() {
  std::string bytes;
  for (const auto& record : kSeedGallery) bytes += FormatRecord(record);
  return bytes;
}

class MemoryCall {
 public:
  // Calls run in a RAM-backed directory where there is one: the door flushes what it
  // writes, and a fuzzer runs thousands of calls.
  MemoryCall() {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "mural-call-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    Write("gallery.cfg", "%PCBDIR%/door.sys\r\nThe Mural Board\r\nGrace\r\nHopper\r\n");
  }
  ~MemoryCall() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  MemoryCall(const MemoryCall&) = delete;
  MemoryCall& operator=(const MemoryCall&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // The seed gallery with two of its three pictures, a fresh drop file, nothing else.
  void Reset() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
      if (entry.path().filename() != "gallery.cfg") std::filesystem::remove_all(entry.path(), ec);
    }
    WriteDoorSys(dir_ / "door.sys", RemoteDoorSysLines());
    Write("mural.dat", SeedGalleryBytes());
    Write("1", "\x1b[2J\x1b[1;31mSunset\x1b[0m\r\n");
    Write("3", "\x1b[5;5HRobot\r\n\x1b[6n\xff\r\n");
  }

  // Runs RunDoor to its end with `callerBytes` as all the caller sends.
  // With `hangUpAfterOutput` set, the carrier drops once the door has sent that many bytes.
  MemoryCallResult Run(std::string_view callerBytes, bool telnet,
                       std::size_t hangUpAfterOutput = std::string::npos) {
    MemoryCallResult result;
    MemoryLineState line;
    line.hangUpAfterOutput = hangUpAfterOutput;
    TypingClock clock(ClockReading{2026, 12, 10, 20, 19, 2}, kHangMillis, callerBytes, line);
    MapEnvironment env;
    env.Set("PCBDIR", dir_.string());
    ino_t dropFileBefore = Inode("door.sys");
    SerialKit kit([&line, telnet](int, bool) -> std::unique_ptr<LineBackend> {
      if (telnet) return std::make_unique<TelnetMemoryLine>(line);
      return std::make_unique<MemoryLine>(line);
    });
    LocalConsole console;
    Door door(clock, env, kit, console, dir_);
    try {
      RunDoor(door, "gallery.cfg /FD");
    } catch (const DoorExit&) {
      result.end = CallEnd::kExit;
    } catch (const DoorError& error) {
      result.end = CallEnd::kError;
      result.errorNumber = error.number;
      result.errorLocation = error.location;
    } catch (const CallHung&) {
      result.end = CallEnd::kHung;
    }
    result.sent = std::move(line.output);
    result.carrierLostShown =
        ScreenRow(console.Screen(), 10).find("Carrier lost ...") != std::string::npos;
    // The drop file is written to a new file that is renamed over the old one.
    result.dropFileRewritten = Inode("door.sys") != dropFileBefore;
    return result;
  }

 private:
  // Far beyond the call's 60 minutes.
  static constexpr int64_t kHangMillis = 3 * 3600 * 1000;

  ino_t Inode(const char* name) const {
    struct stat info {};
    return ::stat((dir_ / name).c_str(), &info) == 0 ? info.st_ino : 0;
  }

  static std::string ScreenRow(LocalScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= LocalScreen::kColumns; ++column)
      text += static_cast<char>(screen.At(row, column).ch);
    return text;
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
};

}  // namespace mm::test
