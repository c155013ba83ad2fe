/*
 * Builds the HTML pages shown before the panel, and the words for a queue that cannot be opened,
 * in the language picked by host::languageIndex. Fixed words come from kWords, indexed by that
 * language. Outside text on the pages, meaning queue names and the scheduler's message, goes
 * through escaped. opening supplies the head and heading and kClosing ends each page, so each page
 * function only fills the main element.
 */
#include "ChooserPage.h"

#include <array>

#include "host/Languages.h"

namespace web {
namespace {

// One set of the program's words per language; kWords must hold its entries in the same order as
// host::kLanguages, because languageIndex indexes both.
struct Words {
  const char* title;
  const char* choose;
  const char* printer;
  const char* isDefault;
  const char* open;
  const char* noQueue;
  const char* noScheduler;
  const char* cannotOpen;
};

// In the order of the dialog's languages.
constexpr std::array<Words, host::kLanguages.size()> kWords{{
    {"Quorin Colour Settings", "Choose the printer whose colour settings you want to see.",
     "Printer", " (default)", "Open",
     "No printer uses the Quorin colour driver. Add a printer with the Quorin driver, then open "
     "Quorin Colour Settings again.",
     "The printing system (CUPS) cannot be asked for its printers:",
     "The colour panel cannot open the printer"},
    {"Quorin カラー設定", "カラー設定を表示するプリンターを選んでください。", "プリンター",
     "（デフォルト）", "開く",
     "Quorin カラードライバーを使うプリンターがありません。Quorin "
     "ドライバーでプリンターを追加してから、もう一度 Quorin カラー設定を開いてください。",
     "印刷システム (CUPS) からプリンターの一覧を取得できません:",
     "カラーパネルでプリンターを開けません"},
}};

// Replaces the five characters that are special in HTML text and in quoted attributes, so a queue
// name cannot end the value attribute or open a tag.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page's head and first heading. The chooser loads its style and
// script; the notice loads nothing, since the program ends once it is sent.
std::string opening(std::size_t index, bool chooser) {
  // The lang attribute comes from the same index as the words, so the page declares the language
  // it is written in.
  std::string html = "<!DOCTYPE html>\n<html lang=\"" + std::string(host::kLanguages[index]) +
                     "\">\n<head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                     "content=\"width=device-width\">\n<title>" +
                     kWords[index].title + "</title>\n";
  if (chooser)
    html += "<link rel=\"stylesheet\" href=\"chooser.css\">\n"
            "<script type=\"module\" src=\"chooser.js\"></script>\n";
  return html + "</head>\n<body>\n<main>\n<h1>" + kWords[index].title + "</h1>\n";
}

constexpr const char* kClosing = "</main>\n</body>\n</html>\n";

}  // namespace

std::string chooserPage(const QueueOffer& offer, std::string_view language) {
  const std::size_t index = host::languageIndex(language);
  const Words& w = kWords[index];
  std::string html = opening(index, true);
  html += std::string("<form id=\"chooser\">\n<fieldset>\n<legend>") + w.printer +
          "</legend>\n<p id=\"choose\">" + w.choose + "</p>\n";
  // When there is no default queue, the first queue is checked. With queues {"a","b"} and
  // defaultQueue "b", "b" is checked and labelled as the default. With defaultQueue "" the first
  // queue "a" is checked and no label gets the default suffix.
  const std::string checked = offer.defaultQueue.empty() && !offer.queues.empty()
                                  ? offer.queues.front()
                                  : offer.defaultQueue;
  for (std::size_t i = 0; i < offer.queues.size(); ++i) {
    const std::string& queue = offer.queues[i];
    // Ids come from the position, not the name, so they stay valid and unique whatever characters
    // a queue name holds.
    const std::string id = "queue-" + std::to_string(i);
    html += "<div class=\"queue\"><input type=\"radio\" name=\"queue\" id=\"" + id +
            "\" value=\"" + escaped(queue) + "\" aria-describedby=\"choose\"" +
            (queue == checked ? " checked" : "") + "><label for=\"" + id + "\">" + escaped(queue) +
            (queue == offer.defaultQueue ? w.isDefault : "") + "</label></div>\n";
  }
  html += std::string("</fieldset>\n<button type=\"submit\">") + w.open +
          "</button>\n<p id=\"said\" role=\"status\"></p>\n</form>\n";
  return html + kClosing;
}

// An empty schedulerError means the scheduler answered but no queue has the panel; otherwise its
// message follows the notice, escaped.
std::string noQueuePage(std::string_view language, const std::string& schedulerError) {
  const std::size_t index = host::languageIndex(language);
  const Words& w = kWords[index];
  std::string html = opening(index, false);
  if (schedulerError.empty())
    html += std::string("<p id=\"notice\">") + w.noQueue + "</p>\n";
  else
    html += std::string("<p id=\"notice\">") + w.noScheduler + " " + escaped(schedulerError) +
            "</p>\n";
  return html + kClosing;
}

std::string cannotOpenText(std::string_view language, const std::string& queue,
                           const std::string& why) {
  const Words& w = kWords[host::languageIndex(language)];
  return std::string(w.cannotOpen) + " " + queue + ": " + why;
}

}  // namespace web
