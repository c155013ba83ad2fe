// Harness: the job's option string as the filter reads it: libcups's parsing, the
// case-blind lookup, the raw-text values (copies, orientation, number-up), the
// print-position adjustment chain, its "PPD:" requests and the PostScript setup block.
//
// Input: user \0 options (the options string as argv[5] carries it).
//
// Checks, besides the sanitizers: the chain holds values only up to its first absent
// option; every "PPD:" request is PosAdj/WhiteAdj + the user in the storable form; every
// setup-block line carries an empty value, one number, true/false or a literal name; the
// copies, orientation and number-up values have their documented forms.

#include "FuzzInput.h"
#include "JobStreamRules.h"
#include "StandardStreams.h"
#include "Violation.h"

#include "filter/OptionValue.h"
#include "filter/RawOptions.h"
#include "filter/SetupBlock.h"
#include "common/CupsOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string setupBlock(const AdjustmentValues& values, const LayoutValues& layout) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  require(memory != nullptr, "harness: no memory stream");
  printSetupBlock(false, memory, values, layout);
  std::fclose(memory);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

void checkSetupBlock(std::string_view block) {
  require(block.starts_with("[{\n") && block.ends_with("} stopped cleartomark\n"),
          "setup block is not framed by [{ and } stopped cleartomark", block);
  std::size_t pos = 0;
  while (pos < block.size()) {
    const std::size_t end = block.find('\n', pos);
    if (const Problem p = setupBlockLineProblem(block.substr(pos, end - pos))) reportViolation(*p, block);
    pos = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  keepFuzzerOutputVisible(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = splitFields(data, size, 2);
  const std::string user(fields[0]);
  // argv carries C strings: the options end at the first NUL.
  const std::string raw(fields[1].substr(0, fields[1].find('\0')));
  const CupsOptions parsed(raw.c_str());

  const AdjustmentValues values = lookUpAdjustmentValues(
      [&parsed](const char* name) { return getCupsOptionValue(parsed.list, parsed.count, name); });
  const auto firstAbsent = std::find(values.chain.begin(), values.chain.end(), nullptr);
  require(std::all_of(firstAbsent, values.chain.end(), [](const char* v) { return v == nullptr; }),
          "adjustment chain holds a value after an absent one", raw);
  require(values.whiteY == nullptr || values.whiteX != nullptr, "QXWhiteAdjY used without QXWhiteAdjX", raw);

  const StreamsRun requests = runOnMemoryStreams({}, [&] {
    writeAdjustmentPPDRequests(std::cerr, values, user);
    return 0;
  });
  require(requests.out.empty(), "adjustment requests wrote to the job stream", requests.out);
  if (const Problem p = schedulerMessagesProblem(requests.err, user)) reportViolation(*p, requests.err);

  const std::string copies = copiesTextFromOptions(raw);
  require(copies.size() >= 2 && copies.size() <= 9 && copies.back() == ' ' &&
              allDigits(std::string_view(copies).substr(0, copies.size() - 1)),
          "copies text is not 1 to 8 digits and a blank", copies);
  const int orientation = orientationCodeFromOptions(raw);
  require(orientation >= 0 && orientation <= 2, "orientation code outside 0..2", raw);
  const std::string nup = nupTextFromOptions(raw);
  require(!nup.empty() && nup.size() <= 2 && allDigits(nup), "number-up text is not one or two digits", nup);

  const LayoutValues layout{.orientationCode = orientation,
                            .nupText = nup,
                            .specialColorQuantity = cupsGetOption("com.corvalt.print.SpecialColor.Quantitiy",
                                                                  parsed.count, parsed.list)};
  checkSetupBlock(setupBlock(values, layout));
  return 0;
}
