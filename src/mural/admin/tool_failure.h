#pragma once
// A command that cannot do what it was asked: the one-line reason shown to the sysop.
// Nothing has been changed when it is thrown.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace mm {

struct ToolFailure : std::runtime_error {
  explicit ToolFailure(const std::string& reason) : std::runtime_error(reason) {}
};

inline ToolFailure NoSuchSlot(int slot, std::size_t records) {
  return ToolFailure("no slot " + std::to_string(slot) + " (the gallery has " +
                     std::to_string(records) + (records == 1 ? " record)" : " records)"));
}

}  // namespace mm
