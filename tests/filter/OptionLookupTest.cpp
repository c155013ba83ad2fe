// Finding job options, and the adjustment chain that stops at its first gap.
#include "filter/OptionValue.h"
#include "filter/SetupBlock.h"
#include "common/CupsOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Tests two parts of job-option handling. The first is getCupsOptionValue, which finds an option
// by case-insensitive name within the first count entries. The second is the adjustment lookup,
// which reads values in a fixed chain order and stops at the first missing name. adjustmentsOf
// feeds that lookup from a parsed CupsOptions list, and writeAdjustmentPPDRequests turns the
// collected values into one PPD status line.
AdjustmentValues adjustmentsOf(const CupsOptions& options) {
  return lookUpAdjustmentValues(
      [&options](const char* name) { return getCupsOptionValue(options.list, options.count, name); });
}

TEST(GetCupsOptionValue, NamesIgnoreCaseValuesDoNot) {
  // The first two entries differ only in case, so getting "True" on the next lookup shows that the
  // earliest match wins.
  cups_option_t options[] = {{const_cast<char*>("QXDrumClean"), const_cast<char*>("True")},
                             {const_cast<char*>("qxdrumclean"), const_cast<char*>("false")},
                             {const_cast<char*>("Other"), const_cast<char*>("x")}};
  EXPECT_STREQ(getCupsOptionValue(options, 3, "QXDRUMCLEAN"), "True");
  EXPECT_STREQ(getCupsOptionValue(options, 3, "other"), "x");
  EXPECT_EQ(getCupsOptionValue(options, 3, "Missing"), nullptr);
  // A count of 2 hides the third entry, so only the first count entries are searched.
  EXPECT_EQ(getCupsOptionValue(options, 2, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(options, 0, "Other"), nullptr);
  // A negative count, a null list and a null name each give nullptr.
  EXPECT_EQ(getCupsOptionValue(options, -1, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(nullptr, 3, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(options, 3, nullptr), nullptr);
}

TEST(AdjustmentChain, AGapMakesEveryLaterOptionAbsent) {
  // The chain is read in order: mode, then the no-print flag, then the reset option, then the path
  // values.
  const CupsOptions options("QXAdjMode=1 QXNoPrtAdj=false QXScaleAdjSimX1=99 QXWhiteAdjY=2");
  const auto values = adjustmentsOf(options);
  EXPECT_STREQ(values.adjustMode(), "1");
  EXPECT_STREQ(values.noPrintAdjust(), "false");
  // QXAPResetAdj (third in the chain) is missing, so the present QXScaleAdjSimX1 is not taken.
  for (std::size_t i = 2; i < kAdjustmentChainLength; ++i) EXPECT_EQ(values.chain[i], nullptr) << i;
  EXPECT_FALSE(values.allPresent());
  // QXWhiteAdjY counts only together with QXWhiteAdjX.
  EXPECT_EQ(values.whiteY, nullptr);
  EXPECT_FALSE(values.whitePresent());
}

// The stored list keeps one field per value, empty ones included: 27 values, 26 commas.
TEST(AdjustmentChain, StoredListKeepsEveryFieldWhateverIsEmpty) {
  const std::string names[] = {"QXAdjMode",        "QXNoPrtAdj",       "QXAPResetAdj",     "QXScaleAdjSimX1",
                               "QXScaleAdjSimY1",  "QXPosAdjSimX1",    "QXPosAdjSimY1",    "QXSkewAdjSim1",
                               "QXScaleAdjDupLX1", "QXScaleAdjDupLY1", "QXPosAdjDupLX1",   "QXPosAdjDupLY1",
                               "QXSkewAdjDupL1",   "QXScaleAdjDupLX2", "QXScaleAdjDupLY2", "QXPosAdjDupLX2",
                               "QXPosAdjDupLY2",   "QXSkewAdjDupL2",   "QXScaleAdjDupSX1", "QXScaleAdjDupSY1",
                               "QXPosAdjDupSX1",   "QXPosAdjDupSY1",   "QXSkewAdjDupS1",   "QXScaleAdjDupSX2",
                               "QXScaleAdjDupSY2", "QXPosAdjDupSX2",   "QXPosAdjDupSY2",   "QXSkewAdjDupS2"};
  struct Case {
    std::string mode, reset, firstPath, lastPath;
    std::string expected;
  };
  const std::string middle = ",3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,";
  // Each expected line holds the mode, then the 25 path values, then the reset flag last;
  // QXNoPrtAdj is not written. Empty values still appear as empty fields, so an empty option does
  // not end the chain.
  const Case cases[] = {
      {"1", "true", "2", "26", "1,2" + middle + "26,true"},
      {"", "true", "2", "26", ",2" + middle + "26,true"},
      {"1", "", "2", "26", "1,2" + middle + "26,"},
      {"", "true", "", "", "," + middle + ",true"},
  };
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < std::size(names); ++i) {
      // Each path name gets its index minus one, so index 4 gives 3 and index 26 gives 25,
      // matching middle. At index 0 the unsigned subtraction wraps, but the mode value replaces
      // it.
      std::string value = std::to_string(i - 1);
      if (i == 0) value = c.mode;
      if (i == 1) value = "false";
      if (i == 2) value = c.reset;
      if (i == 3) value = c.firstPath;
      if (i == 27) value = c.lastPath;
      // Values are single-quoted so an empty one is still written as name=''.
      text += names[i] + "='" + value + "' ";
    }
    const CupsOptions options(text.c_str());
    std::ostringstream status;
    writeAdjustmentPPDRequests(status, adjustmentsOf(options), "u");
    // The whole output is a single PPD:PosAdju= line ended by a newline.
    EXPECT_EQ(status.str(), "PPD:PosAdju=" + c.expected + "\n") << text;
  }
}

}  // namespace
