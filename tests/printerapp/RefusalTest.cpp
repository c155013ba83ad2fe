// A job the printer cannot print as asked is refused when it is submitted (or validated),
// over IPP as any client sends it: a value that is not one of the PPD's choices, and a
// combination its constraints forbid. The answer names the option; no job is made and
// nothing reaches the device.

#include <gtest/gtest.h>
#include <unistd.h>

#include "PrinterAppServer.h"

namespace {

const std::string kPrinter = "Quorin";

struct Refused {
  std::string name;
  IppAttributes attributes;
  std::vector<std::string> named;  // what the status message and the unsupported attributes name
};

const std::vector<Refused> kRefused = {
    {"NotAChoice", {keyword("qx-control", "bogus")}, {"qx-control"}},
    {"ForbiddenCombination", {keyword("qx-control", "graph"), keyword("qx-output-mode", "true")},
     {"qx-control", "qx-output-mode"}},
};

struct Operation {
  std::string name;
  ipp_op_t operation;
};

const std::vector<Operation> kOperations = {
    {"PrintJob", IPP_OP_PRINT_JOB}, {"CreateJob", IPP_OP_CREATE_JOB}, {"ValidateJob", IPP_OP_VALIDATE_JOB}};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

class Refusal : public ::testing::TestWithParam<std::tuple<Operation, Refused>> {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    app = PrinterAppServer::start({}, startError);
    if (!app) return;
    app->addPrinter(kPrinter, startError);
    startError += makeDocuments(app->file(""));
  }

  static void TearDownTestSuite() {
    if (app) {
      std::string why;
      EXPECT_TRUE(app->shutdown(why)) << why;
    }
    app.reset();
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the application runs its filters as lp and needs root";
    ASSERT_TRUE(app && startError.empty()) << startError;
  }

  static inline std::unique_ptr<PrinterAppServer> app;
  static inline std::string startError;
};

TEST_P(Refusal, IsAnsweredNamingTheOptionAndMakesNoJob) {
  const auto& [operation, refused] = GetParam();
  const std::string jobName = "refused-" + operation.name + "-" + refused.name;
  const IppAnswer answer = app->printJob(kPrinter, "alice", jobName, app->file("pages.pdf"), "application/pdf",
                                         refused.attributes, operation.operation);
  EXPECT_EQ(answer.status, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES) << ippErrorString(answer.status);
  EXPECT_EQ(answer.jobId, 0);
  for (const std::string& name : refused.named) EXPECT_NE(answer.message.find(name), std::string::npos) << answer.message;
  ASSERT_FALSE(answer.unsupported.empty());
  EXPECT_NE(std::find(refused.named.begin(), refused.named.end(), answer.unsupported.front()), refused.named.end())
      << answer.unsupported.front();

  EXPECT_EQ(app->jobIds(kPrinter), std::optional(std::vector<int>{}));
  EXPECT_EQ(app->deviceFiles(kPrinter), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Operations, Refusal,
                         ::testing::Combine(::testing::ValuesIn(kOperations), ::testing::ValuesIn(kRefused)),
                         [](const auto& test) {
                           return std::get<0>(test.param).name + "_" + std::get<1>(test.param).name;
                         });

// Each value alone is fine: it is the combination that is refused.
TEST_F(Refusal, EachValueOfTheCombinationAloneIsValid) {
  for (const IppAttribute& alone : {keyword("qx-control", "graph"), keyword("qx-output-mode", "true")}) {
    const IppAnswer answer =
        app->printJob(kPrinter, "alice", "valid-" + alone.name, "", "application/pdf", {alone}, IPP_OP_VALIDATE_JOB);
    EXPECT_EQ(answer.status, IPP_STATUS_OK) << alone.name << ": " << answer.message;
  }
}

}  // namespace
