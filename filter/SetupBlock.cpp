#include "SetupBlock.h"

#include "SafeText.h"
#include "StatusLines.h"
#include "Utility.h"

#include <string_view>

namespace {

constexpr std::size_t kNotWritten = 0;

struct ChainEntry {
  const char* option;
  const char* prefix;  // "globaldict /QX@_... ", null for an option with no dictionary entry
  const char* suffix;
  // 1-based place in the stored "PosAdj" list and in the setup block, which share one order.
  std::size_t outputPosition;
};

constexpr const char* kPercent = " 100 div put\n";
constexpr const char* kMillimetresX = " 72 mul 25.4 div put\n";
constexpr const char* kMillimetresY = " -72 mul 25.4 div put\n";
constexpr const char* kSkew = " neg put\n";

// In lookup order: the mode, the flag that suppresses printing, the reset flag, then the
// 25 path values. They are written as the mode, the 25 path values, then the reset flag.
constexpr std::array<ChainEntry, kAdjustmentChainLength> kChain{{
    {"QXAdjMode", "globaldict /QX@_AdjustMode ", " put\n", 1},
    {"QXNoPrtAdj", nullptr, nullptr, kNotWritten},
    {"QXAPResetAdj", "globaldict /QX@_APResetAdj ", " put\n", 27},
    {"QXScaleAdjSimX1", "globaldict /QX@_ScaleSimXFront ", kPercent, 2},
    {"QXScaleAdjSimY1", "globaldict /QX@_ScaleSimYFront ", kPercent, 3},
    {"QXPosAdjSimX1", "globaldict /QX@_OffsetSimXFront ", kMillimetresX, 4},
    {"QXPosAdjSimY1", "globaldict /QX@_OffsetSimYFront ", kMillimetresY, 5},
    {"QXSkewAdjSim1", "globaldict /QX@_SkewSimFront ", kSkew, 6},
    {"QXScaleAdjDupLX1", "globaldict /QX@_ScaleLXFront ", kPercent, 7},
    {"QXScaleAdjDupLY1", "globaldict /QX@_ScaleLYFront ", kPercent, 8},
    {"QXPosAdjDupLX1", "globaldict /QX@_OffsetLXFront ", kMillimetresX, 9},
    {"QXPosAdjDupLY1", "globaldict /QX@_OffsetLYFront ", kMillimetresY, 10},
    {"QXSkewAdjDupL1", "globaldict /QX@_SkewLFront ", kSkew, 11},
    {"QXScaleAdjDupLX2", "globaldict /QX@_ScaleLXBack ", kPercent, 12},
    {"QXScaleAdjDupLY2", "globaldict /QX@_ScaleLYBack ", kPercent, 13},
    {"QXPosAdjDupLX2", "globaldict /QX@_OffsetLXBack ", kMillimetresX, 14},
    {"QXPosAdjDupLY2", "globaldict /QX@_OffsetLYBack ", kMillimetresY, 15},
    {"QXSkewAdjDupL2", "globaldict /QX@_SkewLBack ", kSkew, 16},
    {"QXScaleAdjDupSX1", "globaldict /QX@_ScaleSXFront ", kPercent, 17},
    {"QXScaleAdjDupSY1", "globaldict /QX@_ScaleSYFront ", kPercent, 18},
    {"QXPosAdjDupSX1", "globaldict /QX@_OffsetSXFront ", kMillimetresX, 19},
    {"QXPosAdjDupSY1", "globaldict /QX@_OffsetSYFront ", kMillimetresY, 20},
    {"QXSkewAdjDupS1", "globaldict /QX@_SkewSFront ", kSkew, 21},
    {"QXScaleAdjDupSX2", "globaldict /QX@_ScaleSXBack ", kPercent, 22},
    {"QXScaleAdjDupSY2", "globaldict /QX@_ScaleSYBack ", kPercent, 23},
    {"QXPosAdjDupSX2", "globaldict /QX@_OffsetSXBack ", kMillimetresX, 24},
    {"QXPosAdjDupSY2", "globaldict /QX@_OffsetSYBack ", kMillimetresY, 25},
    {"QXSkewAdjDupS2", "globaldict /QX@_SkewSBack ", kSkew, 26},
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

// One "globaldict" line. An absent value leaves the prefix followed by the suffix; a value
// that is not a plain PostScript token would run as code in the printer, so its line is left out.
void printDictionaryLine(bool toStdout, std::FILE* file, const char* prefix, const char* value, const char* suffix) {
  if (value != nullptr && !isPostScriptValue(value)) return;
  print(prefix, toStdout, file);
  print(value, toStdout, file);
  print(suffix, toStdout, file);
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
  print(layout.orientationCode == 2   ? "globaldict /QX@Orientation 2 put\n"
        : layout.orientationCode == 1 ? "globaldict /QX@Orientation 1 put\n"
                                      : "globaldict /QX@Orientation 0 put\n",
        toStdout, file);
  printDictionaryLine(toStdout, file, "globaldict /QX@NupNumber ", layout.nupText.c_str(), " put\n");
  if (values.adjustMode() != nullptr) {
    for (std::size_t index : kOutputOrder)
      printDictionaryLine(toStdout, file, kChain[index].prefix, values.chain[index], kChain[index].suffix);
  }
  if (values.whitePresent()) {
    printDictionaryLine(toStdout, file, "globaldict /QX@_2passX ", values.whiteX, " put\n");
    printDictionaryLine(toStdout, file, "globaldict /QX@_2passY ", values.whiteY, " put\n");
  }
  if (layout.specialColorQuantity != nullptr)
    printDictionaryLine(toStdout, file, "globaldict /QX@_SpecialColorQuantity ", layout.specialColorQuantity,
                        " put\n");
  print("<</ProcessColorModel /DeviceCMYK>> setpagedevice \n", toStdout, file);
  print("} stopped cleartomark\n", toStdout, file);
}
