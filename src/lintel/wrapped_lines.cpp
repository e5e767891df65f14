/*
 * Keeps completed lines in fixed slots with a running byte total that Push adds to, PopLast takes
 * from, and JoinedWith uses to reserve the answer at once.
 */
#include "lintel/wrapped_lines.h"

#include <utility>

namespace mm {

void WrappedLines::Push(std::string line) {
  // A push when full drops the line unseen.
  if (Full()) return;
  length_ += line.size();
  slots_[count_++] = std::move(line);
}

std::string WrappedLines::PopLast() {
  if (count_ == 0) return {};
  std::string line = std::move(slots_[--count_]);
  slots_[count_].clear();
  length_ -= line.size();
  return line;
}

std::string WrappedLines::JoinedWith(const std::string& current) const {
  std::string out;
  out.reserve(length_ + current.size());
  for (int i = 0; i < count_; ++i) out += slots_[i];
  out += current;
  return out;
}

}  // namespace mm
