// Telling a finished PostScript document from one cut short before jobfilter.
#include "DocumentEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EndCase {
  std::string name;
  std::vector<std::string> pieces;  // fed in this order
  bool complete;
};

TEST(DocumentEnd, FinishedAndCutDocuments) {
  const std::string body = "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n%%Trailer\n";
  const std::string longPage(3 * DocumentEnd::kKept, 'x');
  const std::vector<EndCase> cases = {
      {"pstops' end", {body + "%%EOF\n\x04"}, true},
      {"no line end after it", {body + "%%EOF"}, true},
      {"CR LF and blanks", {body + "%%EOF\r\n  \r\n"}, true},
      {"the PPD's JCL end after it",
       {body + "%%EOF\n\x04\x1b%-12345X@PJL EOJ NAME=\"x\"\n\x1b%-12345X"}, true},
      {"the end split over reads", {body + "%%E", "OF", "\n", "\x04"}, true},
      {"a short last read after a long one", {longPage + "\n%%EOF\n", "\x04"}, true},
      {"kept bytes begin with it", {longPage + "\n", "%%EOF\n"}, true},
      {"nothing", {}, false},
      {"empty reads", {"", ""}, false},
      {"cut inside a page", {body.substr(0, 20)}, false},
      {"cut after a long page", {body + longPage}, false},
      {"an embedded document's end, then more", {body + "%%EOF\nshowpage\n"}, false},
      {"not at a line's start", {body + "x%%EOF\n"}, false},
      {"an end far before the last bytes", {body + "%%EOF\n" + longPage}, false},
  };
  for (const EndCase& c : cases) {
    DocumentEnd end;
    for (const std::string& piece : c.pieces) end.see(piece);
    EXPECT_EQ(end.complete(), c.complete) << c.name;
  }
}

}  // namespace
