// Telling a finished PostScript document from one cut short before jobfilter.
#include "filter/DocumentEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One scenario: the pieces go to DocumentEnd::see in this order, each as one read, and complete
// tells whether complete() must then report a finished document.
struct EndCase {
  std::string name;
  std::vector<std::string> pieces;  // fed in this order
  bool complete;
};

// The universal exit that opens and closes each PJL block in the cases below.
const std::string kUel = "\x1b%-12345X";

// What pstops writes after "%%EOF" for a PPD whose *JCLEnd starts with a universal exit and
// "@PJL": its own two lines, then the PPD's text after the exit; here a long one.
std::string longJclEnd() {
  // The exit, pstops' two lines, then a PPD text of 40 CR LF lines, so the tail after %%EOF is a
  // couple of kilobytes long.
  std::string end = kUel + "@PJL\n@PJL RDYMSG DISPLAY = \"\"\n";
  for (int i = 0; i < 40; ++i) end += "@PJL SET JOBATTR=\"@JOBINFO" + std::to_string(i) + " = value of some length\"\r\n";
  // The name holds bytes above 0x7f; the cases using this end expect true, so such bytes must not
  // count as control bytes.
  return end + "@PJL EOJ NAME=\"\xe5\xa0\xb1\xe5\x91\x8a\"\n" + kUel;
}

TEST(DocumentEnd, FinishedAndCutDocuments) {
  // The body stops at %%Trailer, so the only end marker in a case is the one it appends.
  const std::string body = "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n%%Trailer\n";
  // 3000 bytes with no line end, to put a marker far from the last bytes or to make one read long.
  const std::string longPage(3000, 'x');
  // The start of a further PJL part that enters PostScript again, after which the stream must end
  // once more.
  const std::string second = kUel + "@PJL JOB\n@PJL ENTER LANGUAGE = POSTSCRIPT\n";
  const std::vector<EndCase> cases = {
      {"pstops' end", {body + "%%EOF\n\x04"}, true},
      {"no line end after it", {body + "%%EOF"}, true},
      {"only the end", {"%%EOF\n"}, true},
      {"CR LF and blanks", {body + "%%EOF\r\n  \r\n"}, true},
      {"the PPD's JCL end after it", {body + "%%EOF\n\x04" + kUel + "@PJL EOJ NAME=\"x\"\n" + kUel}, true},
      {"a long JCL end", {body + "%%EOF\n" + longJclEnd()}, true},
      {"many line ends", {body + "%%EOF" + std::string(100000, '\n')}, true},
      {"many line ends and a JCL end", {body + "%%EOF" + std::string(100000, '\n') + longJclEnd() + "\n\n"}, true},
      {"a short last read after a long one", {longPage + "\n%%EOF\n", "\x04"}, true},
      {"an embedded document's end, then the real one", {body + "%%EOF\nshowpage\n%%EOF\n"}, true},
      {"a second part with its own end", {body + "%%EOF\n" + second + body + "%%EOF\n" + kUel}, true},
      {"nothing", {}, false},
      {"empty reads", {"", ""}, false},
      {"cut inside a page", {body.substr(0, 20)}, false},
      {"cut after a long page", {body + longPage}, false},
      {"an embedded document's end, then more", {body + "%%EOF\nshowpage\n"}, false},
      {"not at a line's start", {body + "x%%EOF\n"}, false},
      {"something else than the end", {body + "%%EOFX\n"}, false},
      {"an end far before the last bytes", {body + "%%EOF\n" + longPage}, false},
      {"cut inside a second part", {body + "%%EOF\n" + second + body}, false},
      {"cut right after entering a second part", {body + "%%EOF\n" + second}, false},
      {"a language entered in lower case", {body + "%%EOF\n" + kUel + "@PJL enter language=postscript\n"}, false},
      {"cut inside a universal exit", {body + "%%EOF\n" + kUel.substr(0, 5)}, false},
      {"cut inside a PJL line", {body + "%%EOF\n" + kUel + "@PJL EOJ NAME="}, false},
      {"a PJL line not at a line's start", {body + "%%EOF\n @PJL EOJ\n"}, false},
      {"not PJL after the exit", {body + "%%EOF\n" + kUel + "@PJX\n"}, false},
      {"a control byte in a PJL line", {body + "%%EOF\n" + kUel + "@PJL EOJ \x01\n"}, false},
      {"a document after the JCL end", {body + "%%EOF\n" + longJclEnd() + "%!PS-Adobe-3.0\n"}, false},
  };
  // Each case is first fed in its own pieces, then as one string cut into fixed-size reads, and
  // both must give the same answer.
  for (const EndCase& c : cases) {
    DocumentEnd whole;
    std::string all;
    for (const std::string& piece : c.pieces) {
      whole.see(piece);
      all += piece;
    }
    EXPECT_EQ(whole.complete(), c.complete) << c.name;
    // The same bytes in the small reads a pipe may give, split at every place.
    for (const std::size_t size : {1u, 2u, 3u, 4u, 7u}) {
      DocumentEnd split;
      // Reads start at every multiple of size; substr stops at the string's end, so the last read
      // may be shorter, e.g. 10 bytes in reads of 4 give 4, 4 and 2.
      for (std::size_t at = 0; at < all.size(); at += size) split.see(std::string_view(all).substr(at, size));
      EXPECT_EQ(split.complete(), c.complete) << c.name << ", in reads of " << size;
    }
  }
}

}  // namespace
