#pragma once
// The pages a prepared PostScript job will print, counted from the stream on its way to
// the printer: CUPS's PostScript stage marks every page it writes ("%%Page:") and, when
// the printer makes the copies, says how many ("%RBINumCopies:"). Its "PAGE:" lines,
// which cupsd counts, are not written when another filter follows it.

#include <cstddef>
#include <string>

class PageCount {
 public:
  void add(const char* bytes, std::size_t size);
  int impressions() const { return pages_ * copies_; }

 private:
  void takeLine(const std::string& line);

  std::string line_;
  bool overlong_ = false;
  int pages_ = 0;
  int copies_ = 1;
};
