// The summary lines for the stored choices: which options are listed, in
// which order, with which texts.
#include <gtest/gtest.h>

#include "PanelHarness.h"
#include "bundle/Bundle.h"

namespace {

using namespace panelharness;

class Summary : public PanelTest {
 protected:
  std::vector<std::string> labels() {
    std::vector<std::string> result;
    for (const auto& [label, value] : summary()) result.push_back(label);
    return result;
  }
};

const std::vector<std::string> kMain = {"Color Mode", "Toner Saving", "Black Toner Saving",
                                        "Custom Calibration"};
const std::vector<std::string> kAdvanced = {"Always Use Printer Halftone", "Black Overprint",
                                            "Optimized Grayscale Halftone", "Color Separation"};

std::vector<std::string> mainThen(std::vector<std::string> middle) {
  std::vector<std::string> all = kMain;
  all.insert(all.end(), middle.begin(), middle.end());
  all.insert(all.end(), kAdvanced.begin(), kAdvanced.end());
  return all;
}

TEST_F(Summary, ListsTheOptionsTheColorModeAndTaskUse) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> marks;
    std::vector<std::string> labels;
  };
  const std::vector<std::string> matchingTail = {"Printer Output Profile", "Rendering Intent",
                                                 "Color Matching Precision",
                                                 "Graphic Pro Black Finish", "Pure Black Text"};
  const auto graph = [&](std::vector<std::string> head, bool intent = true) {
    head.insert(head.begin(), "Color Matching Task");
    for (const std::string& label : matchingTail)
      if (intent || label != "Rendering Intent") head.push_back(label);
    return mainThen(head);
  };
  const std::vector<Case> cases = {
      {"office",
       {{"QXControl", "Office"}},
       mainThen({"RGB Color Setting", "RGB User Color", "Color Simulation",
                 "Office Color Black Finish"})},
      {"graphic pro, ICC profile, CMYK input",
       {{"QXControl", "Graph"}, {"QXOutProfile", "Plain"}},
       graph({"RGB Source Profile", "CMYK Source", "CMYK Input Profile", "Preserve Black"})},
      {"graphic pro, ICC profile, CMYK link, automatic output",
       {{"QXControl", "Graph"}, {"QXCMYKProfile", "Link"}, {"QXOutProfile", "Auto"}},
       graph({"RGB Source Profile", "CMYK Source", "CMYK Link Profile"}, false)},
      {"graphic pro, press simulation",
       {{"QXControl", "Graph"}, {"QXColorICMS", "PrintSim"}, {"QXOutProfile", "Coated"}},
       graph({"RGB Source Profile", "Simulation Target Profile", "Preserve Black"})},
      {"graphic pro, create profile",
       {{"QXControl", "Graph"}, {"QXColorICMS", "CreatPro"}},
       mainThen({"Color Matching Task"})},
      {"graphic pro, application matching",
       {{"QXControl", "Graph"}, {"QXColorICMS", "MatAPI"}},
       mainThen({"Color Matching Task"})},
      {"auto colour", {{"QXControl", "Auto"}}, mainThen({})},
      {"grayscale", {{"QXControl", "Gray"}}, mainThen({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(create(PpdText::base()));
    for (const auto& [option, choice] : c.marks) mark(option, choice);
    ASSERT_TRUE(panel().restoreValuesAndReturnError(nullptr));
    EXPECT_EQ(labels(), c.labels);
  }
}

TEST_F(Summary, ACMYKKindThatIsNeitherInputNorLinkListsTheSourceOnly) {
  ASSERT_TRUE(create(PpdText::base().replace(
      "QXCMYKProfile", optionBlock("QXCMYKProfile", "None", {{"Input", "Input Profile"},
                                                            {"Link", "Device Link"},
                                                            {"None", "No CMYK Profile"}}))));
  mark("QXControl", "Graph");
  ASSERT_TRUE(panel().restoreValuesAndReturnError(nullptr));
  EXPECT_EQ(labels(), mainThen({"Color Matching Task", "RGB Source Profile", "CMYK Source",
                                "Printer Output Profile", "Color Matching Precision",
                                "Graphic Pro Black Finish", "Pure Black Text"}));
  EXPECT_EQ(summaryValue("CMYK Source"), "No CMYK Profile");
}

TEST_F(Summary, AModeThatDiffersInCaseIsNeitherOfficeNorGraph) {
  ASSERT_TRUE(create(PpdText::base()));
  panel().PPDOptionKeyValueDidChange("QXControl", "office");
  EXPECT_EQ(labels(), mainThen({}));
}

TEST_F(Summary, GatedAndUndecodableRowsAreLeftOut) {
  ASSERT_TRUE(create(PpdText::example()));  // two toner-saving choices
  EXPECT_FALSE(summaryValue("Black Toner Saving"));
  EXPECT_EQ(summaryValue("Toner Saving"), "Off");

  ASSERT_TRUE(create(PpdText::base()
                         .replaceLine("*QXHTPDE: \"True\"", "")
                         .replace("QXSeparationorder",
                                  optionBlock("QXSeparationorder", "Composite",
                                              {{"Composite", "Compos\xFFite"}}))));
  EXPECT_FALSE(summaryValue("Custom Calibration"));
  EXPECT_FALSE(summaryValue("Color Separation"));
  EXPECT_EQ(summaryValue("Black Overprint"), "Overprint On");

  // Without a toner-saving option there is no toner-saving line.
  ASSERT_TRUE(create(PpdText::base().without("QXOutputMode")));
  EXPECT_FALSE(summaryValue("Toner Saving"));
  EXPECT_EQ(labels().front(), "Color Mode");
}

TEST_F(Summary, ValuesAreDisplayTextsAndLabelsAreLocalized) {
  colorPanelPlugin().bundle().setPreferredLanguages({"ja"});
  ASSERT_TRUE(create(PpdText::base()));
  mark("QXSeparationorder", "CMYK");
  ASSERT_TRUE(panel().restoreValuesAndReturnError(nullptr));
  EXPECT_EQ(summaryValue("\xE8\x89\xB2\xE5\x88\x86\xE8\xA7\xA3"), "CMYK");  // 色分解
  EXPECT_EQ(summaryValue("\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\xA2\xE3\x83\xBC\xE3\x83\x89"),
            "Office Color");  // カラーモード
  EXPECT_EQ(summary().size(), 12u);
}

}  // namespace
