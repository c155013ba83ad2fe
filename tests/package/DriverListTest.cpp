// CUPS's driver list, as lpinfo -m and the web interface's Add Printer page get it
// from cups-driverd, offers the PPD from the unpacked package, lpadmin -m makes a
// queue from it, and the queue prints a PDF. The scheduler is a private one whose
// data folder is CUPS's own except for model/, which is the package's PPD folder.

#include "tests/cups/PrivateCupsd.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A temporary copy of CUPS's data folder made of links, with model/ replaced by a copy of
// the package's PPD folder: cups-driverd runs as lp, which may not reach the build tree
// (a checkout in root's home, for one).
class DataFolder {
 public:
  DataFolder(const fs::path& system, const fs::path& models) {
    std::string pattern = (fs::temp_directory_path() / "qx-datadir-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::error_code ec;
    fs::permissions(path_, fs::perms(0755), ec);
    for (const auto& entry : fs::directory_iterator(system, ec))
      if (entry.path().filename() != "model") fs::create_symlink(entry.path(), path_ / entry.path().filename(), ec);
    if (!ec) fs::copy(models, path_ / "model", fs::copy_options::recursive, ec);
    if (ec) path_.clear();
  }
  ~DataFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PackagedDriverList, LpinfoOffersThePackagedPpdAndLpadminTakesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd runs its helpers as lp and needs root";
  const std::string packageRoot = QX_PACKAGE_ROOT;
  DataFolder data(QX_CUPS_DATADIR, packageRoot + "/usr/share/ppd");
  ASSERT_FALSE(data.path().empty()) << "cannot make the data folder";
  std::string why;
  const auto server = PrivateCupsd::start(packageRoot + "/usr/lib/cups/filter/jobfilter", why, data.path());
  ASSERT_TRUE(server) << why;

  // Names below the data folder's model/ have no prefix; the same file found in the
  // system's /usr/share/ppd would be "lsb/usr/quorin/...".
  const CommandResult list = run({"lpinfo", "-m"});
  ASSERT_EQ(list.status, 0) << list.output << server->errorLog();
  std::istringstream lines(list.output);
  bool listed = false;
  for (std::string line; std::getline(lines, line);)
    listed = listed || line == "quorin/quorin-color.ppd Quorin CX-4500 PS, jobfilter";
  EXPECT_TRUE(listed) << list.output;

  const CommandResult added = run({"lpadmin", "-p", "FromList", "-E", "-v", "file://" + server->outputPath("FromList"),
                                    "-m", "quorin/quorin-color.ppd"});
  ASSERT_EQ(added.status, 0) << added.output;
  // The scheduler copies the PPD, setting its paper-size defaults to the system's.
  const std::string ppd = readFile(server->ppdPath("FromList"));
  EXPECT_NE(ppd.find("*NickName: \"Quorin CX-4500 PS, jobfilter\""), std::string::npos) << ppd;
  EXPECT_NE(ppd.find("*cupsFilter2: \"application/vnd.cups-postscript application/vnd.cups-postscript 0 jobfilter\""),
            std::string::npos);

  // The queue prints what desktop programs send, a PDF, with the user's colour mode and copies.
  const std::string pdf = server->file("job.pdf");
  const CommandResult made = run({"gs", "-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", pdf, "-c",
                                  "/Helvetica findfont 24 scalefont setfont 72 720 moveto (PDF) show showpage"});
  ASSERT_EQ(made.status, 0) << made.output;
  std::string lpOutput;
  Job job{"FromList", "", "", {"QXControl=Graph"}};
  job.copies = 2;
  const auto id = server->print(job, pdf, lpOutput);
  ASSERT_TRUE(id.has_value()) << lpOutput;
  EXPECT_EQ(server->waitForJob(*id).state, IPP_JSTATE_COMPLETED) << server->errorLog();
  const std::string printed = readFile(server->outputPath("FromList"));
  EXPECT_TRUE(printed.starts_with("\x1B%-12345X@PJL")) << printed.substr(0, 200);
  EXPECT_NE(printed.find("%%BeginFeature: *QXControl Graph\nglobaldict /QX@_ColorMode /Graph put\n"),
            std::string::npos);
  EXPECT_NE(printed.find("%RBIBeginNonPPDFeature: *NumCopies 2\n"), std::string::npos);
}

}  // namespace
