#include "SetupBlock.h"

#include "SafeText.h"
#include "StatusLines.h"
#include "Utility.h"

#include <string>
#include <string_view>

namespace {

constexpr std::size_t kNotWritten = 0;

struct ChainEntry {
  const char* option;
  const char* key;  // the dictionary key after "QX@_", null for an option with no dictionary entry
  // PostScript that turns the value into what the key holds.
  const char* conversion;
  // 1-based place in the stored "PosAdj" list and in the setup block, which share one order.
  std::size_t outputPosition;
};

constexpr const char* kAsIs = "";
constexpr const char* kPercent = " 100 div";
constexpr const char* kMillimetresX = " 72 mul 25.4 div";
constexpr const char* kMillimetresY = " -72 mul 25.4 div";
constexpr const char* kSkew = " neg";

// In lookup order: the mode, the flag that suppresses printing, the reset flag, then the
// 25 path values. They are written as the mode, the 25 path values, then the reset flag.
constexpr std::array<ChainEntry, kAdjustmentChainLength> kChain{{
    {"QXAdjMode", "AdjustMode", kAsIs, 1},
    {"QXNoPrtAdj", nullptr, nullptr, kNotWritten},
    {"QXAPResetAdj", "APResetAdj", kAsIs, 27},
    {"QXScaleAdjSimX1", "ScaleSimXFront", kPercent, 2},
    {"QXScaleAdjSimY1", "ScaleSimYFront", kPercent, 3},
    {"QXPosAdjSimX1", "OffsetSimXFront", kMillimetresX, 4},
    {"QXPosAdjSimY1", "OffsetSimYFront", kMillimetresY, 5},
    {"QXSkewAdjSim1", "SkewSimFront", kSkew, 6},
    {"QXScaleAdjDupLX1", "ScaleLXFront", kPercent, 7},
    {"QXScaleAdjDupLY1", "ScaleLYFront", kPercent, 8},
    {"QXPosAdjDupLX1", "OffsetLXFront", kMillimetresX, 9},
    {"QXPosAdjDupLY1", "OffsetLYFront", kMillimetresY, 10},
    {"QXSkewAdjDupL1", "SkewLFront", kSkew, 11},
    {"QXScaleAdjDupLX2", "ScaleLXBack", kPercent, 12},
    {"QXScaleAdjDupLY2", "ScaleLYBack", kPercent, 13},
    {"QXPosAdjDupLX2", "OffsetLXBack", kMillimetresX, 14},
    {"QXPosAdjDupLY2", "OffsetLYBack", kMillimetresY, 15},
    {"QXSkewAdjDupL2", "SkewLBack", kSkew, 16},
    {"QXScaleAdjDupSX1", "ScaleSXFront", kPercent, 17},
    {"QXScaleAdjDupSY1", "ScaleSYFront", kPercent, 18},
    {"QXPosAdjDupSX1", "OffsetSXFront", kMillimetresX, 19},
    {"QXPosAdjDupSY1", "OffsetSYFront", kMillimetresY, 20},
    {"QXSkewAdjDupS1", "SkewSFront", kSkew, 21},
    {"QXScaleAdjDupSX2", "ScaleSXBack", kPercent, 22},
    {"QXScaleAdjDupSY2", "ScaleSYBack", kPercent, 23},
    {"QXPosAdjDupSX2", "OffsetSXBack", kMillimetresX, 24},
    {"QXPosAdjDupSY2", "OffsetSYBack", kMillimetresY, 25},
    {"QXSkewAdjDupS2", "SkewSBack", kSkew, 26},
}};

constexpr std::size_t kWrittenCount = kAdjustmentChainLength - 1;

// Chain indexes in output order, derived from the table.
constexpr std::array<std::size_t, kWrittenCount> outputOrder() {
  std::array<std::size_t, kWrittenCount> order{};
  for (std::size_t i = 0; i < kChain.size(); ++i)
    if (kChain[i].outputPosition != kNotWritten) order[kChain[i].outputPosition - 1] = i;
  return order;
}
constexpr auto kOutputOrder = outputOrder();

// Every written option has exactly one place, and the one that is not written has no key.
constexpr bool outputPositionsArePermutation() {
  std::array<std::size_t, kWrittenCount + 1> uses{};
  for (const ChainEntry& entry : kChain) {
    if (entry.outputPosition > kWrittenCount || (entry.outputPosition == kNotWritten) != (entry.key == nullptr))
      return false;
    ++uses[entry.outputPosition];
  }
  for (std::size_t count : uses)
    if (count != 1) return false;
  return true;
}
static_assert(outputPositionsArePermutation(), "the chain's output positions must be 1 to 27, each once");

// One "globaldict /key value conversion put" line. An absent value leaves an empty place; a
// value that is not a plain PostScript token would run as code in the printer, so its line
// is left out.
void printDictionaryLine(bool toStdout, std::FILE* file, std::string_view key, const char* value,
                         std::string_view conversion = kAsIs) {
  if (value != nullptr && !isPostScriptValue(value)) return;
  std::string line = "globaldict /";
  line.append(key).append(" ").append(value != nullptr ? value : "").append(conversion).append(" put\n");
  print(line.c_str(), toStdout, file);
}

}  // namespace

AdjustmentValues lookUpAdjustmentValues(const std::function<const char*(const char*)>& optionValue) {
  AdjustmentValues values;
  for (std::size_t i = 0; i < kChain.size(); ++i) {
    values.chain[i] = optionValue(kChain[i].option);
    if (values.chain[i] == nullptr) break;
  }
  values.whiteX = optionValue("QXWhiteAdjX");
  if (values.whiteX != nullptr) values.whiteY = optionValue("QXWhiteAdjY");
  return values;
}

void writeAdjustmentPPDRequests(std::ostream& status, const AdjustmentValues& values, const std::string& loginUser) {
  if (values.allPresent()) {
    // One separator between every two values, so that an empty value keeps its field.
    std::string list;
    for (std::size_t position = 0; position < kOutputOrder.size(); ++position) {
      if (position > 0) list += ',';
      list += values.chain[kOutputOrder[position]];
    }
    writePPDRequest(status, "PosAdj" + loginUser, list);
  }
  if (values.whitePresent())
    writePPDRequest(status, "WhiteAdj" + loginUser, std::string(values.whiteX) + "," + values.whiteY);
}

void printSetupBlock(bool toStdout, std::FILE* file, const AdjustmentValues& values, const LayoutValues& layout) {
  print("[{\n", toStdout, file);
  printDictionaryLine(toStdout, file, "QX@Orientation",
                      layout.orientationCode == 2 ? "2" : layout.orientationCode == 1 ? "1" : "0");
  printDictionaryLine(toStdout, file, "QX@NupNumber", layout.nupText.c_str());
  if (values.adjustMode() != nullptr) {
    for (std::size_t index : kOutputOrder)
      printDictionaryLine(toStdout, file, std::string("QX@_") + kChain[index].key, values.chain[index],
                          kChain[index].conversion);
  }
  if (values.whitePresent()) {
    printDictionaryLine(toStdout, file, "QX@_2passX", values.whiteX);
    printDictionaryLine(toStdout, file, "QX@_2passY", values.whiteY);
  }
  if (layout.specialColorQuantity != nullptr)
    printDictionaryLine(toStdout, file, "QX@_SpecialColorQuantity", layout.specialColorQuantity);
  print("<</ProcessColorModel /DeviceCMYK>> setpagedevice \n", toStdout, file);
  print("} stopped cleartomark\n", toStdout, file);
}
