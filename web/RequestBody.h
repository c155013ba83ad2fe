#pragma once
// The bodies of the page's state-changing requests, read strictly: a body
// that is not the expected JSON object is refused with a message for a
// person, and nothing reaches the dialog.
//
//   event:     {"type": "click"|"pick"|"cell"|"slide", "target": NAME,
//               "index": N (pick, cell), "value": X (slide)}
//   elsewhere: {"option": KEYWORD, "choice": KEYWORD}
//   save:      {"to": "user"|"printer", "user": NAME, "password": TEXT}
//              (user and password only when the scheduler asked for them)
#include <optional>
#include <string>
#include <string_view>

#include "controls/Event.h"
#include "web/queue/Secret.h"

namespace web {

template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;  // why, when value is absent
};

Parsed<ui::Event> parseEventBody(std::string_view body);

struct ElsewhereChange {
  std::string option;
  std::string choice;
};
Parsed<ElsewhereChange> parseElsewhereBody(std::string_view body);

enum class SaveTarget { user, printer };
struct SaveRequest {
  SaveTarget to = SaveTarget::user;
  // An administrator's, for this one request; kept nowhere else.
  std::optional<std::string> user;
  std::optional<cupsqueue::Secret> password;
};
// Every byte the body passes through here is wiped when its memory is given
// back (Secret.h); the caller wipes the body itself.
Parsed<SaveRequest> parseSaveBody(std::string_view body);

}  // namespace web
