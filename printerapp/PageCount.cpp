/*
 * Cuts the incoming byte stream into lines and keeps at most the first 64 bytes of each. When a
 * newline ends a line, it counts "%%Page:" marks and takes the copy count. impressions()
 * multiplies the two.
 */
#include "PageCount.h"

#include <cstdlib>
#include <cstring>

namespace {

// Only the start of a line matters; longer lines (image data) are not kept whole.
constexpr std::size_t kKept = 64;

}  // namespace

void PageCount::add(const char* bytes, std::size_t size) {
  for (const char* end = bytes + size; bytes < end;) {
    const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
    const char* stop = newline != nullptr ? newline : end;
    if (!overlong_) {
      const std::size_t room = kKept - line_.size();
      const std::size_t take = std::min(room, static_cast<std::size_t>(stop - bytes));
      line_.append(bytes, take);
      overlong_ = line_.size() >= kKept;
    }
    // A line without its newline yet stays in line_ until a later add() ends it, so chunks may
    // split lines anywhere.
    if (newline == nullptr) break;
    takeLine(line_);
    line_.clear();
    overlong_ = false;
    bytes = newline + 1;
  }
}

void PageCount::takeLine(const std::string& line) {
  if (line.rfind("%%Page:", 0) == 0) {
    ++pages_;
  } else if (line.rfind("%RBINumCopies:", 0) == 0) {
    const int copies = std::atoi(line.c_str() + std::strlen("%RBINumCopies:"));
    // atoi gives 0 for an unreadable count, so zero, negative or unreadable counts leave the
    // previous copy count.
    if (copies > 0) copies_ = copies;
  }
}
