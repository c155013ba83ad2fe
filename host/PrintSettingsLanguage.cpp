// Opening the print settings with the PPD's texts in a chosen language.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "PrintSettings.h"

namespace host {

namespace {

// Sets an environment variable until the end of the scope.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

std::unique_ptr<PrintSettings> PrintSettings::openLocalized(const std::filesystem::path& file,
                                                            const std::string& language,
                                                            std::string* error) {
  // libcups spells a locale "ll_CC"; a browser's "ll-CC" names the same.
  std::string locale = language;
  std::ranges::replace(locale, '-', '_');
  const EnvironmentOverride languageForLibcups("LC_ALL", locale);
  std::unique_ptr<PrintSettings> settings = open(file, error);
  if (settings) ppdLocalize(settings->ppd_);
  return settings;
}

}  // namespace host
