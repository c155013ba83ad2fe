/*
 * Builds the HTML page shown to a browser whose request the guard refused, in one of the dialog's
 * languages. It gives a title, says why the request was refused (a wrong host name, or a missing
 * key), then either links to the full address or shows the origin to look for in the terminal.
 */
#include "RefusalPage.h"

#include <array>

#include "host/Languages.h"

namespace web {
namespace {

// One language's texts; kWords holds one entry per language, in host::kLanguages order, indexed by
// host::languageIndex.
struct Words {
  const char* title;
  const char* wrongHost;
  const char* noToken;
  const char* open;
  const char* printed;
};

// In the order of the dialog's languages.
constexpr std::array<Words, host::kLanguages.size()> kWords{{
    {"colorpanel-web: wrong address",
     "colorpanel-web answers only at the address 127.0.0.1, not at another name for this computer.",
     "This address lacks the key that colorpanel-web printed when it started.",
     "Open", "Open the whole address that colorpanel-web printed in its terminal; it starts with"},
    {"colorpanel-web: アドレスが違います",
     "colorpanel-web は 127.0.0.1 のアドレスでのみ応答します。このコンピューターの別名では開けません。",
     "このアドレスには、colorpanel-web が起動時に表示したキーがありません。",
     "開く", "colorpanel-web がターミナルに表示したアドレスをそのまま開いてください。アドレスの始まり:"},
}};

}  // namespace

std::string refusalPage(const Verdict& verdict, std::string_view language,
                        const std::string& origin, const std::string& page) {
  // The same index picks the texts and the lang attribute, so the page declares the language it is
  // written in.
  const std::size_t index = host::languageIndex(language);
  const Words& w = kWords[index];
  // Every verdict other than wrongHost is explained with the missing-key text.
  std::string html = "<!DOCTYPE html>\n<html lang=\"" + std::string(host::kLanguages[index]) +
                     "\">\n<head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                     "content=\"width=device-width\">\n<title>" +
                     w.title + "</title></head>\n<body>\n<h1>" + w.title + "</h1>\n<p>" +
                     (verdict.kind == Verdict::Kind::wrongHost ? w.wrongHost : w.noToken) +
                     "</p>\n";
  // Both texts are the program's own: the address is made of its port and
  // token, never of what the request said.
  if (verdict.hasToken)
    html += "<p><a href=\"" + page + "\">" + w.open + " " + page + "</a></p>\n";
  else
    html += std::string("<p>") + w.printed + " <code>" + origin + "/</code></p>\n";
  return html + "</body>\n</html>\n";
}

}  // namespace web
