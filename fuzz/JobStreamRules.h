#pragma once
// The README's promises about everything jobfilter writes, checked from the outside:
// each check returns the rule that was broken, or nothing when the text keeps them all.
//
// - A PJL header line is "@PJL" or "@PJL " + a known command and only the parameters that
//   command takes, with no control bytes. Quoted values cannot hold a quote; an unquoted
//   value is one token: not empty, no blank, quote or '='.
// - A setup-block line gives one dictionary entry a value that is empty, one number,
//   true/false or one literal name.
// - Standard error holds scheduler messages only; a "PPD:" line's key is UAData, PosAdj or
//   WhiteAdj followed by the job's user, in the storable form, and its value is storable
//   (a UAData value is a sealed token, never clear text).
// - The job data passes through unchanged between the setup block and the trailer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kUniversalExit = "\x1B%-12345X";

struct PjlParameter {
  std::string name;
  std::string value;
  bool quoted = false;
};

struct PjlCommand {
  std::string command;  // empty for a bare "@PJL"
  std::vector<PjlParameter> parameters;
  const PjlParameter* parameter(std::string_view name) const;
};

using Problem = std::optional<std::string>;

// parsed, when given, receives the command of a line without problem.
Problem pjlLineProblem(std::string_view line, PjlCommand* parsed = nullptr);
Problem setupBlockLineProblem(std::string_view line);

// A value the setup block may carry: one PostScript number, true, false or one literal name.
bool isSinglePostScriptValue(std::string_view value);

// The key and value forms the scheduler stores as exactly one PPD keyword.
bool isStorableKey(std::string_view key);
bool isStorableValue(std::string_view value);

Problem schedulerMessagesProblem(std::string_view err, std::string_view loginUser);

struct JobStream {
  std::vector<PjlCommand> header;  // the header's PJL commands in order
};

// stream is the whole job stream as written to the printer or the saved file. mayBeCut
// allows it to end early (a failed job), but what is there must keep the rules.
Problem jobStreamProblem(std::string_view stream, std::string_view jobData, bool mayBeCut,
                         JobStream* parsed = nullptr);
