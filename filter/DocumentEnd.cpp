#include "DocumentEnd.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kEndComment = "%%EOF";
constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr std::string_view kPjlPrefix = "@PJL";
// The PJL command that hands the printer another document.
constexpr std::string_view kEnterLanguage = "ENTER";

bool endsLine(char c) { return c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Text a PJL line may hold: anything but control bytes, with tabs and the CR of a CR LF.
bool fitsPjlLine(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte != 0x7f) || c == '\t' || c == '\r';
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void DocumentEnd::see(std::string_view bytes) {
  if (bytes.empty()) return;
  std::size_t at = 0;
  // An "%%EOF" that began in the bytes seen before.
  if (!afterEnd_ && recentLength_ > 0) {
    char joint[kRecent + kEndComment.size() - 1];
    const std::size_t taken = std::min(bytes.size(), kEndComment.size() - 1);
    std::memcpy(joint, recent_.data(), recentLength_);
    std::memcpy(joint + recentLength_, bytes.data(), taken);
    const std::string_view seen(joint, recentLength_ + taken);
    const std::size_t first = recentLength_ == kRecent ? 1 : 0;
    for (std::size_t start = first; start < recentLength_ && start + kEndComment.size() <= seen.size(); ++start) {
      if (seen.substr(start, kEndComment.size()) != kEndComment) continue;
      if (start > 0 && !endsLine(seen[start - 1])) continue;
      afterEnd_ = true;
      part_ = Part::Between;
      atLineStart_ = false;
      at = start + kEndComment.size() - recentLength_;
      break;
    }
  }
  while (at < bytes.size()) at = afterEnd_ ? followEnd(bytes, at) : searchEnd(bytes, at);

  if (bytes.size() >= recent_.size()) {
    std::memcpy(recent_.data(), bytes.data() + bytes.size() - recent_.size(), recent_.size());
    recentLength_ = recent_.size();
    return;
  }
  const std::size_t kept = std::min(recentLength_, recent_.size() - bytes.size());
  std::memmove(recent_.data(), recent_.data() + recentLength_ - kept, kept);
  std::memcpy(recent_.data() + kept, bytes.data(), bytes.size());
  recentLength_ = kept + bytes.size();
}

// Looks for the next "%%EOF" that starts a line; where to go on from.
std::size_t DocumentEnd::searchEnd(std::string_view bytes, std::size_t from) {
  while (from < bytes.size()) {
    // memchr is the fastest search libc has; '%' is rare enough in page descriptions.
    const void* hit = std::memchr(bytes.data() + from, kEndComment[0], bytes.size() - from);
    if (hit == nullptr) return bytes.size();
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    if (bytes.substr(at, kEndComment.size()) != kEndComment) {
      // A start of "%%EOF" at the end of these bytes is found with the next ones.
      from = at + 1;
      continue;
    }
    const bool lineStart =
        at > 0 ? endsLine(bytes[at - 1]) : recentLength_ == 0 || endsLine(recent_[recentLength_ - 1]);
    if (lineStart) {
      afterEnd_ = true;
      part_ = Part::Between;
      atLineStart_ = false;
      return at + kEndComment.size();
    }
    from = at + 1;
  }
  return bytes.size();
}

// Follows what comes after "%%EOF"; on a byte that may not be there, gives the end up and
// returns that byte's position, where the search goes on.
std::size_t DocumentEnd::followEnd(std::string_view bytes, std::size_t from) {
  for (std::size_t at = from; at < bytes.size(); ++at) {
    const char c = bytes[at];
    bool fits = true;
    switch (part_) {
      case Part::Between:
        if (endsLine(c)) {
          atLineStart_ = true;
        } else if (isBlank(c) || c == '\x04') {
          atLineStart_ = false;
        } else if (c == kUniversalExit[0]) {
          part_ = Part::Exit;
          exitMatched_ = 1;
        } else if (c == kPjlPrefix[0] && atLineStart_) {
          part_ = Part::PjlPrefix;
          pjlMatched_ = 1;
        } else {
          fits = false;
        }
        break;
      case Part::Exit:
        fits = c == kUniversalExit[exitMatched_];
        if (fits && ++exitMatched_ == kUniversalExit.size()) {
          part_ = Part::Between;
          atLineStart_ = true;  // a PJL part's first line follows the exit directly
        }
        break;
      case Part::PjlPrefix:
        if (pjlMatched_ < kPjlPrefix.size()) {
          fits = c == kPjlPrefix[pjlMatched_++];
        } else if (c == '\n') {
          part_ = Part::Between;
          atLineStart_ = true;
        } else {
          fits = isBlank(c) || c == '\r';
          part_ = Part::PjlCommand;
          wordLength_ = 0;
        }
        break;
      case Part::PjlCommand:
      case Part::PjlRest:
        if (c == '\n') {
          fits = pjlCommandAllowed();
          part_ = Part::Between;
          atLineStart_ = true;
        } else if (!fitsPjlLine(c)) {
          fits = false;
        } else if (part_ == Part::PjlCommand) {
          fits = readCommand(c);
        }
        break;
    }
    if (!fits) {
      afterEnd_ = false;
      return at;
    }
  }
  return bytes.size();
}

// The next byte of a PJL line's command word; false when the word is one that may not be
// in a document's end.
bool DocumentEnd::readCommand(char c) {
  if (!isBlank(c) && c != '\r') {
    if (wordLength_ < word_.size()) word_[wordLength_++] = upper(c);
    return true;
  }
  if (wordLength_ > 0) part_ = Part::PjlRest;
  return pjlCommandAllowed();
}

bool DocumentEnd::pjlCommandAllowed() const {
  return std::string_view(word_.data(), wordLength_) != kEnterLanguage;
}
