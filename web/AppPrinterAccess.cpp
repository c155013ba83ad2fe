#include "AppPrinterAccess.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>

#include "host/Report.h"
#include "web/printerapp/AppPrinter.h"
#include "web/queue/CupsConnection.h"

namespace web {
namespace {

// The printer's defaults as last read or saved: the dialog's thread reads
// them for the submit command and sets them on "Revert to Saved"; a save,
// on a thread of its own, reads them and sets what it saved.
class PrinterDefaults {
 public:
  appprinter::VendorValues get() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  void set(appprinter::VendorValues values) {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
  }
  void saved(const std::vector<cupsqueue::OptionValue>& changed) {
    std::lock_guard lock(mutex_);
    for (const cupsqueue::OptionValue& value : changed) values_[value.name] = value.value;
  }

 private:
  mutable std::mutex mutex_;
  appprinter::VendorValues values_;
};

// What the dialog's hooks share; they run on the dialog's thread. A save
// holds the printer and its defaults, never the PPD: it may outlive the
// dialog, and the fetched PPD goes with the dialog.
struct AppPrinterSource {
  std::shared_ptr<const appprinter::AppPrinter> printer;
  // The driver's PPD as fetched, kept while the dialog runs (the session
  // reads it again for another language).
  std::optional<cupsqueue::TemporaryFile> fetchedPpd;
  std::filesystem::path ppd;
  std::shared_ptr<PrinterDefaults> saved = std::make_shared<PrinterDefaults>();
};

// The printer's defaults as job options for the PPD; the values it has no
// choice for are said on `err` when one is given.
std::optional<std::vector<std::string>> readDefaults(AppPrinterSource& source, std::ostream* err,
                                                     std::string* error) {
  std::optional<appprinter::VendorValues> values = appprinter::fetchVendorDefaults(*source.printer, error);
  if (!values) return std::nullopt;
  const OpenedPpd ppd = cupsqueue::openPpd(source.ppd, error);
  if (!ppd) return std::nullopt;
  const appprinter::PpdDefaults defaults = appprinter::ppdChoicesOf(ppd.get(), *values);
  if (err != nullptr)
    for (const std::string& unmatched : defaults.unmatched)
      *err << "colorpanel-web: " << source.printer->name << ": the default " << unmatched
           << " is no choice of the PPD; left out\n";
  source.saved->set(std::move(*values));
  std::vector<std::string> options;
  for (const cupsqueue::OptionValue& choice : defaults.choices) options.push_back(choice.name + "=" + choice.value);
  return options;
}

std::vector<cupsqueue::OptionValue> vendorValues(const appprinter::VendorValues& saved,
                                                 const std::vector<host::MarkedChoice>& choices) {
  std::vector<cupsqueue::OptionValue> ppdChoices;
  for (const host::MarkedChoice& choice : choices) ppdChoices.push_back({choice.option, choice.choice});
  return appprinter::vendorValuesOf(ppdChoices, saved);
}

// Only what changed since the defaults were read or saved is sent: the
// application checks it against the printer's defaults as they are now, so
// that a change another administrator made meanwhile is kept, or the
// combination refused, never silently undone.
SaveOutcome save(const appprinter::AppPrinter& printer, PrinterDefaults& defaults, const SaveRequest& request,
                 const std::vector<host::MarkedChoice>& choices) {
  const appprinter::VendorValues saved = defaults.get();
  std::vector<cupsqueue::OptionValue> changed;
  for (cupsqueue::OptionValue& value : vendorValues(saved, choices))
    if (saved.at(value.name) != value.value) changed.push_back(std::move(value));
  std::optional<cupsqueue::Credentials> credentials;
  if (request.password) credentials = cupsqueue::Credentials{request.user.value_or(""), *request.password};
  appprinter::SetOutcome set;
  set.set = changed.empty();
  if (!changed.empty()) {
    const cupsqueue::CredentialsScope scope(credentials ? &*credentials : nullptr);
    set = appprinter::setVendorDefaults(printer, changed, credentials ? &*credentials : nullptr);
  }
  SaveOutcome outcome;
  outcome.record = host::Record(host::Record::Kind::saved);
  if (set.set) {
    defaults.saved(changed);
  } else if (set.refused) {
    outcome.record = host::Record(host::Record::Kind::refused, host::Reason::printerRefused, set.message);
    // The value it names is one that was sent: the job's choice it stands for.
    const auto refused = std::ranges::find_if(choices, [&](const host::MarkedChoice& choice) {
      return appprinter::vendorValueOf({choice.option, choice.choice}) == *set.refused;
    });
    if (refused != choices.end()) outcome.refused = *refused;
  } else {
    outcome.record = host::Record(host::Record::Kind::failed, set.reason, set.message);
  }
  outcome.record.queue = printer.name;
  outcome.record.to = "printer";
  return outcome;
}

// PAPPL's own client: `submit -u URI` reaches the printer the page shows,
// whatever the socket of the program's name is.
std::vector<std::string> submitWords(const AppPrinterSource& source, const std::vector<host::MarkedChoice>& choices) {
  std::vector<std::string> words{"quorin-printer-app", "submit", "-u", host::shellWord(source.printer->uri)};
  for (const cupsqueue::OptionValue& value : vendorValues(source.saved->get(), choices))
    words.insert(words.end(), {"-o", host::shellWord(value.name + "=" + value.value)});
  return words;
}

}  // namespace

bool setUpForAppPrinter(const AppPrinterArguments& args, DialogSetup& setup, std::ostream& err,
                        std::string* error) {
  std::optional<appprinter::AppPrinter> printer = appprinter::appPrinterAt(args.uri, args.socket, error);
  if (!printer) return false;
  auto source = std::make_shared<AppPrinterSource>();
  source->printer = std::make_shared<const appprinter::AppPrinter>(std::move(*printer));
  if (args.ppd) {
    source->ppd = *args.ppd;
  } else {
    source->fetchedPpd = appprinter::fetchDriverPpd(*source->printer, error);
    if (!source->fetchedPpd) return false;
    source->ppd = source->fetchedPpd->path();
  }
  std::optional<std::vector<std::string>> defaults = readDefaults(*source, &err, error);
  if (!defaults) return false;

  setup.session.ppd = source->ppd;
  setup.session.jobOptions = std::move(*defaults);
  setup.session.printer = "printer " + source->printer->name;
  setup.queue = source->printer->name;
  setup.userDefaults = false;
  setup.saveInBackground = [printer = source->printer, saved = source->saved](
                               const SaveRequest& request, const std::vector<host::MarkedChoice>& choices) {
    return save(*printer, *saved, request, choices);
  };
  setup.readSaved = [source](std::string* why) { return readDefaults(*source, nullptr, why); };
  setup.printWords = [source](const std::vector<host::MarkedChoice>& choices) { return submitWords(*source, choices); };
  return true;
}

}  // namespace web
