// Finding job options, and the adjustment chain that stops at its first gap.
#include "QXUAfilterPSA.h"
#include "SetupBlock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Options {
 public:
  explicit Options(const char* text) { count_ = cupsParseOptions(text, 0, &options_); }
  ~Options() { cupsFreeOptions(count_, options_); }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  cups_option_t* get() const { return options_; }
  int count() const { return count_; }

 private:
  cups_option_t* options_ = nullptr;
  int count_ = 0;
};

TEST(GetCupsOptionValue, NamesIgnoreCaseValuesDoNot) {
  cups_option_t options[] = {{const_cast<char*>("QXDrumClean"), const_cast<char*>("True")},
                             {const_cast<char*>("qxdrumclean"), const_cast<char*>("false")},
                             {const_cast<char*>("Other"), const_cast<char*>("x")}};
  EXPECT_STREQ(getCupsOptionValue(options, 3, "QXDRUMCLEAN"), "True");
  EXPECT_STREQ(getCupsOptionValue(options, 3, "other"), "x");
  EXPECT_EQ(getCupsOptionValue(options, 3, "Missing"), nullptr);
  EXPECT_EQ(getCupsOptionValue(options, 2, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(options, 0, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(options, -1, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(nullptr, 3, "Other"), nullptr);
  EXPECT_EQ(getCupsOptionValue(options, 3, nullptr), nullptr);
}

TEST(AdjustmentChain, AGapMakesEveryLaterOptionAbsent) {
  const Options options("QXAdjMode=1 QXNoPrtAdj=false QXScaleAdjSimX1=99 QXWhiteAdjY=2");
  const auto values = lookUpAdjustmentValues(options.get(), options.count());
  EXPECT_STREQ(values.adjustMode(), "1");
  EXPECT_STREQ(values.noPrintAdjust(), "false");
  // QXAPResetAdj (third in the chain) is missing, so the present QXScaleAdjSimX1 is not taken.
  for (std::size_t i = 2; i < kAdjustmentChainLength; ++i) EXPECT_EQ(values.chain[i], nullptr) << i;
  EXPECT_FALSE(values.allPresent());
  // QXWhiteAdjY counts only together with QXWhiteAdjX.
  EXPECT_EQ(values.whiteY, nullptr);
  EXPECT_FALSE(values.whitePresent());
}

}  // namespace
