// Writing a whole buffer to a descriptor: a pipe takes it in pieces, a closed one refuses.
#include "common/WriteAll.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

namespace {

TEST(WriteAll, WritesEverythingAPipeTakesInPieces) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Four times a pipe's usual capacity: the writer blocks and resumes with short writes.
  std::string sent(256 * 1024, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(writeAll(ends[1], sent));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, sent);
}

TEST(WriteAll, GivesTheErrnoOfTheWriteThatFailed) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  const std::string bytes = "refused";
  EXPECT_EQ(writeAll(ends[1], bytes.data(), bytes.size()), EPIPE);
  EXPECT_FALSE(writeAll(ends[1], bytes));
  sigaction(SIGPIPE, &old, nullptr);
  close(ends[1]);
}

}  // namespace
