#pragma once
// A caller who sends without end: every read finds at least 4 KiB more of the same bytes.
#include <string>
#include <string_view>

#include "platform/line/line_backend.h"

namespace mm::test {

class FloodLine final : public LineBackend {
 public:
  explicit FloodLine(std::string pattern) : piece_(pattern) {
    while (piece_.size() < 4096) piece_ += pattern;
  }
  bool Receive(std::string& out) override {
    handedOver += piece_.size();
    out += piece_;
    return true;
  }
  bool Send(std::string_view) override { return true; }
  bool CarrierPresent() override { return true; }
  int ReadDescriptor() const override { return -1; }
  bool Inherited() const override { return true; }
  void Close() override {}

  std::size_t handedOver = 0;  // bytes given to the door so far

 private:
  std::string piece_;
};

}  // namespace mm::test
