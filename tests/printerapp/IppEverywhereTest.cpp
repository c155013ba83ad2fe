// CUPS's own IPP Everywhere conformance tests (ipptool's ipp-everywhere.test, which
// includes the IPP/1.1 and IPP/2.0 ones) against a printer of the application, printing
// a PDF. Every check that fails is listed with what ipptool expected and got.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "PrinterAppServer.h"

namespace fs = std::filesystem;

namespace {

// The test files name sample documents of CUPS's source tree, which Debian does not
// install, and ipptool stops reading a file at the first one it cannot open (even in a
// check it would skip). The folder gets the test files and such documents, made with
// Ghostscript: real ones for what this printer takes (PWG raster at 600 dpi, grey and
// colour), a stand-in for the others, whose checks are skipped for this printer.
std::string makeTestFolder(const std::string& folder, const std::string& source) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const auto& entry : fs::directory_iterator(QX_IPPTOOL_DATADIR, ec))
    fs::create_symlink(entry.path(), folder + "/" + entry.path().filename().string(), ec);
  struct Made {
    std::string file;
    std::vector<std::string> arguments;
  };
  std::vector<Made> made;
  for (const char* paper : {"a4", "letter"}) {
    const std::vector<std::string> size = {std::string("-sPAPERSIZE=") + paper, "-dFIXEDMEDIA"};
    for (const auto& [extension, device] : {std::pair{"pdf", "pdfwrite"}, std::pair{"ps", "ps2write"}}) {
      made.push_back({std::string("document-") + paper + "." + extension, {"-sDEVICE=" + std::string(device)}});
      made.back().arguments.insert(made.back().arguments.end(), size.begin(), size.end());
    }
  }
  made.push_back({"color.jpg", {"-sDEVICE=jpeg", "-r30", "-dLastPage=1"}});
  made.push_back({"gray.jpg", {"-sDEVICE=jpeggray", "-r30", "-dLastPage=1"}});
  const std::vector<std::pair<std::string, std::vector<std::string>>> samples = {
      {"document-a4", {"-sPAPERSIZE=a4", "-dFIXEDMEDIA"}},
      {"document-letter", {"-sPAPERSIZE=letter", "-dFIXEDMEDIA"}},
      {"onepage-a4", {"-sPAPERSIZE=a4", "-dFIXEDMEDIA", "-dLastPage=1"}},
      {"onepage-letter", {"-sPAPERSIZE=letter", "-dFIXEDMEDIA", "-dLastPage=1"}},
      {"color.jpg-4x6", {"-dDEVICEWIDTHPOINTS=288", "-dDEVICEHEIGHTPOINTS=432", "-dFIXEDMEDIA", "-dLastPage=1"}},
      {"gray.jpg-4x6", {"-dDEVICEWIDTHPOINTS=288", "-dDEVICEHEIGHTPOINTS=432", "-dFIXEDMEDIA", "-dLastPage=1"}},
  };
  for (const auto& [type, colorSpace] : {std::pair{"sgray-8", "18"}, std::pair{"srgb-8", "19"}}) {
    fs::create_directories(folder + "/pwg-raster-samples-600dpi/" + type, ec);
    for (const auto& [name, arguments] : samples) {
      made.push_back({std::string("pwg-raster-samples-600dpi/") + type + "/" + name + "-" + type + "-600dpi.pwg",
                      {"-sDEVICE=pwgraster", "-r600", std::string("-dcupsColorSpace=") + colorSpace,
                       "-dcupsBitsPerColor=8"}});
      made.back().arguments.insert(made.back().arguments.end(), arguments.begin(), arguments.end());
    }
  }
  for (const Made& document : made) {
    std::vector<std::string> argv = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER"};
    argv.insert(argv.end(), document.arguments.begin(), document.arguments.end());
    argv.insert(argv.end(), {"-o", folder + "/" + document.file, source});
    const CommandResult result = run(argv);
    if (result.status != 0) return "Ghostscript could not make " + document.file + ": " + result.output;
  }
  // Every other sample the files name.
  const std::string standIn = folder + "/pwg-raster-samples-600dpi/sgray-8/onepage-a4-sgray-8-600dpi.pwg";
  for (const char* test : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"}) {
    std::ifstream in(folder + "/" + test);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("FILE pwg-raster-samples-");
      if (at == std::string::npos) continue;
      const fs::path sample = folder + "/" + line.substr(at + 5);
      fs::create_directories(sample.parent_path(), ec);
      if (!fs::exists(sample)) fs::create_symlink(standIn, sample, ec);
    }
  }
  return "";
}

// An attribute of the answer as ipptool prints it after a failed check ("name (type) = value").
bool isAttributeDump(const std::string& line) {
  const std::size_t open = line.find(" (");
  return open != std::string::npos && line.find(") = ", open) != std::string::npos &&
         line.find_first_of(" ", 8) == open;
}

// The checks ipptool marks [FAIL], each with the lines that say why.
std::vector<std::string> failedChecks(const std::string& output) {
  std::vector<std::string> failed;
  std::istringstream lines(output);
  bool inFailure = false;
  for (std::string line; std::getline(lines, line);) {
    const bool isCheck = line.find("[PASS]") != std::string::npos || line.find("[FAIL]") != std::string::npos ||
                         line.find("[SKIP]") != std::string::npos;
    if (isCheck) {
      inFailure = line.find("[FAIL]") != std::string::npos;
      if (inFailure) failed.push_back(line);
    } else if (inFailure && line.starts_with("        ") && !line.starts_with("        RECEIVED") &&
               !isAttributeDump(line)) {
      failed.back() += "\n" + line;
    }
  }
  return failed;
}

TEST(IppEverywhere, ThePrinterPassesCupsConformanceTests) {
  if (::geteuid() != 0) GTEST_SKIP() << "the application runs its filters as lp and needs root";
  std::string why;
  auto app = PrinterAppServer::start({}, why);
  ASSERT_TRUE(app) << why;
  ASSERT_TRUE(app->addPrinter("Quorin", why)) << why;
  ASSERT_EQ(makeDocuments(app->file("")), "");
  ASSERT_EQ(makeTestFolder(app->file("ipptool"), app->file("pages.ps")), "");
  // A printer's up time counts whole seconds, and the tests want it above 0.
  for (int tries = 0; tries < 50 && app->printerAttribute("Quorin", "printer-up-time") == "0"; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // The test file includes its neighbours by relative name: it runs from their folder.
  // With -I ipptool goes on after a failed check, so that all of them are listed.
  const CommandResult result = run({"sh", "-c", "cd \"$1\" && exec ipptool -I -t -f \"$2\" \"$3\" ipp-everywhere.test",
                                    "sh", app->file("ipptool"), app->file("pages.pdf"), app->printerUri("Quorin")});
  const std::vector<std::string> failed = failedChecks(result.output);
  std::string failures;
  for (const std::string& check : failed) failures += check + "\n";
  EXPECT_EQ(failures, "");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("[PASS]"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("cannot be read"), std::string::npos) << "ipptool stopped early:\n" << result.output;
  EXPECT_TRUE(app->shutdown(why)) << why;
}

}  // namespace
