#pragma once
// An in-memory caller line for tests: scripted input, captured output, a carrier switch.
#include <string>

#include "platform/line/line_backend.h"

namespace mm {

struct MemoryLineState {
  std::string input;         // bytes the caller will send, consumed from the front
  std::string output;        // everything the door sent
  bool carrier = true;
  bool hangUpWhenDrained = false;  // end of input drops the carrier
  std::size_t hangUpAfterOutput = std::string::npos;  // carrier drops once this much was sent
  bool closed = false;
  bool transferMode = false;
};

class MemoryLine final : public LineBackend {
 public:
  explicit MemoryLine(MemoryLineState& state, bool inherited = true)
      : state_(state), inherited_(inherited) {}
  bool Receive(std::string& out) override {
    out += state_.input;
    state_.input.clear();
    if (state_.hangUpWhenDrained) state_.carrier = false;
    return state_.carrier || !out.empty();
  }
  bool Send(std::string_view bytes) override {
    if (!state_.carrier) return false;
    if (state_.hangUpAfterOutput != std::string::npos &&
        state_.output.size() + bytes.size() >= state_.hangUpAfterOutput) {
      state_.output.append(bytes.substr(0, state_.hangUpAfterOutput - std::min(state_.hangUpAfterOutput, state_.output.size())));
      state_.carrier = false;
      return false;
    }
    state_.output.append(bytes);
    return true;
  }
  bool CarrierPresent() override { return state_.carrier; }
  int ReadDescriptor() const override { return -1; }
  bool Inherited() const override { return inherited_; }
  void SetTransferMode(bool on) override { state_.transferMode = on; }
  void Close() override { state_.closed = true; }

 private:
  MemoryLineState& state_;
  bool inherited_;
};

}  // namespace mm
