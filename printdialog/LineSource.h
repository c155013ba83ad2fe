#pragma once
// Where the interpreter's command lines come from: a stream (a script, a
// pipe), or a person at a terminal, who gets a prompt, line editing,
// history and Tab completion.
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printdialog {

class LineSource {
 public:
  virtual ~LineSource();
  // The next line without its line end; absent at the end of the input.
  // `prompt` is for a person and is shown only at a terminal.
  virtual std::optional<std::string> readLine(const std::string& prompt) = 0;
};

class StreamLines : public LineSource {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  std::optional<std::string> readLine(const std::string& prompt) override;

 private:
  std::istream& in_;
};

// Reads standard input with libedit. Tab completes the word before the
// cursor with the words `complete` gives for the line up to the cursor. One
// terminal per process: libedit keeps its state in globals.
class TerminalLines : public LineSource {
 public:
  using Complete = std::function<std::vector<std::string>(std::string_view lineBefore)>;
  explicit TerminalLines(Complete complete);
  ~TerminalLines() override;
  TerminalLines(const TerminalLines&) = delete;
  TerminalLines& operator=(const TerminalLines&) = delete;
  std::optional<std::string> readLine(const std::string& prompt) override;
};

}  // namespace printdialog
