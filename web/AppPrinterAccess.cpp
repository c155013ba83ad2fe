#include "AppPrinterAccess.h"

#include <memory>
#include <ostream>

#include "Report.h"
#include "web/printerapp/AppPrinter.h"
#include "web/queue/CupsConnection.h"

namespace web {
namespace {

// What the dialog's hooks share; they all run on the dialog's thread.
struct AppPrinterSource {
  appprinter::AppPrinter printer;
  // The driver's PPD as fetched, kept while the dialog runs (the session
  // reads it again for another language).
  std::optional<cupsqueue::TemporaryFile> fetchedPpd;
  std::filesystem::path ppd;
  // The printer's defaults as last read or saved.
  appprinter::VendorValues saved;
};

// The printer's defaults as job options for the PPD; the values it has no
// choice for are said on `err` when one is given.
std::optional<std::vector<std::string>> readDefaults(AppPrinterSource& source, std::ostream* err,
                                                     std::string* error) {
  std::optional<appprinter::VendorValues> values = appprinter::fetchVendorDefaults(source.printer, error);
  if (!values) return std::nullopt;
  const cupsqueue::OpenedPpd ppd = cupsqueue::openPpd(source.ppd, error);
  if (!ppd) return std::nullopt;
  const appprinter::PpdDefaults defaults = appprinter::ppdChoicesOf(ppd.get(), *values);
  if (err != nullptr)
    for (const std::string& unmatched : defaults.unmatched)
      *err << "colorpanel-web: " << source.printer.name << ": the default " << unmatched
           << " is no choice of the PPD; left out\n";
  source.saved = std::move(*values);
  std::vector<std::string> options;
  for (const cupsqueue::OptionValue& choice : defaults.choices) options.push_back(choice.name + "=" + choice.value);
  return options;
}

std::vector<cupsqueue::OptionValue> vendorValues(const AppPrinterSource& source,
                                                 const std::vector<host::MarkedChoice>& choices) {
  std::vector<cupsqueue::OptionValue> ppdChoices;
  for (const host::MarkedChoice& choice : choices) ppdChoices.push_back({choice.option, choice.choice});
  return appprinter::vendorValuesOf(ppdChoices, source.saved);
}

// Only what changed since the defaults were read or saved is sent: the
// application checks it against the printer's defaults as they are now, so
// that a change another administrator made meanwhile is kept, or the
// combination refused, never silently undone.
host::Record save(AppPrinterSource& source, const SaveRequest& request,
                  const std::vector<host::MarkedChoice>& choices, const host::PrintSettings& settings) {
  std::vector<cupsqueue::OptionValue> changed;
  for (cupsqueue::OptionValue& value : vendorValues(source, choices))
    if (source.saved.at(value.name) != value.value) changed.push_back(std::move(value));
  std::optional<cupsqueue::Credentials> credentials;
  if (request.password) credentials = cupsqueue::Credentials{request.user.value_or(""), *request.password};
  appprinter::SetOutcome outcome;
  outcome.set = changed.empty();
  if (!changed.empty()) {
    const cupsqueue::CredentialsScope scope(credentials ? &*credentials : nullptr);
    outcome = appprinter::setVendorDefaults(source.printer, changed, credentials ? &*credentials : nullptr);
  }
  host::Record record(host::Record::Kind::saved);
  if (outcome.set) {
    for (const cupsqueue::OptionValue& value : changed) source.saved[value.name] = value.value;
  } else if (outcome.refused) {
    // The refusal names the PPD's option and choice where the PPD has them.
    const appprinter::PpdDefaults named =
        appprinter::ppdChoicesOf(settings.ppd(), {{outcome.refused->name, outcome.refused->value}});
    record = named.choices.empty()
                 ? host::Record(host::Record::Kind::refused, host::Reason::printerRefused, outcome.message)
                 : host::refusalOf(settings, named.choices.front().name, named.choices.front().value, {},
                                   host::Reason::printerRefused, outcome.message);
  } else {
    record = host::Record(host::Record::Kind::failed,
                          host::reasonNamed(outcome.reason).value_or(host::Reason::failed), outcome.message);
  }
  record.queue = source.printer.name;
  record.to = "printer";
  return record;
}

// PAPPL's own client: `submit -u URI` reaches the printer the page shows,
// whatever the socket of the program's name is.
std::vector<std::string> submitWords(const AppPrinterSource& source, const std::vector<host::MarkedChoice>& choices) {
  std::vector<std::string> words{"quorin-printer-app", "submit", "-u", host::shellWord(source.printer.uri)};
  for (const cupsqueue::OptionValue& value : vendorValues(source, choices))
    words.insert(words.end(), {"-o", host::shellWord(value.name + "=" + value.value)});
  return words;
}

}  // namespace

bool setUpForAppPrinter(const AppPrinterArguments& args, DialogSetup& setup, std::ostream& err,
                        std::string* error) {
  std::optional<appprinter::AppPrinter> printer = appprinter::appPrinterAt(args.uri, args.socket, error);
  if (!printer) return false;
  auto source = std::make_shared<AppPrinterSource>();
  source->printer = std::move(*printer);
  if (args.ppd) {
    source->ppd = *args.ppd;
  } else {
    source->fetchedPpd = appprinter::fetchDriverPpd(source->printer, error);
    if (!source->fetchedPpd) return false;
    source->ppd = source->fetchedPpd->path();
  }
  std::optional<std::vector<std::string>> defaults = readDefaults(*source, &err, error);
  if (!defaults) return false;

  setup.session.ppd = source->ppd;
  setup.session.jobOptions = std::move(*defaults);
  setup.session.printer = "printer " + source->printer.name;
  setup.queue = source->printer.name;
  setup.userDefaults = false;
  setup.save = [source](const SaveRequest& request, const std::vector<host::MarkedChoice>& choices,
                        const host::PrintSettings& settings) { return save(*source, request, choices, settings); };
  setup.readSaved = [source](std::string* why) { return readDefaults(*source, nullptr, why); };
  setup.printWords = [source](const std::vector<host::MarkedChoice>& choices) { return submitWords(*source, choices); };
  return true;
}

}  // namespace web
