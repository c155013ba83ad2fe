/*
 * Reports a broken promise by writing the rule and an escaped excerpt to a saved copy of standard
 * error, then aborting. keepFuzzerOutputVisible must run first to take that copy; until then
 * reports go to descriptor 2.
 */
#include "Violation.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A copy of standard error taken before libFuzzer or a harness moves descriptor 2.
int reportDescriptor = STDERR_FILENO;

constexpr std::size_t kShownBytes = 600;

}  // namespace

void keepFuzzerOutputVisible(int* argc, char*** argv) {
  const int copy = ::dup(STDERR_FILENO);
  if (copy >= 0) reportDescriptor = copy;
  // A -close_fd_mask already on the command line is kept as given, and no mask is added.
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-close_fd_mask=", 15) == 0) return;
  // libFuzzer reads its flags after LLVMFuzzerInitialize, from the argv left here.
  static std::vector<char*> withMask;
  // Both are static because libFuzzer uses argv after this returns; the mask goes right after the
  // program name.
  static char mask[] = "-close_fd_mask=3";
  withMask.assign(*argv, *argv + *argc);
  withMask.insert(withMask.begin() + 1, mask);
  withMask.push_back(nullptr);
  *argv = withMask.data();
  *argc += 1;
}

std::string shownBytes(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslash is escaped too, so a literal \x41 in the text cannot pass for an escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  if (text.size() > kShownBytes) shown += "...";
  return shown;
}

void reportViolation(std::string_view rule, std::string_view offendingText) {
  const std::string message =
      "\n==== broken promise: " + std::string(rule) + "\n==== text: \"" + shownBytes(offendingText) + "\"\n";
  [[maybe_unused]] const auto written = ::write(reportDescriptor, message.data(), message.size());
  std::abort();
}
