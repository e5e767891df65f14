/*
 * Defines environment lookup as an interface with two implementations. ProcessEnvironment reads
 * the running process's variables, and MapEnvironment answers from a map the object holds. Code
 * that takes an Environment reference works with either.
 */
#pragma once
// Environment lookup behind an interface so tests can set variables without touching the process.
#include <map>
#include <optional>
#include <string>

namespace mm {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
};

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
};

class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  // Takes the map by value and moves it in.
  explicit MapEnvironment(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  std::optional<std::string> Get(const std::string& name) const override {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    // Returns a copy, so later Set calls do not change it.
    return it->second;
  }
  // Replaces any existing value of that name.
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace mm
