#pragma once
// Runs filter code in-process with descriptors 0, 1 and 2 on fresh memory files, as a
// filter started by CUPS has them on pipes, and collects what it wrote.

#include <functional>
#include <string>
#include <string_view>

struct StreamsRun {
  int status = 0;
  std::string out;
  std::string err;
};

// body's return value becomes status; input is what standard input holds. The stdio
// streams are flushed and reset around the call, so runs do not leak into each other.
StreamsRun runOnMemoryStreams(std::string_view input, const std::function<int()>& body);
