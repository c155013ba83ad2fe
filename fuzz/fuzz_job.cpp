// Harness: the whole job driver, runJobFilter, in-process as CUPS runs it, with all that
// a job's submitter, the queue's PPD and the prefs file control taken from the input.
//
// Input: NUL-separated fields, the last one taking the rest (job data may hold NULs):
//   queue \0 user \0 title \0 options \0 QXUSER \0 QXTYPE \0 stored \0 prefs \0 how \0 host \0 job data
// QXUSER, QXTYPE: the PPD attributes; empty leaves the attribute out.
// stored: what the PPD holds as UAData for the user, a kind letter then its text:
//   -  nothing
//   l  a legacy clear value under the user's exact name
//   L  a legacy clear value under the name in the other letter case
//   s  the text's fields sealed for the user with the queue's key
//   v  the text as the comma form in a "v1." token for the user, as earlier versions sealed
//   o  the text's fields sealed for another user (the name in the other case, or the name + "x")
//   f  the text's fields sealed for the user with a key from elsewhere
//   a  a position byte and a replacement byte, then the text: sealed for the user, then altered
//   r  an arbitrary token: "v", the text's first byte as a digit, ".", the rest in the token alphabet
// A text's fields are its parts cut at 0x1F, the fourth taking the rest.
// prefs: the content of QXJA.prefs; "-" alone means no prefs file.
// how: starting with 'f' the job data is the file named by argv[6], else standard input;
// holding 'c' the job data is given as it is, else it is ended with "%%EOF", as CUPS's
// PostScript stage ends a document it prepared.
// host: the computer name during the job (up to 64 bytes; empty: "fuzzhost"). The harness
// gets a host name of its own only where it may make a UTS namespace (as root); elsewhere
// the machine's name stays and the field is ignored.
//
// Checks, besides the sanitizers: every line on standard error is a scheduler message and
// every "PPD:" request keeps the storable rules; the job stream (to the printer and in a
// saved file) has a PJL header of known commands with only their parameters, a setup block
// of single values, and the job data unchanged; a job sent as secure never comes out
// without its secure-print line, which holds exactly the submitted password; a failing
// status comes with an "ERROR:" line, and a document without its "%%EOF" end never ends with
// status 0; account and password come only from the job's
// options, from a legacy clear value stored under the user's exact name (its
// comma-separated fields), or from a value sealed for the user, and are exactly that
// value's fields; a legacy value that was used is stored again, sealed for the user, with
// the same fields.

#include "CommaFormToken.h"
#include "DeterministicRandom.h"
#include "FuzzInput.h"
#include "JobStreamRules.h"
#include "ScratchFolder.h"
#include "StandardStreams.h"
#include "Violation.h"

#include "common/CupsHandles.h"
#include "filter/QXUAfilterPSA.h"
#include "filter/UADataSeal.h"

#include <cups/ppd.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Field { kQueue, kUser, kTitle, kOptions, kQxUser, kQxType, kStored, kPrefs, kHow, kHost, kJobData, kFieldCount };

struct Folders {
  ScratchFolder scratch;
  std::string serverRoot = (scratch.path() / "etc").string();
  std::string cacheDir = (scratch.path() / "cache").string();
  std::string foreignCacheDir = (scratch.path() / "foreign-cache").string();
  std::filesystem::path prefsFile = scratch.path() / "etc/Preferences/Quorin/QXJA.prefs";
  std::filesystem::path savedJobs = scratch.path() / "cache/Quorin";
};

Folders& folders() {
  static Folders instance;
  return instance;
}

constexpr std::string_view kPpdHeader =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"FUZZ.PPD\"\n"
    "*Manufacturer: \"Quorin\"\n"
    "*Product: \"(Fuzz Printer)\"\n"
    "*ModelName: \"Quorin Fuzz\"\n"
    "*ShortNickName: \"Quorin Fuzz\"\n"
    "*NickName: \"Quorin Fuzz\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: CMYK\n";

// The PPD keeps one value per line, and a quote would start a string that runs on.
std::string withoutLineBreaksAndQuotes(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != '\n' && c != '\r' && c != '"') kept += c;
  return kept;
}

std::string sealed(std::string_view text, const std::string& user, const std::string& cacheDir) {
  const auto token = sealUAData(storedFields(text), user, cacheDir);
  require(token.has_value(), "harness: cannot seal with its own key", cacheDir);
  return *token;
}

std::string arbitraryToken(std::string_view text) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string token = "v";
  token += static_cast<char>('0' + (text.empty() ? 1 : static_cast<unsigned char>(text[0]) % 10));
  token += '.';
  for (char c : text.substr(text.empty() ? 0 : 1)) token += alphabet[static_cast<unsigned char>(c) % 64];
  return token;
}

struct StoredValue {
  char kind = '-';
  std::string name;        // the user name the PPD keyword carries
  std::string value;       // as written into the PPD
  StoredUAData fields;     // for 's' and 'v': what was sealed
};

StoredValue storedValue(std::string_view field, const std::string& user) {
  StoredValue stored;
  if (field.empty()) return stored;
  stored.kind = field[0];
  std::string_view text = field.substr(1);
  stored.name = user;
  switch (stored.kind) {
    case 'l': stored.value = withoutLineBreaksAndQuotes(text); break;
    case 'L':
      stored.name = inOtherLetterCase(user);
      stored.value = withoutLineBreaksAndQuotes(text);
      break;
    case 's':
      stored.fields = storedFields(text);
      stored.value = sealed(text, user, folders().cacheDir);
      break;
    case 'v':
      stored.fields = commaFields(text);
      stored.value = sealedCommaForm(text, user, folders().cacheDir);
      break;
    case 'o': stored.value = sealed(text, anotherUser(user), folders().cacheDir); break;
    case 'f': stored.value = sealed(text, user, folders().foreignCacheDir); break;
    case 'a': {
      const auto position = static_cast<unsigned char>(text.size() > 0 ? text[0] : 0);
      const auto replacement = static_cast<unsigned char>(text.size() > 1 ? text[1] : 0);
      text.remove_prefix(std::min<std::size_t>(2, text.size()));
      stored.value = alteredToken(sealed(text, user, folders().cacheDir), position, replacement);
      break;
    }
    case 'r': stored.value = arbitraryToken(text); break;
    default: stored.kind = '-'; break;
  }
  return stored;
}

std::string ppdText(std::string_view qxUser, std::string_view qxType, const StoredValue& stored) {
  std::string text(kPpdHeader);
  if (!qxUser.empty()) text += "*QXUSER: \"" + withoutLineBreaksAndQuotes(qxUser) + "\"\n";
  if (!qxType.empty()) text += "*QXTYPE: \"" + withoutLineBreaksAndQuotes(qxType) + "\"\n";
  // The scheduler writes stored values unquoted, one per line.
  if (stored.kind != '-' && isStorableKey("UAData" + stored.name))
    text += "*UAData" + stored.name + ": " + stored.value + "\n";
  return text;
}

// The value libcups hands the filter for the stored keyword.
std::string storedValueAsRead(const std::filesystem::path& ppdPath, const std::string& name) {
  const OpenedPpd ppd(ppdOpenFile(ppdPath.c_str()));
  if (!ppd) return {};
  const std::string keyword = "UAData" + name;
  const ppd_attr_t* attribute = ppdFindAttr(ppd.get(), keyword.c_str(), nullptr);
  return attribute != nullptr && attribute->value != nullptr ? attribute->value : "";
}

std::vector<std::string> takeSavedJobs() {
  std::vector<std::string> saved;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folders().savedJobs, error)) {
    if (entry.path().extension() != ".ps") continue;
    saved.push_back(readWholeFile(entry.path()));
    std::filesystem::remove(entry.path(), error);
  }
  return saved;
}

// The text as pjlSafeText makes it: up to the first control byte, quotes as blanks.
std::string asPjlText(std::string_view text) {
  std::string safe;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) break;
    safe += c == '"' ? ' ' : c;
  }
  return safe;
}

bool isExactLegacy(const StoredValue& stored, const std::string& user) {
  return stored.kind == 'l' || (stored.kind == 'L' && stored.name == user);
}

// Account and password may only be what the user gave or had stored for exactly them.
void checkCredentials(const JobStream& job, const StoredValue& stored, const std::string& user,
                      const std::filesystem::path& ppdPath) {
  for (const PjlCommand& command : job.header) {
    if (command.command != "ZUBACCESSCONTROL") continue;
    const PjlParameter* account = command.parameter("ACCOUNT");
    const PjlParameter* password = command.parameter("PASSWORD");
    if (account == nullptr && password == nullptr) continue;
    const bool exactLegacy = isExactLegacy(stored, user);
    require(exactLegacy || stored.kind == 's' || stored.kind == 'v',
            "account or password from a stored value that is foreign, altered, arbitrary, another user's or absent",
            std::string(1, stored.kind) + ":" + stored.value);
    const StoredUAData source = exactLegacy ? commaFields(storedValueAsRead(ppdPath, user)) : stored.fields;
    require(account != nullptr && account->value == asPjlText(source.userName),
            "account is not the stored value's user name", account != nullptr ? account->value : "");
    require(password != nullptr && password->value == asPjlText(source.password),
            "password is not the stored value's password", password != nullptr ? password->value : "");
  }
}

// A legacy value that served the job is stored again, sealed for the user, fields unchanged.
void checkLegacyStoredAgain(const JobStream& job, std::string_view err, const StoredValue& stored,
                            const std::string& user, const std::filesystem::path& ppdPath) {
  if (!isExactLegacy(stored, user)) return;
  const bool used = std::any_of(job.header.begin(), job.header.end(), [](const PjlCommand& command) {
    return command.command == "ZUBACCESSCONTROL" && command.parameter("ACCOUNT") != nullptr;
  });
  if (!used) return;
  const std::string request = "PPD:UAData" + user + "=";
  const std::size_t at = err.find(request);
  if (at == std::string_view::npos) {
    require(err.find("DEBUG: Not storing UAData") != std::string_view::npos,
            "legacy value used but not stored again sealed", err);
    return;
  }
  const std::size_t end = std::min(err.find('\n', at), err.size());
  const std::string token(err.substr(at + request.size(), end - at - request.size()));
  require(openUAData(token, user, folders().cacheDir) == commaFields(storedValueAsRead(ppdPath, user)),
          "legacy value stored again with other fields or not for the user", token);
}

// A job sent as secure or stored never comes out without its secure-print line; that line
// carries the submitted password as its one token, and PERMANENT only for a stored
// ("Spool") job: a password cannot add parameters that look legitimate.
void checkSecurePrint(const JobStream& job, const std::string& options) {
  cups_option_t* parsed = nullptr;
  const int count = cupsParseOptions(options.c_str(), 0, &parsed);
  const char* type = cupsGetOption("com.corvalt.print.SecurePrint.Type", count, parsed);
  const char* password = cupsGetOption("com.corvalt.print.SecurePrint.Password", count, parsed);
  const std::string expectedType = type != nullptr ? type : "";
  const std::string expectedPassword = password != nullptr ? password : "";
  cupsFreeOptions(count, parsed);
  bool secured = false;
  for (const PjlCommand& command : job.header) {
    if (command.command != "ZUBSECURE") continue;
    secured = true;
    const PjlParameter* sent = command.parameter("PASSWORD");
    require(sent != nullptr && sent->value == expectedPassword, "secure-print password is not the one submitted",
            expectedPassword);
    require((command.parameter("PERMANENT") != nullptr) == (expectedType == "Spool"),
            "secure-print PERMANENT does not follow the job's type", expectedPassword);
  }
  require(secured || (expectedType != "Secure" && expectedType != "Spool"), "job sent as secure comes out unprotected",
          options);
}

void checkStream(std::string_view stream, std::string_view jobData, bool mayBeCut, const std::string& options,
                 std::string_view err, const StoredValue& stored, const std::string& user,
                 const std::filesystem::path& ppdPath) {
  JobStream job;
  if (const Problem p = jobStreamProblem(stream, jobData, mayBeCut, &job)) reportViolation(*p, stream.substr(0, 400));
  checkSecurePrint(job, options);
  const bool credentialsFromOptions = containsIgnoringCase(options, "qxuseuserauth") ||
                                      containsIgnoringCase(options, "qxuausername") ||
                                      containsIgnoringCase(options, "qxuapassword");
  if (credentialsFromOptions) return;
  checkCredentials(job, stored, user, ppdPath);
  checkLegacyStoredAgain(job, err, stored, user, ppdPath);
}

bool ownHostName = false;

void setHostName(std::string_view name) {
  if (!ownHostName) return;
  const std::string_view chosen = name.empty() ? std::string_view("fuzzhost") : name.substr(0, 64);
  require(sethostname(chosen.data(), chosen.size()) == 0, "harness: cannot set its host name", chosen);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  keepFuzzerOutputVisible(argc, argv);
  useDeterministicRandomBytes();
  const Folders& places = folders();
  for (const std::string* folder : {&places.cacheDir, &places.foreignCacheDir}) {
    std::filesystem::create_directories(*folder);
    // Made here, in this order, so that every run of the harness has the same two keys.
    require(sealUAData({}, "", *folder).has_value(), "harness: cannot make a key", *folder);
  }
  std::filesystem::create_directories(places.prefsFile.parent_path());
  ownHostName = unshare(CLONE_NEWUTS) == 0;
  setenv("CUPS_SERVERROOT", places.serverRoot.c_str(), 1);
  setenv("CUPS_CACHEDIR", places.cacheDir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  restartRandomBytes();
  const auto fields = splitFields(data, size, kFieldCount);
  const std::string user(fields[kUser]);
  const std::string options(fields[kOptions]);
  const bool givenAsItIs = fields[kHow].find('c') != std::string_view::npos;
  const std::string jobData = std::string(fields[kJobData]) + (givenAsItIs ? "" : "\n%%EOF\n");
  const StoredValue stored = storedValue(fields[kStored], user);
  const Folders& places = folders();

  const auto ppdPath = places.scratch.write("queue.ppd", ppdText(fields[kQxUser], fields[kQxType], stored));
  std::error_code error;
  if (fields[kPrefs] == "-") std::filesystem::remove(places.prefsFile, error);
  else places.scratch.write("etc/Preferences/Quorin/QXJA.prefs", fields[kPrefs]);

  setHostName(fields[kHost]);
  std::vector<std::string> arguments = {std::string(fields[kQueue]), "7", user, std::string(fields[kTitle]), "1", options};
  const bool jobAsFile = fields[kHow].starts_with('f');
  if (jobAsFile) arguments.push_back(places.scratch.write("job.ps", jobData).string());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const StreamsRun run = runOnMemoryStreams(jobAsFile ? std::string_view() : jobData, [&] {
    return runJobFilter(static_cast<int>(arguments.size()), argv.data(), ppdPath.c_str(), std::cerr);
  });
  const std::vector<std::string> savedJobs = takeSavedJobs();

  if (const Problem p = schedulerMessagesProblem(run.err, user)) reportViolation(*p, run.err);
  require(run.status == 0 || run.err.find("ERROR:") != std::string::npos, "failing status without an ERROR: line",
          run.err);
  const bool dataWentOn = !savedJobs.empty() || (!run.out.empty() && run.out != kUniversalExit);
  require(!(dataWentOn && run.status == 0 && jobData.find("%%EOF") == std::string::npos),
          "a document without its end printed with status 0", run.err);
  const bool mayBeCut = run.status != 0;
  // Only the last UEL goes to the printer when the job is only saved or prints nothing.
  if (run.out != kUniversalExit && !(mayBeCut && run.out.empty()))
    checkStream(run.out, jobData, mayBeCut, options, run.err, stored, user, ppdPath);
  for (const std::string& saved : savedJobs)
    checkStream(saved, jobData, mayBeCut, options, run.err, stored, user, ppdPath);
  return 0;
}
