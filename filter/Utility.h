#pragma once
// Output primitive, PJL writers and text conversion of the filter.
// Texts that may be absent are nullable C strings (option values point into the
// parsed option array and live until exit); computed texts are returned by value.

#include <cstdio>
#include <optional>
#include <string>

// PJL Universal Exit Language: ESC followed by "%-12345X".
inline constexpr const char* kUEL = "\x1B%-12345X";

struct UAInfo {
  const char* useUserAuth = nullptr;
  const char* userName = nullptr;
  const char* password = nullptr;
  const char* obfuscatedId = nullptr;
};

struct JAInfo {
  const char* documentName = nullptr;
  const char* userId = nullptr;
  const char* userName = nullptr;
  const char* portName = nullptr;
  const char* multiPage = nullptr;
  const char* applicationName = nullptr;
  const char* jobAccountId = nullptr;
  unsigned char userAuth = 0;
  int shiftJis = 0;
};

// Where the job stream's texts go: standard output when toStdout, and the saved file when
// open. Write errors are sticky on the streams; the job's targets check them when the header
// is complete and when the job ends.
void print(const char* text, bool toStdout, std::FILE* file);

void printUAInfo(bool toStdout, std::FILE* file, const UAInfo& info);
void printJobSpool(bool toStdout, std::FILE* file, const char* jobSpool);
inline constexpr const char* kSecurePrintPasswordOption = "com.corvalt.print.SecurePrint.Password";
inline constexpr const char* kSecurePrintNameOption = "com.corvalt.print.SecurePrint.Name";
struct SecurePrintInfo {
  const char* type = nullptr;
  const char* password = nullptr;
  const char* name = nullptr;
  // "Secure" or "Spool": the document must never come out unprotected.
  bool asked() const;
};
// The secure-print lines and the job name; nothing when the password or the name is
// absent or the password is not a PJL token (the driver fails such a job first).
void printJobType(bool toStdout, std::FILE* file, const SecurePrintInfo& securePrint);
void printJAInfo(bool toStdout, std::FILE* file, const JAInfo& info);
void printRotateSortable(bool toStdout, std::FILE* file, const char* rotateSort, const char* copiesText);
void printDrumCleaning(bool toStdout, std::FILE* file, const char* drumClean);

// Longest prefix of whole characters that fits maxBytes, in UTF-8 or Shift-JIS (code page 932).
// Absent for a null text, a limit <= 0, or a text that is not valid in that encoding.
std::optional<std::string> resize(const char* text, int maxBytes, bool utf8);

std::optional<std::string> replaceControlCharacter(const char* text);
std::optional<std::string> utf8ToSjis(const char* text);
