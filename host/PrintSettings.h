#pragma once
// The print settings of one dialog: the printer's PPD opened with libcups,
// with the current choice of every option marked in it. This is the handle
// the panel gets from the callback object. Two kinds of change reach it: a
// change the panel offers, which is refused when it conflicts with the PPD's
// constraints, and a change made elsewhere in the dialog, which is kept and
// has its conflicts resolved by moving other options.
#include <cups/ppd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/CupsHandles.h"

namespace host {

struct MarkedChoice {
  std::string option;
  std::string choice;
  bool operator==(const MarkedChoice&) const = default;
};

// An option whose marked choice moved; `from` is empty when none was marked.
struct ChoiceMove {
  std::string option;
  std::string from;
  std::string to;
  bool operator==(const ChoiceMove&) const = default;
};

// An option and a choice with their PPD texts in the dialog's language.
struct NamedChoice {
  std::string option;
  std::string optionText;
  std::string choice;
  std::string choiceText;
  bool operator==(const NamedChoice&) const = default;
};

struct ChangeOutcome {
  bool accepted = false;
  // Why the change was refused, for a person: "conflicts with QXControl=Graph".
  std::string reason;
  // The marked choices it was refused for conflicting with.
  std::vector<MarkedChoice> conflicts;
  // Every option whose marked choice changed, the changed option included,
  // in PPD order; empty when refused or when nothing moved.
  std::vector<ChoiceMove> moved;
};

// "QXControl=Graph, QXOutputMode=True"
std::string describe(const std::vector<MarkedChoice>& choices);

class PrintSettings {
 public:
  // Opens the PPD and marks its defaults. On failure returns null and says
  // why in *error: the file, libcups's message and the line it stopped at
  // (or that the path is a folder). A choice text that is not valid UTF-8
  // is replaced with the choice's keyword, and warnings() says so.
  static std::unique_ptr<PrintSettings> open(const std::filesystem::path& file, std::string* error);
  // The same, with the option and choice texts in the language ("ja",
  // "en_US", "ja-JP") where the PPD translates them (its *ll.Translation
  // strings, through ppdLocalize), else as the PPD has them. libcups takes
  // its language from the environment (LC_ALL first) and keeps only that
  // language's translations when it reads a PPD, so LC_ALL names the
  // language while the PPD is read and is put back afterwards. Call it while
  // no other thread uses the environment.
  static std::unique_ptr<PrintSettings> openLocalized(const std::filesystem::path& file,
                                                      const std::string& language,
                                                      std::string* error);
  PrintSettings(const PrintSettings&) = delete;
  PrintSettings& operator=(const PrintSettings&) = delete;

  // What open found wrong in the PPD and mended, for a person.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // Owned here for the life of the dialog; the panel only borrows it.
  ppd_file_t* ppd() const { return ppd_.get(); }
  // The PPD's model name, else its nickname.
  std::string printerName() const;

  // Marks job options given as lp takes them ("name=value ..."), in order,
  // the way cupsMarkOptions marks a job's options. Returns warnings for a
  // person: a PPD option given a choice it lacks (not marked). Conflicts
  // among the marked choices are left for the caller (conflicts()).
  std::vector<std::string> markJobOptions(const std::vector<std::string>& options);
  // The PPD options and choices the job options name, in the order given,
  // spelled as the PPD spells them; those it lacks are left out.
  std::vector<MarkedChoice> jobOptionChoices(const std::vector<std::string>& options) const;

  // The keyword of the option's marked choice.
  std::optional<std::string> markedChoice(std::string_view option) const;

  // A change the panel offers: marks the choice, and when the option then
  // takes part in a conflict (ppdConflicts), puts the marks back as they
  // were and refuses. Unknown options and choices are refused.
  ChangeOutcome offer(std::string_view option, std::string_view choice);

  // What each row would conflict with when the rows are offered one after
  // the other, as a window's OK offers its rows: each row is marked unless
  // it then conflicts with what is marked by then, the rows taken before it
  // included. One entry per row, empty where the row would be taken (or
  // names nothing the PPD has). Nothing stays marked.
  std::vector<std::vector<MarkedChoice>> refusalsInTurn(const std::vector<MarkedChoice>& rows);

  // A change made elsewhere in the dialog (another pane, a preset): marks the
  // choice and resolves the conflicts it causes with cupsResolveConflicts,
  // which moves the other options of each broken constraint (to their
  // defaults first, else to another choice). Refused, with nothing marked,
  // when unknown or when only backing the change itself out would resolve.
  ChangeOutcome apply(std::string_view option, std::string_view choice);

  // Why a change of option to choice names nothing the PPD has ("the PPD
  // has no option X"); empty when it has both (matched ignoring case).
  std::string whyUnknown(std::string_view option, std::string_view choice) const;

  // The PPD's option keywords, in PPD order.
  std::vector<std::string> optionKeywords() const;
  // The option's choice keywords, in PPD order; none for an unknown option.
  std::vector<std::string> choiceKeywords(std::string_view option) const;

  // The marked choice of every option, in PPD order ("" where none is).
  std::vector<MarkedChoice> markedChoices() const { return allMarked(); }

  // The marked choices that take part in a conflict now, in PPD order.
  std::vector<MarkedChoice> conflicts() const;

  // The marked choice of every option that moved off the PPD's default since
  // open (a job option, an offer, a change elsewhere, a conflict resolved),
  // in PPD order. An option moved back to its default stays in the list: a
  // saved choice it replaces must be overwritten.
  std::vector<MarkedChoice> changedChoices() const;

  // The PPD's texts for a person, in the language it was opened in: the
  // keyword where the PPD has no text or one that is not valid UTF-8.
  std::string optionText(std::string_view option) const;
  std::string choiceText(std::string_view option, std::string_view choice) const;
  NamedChoice named(std::string_view option, std::string_view choice) const;

 private:
  explicit PrintSettings(ppd_file_t* ppd) : ppd_(ppd) {}
  // The option and choice a change names (matched ignoring case); absent,
  // with the reason in *why, when the PPD lacks either.
  struct Target {
    ppd_option_t* option;
    const ppd_choice_t* choice;
  };
  std::optional<Target> target(std::string_view option, std::string_view choice,
                               std::string* why) const;
  std::vector<MarkedChoice> allMarked() const;
  // Marks the change; when its option then takes part in a conflict
  // (ppdConflicts), puts the marks back to `before` (what is marked now) and
  // gives the marked choices it conflicts with.
  std::optional<std::vector<MarkedChoice>> markUnlessConflicting(
      const Target& change, const std::vector<MarkedChoice>& before);
  // Marks the choices of `before` again (an option that had none and has no
  // default stays unmarked).
  void restoreMarks(const std::vector<MarkedChoice>& before);
  std::vector<ChoiceMove> movesSince(const std::vector<MarkedChoice>& before) const;
  // The marked choices that would conflict with option=choice.
  std::vector<MarkedChoice> conflictsWith(const char* option, const char* choice) const;

  void noteMoves(const std::vector<ChoiceMove>& moves);

  OpenedPpd ppd_;
  std::vector<std::string> warnings_;
  // The keywords of the options changedChoices lists.
  std::set<std::string> moved_;
};

}  // namespace host
