/*
 * Checks that SummaryInfo keeps one value per exact, case-sensitive name; setting a name again
 * replaces its value but keeps the position where the name was first added.
 */
#include "printext/SummaryInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(SummaryInfo, HoldsOneValuePerNameInTheOrderNamesWereAdded) {
  printext::SummaryInfo summary;
  summary.set("Mode", "Office");
  summary.set("Saver", "On");
  summary.set("Mode", "Graphic");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(summary.entries(), (Entries{{"Mode", "Graphic"}, {"Saver", "On"}}));
  EXPECT_EQ(summary.find("Saver"), "On");
  EXPECT_FALSE(summary.find("saver"));
}

}  // namespace
