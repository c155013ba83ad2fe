/*
 * Checks what a harness captured from the filter against the shapes the filter should write.
 * jobStreamProblem walks the job stream in order: the opening UEL, PJL header lines up to ENTER
 * LANGUAGE=POSTSCRIPT (each parsed by pjlLineProblem and checked against commandRules), the
 * PostScript start and setup block (setupBlockLineProblem), then the job data byte for byte and
 * the trailer. schedulerMessagesProblem checks standard error: every line must carry a scheduler
 * prefix, and PPD: requests may store only keys for the job's user, with UAData only as a sealed
 * token. Each check returns a Problem naming the rule and showing the text, or nothing.
 */
#include "JobStreamRules.h"

#include "Violation.h"

#include <algorithm>
#include <array>

namespace {

enum class Form { Quoted, Token };

struct ParameterRule {
  std::string_view name;
  Form form;
};

struct CommandRule {
  std::string_view command;
  std::vector<ParameterRule> parameters;
  // Only SET uses this, so each SET line may change exactly one setting.
  bool exactlyOneParameter = false;
};

// Every command the header may carry and the parameters each one takes.
const std::vector<CommandRule>& commandRules() {
  // Built once, on the first call; commandProblem searches it by command word.
  static const std::vector<CommandRule> rules = {
      {"JOB", {{"NAME", Form::Quoted}}},
      {"ZUBUSERREQUIREMENT", {{"LANGUAGE", Form::Token}}},
      {"ZUBACCESSCONTROL",
       {{"ACCOUNT", Form::Quoted}, {"PASSWORD", Form::Quoted}, {"ID", Form::Quoted}, {"TYPE", Form::Token}}},
      {"ZUBMFPJOB", {{"TYPE", Form::Token}}},
      {"ZUBENDOFSYSTEMCOMMAND", {}},
      {"ZUBSPOOL", {{"MODE", Form::Token}}},
      {"ZUBSECURE", {{"PASSWORD", Form::Token}, {"PERMANENT", Form::Token}}},
      {"ZUBAUXJOBINFO", {{"DATA", Form::Quoted}}},
      {"ZUBJOBACCOUNTJOB", {{"JOBACCOUNTID", Form::Token}, {"USERID", Form::Quoted}, {"JOBNAME", Form::Quoted}}},
      {"SET",
       {{"ZUBROTATESORTABLE", Form::Token},
        {"ZUBROTATESORTMODE", Form::Token},
        {"QTY", Form::Token},
        {"COPIES", Form::Token},
        {"ZUBDRUMCLEANINGMODE", Form::Token}},
       true},
      {"ENTER", {{"LANGUAGE", Form::Token}}},
  };
  return rules;
}

// A DATA value must begin with one of these item names; what follows the '=' is not checked here.
constexpr std::array<std::string_view, 7> kJobInfoItems = {"ComputerName=", "UserName=",        "PortName=",
                                                          "ReceptionTime=", "DocumentName=",   "MultiPage=",
                                                          "ApplicationName="};

// Every line on standard error must begin with one of these.
constexpr std::array<std::string_view, 13> kSchedulerPrefixes = {
    "DEBUG:", "DEBUG2:", "INFO:", "NOTICE:", "WARNING:", "ERROR:", "CRIT:",
    "ALERT:", "EMERG:",  "PPD:",  "ATTR:",   "STATE:",   "PAGE:"};

// A stored PPD key is one of these followed directly by the job's login user.
constexpr std::array<std::string_view, 3> kStoredKeyPrefixes = {"UAData", "PosAdj", "WhiteAdj"};

// The allowed endings of a setup-block entry after its value, e.g. "globaldict /QX@Name 3 72 mul
// 25.4 div put".
constexpr std::array<std::string_view, 5> kSetupSuffixes = {"put", "100 div put", "72 mul 25.4 div put",
                                                            "-72 mul 25.4 div put", "neg put"};

// Setup-block lines that are not dictionary entries and are accepted as they stand.
constexpr std::array<std::string_view, 3> kFixedSetupLines = {
    "[{", "} stopped cleartomark", "<</ProcessColorModel /DeviceCMYK>> setpagedevice "};

// libcups refuses PPD lines over 255 bytes and keywords over 40.
constexpr std::size_t kMaxPPDLine = 255;
constexpr std::size_t kMaxPPDKeyword = 40;

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Below space, and DEL; bytes from 0x80 up are not counted as control bytes.
  return byte < 0x20 || byte == 0x7F;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string problem(std::string_view rule, std::string_view text) {
  // The offending text goes through shownBytes so unprintable bytes can be shown in the message.
  return std::string(rule) + ": \"" + shownBytes(text) + "\"";
}

// [+-]digits[.digits][e[+-]digits], with digits on at least one side of the point, or
// radix#digits: the PostScript number forms.
bool isPostScriptNumber(std::string_view s) {
  // Accepted: "16#FF", "-.5", "3.", "1e10", "+2E-3". Refused: "", ".", "e5", "1e", "16#".
  std::size_t pos = 0;
  auto digits = [&] {
    const std::size_t start = pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    return pos - start;
  };
  const std::size_t radixDigits = digits();
  // Leading digits followed by '#' commit to the radix form, which must end the string; otherwise
  // parsing starts over at the beginning for the decimal form.
  if (radixDigits > 0 && pos < s.size() && s[pos] == '#') {
    ++pos;
    const std::size_t start = pos;
    while (pos < s.size() && isLetterOrDigit(s[pos])) ++pos;
    return pos > start && pos == s.size();
  }
  pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  std::size_t mantissa = digits();
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    if (digits() == 0) return false;
  }
  return pos == s.size();
}

// A byte that can be part of a PostScript name: not white space, not a delimiter.
bool isNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Printable ASCII other than space, minus the PostScript delimiters listed here.
  return byte > 0x20 && byte < 0x7F && std::string_view("()<>[]{}/%").find(c) == std::string_view::npos;
}

// Splits "NAME = value" pairs after the command word.
Problem parseParameters(std::string_view text, std::string_view line, std::vector<PjlParameter>& parameters) {
  // Blanks are spaces only. Names are letters and digits. A quoted value runs to the next '"' with
  // no escapes and must be followed by a blank or the end; an unquoted value runs to the next
  // space and may hold neither '"' nor '='. " NAME="a b" TYPE=2" gives NAME quoted as a b and TYPE
  // as token 2.
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  for (;;) {
    skipBlanks();
    // Ending after a whole parameter, or with none at all, is success.
    if (pos == text.size()) return std::nullopt;
    PjlParameter parameter;
    while (pos < text.size() && isLetterOrDigit(text[pos])) parameter.name += text[pos++];
    if (parameter.name.empty()) return problem("PJL line has text that is no parameter", line);
    skipBlanks();
    if (pos == text.size() || text[pos] != '=') return problem("PJL parameter without a value", line);
    ++pos;
    skipBlanks();
    if (pos < text.size() && text[pos] == '"') {
      const std::size_t close = text.find('"', pos + 1);
      if (close == std::string_view::npos) return problem("PJL quoted value is not closed", line);
      parameter.value = text.substr(pos + 1, close - pos - 1);
      parameter.quoted = true;
      pos = close + 1;
      if (pos < text.size() && text[pos] != ' ') return problem("PJL quoted value runs into more text", line);
    } else {
      const std::size_t end = std::min(text.find(' ', pos), text.size());
      parameter.value = text.substr(pos, end - pos);
      pos = end;
      if (parameter.value.empty() || parameter.value.find_first_of("\"=") != std::string::npos)
        return problem("PJL unquoted value is not one token", line);
    }
    parameters.push_back(std::move(parameter));
  }
}

Problem commandProblem(const PjlCommand& command, std::string_view line) {
  // Parameters may come in any order and any subset of the command's list, but each at most once,
  // in its rule's form; only SET requires a count.
  const auto& rules = commandRules();
  const auto rule = std::find_if(rules.begin(), rules.end(),
                                 [&](const CommandRule& r) { return r.command == command.command; });
  if (rule == rules.end()) return problem("PJL line with a command the header never carries", line);
  if (rule->exactlyOneParameter && command.parameters.size() != 1)
    return problem("PJL command takes exactly one parameter", line);
  for (std::size_t i = 0; i < command.parameters.size(); ++i) {
    const PjlParameter& parameter = command.parameters[i];
    const auto allowed = std::find_if(rule->parameters.begin(), rule->parameters.end(),
                                      [&](const ParameterRule& p) { return p.name == parameter.name; });
    if (allowed == rule->parameters.end()) return problem("PJL parameter the command does not take", line);
    if ((allowed->form == Form::Quoted) != parameter.quoted)
      return problem("PJL parameter in the wrong form (quoted or token)", line);
    for (std::size_t j = 0; j < i; ++j)
      if (command.parameters[j].name == parameter.name) return problem("PJL parameter given twice", line);
  }
  // Only ZUBAUXJOBINFO takes DATA, so this applies to the job-information lines.
  if (const PjlParameter* data = command.parameter("DATA")) {
    const bool known = std::any_of(kJobInfoItems.begin(), kJobInfoItems.end(),
                                   [&](std::string_view item) { return data->value.starts_with(item); });
    if (!known) return problem("PJL job information item is not one the filter writes", line);
  }
  return std::nullopt;
}

Problem ppdRequestProblem(std::string_view line, std::string_view loginUser) {
  // The caller passes only lines beginning with "PPD:"; substr(4) drops that prefix, so a blank
  // after the colon becomes part of the key and fails the prefix test below.
  if (line.size() > kMaxPPDLine) return problem("PPD: request longer than a PPD line", line);
  const std::string_view request = line.substr(4);
  const std::size_t equals = request.find('=');
  if (equals == std::string_view::npos) return problem("PPD: request without '='", line);
  const std::string_view key = request.substr(0, equals);
  const std::string_view value = request.substr(equals + 1);
  const auto prefix = std::find_if(kStoredKeyPrefixes.begin(), kStoredKeyPrefixes.end(),
                                   [&](std::string_view p) { return key.starts_with(p); });
  // The key must be prefix plus user exactly: for user u1, "UADatau1" passes and "UADatau12" or
  // "UADataU1" fail.
  if (prefix == kStoredKeyPrefixes.end() || key.substr(prefix->size()) != loginUser)
    return problem("PPD: key is not UAData, PosAdj or WhiteAdj + the job's user", line);
  if (!isStorableKey(key)) return problem("PPD: key not in the storable form", line);
  if (!isStorableValue(value)) return problem("PPD: value not storable", line);
  if (*prefix == "UAData") {
    // "v" version "." URL-safe base64: sealed, never the clear value.
    std::size_t pos = 1;
    while (pos < value.size() && isDigit(value[pos])) ++pos;
    // "v", one or more digits, ".", then at least one URL-safe base64 character: "v2.AbC_-9"
    // passes; "v.x", "v2." and "v2.a+b" fail. Any version number is accepted here.
    const bool sealed = value.starts_with('v') && pos > 1 && pos < value.size() && value[pos] == '.' &&
                        pos + 1 < value.size() &&
                        std::all_of(value.begin() + static_cast<std::ptrdiff_t>(pos) + 1, value.end(),
                                    [](char c) { return isLetterOrDigit(c) || c == '-' || c == '_'; });
    if (!sealed) return problem("PPD: UAData value is not a sealed token", line);
  }
  return std::nullopt;
}

// Consumes expected at pos; when the stream ends inside it, cut says whether it may.
enum class Match { Yes, No, Cut };
// Cut is returned when the rest is a proper prefix of expected, including an empty rest: an empty
// stream at the start gives Cut.
Match consume(std::string_view stream, std::size_t& pos, std::string_view expected) {
  const std::string_view rest = stream.substr(pos);
  if (rest.starts_with(expected)) {
    pos += expected.size();
    return Match::Yes;
  }
  return expected.starts_with(rest) ? Match::Cut : Match::No;
}

}  // namespace

const PjlParameter* PjlCommand::parameter(std::string_view name) const {
  // The first parameter of that name; the pointer stays valid while the command's parameter vector
  // is unchanged.
  const auto found =
      std::find_if(parameters.begin(), parameters.end(), [&](const PjlParameter& p) { return p.name == name; });
  return found != parameters.end() ? &*found : nullptr;
}

Problem pjlLineProblem(std::string_view line, PjlCommand* parsed) {
  // A bare "@PJL" is a command with an empty word and no parameters. "@PJL " with a trailing blank
  // parses to an empty word that commandProblem refuses. On failure parsed is left untouched.
  if (std::any_of(line.begin(), line.end(), isControlByte)) return problem("control byte in a PJL line", line);
  PjlCommand command;
  if (line != "@PJL") {
    if (!line.starts_with("@PJL ")) return problem("header line is not a PJL command", line);
    std::size_t pos = 5;
    while (pos < line.size() && line[pos] >= 'A' && line[pos] <= 'Z') command.command += line[pos++];
    if (pos < line.size() && line[pos] != ' ') return problem("PJL command word runs into other text", line);
    if (const Problem p = parseParameters(line.substr(pos), line, command.parameters)) return p;
    if (const Problem p = commandProblem(command, line)) return p;
  }
  if (parsed != nullptr) *parsed = std::move(command);
  return std::nullopt;
}

bool isSinglePostScriptValue(std::string_view value) {
  if (value == "true" || value == "false") return true;
  // "/" alone is refused; "/Name" passes when every byte after the slash is a name byte.
  if (value.size() >= 2 && value.front() == '/') return std::all_of(value.begin() + 1, value.end(), isNameByte);
  return isPostScriptNumber(value);
}

Problem setupBlockLineProblem(std::string_view line) {
  if (std::find(kFixedSetupLines.begin(), kFixedSetupLines.end(), line) != kFixedSetupLines.end())
    return std::nullopt;
  // For example "globaldict /QX@Dpi 600 put" passes; an empty value leaves "globaldict /QX@Dpi
  // put".
  constexpr std::string_view start = "globaldict /QX@";
  if (!line.starts_with(start)) return problem("setup-block line is not a dictionary entry", line);
  const std::size_t keyEnd = line.find(' ', start.size());
  if (keyEnd == std::string_view::npos) return problem("setup-block entry without a value", line);
  const std::string_view key = line.substr(start.size(), keyEnd - start.size());
  if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return isLetterOrDigit(c) || c == '_'; }))
    return problem("setup-block key is not a plain name", line);
  // An empty value leaves two blanks; otherwise the value is the one word before the suffix.
  const std::string_view afterKey = line.substr(keyEnd + 1);
  const std::size_t valueEnd = afterKey.find(' ');
  if (valueEnd == std::string_view::npos) return problem("setup-block entry without its operator", line);
  const std::string_view value = afterKey.substr(0, valueEnd);
  const std::string_view suffix = afterKey.substr(valueEnd + 1);
  // The suffix must match one entry exactly, which keeps the value to the one word before it.
  if (std::find(kSetupSuffixes.begin(), kSetupSuffixes.end(), suffix) == kSetupSuffixes.end())
    return problem("setup-block value is more than one PostScript token", line);
  if (!value.empty() && !isSinglePostScriptValue(value))
    return problem("setup-block value is not a number, true/false or a literal name", line);
  return std::nullopt;
}

bool isStorableKey(std::string_view key) {
  // Letters, digits and . _ @ -, at most 40 bytes; the empty key is refused.
  return !key.empty() && key.size() <= kMaxPPDKeyword && std::all_of(key.begin(), key.end(), [](char c) {
    return isLetterOrDigit(c) || c == '.' || c == '_' || c == '@' || c == '-';
  });
}

bool isStorableValue(std::string_view value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII without space, double quote, apostrophe or backslash; the empty value is
    // refused.
    return byte > 0x20 && byte < 0x7F && c != '"' && c != '\'' && c != '\\';
  });
}

Problem schedulerMessagesProblem(std::string_view err, std::string_view loginUser) {
  std::size_t pos = 0;
  // A final newline makes no empty last line, since the loop stops when pos reaches the end; an
  // empty line in the middle, as in "a\n\nb", has no prefix and fails. Empty standard error
  // passes.
  while (pos < err.size()) {
    const std::size_t end = std::min(err.find('\n', pos), err.size());
    const std::string_view line = err.substr(pos, end - pos);
    pos = end + 1;
    const bool known = std::any_of(kSchedulerPrefixes.begin(), kSchedulerPrefixes.end(),
                                   [&](std::string_view prefix) { return line.starts_with(prefix); });
    if (!known) return problem("standard error line that is no scheduler message", line);
    if (line.starts_with("PPD:"))
      if (const Problem p = ppdRequestProblem(line, loginUser)) return p;
  }
  return std::nullopt;
}

Problem jobStreamProblem(std::string_view stream, std::string_view jobData, bool mayBeCut, JobStream* parsed) {
  // mayBeCut lets a stream that stops early pass as long as everything present matches; a mismatch
  // in what is present still fails. Messages show at most 200 bytes.
  auto endsEarly = [&](std::string_view where) -> Problem {
    if (mayBeCut) return std::nullopt;
    return problem(std::string("job stream ends ") + std::string(where), stream.substr(0, 200));
  };
  std::size_t pos = 0;
  switch (consume(stream, pos, kUniversalExit)) {
    case Match::Yes: break;
    case Match::Cut: return endsEarly("before its first UEL");
    case Match::No: return problem("job stream does not start with UEL", stream.substr(0, 200));
  }

  JobStream job;
  bool afterSystemCommands = false;
  for (;;) {
    const std::size_t end = stream.find('\n', pos);
    if (end == std::string_view::npos) return endsEarly("inside the PJL header");
    std::string_view line = stream.substr(pos, end - pos);
    pos = end + 1;
    // The user-authentication block ends with its own UEL before the job's header.
    if (afterSystemCommands && line.starts_with(kUniversalExit)) line.remove_prefix(kUniversalExit.size());
    PjlCommand command;
    if (const Problem p = pjlLineProblem(line, &command)) return p;
    // Only the line directly after ZUBENDOFSYSTEMCOMMAND may begin with the UEL.
    afterSystemCommands = command.command == "ZUBENDOFSYSTEMCOMMAND";
    // Only this exact line ends the header; ENTER with another language is valid PJL but the loop
    // goes on.
    const bool last = line == "@PJL ENTER LANGUAGE=POSTSCRIPT";
    job.header.push_back(std::move(command));
    if (last) break;
  }
  // Matched as raw bytes, so the block's opening "[{" line is consumed here and the loop below
  // starts at the first entry.
  for (std::string_view expected : {std::string_view("%!PS-Adobe-3.0\n"), std::string_view("[{\n")}) {
    switch (consume(stream, pos, expected)) {
      case Match::Yes: break;
      case Match::Cut: return endsEarly("before the setup block");
      case Match::No: return problem("PostScript does not start with the setup block", stream.substr(pos, 200));
    }
  }
  for (;;) {
    const std::size_t end = stream.find('\n', pos);
    if (end == std::string_view::npos) return endsEarly("inside the setup block");
    const std::string_view line = stream.substr(pos, end - pos);
    pos = end + 1;
    if (const Problem p = setupBlockLineProblem(line)) return p;
    // Lines up to the closing line may include further "[{" or setpagedevice lines, which
    // setupBlockLineProblem accepts.
    if (line == "} stopped cleartomark") break;
  }

  // A header beginning with a JOB command without parameters marks the user-authentication block,
  // whose trailer then carries two EOJ lines instead of one.
  const bool userAuthBlock = !job.header.empty() && job.header.front().command == "JOB" &&
                             job.header.front().parameters.empty();
  std::string expected(jobData);
  // Trailer: the job data unchanged, byte 0x04, UEL, one or two "@PJL EOJ" lines, UEL; without the
  // block that is data, 0x04, UEL, "@PJL EOJ\n", UEL.
  expected += '\x04';
  expected += kUniversalExit;
  for (int i = 0; i < (userAuthBlock ? 2 : 1); ++i) expected += "@PJL EOJ\n";
  expected += kUniversalExit;
  const std::string_view rest = stream.substr(pos);
  // With mayBeCut the rest may be any prefix of the expected bytes, the empty one included.
  if (rest != expected && !(mayBeCut && std::string_view(expected).starts_with(rest)))
    return problem("job data not passed through unchanged or trailer wrong", rest.substr(0, 200));
  if (parsed != nullptr) *parsed = std::move(job);
  return std::nullopt;
}
