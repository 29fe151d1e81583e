#pragma once
// The environment a program was started with, as the host code reads it.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Values by name, in the order they were given. A process holds a few dozen names: looking
// through them costs the programs far less code than a tree.
class Environment {
 public:
  Environment() = default;
  Environment(std::initializer_list<std::pair<std::string, std::string>> entries) {
    for (const auto& [name, value] : entries) (*this)[name] = value;
  }

  // The value of `name`, made (empty) when the name is not there yet.
  std::string& operator[](std::string_view name);
  void erase(std::string_view name);
  // The value of `name`, null when it is not there.
  const std::string* Find(std::string_view name) const;

  std::size_t size() const { return names_.size(); }
  const std::string& Name(std::size_t i) const { return names_[i]; }
  const std::string& Value(std::size_t i) const { return values_[i]; }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> values_;
};

}  // namespace platform
