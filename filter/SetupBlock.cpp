#include "SetupBlock.h"

#include "QXUAfilterPSA.h"
#include "SafeText.h"
#include "Utility.h"

#include <string_view>

namespace {

struct ChainEntry {
  const char* option;
  const char* prefix;  // "globaldict /QX@_... ", null for an option with no dictionary entry
  const char* suffix;
};

constexpr const char* kPercent = " 100 div put\n";
constexpr const char* kMillimetresX = " 72 mul 25.4 div put\n";
constexpr const char* kMillimetresY = " -72 mul 25.4 div put\n";
constexpr const char* kSkew = " neg put\n";

constexpr std::array<ChainEntry, kAdjustmentChainLength> kChain{{
    {"QXAdjMode", "globaldict /QX@_AdjustMode ", " put\n"},
    {"QXNoPrtAdj", nullptr, nullptr},
    {"QXAPResetAdj", "globaldict /QX@_APResetAdj ", " put\n"},
    {"QXScaleAdjSimX1", "globaldict /QX@_ScaleSimXFront ", kPercent},
    {"QXScaleAdjSimY1", "globaldict /QX@_ScaleSimYFront ", kPercent},
    {"QXPosAdjSimX1", "globaldict /QX@_OffsetSimXFront ", kMillimetresX},
    {"QXPosAdjSimY1", "globaldict /QX@_OffsetSimYFront ", kMillimetresY},
    {"QXSkewAdjSim1", "globaldict /QX@_SkewSimFront ", kSkew},
    {"QXScaleAdjDupLX1", "globaldict /QX@_ScaleLXFront ", kPercent},
    {"QXScaleAdjDupLY1", "globaldict /QX@_ScaleLYFront ", kPercent},
    {"QXPosAdjDupLX1", "globaldict /QX@_OffsetLXFront ", kMillimetresX},
    {"QXPosAdjDupLY1", "globaldict /QX@_OffsetLYFront ", kMillimetresY},
    {"QXSkewAdjDupL1", "globaldict /QX@_SkewLFront ", kSkew},
    {"QXScaleAdjDupLX2", "globaldict /QX@_ScaleLXBack ", kPercent},
    {"QXScaleAdjDupLY2", "globaldict /QX@_ScaleLYBack ", kPercent},
    {"QXPosAdjDupLX2", "globaldict /QX@_OffsetLXBack ", kMillimetresX},
    {"QXPosAdjDupLY2", "globaldict /QX@_OffsetLYBack ", kMillimetresY},
    {"QXSkewAdjDupL2", "globaldict /QX@_SkewLBack ", kSkew},
    {"QXScaleAdjDupSX1", "globaldict /QX@_ScaleSXFront ", kPercent},
    {"QXScaleAdjDupSY1", "globaldict /QX@_ScaleSYFront ", kPercent},
    {"QXPosAdjDupSX1", "globaldict /QX@_OffsetSXFront ", kMillimetresX},
    {"QXPosAdjDupSY1", "globaldict /QX@_OffsetSYFront ", kMillimetresY},
    {"QXSkewAdjDupS1", "globaldict /QX@_SkewSFront ", kSkew},
    {"QXScaleAdjDupSX2", "globaldict /QX@_ScaleSXBack ", kPercent},
    {"QXScaleAdjDupSY2", "globaldict /QX@_ScaleSYBack ", kPercent},
    {"QXPosAdjDupSX2", "globaldict /QX@_OffsetSXBack ", kMillimetresX},
    {"QXPosAdjDupSY2", "globaldict /QX@_OffsetSYBack ", kMillimetresY},
    {"QXSkewAdjDupS2", "globaldict /QX@_SkewSBack ", kSkew},
}};

// The stored list and the setup block share one order: the mode, the 25 path values,
// then the reset flag.
constexpr std::array<std::size_t, 27> kOutputOrder{0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 2};

// One "globaldict" line. An absent value leaves the prefix followed by the suffix; a value
// that is not a plain PostScript token would run as code in the printer, so its line is left out.
void printDictionaryLine(bool toStdout, std::FILE* file, const char* prefix, const char* value, const char* suffix) {
  if (value != nullptr && !isPostScriptValue(value)) return;
  print(prefix, toStdout, file);
  print(value, toStdout, file);
  print(suffix, toStdout, file);
}

}  // namespace

AdjustmentValues lookUpAdjustmentValues(cups_option_t* options, int count) {
  AdjustmentValues values;
  if (count <= 0) return values;
  int chainCount = count;
  for (std::size_t i = 0; i < kChain.size(); ++i) {
    values.chain[i] = getCupsOptionValue(options, chainCount, kChain[i].option);
    if (values.chain[i] == nullptr) chainCount = 0;
  }
  values.whiteX = getCupsOptionValue(options, count, "QXWhiteAdjX");
  if (values.whiteX != nullptr) values.whiteY = getCupsOptionValue(options, count, "QXWhiteAdjY");
  return values;
}

void writeAdjustmentPPDRequests(const AdjustmentValues& values, const std::string& loginUser) {
  if (values.allPresent()) {
    std::string list;
    for (std::size_t index : kOutputOrder) {
      if (!list.empty()) list += ',';
      list += values.chain[index];
    }
    writePPDRequest("PosAdj" + loginUser, list);
  }
  if (values.whitePresent())
    writePPDRequest("WhiteAdj" + loginUser, std::string(values.whiteX) + "," + values.whiteY);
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
