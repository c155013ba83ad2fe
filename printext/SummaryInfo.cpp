/*
 * Keeps summary entries as an ordered list searched linearly by name.
 */
#include "SummaryInfo.h"

namespace printext {

// Example: set a=1, then b=2, then a=3 leaves a=3 first and b=2 second.
void SummaryInfo::set(std::string name, std::string value) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> SummaryInfo::find(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (entry.first == name) return entry.second;
  }
  return std::nullopt;
}

}  // namespace printext
