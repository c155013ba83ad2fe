#pragma once
// The print-position adjustment options, their per-user "PPD:" requests and the
// PostScript setup block that hands them and the layout values to the printer.

#include <array>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

inline constexpr std::size_t kAdjustmentChainLength = 28;

struct AdjustmentValues {
  // The chain in its fixed order; the first absent option makes every later one absent.
  std::array<const char*, kAdjustmentChainLength> chain{};
  const char* whiteX = nullptr;
  const char* whiteY = nullptr;

  const char* adjustMode() const { return chain[0]; }
  const char* noPrintAdjust() const { return chain[1]; }
  bool allPresent() const { return chain.back() != nullptr; }
  bool whitePresent() const { return whiteX != nullptr && whiteY != nullptr; }
};

// The values of the adjustment options as optionValue finds them (null when absent).
AdjustmentValues lookUpAdjustmentValues(const std::function<const char*(const char*)>& optionValue);

// "PosAdj<user>" and "WhiteAdj<user>" requests on the status stream.
void writeAdjustmentPPDRequests(std::ostream& status, const AdjustmentValues& values, const std::string& loginUser);

struct LayoutValues {
  int orientationCode = 0;
  std::string nupText = "1";
  const char* specialColorQuantity = nullptr;
};

// From "[{" to "} stopped cleartomark".
void printSetupBlock(bool toStdout, std::FILE* file, const AdjustmentValues& values, const LayoutValues& layout);
