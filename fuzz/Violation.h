#pragma once
// How a harness reports a broken promise: a message on the real standard error, then
// abort(), which libFuzzer turns into a finding with the input saved.

#include <string>
#include <string_view>

// Call first in LLVMFuzzerInitialize. The harnesses point descriptors 1 and 2 at memory
// files while filter code runs; this keeps libFuzzer's and the sanitizers' reports, and
// the harness's own, on the real standard error (by adding -close_fd_mask=3 unless the
// command line chooses a mask itself).
void keepFuzzerOutputVisible(int* argc, char*** argv);

[[noreturn]] void reportViolation(std::string_view rule, std::string_view offendingText);

inline void require(bool holds, std::string_view rule, std::string_view offendingText = {}) {
  if (!holds) reportViolation(rule, offendingText);
}

// The text with every byte outside printable ASCII written as \xNN, for messages.
std::string shownBytes(std::string_view text);
