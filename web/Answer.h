#pragma once
// The one shape of every API answer, success or error:
//   {"state": {...} | null, "records": [...], "closed": bool}
// plus "lp" at the top when the dialog has ended. Records are what happened
// (host/Record.h) as JSON; a change that was simply accepted is not said.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Record.h"

namespace web {

inline constexpr std::string_view kJson = "application/json; charset=utf-8";

// What goes back to the browser.
struct Reply {
  unsigned status = 200;
  std::string body;
  std::string_view contentType = kJson;
};

nlohmann::json recordJson(const host::Record& record);

// `state` null for none; `lp` given once the dialog has ended.
Reply answer(unsigned status, nlohmann::json state, const std::vector<host::Record>& records,
             const std::optional<std::string>& lp = std::nullopt);

// An answer without a state: one failed record with the reason, and the
// reason's HTTP status unless another is given.
Reply failure(host::Reason reason, std::string detail = {},
              const std::optional<std::string>& lp = std::nullopt);
Reply failure(unsigned status, host::Reason reason, std::string detail = {},
              const std::optional<std::string>& lp = std::nullopt);

}  // namespace web
