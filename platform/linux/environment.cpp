/*
 * Pairs each name with its value by index across two vectors, so every change must touch both
 * alike.
 */
#include "platform/linux/environment.h"

namespace platform {

const std::string* Environment::Find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return &values_[i];
  }
  return nullptr;
}

std::string& Environment::operator[](std::string_view name) {
  // Casting const away is legal here: this object is not const, so neither are its strings.
  if (const std::string* value = Find(name)) return const_cast<std::string&>(*value);
  names_.emplace_back(name);
  // A later insertion or erase can invalidate this reference.
  return values_.emplace_back();
}

void Environment::erase(std::string_view name) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != name) continue;
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

}  // namespace platform
