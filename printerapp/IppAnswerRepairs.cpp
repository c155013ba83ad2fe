/*
 * Intercepts two PAPPL internal functions. The program defines functions under their symbol names
 * so that PAPPL's calls reach these; each one calls the library's own definition, found through
 * dlsym, and then mends the last attribute group it appended. lastGroup locates that group, named
 * searches it, and requested honours the client's requested-attributes list. The wrappers call the
 * looked-up pointers directly, so repairIppAnswers is what reports whether both were found.
 */
#include "IppAnswerRepairs.h"

#include <dlfcn.h>
#include <pappl/pappl.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using CopyJobState = void (*)(pappl_job_t*, ipp_tag_t, ipp_t*, cups_array_t*);
using CopyPrinterAttributes = void (*)(pappl_printer_t*, pappl_client_t*, cups_array_t*, const char*);

// PAPPL's own functions, found after the program's in the lookup order.
CopyJobState papplsJobState() {
  // RTLD_NEXT searches the objects after the program, so this finds the library's definition
  // rather than the wrapper of the same name; the static local means the lookup runs once.
  static const auto found = reinterpret_cast<CopyJobState>(dlsym(RTLD_NEXT, "_papplJobCopyStateNoLock"));
  return found;
}
CopyPrinterAttributes papplsPrinterAttributes() {
  static const auto found =
      reinterpret_cast<CopyPrinterAttributes>(dlsym(RTLD_NEXT, "_papplPrinterCopyAttributesNoLock"));
  return found;
}

// The attributes after the answer's last separator or change of group.
std::vector<ipp_attribute_t*> lastGroup(ipp_t* answer) {
  // A nameless attribute is a separator between groups. For example, operation attributes, job A's
  // attributes, a separator, then job B's attributes give B's attributes only.
  std::vector<ipp_attribute_t*> group;
  ipp_tag_t tag = IPP_TAG_ZERO;
  for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
       attribute = ippNextAttribute(answer)) {
    const bool separator = ippGetName(attribute) == nullptr;
    if (separator || ippGetGroupTag(attribute) != tag) group.clear();
    tag = ippGetGroupTag(attribute);
    if (!separator) group.push_back(attribute);
  }
  return group;
}

ipp_attribute_t* named(const std::vector<ipp_attribute_t*>& group, std::string_view name) {
  for (ipp_attribute_t* attribute : group)
    if (name == ippGetName(attribute)) return attribute;
  return nullptr;
}

// A null list means the client asked for every attribute.
bool requested(cups_array_t* requestedAttributes, const char* name) {
  return requestedAttributes == nullptr || cupsArrayFind(requestedAttributes, const_cast<char*>(name)) != nullptr;
}

}  // namespace

void addHoldReasonIfMissing(ipp_t* answer, ipp_tag_t group) {
  const std::vector<ipp_attribute_t*> last = lastGroup(answer);
  // Nothing is added unless the last group has the given tag and lacks job-state-reasons, so a
  // second call adds no duplicate.
  if (last.empty() || ippGetGroupTag(last.front()) != group || named(last, "job-state-reasons") != nullptr) return;
  // PAPPL leaves the attribute out only when the job's one reason is its hold.
  ippAddString(answer, group, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, "job-hold-until-specified");
}

void pairUriSecurityWithUris(ipp_t* answer) {
  const std::vector<ipp_attribute_t*> last = lastGroup(answer);
  ipp_attribute_t* uris = named(last, "printer-uri-supported");
  ipp_attribute_t* security = named(last, "uri-security-supported");
  // The answer is left alone when either attribute is missing or the counts already match.
  // Otherwise each URI gets one keyword, "tls" for ipps and "none" for any other scheme, so a
  // single ipp URI with two security values ends with one "none".
  if (uris == nullptr || security == nullptr || ippGetCount(uris) == ippGetCount(security)) return;
  std::vector<const char*> values;
  for (int i = 0; i < ippGetCount(uris); ++i)
    values.push_back(std::string_view(ippGetString(uris, i, nullptr)).starts_with("ipps:") ? "tls" : "none");
  const ipp_tag_t group = ippGetGroupTag(security);
  // The replacement is appended at the end of the answer with the old group tag, so it stays in
  // the last group.
  ippDeleteAttribute(answer, security);
  ippAddStrings(answer, group, IPP_TAG_KEYWORD, "uri-security-supported", static_cast<int>(values.size()), nullptr,
                values.data());
}

bool repairIppAnswers() { return papplsJobState() != nullptr && papplsPrinterAttributes() != nullptr; }

// The names PAPPL's library calls through its procedure linkage table, so that these
// definitions in the program are the ones it reaches.
extern "C" void copyJobState(pappl_job_t* job, ipp_tag_t group, ipp_t* answer, cups_array_t* requestedAttributes)
    __asm__("_papplJobCopyStateNoLock");
extern "C" void copyPrinterAttributes(pappl_printer_t* printer, pappl_client_t* client,
                                      cups_array_t* requestedAttributes, const char* format)
    __asm__("_papplPrinterCopyAttributesNoLock");

extern "C" void copyJobState(pappl_job_t* job, ipp_tag_t group, ipp_t* answer, cups_array_t* requestedAttributes) {
  papplsJobState()(job, group, answer, requestedAttributes);
  // The reason is added only when job-state-reasons was asked for, so a client that did not ask
  // does not get it.
  if (requested(requestedAttributes, "job-state-reasons")) addHoldReasonIfMissing(answer, group);
}

extern "C" void copyPrinterAttributes(pappl_printer_t* printer, pappl_client_t* client,
                                      cups_array_t* requestedAttributes, const char* format) {
  papplsPrinterAttributes()(printer, client, requestedAttributes, format);
  // PAPPL's function writes the printer's attributes into the client's response, so that response
  // is what gets mended.
  pairUriSecurityWithUris(papplClientGetResponse(client));
}
