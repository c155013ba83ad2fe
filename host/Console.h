#pragma once
// Where the host writes for a person: results and the panel's story on
// `out`, problems on `err` as "PROGRAM: ..." lines. Every write to `err`
// flushes `out` first, so the two keep their order in one terminal or file.
#include <ostream>
#include <string>
#include <string_view>

namespace host {

class Console {
 public:
  Console(std::ostream& out, std::ostream& err, std::string program)
      : out_(out), err_(err), program_(std::move(program)) {}

  // One line on `out`.
  void say(std::string_view line) { out_ << line << '\n'; }
  // Text on `out` as it is.
  void write(std::string_view text) { out_ << text; }
  void warn(std::string_view message) { toErr("warning: ", message); }
  void error(std::string_view message) { toErr("", message); }
  void flush() { out_.flush(); }

 private:
  void toErr(std::string_view prefix, std::string_view message) {
    out_.flush();
    err_ << program_ << ": " << prefix << message << '\n';
    err_.flush();
  }

  std::ostream& out_;
  std::ostream& err_;
  std::string program_;
};

}  // namespace host
