#pragma once
// The completed lines of an answer that wrapped past column 80. The line being typed stays in
// InputResult; these are joined in front of it when the input ends.
#include <array>
#include <cstddef>
#include <string>

namespace mm {

class WrappedLines {
 public:
  static constexpr int kSlots = 20;

  int Count() const { return count_; }
  bool Full() const { return count_ == kSlots; }
  std::size_t Length() const { return length_; }
  // Stores a completed line; the caller checks Full() first.
  void Push(std::string line);
  // Takes back the last completed line (for a backspace across the wrap).
  std::string PopLast();
  std::string JoinedWith(const std::string& current) const;

 private:
  std::array<std::string, kSlots> slots_;
  int count_ = 0;
  std::size_t length_ = 0;
};

}  // namespace mm
