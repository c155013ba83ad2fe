#pragma once
// What happened in the dialog, as data: each face says it in its own words
// and language. A record carries only the fields that apply to its kind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintSettings.h"
#include "Reason.h"

namespace host {

struct Record {
  enum class Kind { accepted, refused, adjusted, saved, failed };
  explicit Record(Kind what, Reason why = Reason::none, std::string said = {})
      : kind(what), reason(std::move(why)), detail(std::move(said)) {}
  // A choice that moved: `subject` is where it went.
  static Record move(Kind kind, NamedChoice subject, std::string from, std::string fromText);

  Kind kind;
  // The option and choice concerned: the choice asked for (accepted,
  // refused) or the one an option was moved to (adjusted).
  std::optional<NamedChoice> subject;
  // The marked choice a refusal ran into, or the one an adjustment made way for.
  std::optional<NamedChoice> conflict;
  // Adjusted: the choice the option had before.
  std::string from;
  std::string fromText;
  // It happened while a detail window was open.
  bool inWindow = false;
  // Input on a control: its name; a clamped slider adds what was asked and
  // the end of its range that was taken instead.
  std::string control;
  std::optional<double> value;
  std::optional<double> limit;
  // Saving: the queue and where to ("user", "printer"); saved as the
  // printer's defaults, the user's own saved choices that still win over
  // them for the user's jobs.
  std::string queue;
  std::string to;
  std::vector<NamedChoice> ownDefaults;
  // Why (failed, and refusals and adjustments that are not a plain conflict).
  Reason reason;
  // Free text from the platform, libcups or cupsd, shown as is.
  std::string detail;
};

std::string_view kindName(Record::Kind kind);

// A refused change of option to choice, with the PPD's texts, naming the
// first of the marked choices it conflicts with (none when it conflicts
// with nothing).
Record refusalOf(const PrintSettings& settings, std::string_view option, std::string_view choice,
                 const std::vector<MarkedChoice>& conflicts, Reason reason = Reason::none,
                 std::string detail = {});
// A marked choice that moved, with the PPD's texts of where it went and
// where it was.
Record moveOf(Record::Kind kind, const PrintSettings& settings, const ChoiceMove& move);

}  // namespace host
