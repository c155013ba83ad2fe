#pragma once
// Thrown where the platform raises an exception (an item index out of range,
// stopping a modal run that is not running, a modal run whose event source
// ran dry). Only this layer throws it and nothing in the panel catches it, so
// a path that would crash on macOS fails loudly here too.
#include <stdexcept>
#include <string>

namespace ui {

class ContractViolation : public std::logic_error {
 public:
  explicit ContractViolation(const std::string& what) : std::logic_error(what) {}
};

}  // namespace ui
