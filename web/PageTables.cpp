// Writes the page's copy of the tables the host core and the controls keep
// (host/Reason.h, host/Languages.h, controls/Event.h) as a module of the
// page, page/tables.js, which the build embeds with the page.
//
//   page_tables FILE
#include <fstream>

#include "host/Languages.h"
#include "host/Reason.h"
#include "controls/Event.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ofstream out(argv[1]);
  out << "// Made by the build from the host core's and the controls' tables; do not edit.\n"
         "// Each reason's HTTP status and whether its detail is shown.\n"
         "export const reasons = {\n";
  for (const host::ReasonEntry& entry : host::kReasons) {
    if (entry.reason == host::Reason::none) continue;
    out << "  " << entry.word << ": { status: " << entry.status
        << ", showsDetail: " << (entry.showsDetail ? "true" : "false") << " },\n";
  }
  out << "};\n"
         "// The word each kind of user input is sent as.\n"
         "export const events = {\n";
  for (const ui::EventWord& entry : ui::kEventWords)
    out << "  " << entry.name << ": \"" << entry.word << "\",\n";
  out << "};\n"
         "// The dialog's languages, the one it falls back to first.\n"
         "export const languages = [";
  for (std::string_view language : host::kLanguages)
    out << (language == host::kLanguages.front() ? "" : ", ") << '"' << language << '"';
  out << "];\n";
  return out.good() ? 0 : 1;
}
