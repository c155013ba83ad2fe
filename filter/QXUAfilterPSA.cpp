/*
 * Runs one print job through the filter: it reads the settings, works out the user's account
 * identity and user-authentication data, and decides where the stream goes. It then writes the PJL
 * header, the PostScript setup and the job data, and ends with the trailer. runJobFilter keeps a
 * fixed order: secure-print checks and adjustment requests come before any output, and the first
 * input block is read before the header so that an unreadable job sends nothing. The header goes
 * through print() to targets captured once, while the trailer asks JobTargets again, so a target
 * dropped during the copy gets none.
 */
#include "QXUAfilterPSA.h"

#include "Folders.h"
#include "JobSettings.h"
#include "JobTargets.h"
#include "OptionValue.h"
#include "SafeText.h"
#include "SavedJobFile.h"
#include "SetupBlock.h"
#include "StatusLines.h"
#include "StoredUserAuth.h"
#include "UniqueFd.h"
#include "Utility.h"
#include "common/CupsHandles.h"
#include "common/CupsOptions.h"

#include <cups/ppd.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Size of each Identity buffer: up to 255 text bytes plus the NUL; the hex form of the account ID
// holds at most 127 of its bytes (254 digits).
constexpr std::size_t kIdentityBufferSize = 256;
// runJobFilter's exit status when the named print file cannot be opened, distinct from the 1 of
// other failures.
constexpr int kUnableToOpenInput = -1;

// Tolerates null, so an absent option or PPD value never equals anything.
bool equals(const char* text, const char* expected) {
  return text != nullptr && std::strcmp(text, expected) == 0;
}

// Turns an absent text into nullptr for the C-string interfaces of print() and JAInfo.
const char* orNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

struct Identity {
  char accountId[kIdentityBufferSize] = {};
  char userId[kIdentityBufferSize] = {};
  char obfuscatedId[kIdentityBufferSize] = {};
};

// Looks the login user up in QXJA.prefs; with no usable entry, the job is accounted to account "0"
// with the login name as user ID. That fallback also replaces a user ID the entry did give when
// only its account ID was rejected.
void determineIdentity(std::ostream& status, Identity& identity, const std::string& loginUser) {
  bool found = getJAinformation(identity.accountId, identity.userId, loginUser.c_str(), sizeof identity.accountId,
                                sizeof identity.userId);
  // The account ID goes unquoted into a PJL line, where a blank would start parameters of its own.
  if (found && !isPjlToken(identity.accountId)) {
    reportError(status, "The account ID of the QXJA.prefs entry of \"" + shownText(loginUser) +
                            "\" is not one word of printable ASCII; the job is accounted to account 0");
    found = false;
  }
  if (!found) {
    std::snprintf(identity.accountId, sizeof identity.accountId, "0");
    std::snprintf(identity.userId, sizeof identity.userId, "%s", loginUser.c_str());
  }
  // Runs after the fallback, so the derived ID always matches the account ID that goes into the
  // accounting lines.
  obfuscateStrType2(identity.accountId, identity.obfuscatedId, sizeof identity.obfuscatedId);
}

struct UserAuthBlock {
  bool written = false;
  UAInfo info;
  StoredUAData stored;  // owns the texts info points to when read back
};

// The user-authentication data of the job: from its options (then stored for later jobs),
// or, on printers that always require it, from what an earlier job of the user stored.
UserAuthBlock decideUserAuth(std::ostream& status, const JobSettings& settings, const char* obfuscatedId) {
  // One key per login user, e.g. "UADataalice" for "alice"; it is both written here and read back
  // by later jobs through settings.storedUserAuth.
  const std::string storedKey = "UAData" + settings.loginUser;
  const UserAuthOptions& given = settings.userAuth;
  UserAuthBlock block;
  // The options win only when all three texts are present; they are then stored for later jobs of
  // the same user.
  if (given.given()) {
    block.info = {given.useUserAuth, given.userName, given.password, obfuscatedId};
    writeUAInfoToDynamicPPD(status, storedKey.c_str(), block.info, settings.loginUser);
    block.written = true;
  } else if (equals(settings.qxType, "USERAUTH")) {
    const auto stored = readStoredUAData(status, settings.storedUserAuth, settings.loginUser);
    if (stored) {
      block.stored = *stored;
      block.info = {block.stored.useUserAuth.c_str(), block.stored.userName.c_str(), block.stored.password.c_str(),
                    block.stored.obfuscatedId.c_str()};
      // A value an earlier version stored in the clear is stored again sealed, so that the
      // PPD stops showing the password.
      if (!isSealedUAData(settings.storedUserAuth))
        writeUAInfoToDynamicPPD(status, storedKey.c_str(), block.info, settings.loginUser);
    } else {
      // With nothing stored, the block is still written, carrying only the account-derived ID and
      // no name or password.
      block.info = {nullptr, nullptr, nullptr, obfuscatedId};
    }
    // written makes runJobFilter print the extra user-auth PJL job and a second EOJ, and sets
    // userAuth to 1 in the accounting.
    block.written = true;
  }
  return block;
}

struct OutputMode {
  bool toStdout = true;
  std::optional<SavedJobFile> saved;
  // With "Save" the file is the job's only destination: losing it must fail the job.
  bool fileIsOnlyDestination = false;
};

// "Save" keeps the stream only in the file, "Off" or no value only sends it, any other value
// does both; a suppressed adjustment print sends nothing but the last UEL.
OutputMode settleOutput(std::ostream& status, const JobSettings& settings) {
  OutputMode targets;
  // Checked first, so a suppressed adjustment print overrides any file-output value and never
  // opens a saved file.
  if (equals(settings.adjustments.noPrintAdjust(), "true")) {
    targets.toStdout = false;
  } else if (settings.fileOutput != nullptr && !equals(settings.fileOutput, "Off")) {
    // E.g. "Save" gives no printer output and the file as the only destination; any other value
    // except "Off" gives both targets.
    targets.toStdout = !equals(settings.fileOutput, "Save");
    targets.fileIsOnlyDestination = !targets.toStdout;
    targets.saved = openSavedJobFile(status);
  }
  return targets;
}

// A document sent as secure must never come out of the printer unprotected, nor carry PJL
// parameters of the user's choosing: without its password or name, or with a password the
// printer would not read as one word, it is not printed at all.
std::optional<std::string> whySecurePrintIsRefused(const SecurePrintInfo& securePrint) {
  // Only a job that asked for secure printing is checked; one lacking both texts gets a single
  // message naming both options.
  if (!securePrint.asked()) return std::nullopt;
  const char* password = securePrint.password;
  const char* name = securePrint.name;
  std::string missing;
  if (password == nullptr) missing = std::string("password (") + kSecurePrintPasswordOption + ")";
  // An empty name counts as missing; an empty password is left to the isPjlToken check below.
  if (name == nullptr || name[0] == '\0')
    missing += (missing.empty() ? "" : " and no ") + std::string("name (") + kSecurePrintNameOption + ")";
  if (!missing.empty()) return "Secure printing has no " + missing;
  // Reached only when both texts are present, so a refusal names either what is missing or the
  // password's form, never both.
  if (!isPjlToken(password))
    return std::string("The secure-print password (") + kSecurePrintPasswordOption +
           ") is not one word of printable ASCII";
  return std::nullopt;
}

void printJobName(bool toStdout, std::FILE* file, const JobSettings& settings) {
  // A secure job gets printJobType's lines in place of the spool and JOB NAME lines.
  if (settings.securePrint.asked()) {
    printJobType(toStdout, file, settings.securePrint);
    return;
  }
  printJobSpool(toStdout, file, settings.jobSpool);
  print("@PJL JOB NAME=\"", toStdout, file);
  print(orNull(settings.title), toStdout, file);
  print("\"\n", toStdout, file);
}

// Every text here comes from outside; Japanese models take them in Shift-JIS, except the
// user ID, which the prefs file already holds in the printer's encoding.
void printJobAccounting(bool toStdout, std::FILE* file, const JobSettings& settings, const Identity& identity,
                        bool userAuth) {
  // qxUser is "ERROR" without a PPD, which keeps the texts in UTF-8.
  const bool shiftJis = equals(settings.qxUser, "JP1") || equals(settings.qxUser, "JPOEM1");
  // Converts only present texts, and only on Shift-JIS models; everything else passes through
  // unchanged.
  auto jobText = [shiftJis](const std::optional<std::string>& text) {
    return shiftJis && text ? utf8ToSjis(text->c_str()) : text;
  };
  // The title skips pjlSafeText because it is already in its PJL form; the other outside texts are
  // made PJL-safe first.
  const auto documentName = jobText(settings.title);
  const auto userName = jobText(pjlSafeText(settings.loginUser.c_str()));
  const auto portName = jobText(pjlSafeText(settings.queueName));
  const auto multiPage = jobText(pjlSafeText(settings.layout.nupText.c_str()));
  const auto application = jobText(pjlSafeText(settings.applicationName));
  const auto jobAccountId = jobText(pjlSafeText(identity.accountId));
  // Not converted: it comes from the prefs file, or is the login name in the fallback, and is only
  // made PJL-safe.
  const auto userId = pjlSafeText(identity.userId);
  const JAInfo jobAccounting{.documentName = orNull(documentName),
                             .userId = orNull(userId),
                             .userName = orNull(userName),
                             .portName = orNull(portName),
                             .multiPage = orNull(multiPage),
                             .applicationName = orNull(application),
                             .jobAccountId = orNull(jobAccountId),
                             .userAuth = static_cast<unsigned char>(userAuth ? 1 : 0),
                             .shiftJis = shiftJis ? 1 : 0};
  printJAInfo(toStdout, file, jobAccounting);
}

// eojCount is 2 when the user-auth block printed its own @PJL JOB, else 1.
void printTrailer(const JobTargets& targets, int eojCount) {
  // The targets are read again here, so one dropped during the copy gets no trailer.
  const bool toStdout = targets.toStdout();
  std::FILE* file = targets.file();
  print("\x04", toStdout, file);
  print(kUEL, toStdout, file);
  for (int i = 0; i < eojCount; ++i) print("@PJL EOJ\n", toStdout, file);
  // Follows printerWorks, not toStdout: the printer gets this last UEL even with "Save" or a
  // suppressed adjustment print, as long as no write to it has failed.
  print(kUEL, targets.printerWorks(), file);
}

}  // namespace

// Linear scan where the first match wins; e.g. "Foo" finds an option named "foo". A null array or
// name, or count ≤ 0, gives nullptr, as does no match.
const char* getCupsOptionValue(cups_option_t* options, int count, const char* name) {
  if (options == nullptr || name == nullptr || count <= 0) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (options[i].name != nullptr && strcasecmp(options[i].name, name) == 0) return options[i].value;
  }
  return nullptr;
}

// Reads QXJA.prefs lines of the form "user,account,userid" and stops at the first line whose text
// before the first comma equals the whole user name. E.g. for "alice", the line
// "alice,1234,AL01\n" gives account "1234" and user ID "AL01", while "alicex,…" is skipped. An
// empty or too-long account becomes "0"; an empty or too-long user ID becomes the login name, cut
// to fit.
bool getJAinformation(char* accountId, char* userId, const char* userName, std::size_t accountIdSize,
                      std::size_t userIdSize) {
  // A buffer of no bytes cannot hold even the terminating NUL.
  if (accountId == nullptr || userId == nullptr || accountIdSize == 0 || userIdSize == 0 || userName == nullptr ||
      userName[0] == '\0')
    return false;
  // Zeroing first lets the copies below leave out the NUL, since every copied field is shorter
  // than its buffer.
  std::memset(accountId, 0, accountIdSize);
  std::memset(userId, 0, userIdSize);
  const auto library = GetLibraryDirPath();
  if (!library) return false;
  const std::string path = *library + "/Preferences/" + getManufacturer() + "/QXJA.prefs";
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> prefs(std::fopen(path.c_str(), "r"), &std::fclose);
  if (!prefs) return false;

  const std::string_view user(userName);
  char* buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length = 0;
  bool found = false;
  // Whole lines of any length: a long entry must never be mistaken for the start of another.
  while (!found && (length = getline(&buffer, &capacity, prefs.get())) > 0) {
    const std::string_view line(buffer, static_cast<std::size_t>(length));
    if (!line.starts_with(user)) continue;
    // The key ends at the first comma or, without one, at the line's end; a prefix match alone,
    // such as "alicex" for "alice", fails here.
    const std::size_t keyLength = std::min(line.find(','), line.size());
    if (keyLength != user.size()) continue;
    found = true;

    auto endOfField = [&](std::size_t from, std::string_view stops) {
      std::size_t end = from;
      while (end < line.size() && stops.find(line[end]) == std::string_view::npos) ++end;
      return end;
    };
    using namespace std::string_view_literals;
    // min() keeps each start inside the line when fields are missing; the fields then come out
    // empty and take their fallbacks.
    const std::size_t accountStart = std::min(keyLength + 1, line.size());
    // The sv literal keeps the NUL in the stop set, so an embedded NUL ends the field.
    const std::size_t accountEnd = endOfField(accountStart, ",\r\n\0"sv);
    const std::string_view account = line.substr(accountStart, accountEnd - accountStart);
    // A value of accountIdSize bytes or more would leave no room for the NUL, so it falls back to
    // "0".
    if (account.empty() || account.size() >= accountIdSize) {
      std::snprintf(accountId, accountIdSize, "0");
    } else {
      account.copy(accountId, account.size());
    }
    const std::size_t userIdStart = std::min(accountEnd + 1, line.size());
    const std::size_t userIdEnd = endOfField(userIdStart, "\r\n\0"sv);
    const std::string_view id = line.substr(userIdStart, userIdEnd - userIdStart);
    if (id.empty() || id.size() >= userIdSize) {
      // Copies at most userIdSize - 1 bytes of the login name, so the zeroed final byte stays as
      // the terminator.
      user.substr(0, userIdSize - 1).copy(userId, userIdSize - 1);
    } else {
      id.copy(userId, id.size());
    }
  }
  std::free(buffer);
  return found;
}

// Writes each source byte as two lowercase hex digits, after rotating it right within 8 bits by 1,
// 2, 3, 4, then 1 again, and XORing it with kMask. The output always ends in NUL: at most
// (destinationSize - 1) / 2 bytes are encoded, e.g. 127 for 256.
void obfuscateStrType2(const char* source, char* destination, std::size_t destinationSize) {
  if (destination == nullptr) return;
  std::memset(destination, 0, destinationSize);
  // A zero size returns here, before the loop condition computes destinationSize - 1, which would
  // wrap around.
  if (source == nullptr || destinationSize == 0) return;
  constexpr unsigned kMask = 0xA7;
  std::size_t written = 0;
  unsigned rotation = 1;
  for (const char* p = source; *p != '\0' && written + 2 <= destinationSize - 1; ++p) {
    const unsigned byte = static_cast<unsigned char>(*p);
    // E.g. with rotation 1, byte 0x03 becomes 0x81 before the mask.
    const unsigned rotated = ((byte >> rotation) | (byte << (8 - rotation))) & 0xFFu;
    // A size of 3 fits two digits and a NUL; the next pair overwrites that NUL.
    std::snprintf(destination + written, 3, "%02x", rotated ^ kMask);
    written += 2;
    rotation = rotation % 4 + 1;
  }
}

// A seventh argument names the print file; otherwise standard input is read. Returns 0 or 1, or
// kUnableToOpenInput when the file cannot be opened.
int runJobFilter(int argc, char* argv[], const char* ppdPath, std::ostream& status) {
  if (argc < 6) {
    status << "Usage: jobfilter job-id user title copies options [file]\n" << std::flush;
    return 1;
  }

  // Standard input stays open: the process owns it.
  UniqueFd inputFile;
  int input = STDIN_FILENO;
  std::string inputName = "standard input";
  if (argc != 6) {
    inputFile = UniqueFd(open(argv[6], O_RDONLY | O_CLOEXEC));
    input = inputFile.get();
    if (!inputFile.valid()) {
      reportError(status, std::string("unable to open print file - : ") + std::strerror(errno));
      return kUnableToOpenInput;
    }
    inputName = std::string("\"") + argv[6] + "\"";
  }

  // A missing or unreadable PPD is reported but does not stop the job: the PPD settings keep their
  // defaults.
  if (ppdPath == nullptr) reportError(status, "PPD environment variable not set!");
  const OpenedPpd ppd(ppdPath != nullptr ? ppdOpenFile(ppdPath) : nullptr);
  if (!ppd)
    reportError(status, std::string("Unable to load PPD file \"") + (ppdPath != nullptr ? ppdPath : "(none)") + "\"!");
  const CupsOptions options(argv[5]);
  const JobSettings settings = readJobSettings(argv, options.list, options.count, ppd.get());

  Identity identity;
  // Comes before decideUserAuth, which carries the derived ID.
  determineIdentity(status, identity, settings.loginUser);
  // Checked before anything is sent or requested, so a refused secure job produces no output at
  // all.
  if (const auto refusal = whySecurePrintIsRefused(settings.securePrint)) {
    reportError(status, *refusal + "; the job is not printed");
    return 1;
  }
  writeAdjustmentPPDRequests(status, settings.adjustments, settings.loginUser);

  OutputMode mode = settleOutput(status, settings);
  JobTargets targets(status, mode.toStdout, std::move(mode.saved), mode.fileIsOnlyDestination);
  // The header targets are fixed here; no write to the targets has happened yet, so none can have
  // been dropped.
  const bool toStdout = targets.toStdout();
  std::FILE* file = targets.file();
  // With no target the input is not read at all.
  if ((toStdout || file != nullptr) && !targets.startReading(input, inputName)) return targets.finish();

  const UserAuthBlock userAuth = decideUserAuth(status, settings, identity.obfuscatedId);
  // The user-auth data forms its own PJL job ahead of the main one, hence the second EOJ in the
  // trailer.
  if (userAuth.written) {
    print(kUEL, toStdout, file);
    print("@PJL JOB\n", toStdout, file);
    printUAInfo(toStdout, file, userAuth.info);
  }

  // The header goes out through stdio buffers; copyJobData flushes them before the job data
  // follows.
  print(kUEL, toStdout, file);
  printJobName(toStdout, file, settings);
  printJobAccounting(toStdout, file, settings, identity, userAuth.written);
  printRotateSortable(toStdout, file, settings.rotateSort, settings.copiesText.c_str());
  printDrumCleaning(toStdout, file, settings.drumClean);
  print("@PJL ENTER LANGUAGE=POSTSCRIPT\n", toStdout, file);
  print("%!PS-Adobe-3.0\n", toStdout, file);
  printSetupBlock(toStdout, file, settings.adjustments, settings.layout);

  // False means the input could not be read: no trailer is written, so the job is left unended.
  if (!targets.copyJobData()) return targets.finish();
  printTrailer(targets, userAuth.written ? 2 : 1);
  return targets.finish();
}
