/*
 * Gathers one job's settings from the filter's arguments, its CUPS options and its PPD file into a
 * JobSettings value. Options are looked up by name in the parsed option array and PPD attributes
 * by name, while copies, orientation and n-up are cut from the raw option string in argv[5].
 */
#include "JobSettings.h"

#include "OptionValue.h"
#include "RawOptions.h"
#include "SafeText.h"

#include <cstring>
#include <string_view>

namespace {

const char* ppdAttributeValue(ppd_file_t* ppd, const char* name) {
  // Without a PPD there is no value, so settings read from it stay unset.
  if (ppd == nullptr) return nullptr;
  const ppd_attr_t* attribute = ppdFindAttr(ppd, name, nullptr);
  return attribute != nullptr ? attribute->value : nullptr;
}

// libcups matches attribute names ignoring case, but a stored value belongs to exactly
// one user: alice's must never serve Alice or ALICE.
const char* exactAttributeValue(ppd_file_t* ppd, const char* name) {
  if (ppd == nullptr) return nullptr;
  // ppdFindNextAttr continues the search begun by ppdFindAttr, so the loop visits each attribute
  // whose name matches ignoring case and returns the first that matches byte for byte.
  for (const ppd_attr_t* attribute = ppdFindAttr(ppd, name, nullptr); attribute != nullptr;
       attribute = ppdFindNextAttr(ppd, name, nullptr))
    if (std::strcmp(attribute->name, name) == 0) return attribute->value;
  return nullptr;
}

}  // namespace

JobSettings readJobSettings(char* argv[], cups_option_t* options, int count, ppd_file_t* ppd) {
  auto option = [options, count](const char* name) { return getCupsOptionValue(options, count, name); };
  JobSettings settings;
  // argv follows the CUPS filter convention: 0 is the queue, 2 the user, 3 the title and 5 the
  // options.
  settings.queueName = argv[0];
  settings.loginUser = argv[2];
  settings.title = replaceControlCharacter(argv[3]);

  if (const char* qxUser = ppdAttributeValue(ppd, "QXUSER")) settings.qxUser = qxUser;
  if (const char* qxType = ppdAttributeValue(ppd, "QXTYPE")) settings.qxType = qxType;
  const std::string storedKey = "UAData" + settings.loginUser;
  // The per-user key is looked up only when isStorablePPDKey accepts it; otherwise storedUserAuth
  // keeps its default.
  if (isStorablePPDKey(storedKey)) settings.storedUserAuth = exactAttributeValue(ppd, storedKey.c_str());

  settings.fileOutput = option("QXFileOutput");
  settings.jobSpool = option("com.corvalt.print.Quality2.JobSpool");
  settings.applicationName = option("com.apple.print.JobInfo.PMApplicationName");
  settings.securePrint = {option("com.corvalt.print.SecurePrint.Type"), option(kSecurePrintPasswordOption),
                          option(kSecurePrintNameOption)};
  settings.userAuth = {option("QXUseUserAuth"), option("QXUAUserName"), option("QXUAPassword")};
  const char* collated = option("com.apple.print.PrintSettings.PMCopyCollate..b.");
  // Rotate-sort is read only when collation is not exactly "true"; an absent option or any other
  // value lets it through.
  if (collated == nullptr || std::string_view(collated) != "true") settings.rotateSort = option("QXRotateSort");
  settings.drumClean = option("QXDrumClean");
  settings.adjustments = lookUpAdjustmentValues(option);

  // The printer's job settings arrive as text; these are cut from the raw string.
  const std::string_view rawOptions = argv[5];
  settings.copiesText = copiesTextFromOptions(rawOptions);
  settings.layout = {.orientationCode = orientationCodeFromOptions(rawOptions),
                     .nupText = nupTextFromOptions(rawOptions),
                     .specialColorQuantity = option("com.corvalt.print.SpecialColor.Quantitiy")};
  return settings;
}
