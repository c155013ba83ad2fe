/*
 * Serves the signed-in user's own page for keeping print secrets, in the browser's language.
 * serveSecretsPage turns away plain network clients and missing or wrong logins, then hands a POST
 * to applyForm. applyForm merges the form into the stored secrets and writes them back through
 * readSecrets and writeSecrets. The page is then drawn from what is stored afterwards. It shows
 * only whether each secret is kept, never its value, and every English text is also the key that
 * text uses to find its translation.
 */
#include "SecretsPage.h"

#include <sodium.h>

#include <array>
#include <cstring>

#include "AppContext.h"
#include "SecretStore.h"
#include "UserLogin.h"
#include "host/Languages.h"

namespace {

// One secret on the page. The form name also builds the input's id and the "-remove" and "-state"
// names, so it must stay unique across kFields.
struct Field {
  const char* option;  // the jobfilter option the secret is given as
  const char* form;    // the form field's name
  const char* label;   // the English text, also the key of its translation
  bool hidden;         // typed unseen
};

// Order here is the order of the page's rows. A secret is stored under option, so renaming option
// orphans values already kept.
const Field kFields[] = {
    {"QXUAUserName", "account", "User authentication account", false},
    {"QXUAPassword", "account-password", "User authentication password", true},
    {"com.corvalt.print.SecurePrint.Password", "secure-password", "Secure print password", true},
};

// Each text in the dialog's languages, in their order: English first.
using Text = std::array<const char*, host::kLanguages.size()>;

// The first column is the English key that text() matches exactly. A label or message with no row
// here is shown in English.
const Text kTexts[] = {
    {"My Print Secrets", "印刷用の秘密情報"},
    {"User authentication account", "ユーザー認証のアカウント"},
    {"User authentication password", "ユーザー認証のパスワード"},
    {"Secure print password", "セキュアプリントのパスワード"},
    {"Kept", "保存済み"},
    {"Not kept", "未保存"},
    {"Leave a field empty to keep what is kept; tick Remove to remove it.",
     "空欄のままにすると保存済みの値はそのままです。削除するには「削除」を選んでください。"},
    {"Remove", "削除"},
    {"Save", "保存"},
    {"Saved.", "保存しました。"},
    {"A secret must be one word of printable ASCII characters.",
     "秘密情報は、空白を含まない半角英数字と記号で入力してください。"},
    {"The secrets could not be saved.", "秘密情報を保存できませんでした。"},
    {"These are used only for your own jobs and are never shown again.",
     "これらはご自身のジョブにだけ使われ、再び表示されることはありません。"},
};

// The language the browser prefers, as the colour panel's page picks it: its place in
// the dialog's languages. Read before the answer starts, which clears the request's fields.
std::size_t languageOf(pappl_client_t* client) {
  // Accept-Language may be absent; an empty string lets panelLanguage pick its default rather than
  // receive null.
  const char* accepted = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_ACCEPT_LANGUAGE);
  return host::languageIndex(host::panelLanguage(accepted != nullptr ? accepted : ""));
}

// Linear search by exact English text, falling back to the English itself. This is how messages
// from applyForm, which are English literals, get translated.
const char* text(std::size_t language, const char* english) {
  for (const Text& entry : kTexts)
    if (std::strcmp(entry.front(), english) == 0) return entry[language];
  return english;
}

// Accepts 1 to 255 bytes of printable ASCII with no space, double quote or backslash. The two
// range tests reject bytes of 0x80 and above whether char is signed (negative, so at most 0x20) or
// unsigned (at least 0x7f). Example: "abc d" fails on the space, 0x20.
bool isStorable(const std::string& value) {
  if (value.empty() || value.size() > 255) return false;
  for (char c : value)
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
  return true;
}

// Applies the form to the user's secrets; the message to show.
const char* applyForm(pappl_client_t* client, const AppContext& context, const std::string& user) {
  cups_option_t* form = nullptr;
  const int count = papplClientGetForm(client, &form);
  const char* message = "Saved.";
  // Checks the form's session field that PAPPL's form start adds; a form without it changes
  // nothing.
  if (!papplClientIsValidForm(client, count, form)) {
    message = "The secrets could not be saved.";
  } else {
    Secrets secrets = readSecrets(context.folders.secrets, user);
    for (const Field& field : kFields) {
      const char* value = cupsGetOption(field.form, count, form);
      const std::string remove = std::string(field.form) + "-remove";
      // Remove wins over a value typed in the same submission.
      if (cupsGetOption(remove.c_str(), count, form) != nullptr) {
        secrets.erase(field.option);
      } else if (value != nullptr && *value != '\0') {
        // A bad value does not stop the loop, but the changed message then skips the write below.
        // As a result, nothing from this submission is saved, removals included.
        if (!isStorable(value)) message = "A secret must be one word of printable ASCII characters.";
        else secrets[field.option] = value;
      }
    }
    if (std::strcmp(message, "Saved.") == 0 && !writeSecrets(context.folders.secrets, user, secrets))
      message = "The secrets could not be saved.";
    // Clears the in-memory copies of the secret values once they are written or dropped.
    for (auto& [name, value] : secrets) sodium_memzero(value.data(), value.size());
  }
  // Form values hold typed secrets too; they are zeroed before the options are freed.
  for (int i = 0; i < count; ++i)
    if (form[i].value != nullptr) sodium_memzero(form[i].value, std::strlen(form[i].value));
  cupsFreeOptions(count, form);
  return message;
}

}  // namespace

bool serveSecretsPage(pappl_client_t* client, void* data) {
  const auto& context = *static_cast<const AppContext*>(data);
  http_t* http = papplClientGetHTTP(client);
  // Over the network only TLS is allowed; a localhost client may use plain HTTP. Other clients get
  // 426.
  if (!papplClientIsEncrypted(client) && !httpAddrLocalhost(httpGetAddress(http)))
    return papplClientRespond(client, HTTP_STATUS_UPGRADE_REQUIRED, nullptr, nullptr, 0, 0);
  const Login login = loginOf(client);
  // Both a missing login and a wrong one get 401, as does a user name the secret store would not
  // accept.
  if (!login.valid || !isStorableUser(login.user))
    return papplClientRespond(client, HTTP_STATUS_UNAUTHORIZED, nullptr, nullptr, 0, 0);

  // Must come before papplClientRespond, which clears the request's header fields.
  const std::size_t language = languageOf(client);
  const char* message = nullptr;
  // The form is applied before the kept secrets are read, so the Kept labels already reflect this
  // save.
  if (papplClientGetMethod(client) == HTTP_STATE_POST) message = applyForm(client, context, login.user);
  const Secrets kept = readSecrets(context.folders.secrets, login.user);

  papplClientRespond(client, HTTP_STATUS_OK, nullptr, "text/html", 0, 0);
  papplClientHTMLHeader(client, text(language, "My Print Secrets"), 0);
  papplClientHTMLPrintf(client, "<div class=\"content\"><div class=\"row\"><div class=\"col-12\"><h1 class=\"title\">%s</h1>\n",
                        text(language, "My Print Secrets"));
  papplClientHTMLPuts(client, "<p>");
  // The user name comes from the request's own header, so it is escaped rather than printed raw.
  papplClientHTMLEscape(client, login.user.c_str(), 0);
  papplClientHTMLPrintf(client, ": %s</p>\n", text(language, "These are used only for your own jobs and are never shown again."));
  if (message != nullptr) papplClientHTMLPrintf(client, "<p role=\"status\"><strong>%s</strong></p>\n", text(language, message));
  // Posts back to this same page.
  papplClientHTMLStartForm(client, kSecretsPath, false);
  papplClientHTMLPrintf(client, "<p>%s</p><table class=\"form\"><tbody>\n",
                        text(language, "Leave a field empty to keep what is kept; tick Remove to remove it."));
  for (const Field& field : kFields) {
    const bool isKept = kept.contains(field.option);
    papplClientHTMLPrintf(client,
                          "<tr><th><label for=\"%s\">%s</label></th><td><input type=\"%s\" id=\"%s\" name=\"%s\" "
                          "autocomplete=\"off\" aria-describedby=\"%s-state\"> <span id=\"%s-state\">%s</span>",
                          field.form, text(language, field.label), field.hidden ? "password" : "text", field.form,
                          field.form, field.form, field.form, text(language, isKept ? "Kept" : "Not kept"));
    // Remove is offered only for a secret that is kept, since erasing an absent one does nothing.
    if (isKept)
      papplClientHTMLPrintf(client, " <label><input type=\"checkbox\" name=\"%s-remove\"> %s</label>", field.form,
                            text(language, "Remove"));
    papplClientHTMLPuts(client, "</td></tr>\n");
  }
  papplClientHTMLPrintf(client, "<tr><th></th><td><input type=\"submit\" value=\"%s\"></td></tr></tbody></table></form>\n",
                        text(language, "Save"));
  papplClientHTMLPuts(client, "</div></div></div>\n");
  papplClientHTMLFooter(client);
  return true;
}
