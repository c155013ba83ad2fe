// A user's print secrets: kept on the "My Print Secrets" page behind the user's login,
// given to jobfilter for that user's jobs, and found nowhere but in what the printer gets:
// not in the jobs' attributes, the log (info level, as the service runs), the spool, the state or the PPD
// copies. Passwords sent with a job are refused, and the user's jobs need the login.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PrinterAppServer.h"

namespace fs = std::filesystem;

namespace {

const std::string kPrinter = "Quorin";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string randomWord(std::size_t length) {
  static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string word;
  for (std::size_t i = 0; i < length; ++i)
    word += kAlphabet[static_cast<unsigned char>(random.get()) % (sizeof kAlphabet - 1)];
  return word;
}

std::string formEncoded(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    text += (text.empty() ? "" : "&") + name + "=";
    for (const unsigned char c : value) {
      if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
        text += static_cast<char>(c);
      } else {
        std::array<char, 4> escaped{};
        std::snprintf(escaped.data(), escaped.size(), "%%%02X", c);
        text += escaped.data();
      }
    }
  }
  return text;
}

struct WebAnswer {
  http_status_t status = HTTP_STATUS_ERROR;
  std::string body;
};

// A page of the application as a browser asks for it, logged in with HTTP Basic; a form
// is POSTed when given, and the browser's languages sent when given.
WebAnswer webPage(const PrinterAppServer& app, const std::string& path, const Login& login,
                  const std::string& form = "", const std::string& languages = "") {
  WebAnswer answer;
  http_t* http = httpConnect2("127.0.0.1", app.port(), nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000,
                              nullptr);
  if (http == nullptr) return answer;
  const std::string pair = login.user + ":" + login.password;
  std::array<char, 512> encoded{};
  httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), pair.c_str(), static_cast<int>(pair.size()));
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_AUTHORIZATION, (std::string("Basic ") + encoded.data()).c_str());
  if (!languages.empty()) httpSetField(http, HTTP_FIELD_ACCEPT_LANGUAGE, languages.c_str());
  bool sent = false;
  if (form.empty()) {
    sent = httpGet(http, path.c_str()) == 0;
  } else {
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
    httpSetLength(http, form.size());
    sent = httpPost(http, path.c_str()) == 0 && httpWrite2(http, form.data(), form.size()) == static_cast<ssize_t>(form.size());
  }
  if (sent) {
    http_status_t status;
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    answer.status = status;
    std::array<char, 8192> buffer{};
    for (ssize_t n; (n = httpRead2(http, buffer.data(), buffer.size())) > 0;)
      answer.body.append(buffer.data(), static_cast<std::size_t>(n));
  }
  httpClose(http);
  return answer;
}

// The value of the page's hidden "session" field, which a form must send back.
std::string sessionField(const std::string& page) {
  const std::string key = "name=\"session\" value=\"";
  const std::size_t at = page.find(key);
  if (at == std::string::npos) return "";
  const std::size_t end = page.find('"', at + key.size());
  return page.substr(at + key.size(), end - at - key.size());
}

// Every attribute of the job as ippAttributeString writes it, asked over TCP as a client
// does, logged in or not.
std::string jobAttributesText(const PrinterAppServer& app, int jobId, const std::string& user,
                              const std::optional<Login>& login, ipp_status_t& status) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, app.printerUri(kPrinter).c_str());
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  ipp_t* response = app.send(request, "/ipp/print/" + kPrinter, "", login);
  status = response != nullptr ? ippGetStatusCode(response) : cupsLastError();
  std::string text;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
    std::array<char, 8192> value{};
    ippAttributeString(a, value.data(), value.size());
    text += std::string(ippGetName(a) != nullptr ? ippGetName(a) : "") + "=" + value.data() + "\n";
  }
  ippDelete(response);
  return text;
}

// The lines of text that hold part, each cut to its first 200 characters.
std::string linesHolding(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  std::string holding;
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) holding += line.substr(0, 200) + "\n";
  return holding;
}

// The files below folder that hold text, by path, leaving out the ones named.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& text,
                                      const std::vector<std::string>& leftOut) {
  std::vector<std::string> holding;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    if (std::find(leftOut.begin(), leftOut.end(), path) != leftOut.end()) continue;
    if (readFile(path).find(text) != std::string::npos) holding.push_back(path);
  }
  return holding;
}

class Secrets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    account = ThrowawayAdministrator::make(startError);
    if (!account) return;
    // The account is not an administrator: what it sees of its jobs it sees as their owner.
    // At log level debug PAPPL writes every request's attributes to the log before the
    // application sees them (a refused password too); the service runs at info.
    app = PrinterAppServer::start({.options = {"auth-service=login", "admin-group=root", "log-level=info"}},
                                  startError);
    if (!app || !app->addPrinter(kPrinter, startError)) return;
    startError = makeDocuments(app->file(""));
    if (!startError.empty()) return;

    const WebAnswer page = webPage(*app, "/secrets", account->login());
    const std::string session = sessionField(page.body);
    if (page.status != HTTP_STATUS_OK || session.empty()) {
      startError = "the secrets page: HTTP " + std::to_string(page.status) + "\n" + page.body;
      return;
    }
    const WebAnswer saved = webPage(*app, "/secrets", account->login(),
                                    formEncoded({{"session", session},
                                                 {"account", accountName},
                                                 {"account-password", canary},
                                                 {"secure-password", secureCanary}}));
    if (saved.status != HTTP_STATUS_OK || saved.body.find("Saved.") == std::string::npos)
      startError = "saving the secrets: HTTP " + std::to_string(saved.status) + "\n" + saved.body;
  }

  static void TearDownTestSuite() {
    if (app) {
      std::string why;
      EXPECT_TRUE(app->shutdown(why)) << why;
    }
    app.reset();
    account.reset();
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the application runs its filters as lp and accounts need root";
    ASSERT_TRUE(app && startError.empty()) << startError;
  }

  const Login& login() const { return account->login(); }

  static inline std::unique_ptr<ThrowawayAdministrator> account;
  static inline std::unique_ptr<PrinterAppServer> app;
  static inline std::string startError;
  static inline const std::string accountName = "acct" + randomWord(6);
  static inline const std::string canary = "Canary" + randomWord(20);
  static inline const std::string secureCanary = "Secure" + randomWord(20);
};

TEST_F(Secrets, ThePageShowsOnlyThatTheyAreKept) {
  const WebAnswer page = webPage(*app, "/secrets", login());
  ASSERT_EQ(page.status, HTTP_STATUS_OK);
  EXPECT_EQ(page.body.find(canary), std::string::npos);
  EXPECT_EQ(page.body.find(secureCanary), std::string::npos);
  EXPECT_EQ(page.body.find(accountName), std::string::npos);
  EXPECT_NE(page.body.find("Kept"), std::string::npos) << page.body;

  const WebAnswer wrong = webPage(*app, "/secrets", {login().user, login().password + "x"});
  EXPECT_EQ(wrong.status, HTTP_STATUS_UNAUTHORIZED);
}

TEST_F(Secrets, ThePageSpeaksTheLanguageTheBrowserPrefersOfEnglishAndJapanese) {
  const struct {
    const char* languages;
    const char* title;
  } cases[] = {
      {"ja-JP,en;q=0.5", "印刷用の秘密情報"},
      {"de-DE,ja;q=0.5,en;q=0.4", "印刷用の秘密情報"},
      {"en-GB,ja;q=0.5", "My Print Secrets"},
      {"fr", "My Print Secrets"},
  };
  for (const auto& [languages, title] : cases) {
    const WebAnswer page = webPage(*app, "/secrets", login(), "", languages);
    ASSERT_EQ(page.status, HTTP_STATUS_OK) << languages;
    EXPECT_NE(page.body.find(std::string("<h1 class=\"title\">") + title + "</h1>"), std::string::npos)
        << languages << "\n" << page.body;
  }
}

TEST_F(Secrets, TheKeptPasswordReachesOnlyThePrinter) {
  const std::string jobName = "with-user-auth";
  const IppAnswer answer = app->printJob(kPrinter, login().user, jobName, app->file("pages.pdf"), "application/pdf",
                                         {keyword("qx-use-user-auth", "1")}, IPP_OP_PRINT_JOB, login());
  ASSERT_EQ(answer.status, IPP_STATUS_OK) << answer.message;
  const JobEnd end = app->waitForJob(kPrinter, answer.jobId);
  ASSERT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  const auto output = app->deviceOutput(kPrinter, jobName);
  ASSERT_TRUE(output.has_value());
  EXPECT_NE(output->find("@PJL ZUBACCESSCONTROL ACCOUNT=\"" + accountName + "\" PASSWORD=\"" + canary + "\""),
            std::string::npos)
      << "the device got no user authentication with the kept password";
  EXPECT_EQ(output->find(secureCanary), std::string::npos) << "secure printing was not asked for";

  // Another user may be shown the job or turned away; the owner is shown all of it.
  struct Viewer {
    std::string name;
    std::string user;
    std::optional<Login> login;
    bool isOwner;
  };
  const std::vector<Viewer> viewers = {{"AnotherUser", "mallory", std::nullopt, false},
                                       {"Owner", login().user, login(), true}};
  for (const Viewer& viewer : viewers) {
    SCOPED_TRACE(viewer.name);
    ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
    const std::string attributes = jobAttributesText(*app, answer.jobId, viewer.user, viewer.login, status);
    if (viewer.isOwner) {
      EXPECT_EQ(status, IPP_STATUS_OK) << attributes;
      EXPECT_NE(attributes.find("job-state="), std::string::npos) << attributes;
    }
    for (const std::string& secret : {canary, secureCanary, accountName})
      EXPECT_EQ(attributes.find(secret), std::string::npos) << attributes;
  }

  // The store itself is the one place the application keeps them; jobfilter may keep its
  // own sealed form in the PPD copy, never the password as typed.
  const std::vector<std::string> store = {app->stateDirectory() + "/secrets/" + login().user};
  for (const std::string& secret : {canary, secureCanary}) {
    EXPECT_EQ(linesHolding(app->log(), secret), "") << "the log holds a password";
    EXPECT_EQ(filesHolding(app->stateDirectory(), secret, store), std::vector<std::string>{})
        << "state, spool or PPD copies hold a password";
    EXPECT_EQ(readFile(app->file("server.out")).find(secret), std::string::npos);
  }
}

TEST_F(Secrets, PasswordsSentWithAJobAreRefusedAndNotLogged) {
  struct Sent {
    std::string name;
    ipp_tag_t group;
    ipp_tag_t tag;
  };
  const std::vector<Sent> sent = {
      {"QXUAPassword", IPP_TAG_JOB, IPP_TAG_NAME},
      {"job-password", IPP_TAG_OPERATION, IPP_TAG_STRING},
      {"com.corvalt.print.SecurePrint.Password", IPP_TAG_JOB, IPP_TAG_NAME},
  };
  for (const Sent& attribute : sent) {
    SCOPED_TRACE(attribute.name);
    const std::string password = "Sent" + randomWord(20);
    for (const ipp_op_t operation : {IPP_OP_PRINT_JOB, IPP_OP_VALIDATE_JOB}) {
      ipp_t* request = ippNewRequest(operation);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, app->printerUri(kPrinter).c_str());
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bob");
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "sends-a-password");
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
      if (attribute.tag == IPP_TAG_STRING)
        ippAddOctetString(request, attribute.group, attribute.name.c_str(), password.data(),
                          static_cast<int>(password.size()));
      else
        ippAddString(request, attribute.group, attribute.tag, attribute.name.c_str(), nullptr, password.c_str());
      ipp_t* response = app->send(request, "/ipp/print/" + kPrinter,
                                  operation == IPP_OP_PRINT_JOB ? app->file("pages.pdf") : "");
      ASSERT_NE(response, nullptr) << cupsLastErrorString();
      EXPECT_EQ(ippGetStatusCode(response), IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES) << ippOpString(operation);
      ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
      EXPECT_NE(std::string(message != nullptr ? ippGetString(message, 0, nullptr) : "").find(attribute.name),
                std::string::npos);
      EXPECT_EQ(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), nullptr);
      ippDelete(response);
    }
    EXPECT_EQ(linesHolding(app->log(), password), "") << "the log holds the password sent";
    EXPECT_EQ(filesHolding(app->stateDirectory(), password, {}), std::vector<std::string>{});
  }
  EXPECT_FALSE(app->deviceOutput(kPrinter, "sends-a-password").has_value());
}

TEST_F(Secrets, TheUsersJobsNeedTheLogin) {
  const auto before = app->jobIds(kPrinter);
  ASSERT_TRUE(before.has_value());
  struct Attempt {
    std::string name;
    std::optional<Login> login;
  };
  const std::vector<Attempt> attempts = {{"WithoutLogin", std::nullopt},
                                         {"WrongPassword", Login{login().user, login().password + "x"}}};
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    const IppAnswer answer = app->printJob(kPrinter, login().user, "without-login-" + attempt.name,
                                           app->file("pages.pdf"), "application/pdf",
                                           {keyword("qx-use-user-auth", "1")}, IPP_OP_PRINT_JOB, attempt.login);
    // libcups's status for an HTTP 401 it has no password to answer with.
    EXPECT_EQ(answer.status, IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED)
        << ippErrorString(answer.status) << ": " << answer.message;
    EXPECT_EQ(answer.jobId, 0);
  }
  EXPECT_EQ(app->jobIds(kPrinter), before) << "a job was made without the login";
  for (const Attempt& attempt : attempts)
    EXPECT_FALSE(app->deviceOutput(kPrinter, "without-login-" + attempt.name).has_value());
}

}  // namespace
