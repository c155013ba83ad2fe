/*
 * Writes the PJL lines of the print job's header and converts job texts between UTF-8 and
 * Shift-JIS. Each writer goes through print, which sends every text to standard output when asked
 * and to the saved file when one is open, so both copies get the same bytes in the same order.
 * Texts placed inside quoted job-information values are cut to whole characters by resize, which
 * measures them with characterEnds: UTF-8 through utf8CharacterEnds, Shift-JIS through ICU's code
 * page 932 converter. Absent C strings are accepted throughout and produce no text, an empty value
 * or no line, never a failure.
 */
#include "Utility.h"

#include "LocalTime.h"
#include "SafeText.h"
#include "common/Utf8.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Shift-JIS as Japanese systems use it: Windows code page 932.
constexpr const char* kShiftJisConverter = "windows-31j";

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter openShiftJis() {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(kShiftJisConverter, &status), &ucnv_close);
  // ICU reports a failed open through status, so the result then holds null and callers only have
  // to test the pointer.
  if (U_FAILURE(status)) return Converter(nullptr, &ucnv_close);
  return converter;
}

// Byte offsets at which the characters of text end, or absent when text is not
// valid in the encoding.
std::optional<std::vector<std::size_t>> characterEnds(std::string_view text, bool utf8) {
  // UTF-8 is measured by utf8CharacterEnds; Shift-JIS is decoded one character at a time below,
  // recording the byte offset after each one.
  if (utf8) return utf8CharacterEnds(text);
  std::vector<std::size_t> ends;
  Converter converter = openShiftJis();
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The stop callback turns any malformed or unmappable byte sequence into a failure status
  // instead of a substitute character, so invalid text yields absent rather than offsets that
  // would cut inside a character.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const char* source = text.data();
  const char* const limit = text.data() + text.size();
  while (source < limit) {
    // Each call advances source past exactly one character: plain "ab" yields ends {1, 2}, and a
    // two-byte character followed by "a" yields {2, 3}.
    ucnv_getNextUChar(converter.get(), &source, limit, &status);
    if (U_FAILURE(status)) return std::nullopt;
    ends.push_back(static_cast<std::size_t>(source - text.data()));
  }
  return ends;
}

// An absent value (resize on a null or invalid text) still writes prefix and suffix, so the PJL
// line keeps its shape with an empty value.
void writeFormatted(bool toStdout, std::FILE* file, const char* prefix, const std::optional<std::string>& value,
                    const char* suffix) {
  print(prefix, toStdout, file);
  if (value) print(value->c_str(), toStdout, file);
  print(suffix, toStdout, file);
}

std::string hostName() {
  char name[256] = {};
  // One byte of the zeroed buffer is kept back from gethostname so the name stays NUL-terminated
  // even when truncated; a failing call or an empty name gives the fixed fallback name instead.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Macintosh";
  return name;
}

std::string receptionTimeLine() {
  // The time is local time, hours to seconds first and then year, month and day separated by
  // slashes.
  return "@PJL ZUBAUXJOBINFO DATA=\"ReceptionTime=" + localTimeText("%H:%M:%S %Y/%m/%d") + "\"\n";
}

}  // namespace

void print(const char* text, bool toStdout, std::FILE* file) {
  // Null text writes nothing, so callers can pass absent option values straight through; the two
  // destinations are chosen independently, so a text can go to both, one or neither.
  if (text == nullptr) return;
  if (toStdout) std::fputs(text, stdout);
  if (file != nullptr) std::fputs(text, file);
}

void printUAInfo(bool toStdout, std::FILE* file, const UAInfo& info) {
  print("@PJL ZUBUSERREQUIREMENT LANGUAGE=MJL\n", toStdout, file);
  std::string line;
  // Only the first character is looked at: "1" or "10" selects the account and password form;
  // null, empty or anything else selects the ID form. A value pjlSafeText refuses becomes empty
  // quotes.
  if (info.useUserAuth != nullptr && info.useUserAuth[0] == '1') {
    line = "@PJL ZUBACCESSCONTROL ACCOUNT=\"" + pjlSafeText(info.userName).value_or("") + "\" PASSWORD=\"" +
           pjlSafeText(info.password).value_or("") + "\" TYPE=2\n";
  } else {
    line = "@PJL ZUBACCESSCONTROL ID=\"" + pjlSafeText(info.obfuscatedId).value_or("") + "\" TYPE=2\n";
  }
  print(line.c_str(), toStdout, file);
  print("@PJL ZUBMFPJOB TYPE=PCPRINTJOB\n", toStdout, file);
  print("@PJL ZUBENDOFSYSTEMCOMMAND\n", toStdout, file);
}

void printJobSpool(bool toStdout, std::FILE* file, const char* jobSpool) {
  // Only the exact text "true" turns spooling on; null, "True" or "1" write a bare "@PJL" line, so
  // a line is written in every case.
  const bool spool = jobSpool != nullptr && std::strcmp(jobSpool, "true") == 0;
  print(spool ? "@PJL ZUBSPOOL MODE=ALL\n" : "@PJL\n", toStdout, file);
}

bool SecurePrintInfo::asked() const {
  // Exact, case-sensitive match; a null type means secure printing was not asked for.
  return type != nullptr && (std::strcmp(type, "Secure") == 0 || std::strcmp(type, "Spool") == 0);
}

void printJobType(bool toStdout, std::FILE* file, const SecurePrintInfo& securePrint) {
  if (!securePrint.asked()) return;
  const auto name = pjlSafeText(securePrint.name);
  const char* password = securePrint.password;
  // The password goes into the line unquoted, so it must pass isPjlToken; the name is quoted and
  // passes through pjlSafeText. Any of the three checks failing writes nothing at all.
  if (!name || password == nullptr || !isPjlToken(password)) return;
  std::string lines = std::string("@PJL ZUBSECURE PASSWORD=") + password;
  // "Spool" differs from "Secure" only by the PERMANENT=ON parameter.
  if (std::strcmp(securePrint.type, "Spool") == 0) lines += " PERMANENT=ON";
  lines += "\n@PJL JOB NAME=\"" + *name + "\"\n";
  print(lines.c_str(), toStdout, file);
}

void printJAInfo(bool toStdout, std::FILE* file, const JAInfo& info) {
  // A zero shiftJis measures and cuts every text as UTF-8, any other value as Shift-JIS; text
  // invalid in that encoding comes out as an empty value.
  const bool utf8 = info.shiftJis == 0;
  // Anyone who can set the host name (a container's owner) could otherwise add PJL lines.
  const auto computerName = pjlSafeText(hostName().c_str());
  writeFormatted(toStdout, file, "@PJL ZUBAUXJOBINFO DATA=\"ComputerName=",
                 resize(computerName->c_str(), 60, utf8), "\"\n");
  writeFormatted(toStdout, file, "@PJL ZUBAUXJOBINFO DATA=\"UserName=", resize(info.userName, 60, utf8), "\"\n");
  print("@PJL ZUBAUXJOBINFO DATA=\"PortName=", toStdout, file);
  print(info.portName, toStdout, file);
  print("\"\n", toStdout, file);
  print(receptionTimeLine().c_str(), toStdout, file);
  // The document name appears twice: cut to 60 bytes here and to 80 in JOBNAME below. The port
  // name above is written as given, with no limit.
  writeFormatted(toStdout, file, "@PJL ZUBAUXJOBINFO DATA=\"DocumentName=", resize(info.documentName, 60, utf8),
                 "\"\n");
  writeFormatted(toStdout, file, "@PJL ZUBAUXJOBINFO DATA=\"MultiPage=", resize(info.multiPage, 10, utf8), "\"\n");
  writeFormatted(toStdout, file, "@PJL ZUBAUXJOBINFO DATA=\"ApplicationName=", resize(info.applicationName, 60, utf8),
                 "\"\n");
  // With user authentication the line carries no JOBACCOUNTID; otherwise the job account ID goes
  // in unquoted, before USERID.
  if (info.userAuth) {
    print("@PJL ZUBJOBACCOUNTJOB USERID=\"", toStdout, file);
  } else {
    print("@PJL ZUBJOBACCOUNTJOB JOBACCOUNTID=", toStdout, file);
    print(info.jobAccountId, toStdout, file);
    print(" USERID=\"", toStdout, file);
  }
  // These two calls finish the one line begun above: the user ID, the closing quote with JOBNAME's
  // opening quote, then the document name and the line end.
  writeFormatted(toStdout, file, "", resize(info.userId, 80, utf8), "\" JOBNAME=\"");
  writeFormatted(toStdout, file, "", resize(info.documentName, 80, utf8), "\"\n");
}

void printRotateSortable(bool toStdout, std::FILE* file, const char* rotateSort, const char* copiesText) {
  // Only the exact text "true" writes anything. The copy count goes into QTY while COPIES is fixed
  // at 1; a null copiesText leaves QTY with nothing after the '='.
  if (rotateSort == nullptr || std::strcmp(rotateSort, "true") != 0) return;
  print("@PJL SET ZUBROTATESORTABLE=ENABLE\n", toStdout, file);
  print("@PJL SET ZUBROTATESORTMODE=TRANCEMITONCE\n", toStdout, file);
  print("@PJL SET QTY=", toStdout, file);
  print(copiesText, toStdout, file);
  print("\n", toStdout, file);
  print("@PJL SET COPIES=1\n", toStdout, file);
}

void printDrumCleaning(bool toStdout, std::FILE* file, const char* drumClean) {
  // Null writes nothing; any value other than "true" writes OFF. This command is written with
  // blanks around its '='.
  if (drumClean == nullptr) return;
  print(std::strcmp(drumClean, "true") == 0 ? "@PJL SET ZUBDRUMCLEANINGMODE = ON\n"
                                             : "@PJL SET ZUBDRUMCLEANINGMODE = OFF\n",
        toStdout, file);
}

std::optional<std::string> resize(const char* text, int maxBytes, bool utf8) {
  // resize keeps the largest character end that does not exceed maxBytes. For UTF-8 "aé" (ends {1,
  // 3}) a limit of 2 gives "a" and 3 gives "aé"; a first character wider than the limit, or empty
  // text, gives an empty string rather than absent.
  if (text == nullptr || maxBytes <= 0) return std::nullopt;
  const std::string_view bytes(text);
  const auto ends = characterEnds(bytes, utf8);
  if (!ends) return std::nullopt;
  std::size_t cut = 0;
  for (std::size_t end : *ends) {
    if (end > static_cast<std::size_t>(maxBytes)) break;
    cut = end;
  }
  return std::string(bytes.substr(0, cut));
}

std::optional<std::string> replaceControlCharacter(const char* text) {
  // Null or invalid UTF-8 gives absent. Double quotes and tabs become spaces and each backslash is
  // doubled; the first control or format character ends the text, dropping it and everything
  // after. For a"b\c followed by a newline and d, the result is a b\\c.
  if (text == nullptr || !isValidUtf8(text)) return std::nullopt;
  const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(text);
  icu::UnicodeString cleaned;
  // moveIndex32 steps by code points, so a surrogate pair is read by char32At as one character.
  for (int32_t i = 0; i < decoded.length(); i = decoded.moveIndex32(i, 1)) {
    const UChar32 c = decoded.char32At(i);
    if (c == u'"' || c == u'\t') {
      cleaned.append(u' ');
    } else if (c == u'\\') {
      cleaned.append(u"\\\\", 2);
    } else {
      const auto category = static_cast<UCharCategory>(u_charType(c));
      if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) break;
      cleaned.append(c);
    }
  }
  std::string result;
  cleaned.toUTF8String(result);
  return result;
}

std::optional<std::string> utf8ToSjis(const char* text) {
  if (text == nullptr || !isValidUtf8(text)) return std::nullopt;
  Converter converter = openShiftJis();
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Characters code page 932 has no mapping for come out as "?" instead of failing the conversion.
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(text);
  // The buffer is sized from the worst case per UTF-16 unit of the decoded text; result is then
  // trimmed to the length ucnv_fromUChars reports.
  std::string result(static_cast<std::size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(decoded.length(), 2)), '\0');
  const int32_t length = ucnv_fromUChars(converter.get(), result.data(), static_cast<int32_t>(result.size()),
                                         decoded.getBuffer(), decoded.length(), &status);
  if (U_FAILURE(status)) return std::nullopt;
  result.resize(static_cast<std::size_t>(length));
  return result;
}
