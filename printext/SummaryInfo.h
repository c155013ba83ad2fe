#pragma once
// The summary a panel gives the print dialog: localized setting name ->
// localized value. Like the platform's dictionary it holds one value per
// name; a later value for a name replaces the earlier one in place. Entries
// otherwise keep the order in which they were added, which the dialog may
// use for display.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace printext {

class SummaryInfo {
 public:
  void set(std::string name, std::string value);
  std::optional<std::string> find(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace printext
