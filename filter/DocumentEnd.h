#pragma once
// Whether the job data reached its end. CUPS's PostScript stages (pstops, pdftops) close
// every document they prepare with a "%%EOF" line, followed at most by line ends, a
// Control-D and the PPD's JCL end. A stage that dies or stops early leaves a document
// without it, and the scheduler still calls the job complete when the stage exited 0; so
// the last bytes of the data are kept to tell a finished document from a cut one.

#include <cstddef>
#include <string>
#include <string_view>

class DocumentEnd {
 public:
  // Enough for "%%EOF" with the longest JCL end a PPD gives in practice after it.
  static constexpr std::size_t kKept = 512;

  // The next bytes of the job data, in order.
  void see(std::string_view bytes);
  // True when the data seen so far ends with a "%%EOF" line and nothing after it but
  // line ends, blanks, Control-D or a PJL job end.
  bool complete() const;

 private:
  std::string tail_;
};
