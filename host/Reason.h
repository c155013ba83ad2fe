#pragma once
// Why a change was refused or adjusted or a request failed, said once for the
// host core and both faces. Producers give a Reason; a face words it in a
// switch over the enum (the compiler names a reason it forgets), and the
// browser face also answers with the reason's HTTP status and shows the
// detail (the platform's or the print service's own words) only where the
// table says. The page gets the same table from the build (page/tables.js).
#include <array>
#include <optional>
#include <string_view>

namespace host {

enum class Reason {
  none,
  // The dialog and its panel.
  startupConflict,  // among the start-up job options, resolved before the panel shows
  input,            // input the application refuses (a hidden or disabled control)
  clamped,          // a slider value beyond its range
  unknown,          // an option or choice the PPD does not have
  noOption,         // the panel offered a change naming no option
  noChoice,         // the panel offered a change naming no choice
  panelKeeps,       // the panel keeps the user (saveValues or shouldHide said no)
  windowOpen,       // a change elsewhere, or a save, while a detail window is open
  // Saving.
  notSaveable,      // a PPD file: there is nowhere to save
  noUserDefaults,   // the printer keeps no user's own defaults
  saveUnderWay,     // another save has not been answered yet
  needsAuth,        // the print service wants an administrator's name and password
  forbidden,        // the print service refuses who the program runs as
  unreachable,      // the print service cannot be reached
  noAnswer,         // the print service did not answer in time
  refused,          // the print service refused the change, in its own words
  printerRefused,   // the printer refused a value as its default
  // The browser face's requests.
  badRequest,
  notFound,
  closed,           // the dialog has ended
  failed,           // anything else, in the platform's own words
};

struct ReasonEntry {
  Reason reason;
  std::string_view word;  // on the wire and in tests
  unsigned status;        // the HTTP status of a request it ends
  bool showsDetail;       // the detail is shown beside the face's own words
};

inline constexpr std::array<ReasonEntry, 22> kReasons{{
    {Reason::none, "", 200, false},
    {Reason::startupConflict, "startupConflict", 409, false},
    {Reason::input, "input", 409, false},
    {Reason::clamped, "clamped", 409, false},
    {Reason::unknown, "unknown", 409, false},
    {Reason::noOption, "noOption", 409, false},
    {Reason::noChoice, "noChoice", 409, false},
    {Reason::panelKeeps, "panelKeeps", 409, true},
    {Reason::windowOpen, "windowOpen", 409, false},
    {Reason::notSaveable, "notSaveable", 400, false},
    {Reason::noUserDefaults, "noUserDefaults", 400, false},
    {Reason::saveUnderWay, "saveUnderWay", 409, false},
    {Reason::needsAuth, "needsAuth", 401, false},
    {Reason::forbidden, "forbidden", 403, false},
    {Reason::unreachable, "unreachable", 503, true},
    {Reason::noAnswer, "noAnswer", 504, false},
    {Reason::refused, "refused", 502, true},
    {Reason::printerRefused, "printerRefused", 409, true},
    {Reason::badRequest, "badRequest", 400, false},
    {Reason::notFound, "notFound", 404, false},
    {Reason::closed, "closed", 503, false},
    {Reason::failed, "failed", 502, true},
}};

constexpr const ReasonEntry& entryOf(Reason reason) {
  for (const ReasonEntry& entry : kReasons)
    if (entry.reason == reason) return entry;
  return kReasons.front();
}
constexpr std::string_view wordOf(Reason reason) { return entryOf(reason).word; }
constexpr unsigned statusOf(Reason reason) { return entryOf(reason).status; }

// The reason a word names; absent for a word the table lacks.
std::optional<Reason> reasonNamed(std::string_view word);

}  // namespace host
