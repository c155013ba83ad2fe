/*
 * Turns marked choices and the panel's summary into text a person can copy. optionsLine and
 * lpWords both build one option=value argument per choice and pass it through shellWord. shellWord
 * leaves a word bare when every character is a letter, digit or one of %+,-./:=@_, and otherwise
 * wraps the whole word in single quotes.
 */
#include "Report.h"

namespace host {

std::string summaryText(std::string_view panelName,
                        const std::optional<printext::SummaryInfo>& summary) {
  std::string text(panelName);
  if (!summary) return text + ": no summary\n";
  text += '\n';
  for (const auto& [label, value] : summary->entries()) text += "  " + label + ": " + value + '\n';
  return text;
}

std::string optionsLine(const std::vector<MarkedChoice>& choices) {
  std::string line;
  for (const MarkedChoice& marked : choices) {
    if (!line.empty()) line += ' ';
    // The option, "=" and the choice are quoted as one word, so a value with a space stays one
    // argument: -o 'Note=A B'.
    line += "-o " + shellWord(marked.option + "=" + marked.choice);
  }
  return line;
}

std::vector<std::string> lpWords(const std::optional<std::string>& queue,
                                 const std::vector<MarkedChoice>& choices) {
  std::vector<std::string> words{"lp"};
  if (queue) words.insert(words.end(), {"-d", shellWord(*queue)});
  for (const MarkedChoice& marked : choices)
    words.insert(words.end(), {"-o", shellWord(marked.option + "=" + marked.choice)});
  return words;
}

std::string commandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

std::string shellWord(std::string_view text) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
  };
  // An empty text is quoted as '' because a bare empty word would vanish from the command line.
  bool needsQuotes = text.empty();
  for (char c : text) needsQuotes = needsQuotes || !plain(c);
  if (!needsQuotes) return std::string(text);
  std::string word = "'";
  // A single quote cannot appear inside single quotes, so it closes the quoting, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace host
