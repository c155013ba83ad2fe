#include "Reason.h"

namespace host {

// Every reason in the table once, in the enum's order.
static_assert([] {
  for (std::size_t i = 0; i < kReasons.size(); ++i)
    if (static_cast<std::size_t>(kReasons[i].reason) != i) return false;
  return static_cast<std::size_t>(Reason::failed) + 1 == kReasons.size();
}());

std::optional<Reason> reasonNamed(std::string_view word) {
  for (const ReasonEntry& entry : kReasons)
    if (entry.word == word) return entry.reason;
  return std::nullopt;
}

}  // namespace host
