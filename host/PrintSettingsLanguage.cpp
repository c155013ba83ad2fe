// Opening the print settings with the PPD's texts in a chosen language.
#include <algorithm>

#include "PrintSettings.h"
#include "common/EnvironmentOverride.h"

namespace host {

std::unique_ptr<PrintSettings> PrintSettings::openLocalized(const std::filesystem::path& file,
                                                            const std::string& language,
                                                            std::string* error) {
  // libcups spells a locale "ll_CC"; a browser's "ll-CC" names the same.
  std::string locale = language;
  std::ranges::replace(locale, '-', '_');
  const EnvironmentOverride languageForLibcups("LC_ALL", locale);
  std::unique_ptr<PrintSettings> settings = open(file, error);
  if (settings) ppdLocalize(settings->ppd());
  return settings;
}

}  // namespace host
