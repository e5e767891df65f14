/*
 * Reads process variables with getenv and copies the value; an unset variable gives nullopt.
 */
#include "platform/system/environment.h"

#include <cstdlib>

namespace mm {

std::optional<std::string> ProcessEnvironment::Get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace mm
