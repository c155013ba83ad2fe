/*
 * Wraps an opened libcups PPD whose marks are the single source for every query and change. Each
 * change snapshots every option's mark with allMarked, marks through libcups and refreshes
 * conflict flags with ppdConflicts. It then either rolls back with restoreMarks, or finds the
 * moved options with movesSince and adds them to moved_. offer refuses a conflicting change, apply
 * lets libcups move other options to make room, and refusalsInTurn tests a sequence without
 * keeping any of it.
 */
#include "PrintSettings.h"

#include <algorithm>
#include <array>

#include <cups/cups.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Text.h"
#include "common/CupsOptions.h"
#include "common/Utf8.h"

namespace host {
namespace {

// libcups cuts a choice text at 80 bytes, in a UTF-8 PPD possibly inside a
// character, and copies bad bytes as they are; a panel shows such a text as
// a blank item. The keyword stands in for it.
std::vector<std::string> mendChoiceTexts(ppd_file_t* ppd) {
  std::vector<std::string> mended;
  for (ppd_option_t* option = ppdFirstOption(ppd); option; option = ppdNextOption(ppd))
    for (ppd_choice_t* choice = option->choices; choice < option->choices + option->num_choices;
         ++choice)
      if (!isValidUtf8(choice->text)) {
        // snprintf bounds the copy by the field's size and null-terminates it. The keyword
        // replaces the text in the PPD itself, so every later lookup sees it.
        std::snprintf(choice->text, sizeof choice->text, "%s", choice->choice);
        mended.push_back(std::string("PPD option ") + option->keyword + ", choice " +
                         choice->choice +
                         ": the text is not valid UTF-8; the keyword stands for it");
      }
  return mended;
}

}  // namespace

// Joins as "A=x, B=y"; an empty list gives an empty string.
std::string describe(const std::vector<MarkedChoice>& choices) {
  std::string text;
  for (const MarkedChoice& marked : choices) {
    if (!text.empty()) text += ", ";
    text += marked.option + "=" + marked.choice;
  }
  return text;
}

std::unique_ptr<PrintSettings> PrintSettings::open(const std::filesystem::path& file,
                                                   std::string* error) {
  std::error_code ec;
  // A folder is turned down before libcups sees it, so the message can say so plainly.
  if (std::filesystem::is_directory(file, ec)) {
    if (error) *error = "cannot open PPD " + file.string() + ": it is a folder";
    return nullptr;
  }
  ppd_file_t* ppd = ppdOpenFile(file.c_str());
  if (!ppd) {
    // errno is read right after ppdOpenFile, before later calls can overwrite it. It is added to
    // the message only for a file-open failure.
    const int openErrno = errno;
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    std::string why = "cannot open PPD " + file.string() + ": " + ppdErrorString(status);
    if (status == PPD_FILE_OPEN_ERROR && openErrno != 0)
      why += std::string(" (") + std::strerror(openErrno) + ")";
    if (line > 0) why += " on line " + std::to_string(line);
    if (error) *error = std::move(why);
    return nullptr;
  }
  std::unique_ptr<PrintSettings> settings(new PrintSettings(ppd));
  settings->warnings_ = mendChoiceTexts(ppd);
  ppdMarkDefaults(ppd);
  return settings;
}

std::string PrintSettings::printerName() const {
  // Tries the model name, then the nickname, then a generic phrase; empty strings count as absent.
  if (ppd_->modelname && *ppd_->modelname) return ppd_->modelname;
  if (ppd_->nickname && *ppd_->nickname) return ppd_->nickname;
  return "this printer";
}

std::vector<std::string> PrintSettings::markJobOptions(const std::vector<std::string>& options) {
  const std::vector<MarkedChoice> before = allMarked();
  CupsOptions parsed;
  for (const std::string& text : options)
    parsed.count = cupsParseOptions(text.c_str(), parsed.count, &parsed.list);
  std::vector<std::string> warnings;
  for (int i = 0; i < parsed.count; ++i) {
    const cups_option_t& given = parsed.list[i];
    ppd_option_t* option = ppdFindOption(ppd_.get(), given.name);
    // The job attributes libcups marks on the PPD's own options.
    static constexpr std::array<std::string_view, 5> kMapped{"media", "sides", "output-bin",
                                                             "print-color-mode", "print-quality"};
    // An unknown name warns unless it is in kMapped, and a known option with an unknown choice
    // warns too. Neither keeps the list from going to cupsMarkOptions.
    if (!option && std::ranges::find(kMapped, given.name) == kMapped.end())
      warnings.push_back(std::string("-o ") + given.name + "=" + given.value +
                         ": the PPD has no option " + given.name + "; left out");
    if (option && !ppdFindChoice(option, given.value))
      warnings.push_back(std::string("-o ") + given.name + "=" + given.value + ": option " +
                         option->keyword + " has no choice \"" + given.value + "\"; not marked");
  }
  cupsMarkOptions(ppd_.get(), parsed.count, parsed.list);
  // Moves come from comparing against the snapshot, so only options whose mark actually changed
  // are noted.
  noteMoves(movesSince(before));
  return warnings;
}

std::vector<MarkedChoice> PrintSettings::jobOptionChoices(
    const std::vector<std::string>& options) const {
  CupsOptions parsed;
  for (const std::string& text : options) parsed.add(text.c_str());
  std::vector<MarkedChoice> named;
  for (int i = 0; i < parsed.count; ++i) {
    ppd_option_t* option = ppdFindOption(ppd_.get(), parsed.list[i].name);
    // Only pairs naming an existing option and one of its choices are kept; nothing is marked
    // here.
    const ppd_choice_t* choice = option ? ppdFindChoice(option, parsed.list[i].value) : nullptr;
    if (choice) named.push_back({option->keyword, choice->choice});
  }
  return named;
}

std::optional<std::string> PrintSettings::markedChoice(std::string_view option) const {
  // Absent when the option is unknown or has nothing marked.
  const ppd_choice_t* marked = ppdFindMarkedChoice(ppd_.get(), std::string(option).c_str());
  if (!marked) return std::nullopt;
  return std::string(marked->choice);
}

ChangeOutcome PrintSettings::offer(std::string_view optionName, std::string_view choiceName) {
  ChangeOutcome outcome;
  const std::optional<Target> found = target(optionName, choiceName, &outcome.reason);
  // For an unknown option or choice, the outcome is not accepted, has no conflicts and carries
  // target's reason. Callers tell this case from a conflict by the empty conflict list.
  if (!found) return outcome;
  const std::vector<MarkedChoice> before = allMarked();
  if (std::optional<std::vector<MarkedChoice>> refused = markUnlessConflicting(*found, before)) {
    outcome.conflicts = std::move(*refused);
    outcome.reason = "conflicts with " + describe(outcome.conflicts);
    return outcome;
  }
  outcome.accepted = true;
  outcome.moved = movesSince(before);
  noteMoves(outcome.moved);
  return outcome;
}

std::optional<std::vector<MarkedChoice>> PrintSettings::markUnlessConflicting(
    const Target& change, const std::vector<MarkedChoice>& before) {
  // The change is marked first, and ppdConflicts recomputes every conflicted flag; only the
  // changed option's flag decides.
  ppdMarkOption(ppd_.get(), change.option->keyword, change.choice->choice);
  ppdConflicts(ppd_.get());
  if (!change.option->conflicted) return std::nullopt;
  // Conflicts are gathered while the change is still marked, and only then does every mark go
  // back. nullopt means the change stays.
  std::vector<MarkedChoice> conflicts = conflictsWith(change.option->keyword, change.choice->choice);
  restoreMarks(before);
  return conflicts;
}

std::vector<std::vector<MarkedChoice>> PrintSettings::refusalsInTurn(
    const std::vector<MarkedChoice>& rows) {
  const std::vector<MarkedChoice> before = allMarked();
  std::vector<std::vector<MarkedChoice>> refusals(rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    std::string why;
    const std::optional<Target> found = target(rows[row].option, rows[row].choice, &why);
    // An unknown row is skipped, leaving an empty refusal just like an accepted row.
    if (!found) continue;
    // Each row is tried on top of the rows kept before it, since the snapshot passed is the
    // current marks. For rows A=1 then B=2, B is tested with A=1 already marked.
    if (std::optional<std::vector<MarkedChoice>> refused = markUnlessConflicting(*found, allMarked()))
      refusals[row] = std::move(*refused);
  }
  restoreMarks(before);
  return refusals;
}

ChangeOutcome PrintSettings::apply(std::string_view optionName, std::string_view choiceName) {
  ChangeOutcome outcome;
  const std::optional<Target> found = target(optionName, choiceName, &outcome.reason);
  if (!found) return outcome;
  auto [option, choice] = *found;
  CupsOptions changes;
  const bool resolved =
      cupsResolveConflicts(ppd_.get(), option->keyword, choice->choice, &changes.count, &changes.list);
  // Where nothing else can move, libcups backs the change itself out.
  const char* kept = cupsGetOption(option->keyword, changes.count, changes.list);
  // Refused when libcups fails or the resolved list no longer carries the requested choice for
  // this option.
  if (!resolved || !kept || std::strcmp(kept, choice->choice) != 0) {
    outcome.conflicts = conflictsWith(option->keyword, choice->choice);
    outcome.reason = "conflicts with " + describe(outcome.conflicts) + ", which cannot be resolved";
    return outcome;
  }
  const std::vector<MarkedChoice> before = allMarked();
  // Every entry of the resolved list is marked, and the flags are refreshed before the moves are
  // read.
  for (int i = 0; i < changes.count; ++i)
    ppdMarkOption(ppd_.get(), changes.list[i].name, changes.list[i].value);
  ppdConflicts(ppd_.get());
  outcome.accepted = true;
  outcome.moved = movesSince(before);
  noteMoves(outcome.moved);
  return outcome;
}

std::optional<PrintSettings::Target> PrintSettings::target(std::string_view optionName,
                                                           std::string_view choiceName,
                                                           std::string* why) const {
  // why must point to a string; it is written on either failure and left alone on success.
  ppd_option_t* option = ppdFindOption(ppd_.get(), std::string(optionName).c_str());
  if (!option) {
    *why = "the PPD has no option " + std::string(optionName);
    return std::nullopt;
  }
  const ppd_choice_t* choice = ppdFindChoice(option, std::string(choiceName).c_str());
  if (!choice) {
    *why = std::string("option ") + option->keyword + " has no choice \"" +
           std::string(choiceName) + "\"";
    return std::nullopt;
  }
  return Target{option, choice};
}

std::string PrintSettings::whyUnknown(std::string_view option, std::string_view choice) const {
  std::string why;
  // The result is empty when both the option and the choice exist.
  target(option, choice, &why);
  return why;
}

std::vector<MarkedChoice> PrintSettings::conflicts() const {
  // Flags are refreshed first so the list matches the current marks.
  ppdConflicts(ppd_.get());
  std::vector<MarkedChoice> found;
  for (const MarkedChoice& marked : allMarked()) {
    const ppd_option_t* option = ppdFindOption(ppd_.get(), marked.option.c_str());
    if (option && option->conflicted) found.push_back(marked);
  }
  return found;
}

std::vector<MarkedChoice> PrintSettings::changedChoices() const {
  std::vector<MarkedChoice> changed;
  for (MarkedChoice& marked : allMarked())
    if (moved_.contains(marked.option) && !marked.choice.empty()) changed.push_back(std::move(marked));
  return changed;
}

void PrintSettings::noteMoves(const std::vector<ChoiceMove>& moves) {
  // moved_ is a set, so an option moved twice is listed once.
  for (const ChoiceMove& move : moves) moved_.insert(move.option);
}

std::string PrintSettings::optionText(std::string_view optionName) const {
  const std::string keyword(optionName);
  const ppd_option_t* option = ppdFindOption(ppd_.get(), keyword.c_str());
  // Falls back to the keyword when the PPD has no such option; displayText is given the keyword as
  // well.
  return option ? displayText(option->text, option->keyword) : keyword;
}

std::string PrintSettings::choiceText(std::string_view optionName,
                                      std::string_view choiceName) const {
  const std::string keyword(choiceName);
  ppd_option_t* option = ppdFindOption(ppd_.get(), std::string(optionName).c_str());
  const ppd_choice_t* choice = option ? ppdFindChoice(option, keyword.c_str()) : nullptr;
  return choice ? displayText(choice->text, choice->choice) : keyword;
}

NamedChoice PrintSettings::named(std::string_view option, std::string_view choice) const {
  return {std::string(option), optionText(option), std::string(choice), choiceText(option, choice)};
}

std::vector<std::string> PrintSettings::optionKeywords() const {
  std::vector<std::string> keywords;
  for (MarkedChoice& marked : allMarked()) keywords.push_back(std::move(marked.option));
  return keywords;
}

std::vector<std::string> PrintSettings::choiceKeywords(std::string_view optionName) const {
  std::vector<std::string> keywords;
  if (const ppd_option_t* option = ppdFindOption(ppd_.get(), std::string(optionName).c_str()))
    for (int i = 0; i < option->num_choices; ++i) keywords.emplace_back(option->choices[i].choice);
  return keywords;
}

std::vector<MarkedChoice> PrintSettings::allMarked() const {
  std::vector<MarkedChoice> marked;
  // Walks groups and their subgroups depth-first. An option with nothing marked still gets an
  // entry with an empty choice, so movesSince sees it when it becomes marked.
  const auto walk = [&](const auto& self, const ppd_group_t* groups, int count) -> void {
    for (const ppd_group_t* group = groups; group < groups + count; ++group) {
      for (int o = 0; o < group->num_options; ++o) {
        const char* keyword = group->options[o].keyword;
        const ppd_choice_t* choice = ppdFindMarkedChoice(ppd_.get(), keyword);
        marked.push_back({keyword, choice ? choice->choice : ""});
      }
      self(self, group->subgroups, group->num_subgroups);
    }
  };
  walk(walk, ppd_->groups, ppd_->num_groups);
  return marked;
}

void PrintSettings::restoreMarks(const std::vector<MarkedChoice>& before) {
  // libcups cannot unmark one option, and an option without a default had
  // no choice to go back to; ppdMarkDefaults clears every mark first.
  ppdMarkDefaults(ppd_.get());
  for (const MarkedChoice& was : before)
    if (!was.choice.empty() && markedChoice(was.option) != was.choice)
      ppdMarkOption(ppd_.get(), was.option.c_str(), was.choice.c_str());
  // Flags are refreshed to match the restored marks.
  ppdConflicts(ppd_.get());
}

std::vector<ChoiceMove> PrintSettings::movesSince(const std::vector<MarkedChoice>& before) const {
  std::vector<ChoiceMove> moves;
  for (const MarkedChoice& was : before) {
    // Only options in the snapshot are compared; an option with nothing marked now reads as empty.
    std::string now = markedChoice(was.option).value_or("");
    if (now != was.choice) moves.push_back({was.option, was.choice, std::move(now)});
  }
  return moves;
}

std::vector<MarkedChoice> PrintSettings::conflictsWith(const char* option,
                                                       const char* choice) const {
  CupsOptions found;
  found.count = cupsGetConflicts(ppd_.get(), option, choice, &found.list);
  std::vector<MarkedChoice> list;
  for (int i = 0; i < found.count; ++i)
    if (std::strcmp(found.list[i].name, option) != 0)
      list.push_back({found.list[i].name, found.list[i].value});
  return list;
}

}  // namespace host
