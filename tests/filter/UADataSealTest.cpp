// Sealing of the stored user-authentication value, on real key files in a temporary
// caches folder.

#include "filter/SafeText.h"
#include "filter/UADataSeal.h"
#include "filter/StoredUserAuth.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const StoredUAData kClear{"alice", "s3cret", "a4f2c1", "1"};

// A key and tokens sealed with it by the version that joined the fields with commas.
std::string earlierVersionKey() {
  std::string key;
  for (int i = 0; i < 32; ++i) key += static_cast<char>(i * 7 + 1);
  return key;
}
constexpr const char* kEarlierToken = "v1.0Pl4z4vR2fX_VKHb7UBax4yMeyTfzWgV4EQYXRV6O0ZvU_6N8rgHODbpPaQIsFyrVZs3RGsu";
// The value "carol,pa,ss,bf,1": account carol, password "pa,ss".
constexpr const char* kEarlierTokenWithComma =
    "v1.UCXRGIjERg1sAoJmNonsIdO4qwzHTbIE2HgycWpz_oiprZXPyhqWHtmk6i5gDlx-s0eY34AFEPQ";
// The value "erin,pw4,bf,1" of a user named "v2.alice": bound to what alice's "v2." tokens
// are bound to.
constexpr const char* kEarlierTokenOfLabelledUser =
    "v1.hAM9mRYD7UsGOcaMHyJ47R6B9ye9GD-uUMrz5ZuuQ9LpeIpe7RNuf4drXwf8QlUPcBJLpEc";

class UADataSealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "uadata-seal-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    caches = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(credentials(), fs::perms::owner_all, ec);
    fs::remove_all(caches, ec);
  }

  fs::path credentials() const { return fs::path(caches) / "Quorin" / "credentials"; }
  fs::path keyFile() const { return credentials() / "uadata.key"; }

  // The key the earlier tokens below were sealed with.
  void useEarlierVersionKey() const {
    fs::create_directories(credentials());
    fs::permissions(credentials(), fs::perms::owner_all, fs::perm_options::replace);
    {
      std::ofstream out(keyFile(), std::ios::binary);
      out << earlierVersionKey();
    }
    fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  }

  static mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  std::string caches;
};

TEST_F(UADataSealTest, RoundTripGivesOneStorableToken) {
  const auto token = sealUAData(kClear, "alice", caches);
  ASSERT_TRUE(token.has_value());
  ASSERT_TRUE(token->starts_with("v2."));
  EXPECT_TRUE(std::all_of(token->begin() + 3, token->end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  })) << *token;
  EXPECT_EQ(token->find("s3cret"), std::string::npos);
  // The scheduler must take it as one keyword and the PPD must stay readable.
  EXPECT_TRUE(formatPPDRequest("UAData" + std::string(30, 'u'), *token).has_value()) << *token;

  EXPECT_EQ(openUAData(*token, "alice", caches), kClear);
  // A fresh nonce per seal: the same value never gives the same token twice.
  EXPECT_NE(sealUAData(kClear, "alice", caches), token);
}

// Whatever a field holds, commas included, it comes back as it was, in its place.
TEST_F(UADataSealTest, FieldsRoundTripExactly) {
  const std::vector<StoredUAData> cases = {
      {"carol", "pa,ss", "bf", "1"},
      {"car,ol", ",pw,", "bf", "1"},
      {",", ",,", ",,,", ","},
      {"carol", "", "bf", "1"},
      {"", "", "", ""},
      {"caf\xC3\xA9 \"x\"", "p w\\=;", "0a0b", "0"},
  };
  for (const StoredUAData& fields : cases) {
    SCOPED_TRACE(fields.userName + "|" + fields.password);
    const auto token = sealUAData(fields, "alice", caches);
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(isSealedUAData(*token));
    EXPECT_EQ(openUAData(*token, "alice", caches), fields);
  }
}

// Tokens sealed by the earlier version keep opening, read as they always were.
TEST_F(UADataSealTest, EarlierTokensStillOpen) {
  useEarlierVersionKey();
  EXPECT_TRUE(isSealedUAData(kEarlierToken));
  EXPECT_EQ(openUAData(kEarlierToken, "alice", caches), (StoredUAData{"carol", "pw1", "bf", "1"}));
  EXPECT_EQ(openUAData(kEarlierTokenWithComma, "alice", caches), (StoredUAData{"carol", "pa", "ss", "bf"}));
  EXPECT_EQ(openUAData(kEarlierToken, "Alice", caches), std::nullopt);
}

// A token relabelled to the other version opens for nobody, above all not for the user
// whose name its own label makes of its user's ("v2." + "alice"), while every token
// still opens for the user it was sealed for, that user too.
TEST_F(UADataSealTest, RelabelledTokensOpenForNobody) {
  useEarlierVersionKey();
  const std::string ofAlice = *sealUAData(kClear, "alice", caches);
  const std::string ofLabelledUser = *sealUAData(kClear, "v2.alice", caches);
  auto relabelled = [](const std::string& token, char version) { return std::string(token).replace(1, 1, 1, version); };

  EXPECT_EQ(openUAData(ofAlice, "alice", caches), kClear);
  EXPECT_EQ(openUAData(ofLabelledUser, "v2.alice", caches), kClear);
  EXPECT_EQ(openUAData(kEarlierTokenOfLabelledUser, "v2.alice", caches), (StoredUAData{"erin", "pw4", "bf", "1"}));

  struct Case {
    const char* what;
    std::string token;
  };
  const std::vector<Case> cases = {
      {"alice's v2 token as v1", relabelled(ofAlice, '1')},
      {"v2.alice's v2 token as v1", relabelled(ofLabelledUser, '1')},
      {"v2.alice's v1 token as v2", relabelled(kEarlierTokenOfLabelledUser, '2')},
      {"earlier v1 token as v2", relabelled(kEarlierToken, '2')},
  };
  for (const Case& c : cases) {
    for (const char* user : {"alice", "v2.alice", "v1.alice", "v2.v2.alice", "v1.v2.alice"})
      EXPECT_EQ(openUAData(c.token, user, caches), std::nullopt) << c.what << " for " << user;
  }
}

TEST_F(UADataSealTest, KeyIsPrivateWhateverTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0222}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    fs::remove_all(fs::path(caches) / "Quorin");
    const mode_t old = ::umask(mask);
    const auto token = sealUAData(kClear, "alice", caches);
    ::umask(old);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(modeOf(credentials().parent_path()), 0755u);
    EXPECT_EQ(modeOf(credentials()), 0700u);
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_EQ(fs::file_size(keyFile()), 32u);
    EXPECT_EQ(std::distance(fs::directory_iterator(credentials()), fs::directory_iterator()), 1)
        << "the temporary key file was left behind";
    EXPECT_EQ(openUAData(*token, "alice", caches), kClear);
  }
}

TEST_F(UADataSealTest, WhatDoesNotOpenCountsAsAbsent) {
  const std::string token = *sealUAData(kClear, "alice", caches);
  std::string tampered = token;
  tampered[token.size() / 2] = tampered[token.size() / 2] == 'A' ? 'B' : 'A';
  std::string otherVersion = token;
  otherVersion[1] = '3';
  std::string relabelled = token;
  relabelled[1] = '1';

  struct Case {
    const char* what;
    std::string text;
    std::string user;
  };
  const std::vector<Case> cases = {
      {"other user", token, "bob"},
      {"user differing in case only", token, "Alice"},
      {"tampered", tampered, "alice"},
      {"truncated", token.substr(0, token.size() - 4), "alice"},
      {"padded", token + "=", "alice"},
      {"other version", otherVersion, "alice"},
      {"relabelled as the comma version", relabelled, "alice"},
      {"clear comma form", "alice,s3cret,a4f2c1,1", "alice"},
      {"prefix only", "v1.", "alice"},
      {"shorter than nonce and tag", "v1.AAAA", "alice"},
      {"not base64", "v1.!!!!!!!!", "alice"},
      {"empty", "", "alice"},
  };
  for (const Case& c : cases) EXPECT_EQ(openUAData(c.text, c.user, caches), std::nullopt) << c.what;
}

// Each value has exactly one spelling: a byte >= 0x80 in place of a base64 character, or a
// last character that differs only in bits the value does not use, never opens.
TEST_F(UADataSealTest, OnlyTheCanonicalSpellingOpens) {
  // libsodium 1.0.18 reads every byte >= 0x80 as '_', so the token must hold one.
  std::string token;
  for (int tries = 0; tries < 100 && token.find('_', 3) == std::string::npos; ++tries)
    token = *sealUAData(kClear, "alice", caches);
  ASSERT_NE(token.find('_', 3), std::string::npos);
  for (std::size_t at = 3; at < token.size(); ++at) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      std::string altered = token;
      altered[at] = static_cast<char>(byte);
      ASSERT_EQ(openUAData(altered, "alice", caches), std::nullopt) << "byte " << byte << " at " << at;
    }
  }
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  int opened = 0;
  for (const char last : alphabet) {
    std::string altered = token;
    altered.back() = last;
    if (openUAData(altered, "alice", caches)) ++opened;
  }
  EXPECT_EQ(opened, 1);
}

// Values stored in the clear by earlier versions read back as they are, even when the
// account name happens to begin like a token.
TEST_F(UADataSealTest, ClearValuesAreNotTakenForTokens) {
  const std::string token = *sealUAData(kClear, "alice", caches);
  EXPECT_TRUE(isSealedUAData(token));
  struct Case {
    const char* clear;
    StoredUAData fields;
  };
  const std::vector<Case> cases = {
      {"alice,s3cret,a4f2c1,1", kClear},
      {"v1.carol,pw1,0a0b,1", {"v1.carol", "pw1", "0a0b", "1"}},
      {"v2.,x", {"v2.", "x", "", ""}},
      // Read as before: empty fields skipped, a fifth field ignored.
      {",carol,,pw1,0a0b,1,extra", {"carol", "pw1", "0a0b", "1"}},
  };
  for (const Case& c : cases) {
    std::ostringstream status;
    EXPECT_FALSE(isSealedUAData(c.clear)) << c.clear;
    EXPECT_EQ(readStoredUAData(status, c.clear, "alice"), c.fields) << c.clear;
    EXPECT_EQ(status.str(), "") << c.clear;
  }
}

TEST_F(UADataSealTest, TokenOfAnotherKeyDoesNotOpen) {
  const std::string token = *sealUAData(kClear, "alice", caches);
  fs::remove(keyFile());
  ASSERT_TRUE(sealUAData({"x", "", "", ""}, "alice", caches).has_value());
  EXPECT_EQ(openUAData(token, "alice", caches), std::nullopt);
}

TEST_F(UADataSealTest, OpeningNeverCreatesAKey) {
  const std::string token = *sealUAData(kClear, "alice", caches);
  std::string other = caches + "/other";
  fs::create_directory(other);
  EXPECT_EQ(openUAData(token, "alice", other), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::path(other) / "Quorin"));
  EXPECT_EQ(sealUAData(kClear, "alice", caches + "/missing"), std::nullopt);
}

// Anyone who can reach the folder or the key file could read it or plant a key of their
// own, so neither sealing nor opening uses it, and nothing is repaired behind the admin's back;
// the problem names the path and the reason.
TEST_F(UADataSealTest, InsecureFolderOrKeyFileIsRefused) {
  const std::string token = *sealUAData(kClear, "alice", caches);
  const std::string keyBytes = [&] {
    std::ifstream in(keyFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  struct Case {
    const char* what;
    void (*spoil)(const fs::path& credentials, const fs::path& key);
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"folder group-readable", [](const fs::path& d, const fs::path&) { ::chmod(d.c_str(), 0750); },
       "/Quorin/credentials: others can reach it (it must be mode 0700)"},
      {"folder world-searchable", [](const fs::path& d, const fs::path&) { ::chmod(d.c_str(), 0701); },
       "/Quorin/credentials: others can reach it (it must be mode 0700)"},
      {"folder world-writable", [](const fs::path& d, const fs::path&) { ::chmod(d.c_str(), 0777); },
       "/Quorin/credentials: others can reach it (it must be mode 0700)"},
      {"key group-readable", [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0640); },
       "/Quorin/credentials/uadata.key: others can reach it (it must be mode 0600)"},
      {"key world-readable", [](const fs::path&, const fs::path& k) { ::chmod(k.c_str(), 0604); },
       "/Quorin/credentials/uadata.key: others can reach it (it must be mode 0600)"},
      {"key short", [](const fs::path&, const fs::path& k) { fs::resize_file(k, 31); },
       "/Quorin/credentials/uadata.key: it is not 32 bytes long"},
      {"key with a second link",
       [](const fs::path& d, const fs::path& k) { fs::create_hard_link(k, d.parent_path().parent_path() / "copy"); },
       "/Quorin/credentials/uadata.key: it has more than one link"},
      {"key a symlink",
       [](const fs::path& d, const fs::path& k) {
         fs::rename(k, d / "elsewhere");
         fs::create_symlink(d / "elsewhere", k);
       },
       "/Quorin/credentials/uadata.key: it is a link"},
      {"key a folder", [](const fs::path&, const fs::path& k) {
         fs::remove(k);
         fs::create_directory(k);
       },
       "/Quorin/credentials/uadata.key: it is not a plain file"},
      {"folder a symlink",
       [](const fs::path& d, const fs::path&) {
         fs::rename(d, d.parent_path() / "real");
         fs::create_directory_symlink(d.parent_path() / "real", d);
       },
       "/Quorin/credentials: it is a link"},
      {"manufacturer folder a symlink",
       [](const fs::path& d, const fs::path&) {
         const fs::path manufacturer = d.parent_path();
         fs::rename(manufacturer, manufacturer.parent_path() / "real");
         fs::create_directory_symlink(manufacturer.parent_path() / "real", manufacturer);
       },
       "/Quorin: it is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(fs::path(caches) / "Quorin");
    fs::create_directories(credentials());
    fs::permissions(credentials(), fs::perms::owner_all, fs::perm_options::replace);
    {
      std::ofstream out(keyFile(), std::ios::binary);
      out << keyBytes;
    }
    fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_EQ(openUAData(token, "alice", caches), kClear) << "the restored key must work";

    c.spoil(credentials(), keyFile());
    std::string problem;
    EXPECT_EQ(openUAData(token, "alice", caches, &problem), std::nullopt);
    EXPECT_EQ(problem, caches + c.problem);
    EXPECT_EQ(sealUAData(kClear, "alice", caches, &problem), std::nullopt);
    EXPECT_EQ(problem, caches + c.problem);
    fs::remove(fs::path(caches) / "copy");
    fs::remove_all(fs::path(caches) / "real");
  }
}

TEST_F(UADataSealTest, FolderOwnedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  const std::string token = *sealUAData(kClear, "alice", caches);
  ASSERT_EQ(::chown(credentials().c_str(), 65534, 65534), 0);
  std::string problem;
  EXPECT_EQ(openUAData(token, "alice", caches, &problem), std::nullopt);
  EXPECT_EQ(problem, credentials().string() + ": it is owned by another user");
  EXPECT_EQ(sealUAData(kClear, "alice", caches), std::nullopt);
  ASSERT_EQ(::chown(credentials().c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(keyFile().c_str(), 65534, 65534), 0);
  EXPECT_EQ(openUAData(token, "alice", caches, &problem), std::nullopt);
  EXPECT_EQ(problem, keyFile().string() + ": it is owned by another user");
}

// Racing first jobs must not end with different keys: every token sealed in the race
// opens with the one key left in place.
TEST_F(UADataSealTest, RacingFirstJobsShareOneKey) {
  int start[2];
  int results[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(results), 0);
  constexpr int kJobs = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kJobs; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      ::close(results[0]);
      char go = 0;
      while (::read(start[0], &go, 1) > 0) {
      }
      const auto token = sealUAData({"job" + std::to_string(i), "", "", ""}, "alice", caches);
      const std::string line = (token ? *token : std::string("none")) + "\n";
      const bool ok = ::write(results[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(results[1]);
  ::close(start[1]);  // releases every child at once

  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  ::close(results[0]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::istringstream lines(all);
  std::set<std::string> opened;
  for (std::string token; std::getline(lines, token);) {
    const auto clear = openUAData(token, "alice", caches);
    ASSERT_TRUE(clear.has_value()) << "token sealed with a key that lost the race: " << token;
    opened.insert(clear->userName);
  }
  EXPECT_EQ(opened.size(), static_cast<std::size_t>(kJobs));
  EXPECT_EQ(std::distance(fs::directory_iterator(credentials()), fs::directory_iterator()), 1);
}

}  // namespace
