#pragma once
// Whether the job data reached its end. CUPS's PostScript stages (pstops, pdftops) close
// every document they prepare with a "%%EOF" line, followed at most by line ends, blanks, a
// Control-D and the PPD's JCL end (PJL lines and universal exits). A stage that dies or
// stops early leaves a document without it, and the scheduler still calls the job complete
// when the stage exited 0. So every byte of the data goes past a small state machine: it
// finds each "%%EOF" that starts a line and follows what comes after it, giving up on the
// end as soon as a byte is not one of those. Its state is a few counters, whatever the
// length of the data or of what follows "%%EOF".

#include <array>
#include <cstddef>
#include <string_view>

class DocumentEnd {
 public:
  // The next bytes of the job data, in order.
  void see(std::string_view bytes);
  // True when the data seen so far ends with a "%%EOF" line and nothing after it but line
  // ends, blanks, Control-D, whole PJL lines and universal exits. A PJL part that enters a
  // language starts another document, which must have its own "%%EOF".
  bool complete() const { return afterEnd_ && part_ == Part::Between; }

 private:
  // Where the bytes after "%%EOF" have reached.
  enum class Part {
    Between,      // between the allowed pieces
    Exit,         // inside a universal exit; exitMatched_ bytes of it so far
    PjlPrefix,    // inside "@PJL" at a line's start; pjlMatched_ bytes of it so far
    PjlCommand,   // in a PJL line, reading its command word into word_
    PjlRest,      // in a PJL line, after its command word
  };

  std::size_t searchEnd(std::string_view bytes, std::size_t from);
  std::size_t followEnd(std::string_view bytes, std::size_t from);
  bool readCommand(char c);
  bool pjlCommandAllowed() const;

  bool afterEnd_ = false;
  Part part_ = Part::Between;
  bool atLineStart_ = true;  // inside what follows "%%EOF": the last byte ended a line or an exit
  std::size_t exitMatched_ = 0;
  std::size_t pjlMatched_ = 0;
  std::array<char, 8> word_{};
  std::size_t wordLength_ = 0;
  // The last bytes seen and how many there are (fewer only at the data's start), for an
  // "%%EOF" split between two reads and the byte before it.
  static constexpr std::size_t kRecent = 5;
  std::array<char, kRecent> recent_{};
  std::size_t recentLength_ = 0;
};
