#include "DocumentEnd.h"

namespace {

constexpr std::string_view kEndComment = "%%EOF";
constexpr std::string_view kUniversalExit = "\x1b%-12345X";

bool onlyLineEndsAndControlD(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\x04") == std::string_view::npos;
}

}  // namespace

void DocumentEnd::see(std::string_view bytes) {
  if (bytes.size() >= kKept) {
    tail_.assign(bytes.substr(bytes.size() - kKept));
    return;
  }
  const std::size_t overflow = tail_.size() + bytes.size();
  if (overflow > kKept) tail_.erase(0, overflow - kKept);
  tail_.append(bytes);
}

bool DocumentEnd::complete() const {
  const std::string_view tail = tail_;
  const std::size_t at = tail.rfind(kEndComment);
  if (at == std::string_view::npos) return false;
  // "%%EOF" starts its own line; the kept bytes may begin with it.
  if (at > 0 && tail[at - 1] != '\n' && tail[at - 1] != '\r') return false;
  std::string_view after = tail.substr(at + kEndComment.size());
  const std::size_t jclEnd = after.find(kUniversalExit);
  if (jclEnd != std::string_view::npos) after = after.substr(0, jclEnd);
  return onlyLineEndsAndControlD(after);
}
