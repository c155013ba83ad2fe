/*
 * Builds the print dialogs the colour panel's tests run against. PpdText reads a fixture PPD and
 * edits it through plain string searches for option blocks and lines. openPpd writes the text to a
 * temporary file, opens it with libcups and marks the defaults. PanelTest::create clears any
 * earlier dialog, opens the PPD, installs a negotiating or plain host callback, and asks the
 * once-loaded plug-in's factory for panels. show then restores the panel's values and calls
 * willShow before making its view the main view. TearDown detaches the view and event source from
 * the application and drops the panels before the PPD goes.
 */
#include "PanelHarness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "bundle/Bundle.h"

namespace panelharness {
namespace {

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps every byte as written, including choice texts that are deliberately not
  // UTF-8.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Start and end of the block from the option's OpenUI line through its
// CloseUI line and line feed.
std::pair<std::size_t, std::size_t> blockOf(const std::string& text, std::string_view option) {
  const std::string open = "*OpenUI *" + std::string(option);
  // The "/" form matches an option line with a translation text, and the ":" form one without.
  // Either suffix keeps "QXOutputMode" from matching the "QXOutputModeBlack" block.
  std::size_t start = text.find(open + "/");
  if (start == std::string::npos) start = text.find(open + ":");
  // The trailing line feed keeps "*CloseUI: *QXOutputMode" from matching the close line of a
  // longer keyword that starts the same way.
  const std::string close = "*CloseUI: *" + std::string(option) + "\n";
  // A missing open line leaves end at npos, so both failures reach the same throw.
  const std::size_t end = start == std::string::npos ? start : text.find(close, start);
  if (end == std::string::npos) throw std::runtime_error("no option block " + std::string(option));
  // The end is one past the CloseUI line feed, making the pair a half-open range that erase and
  // replace can use directly.
  return {start, end + close.size()};
}

}  // namespace

PpdText PpdText::base() { return PpdText(readFile(PANEL_FIXTURE_DIR "/color-base.ppd")); }

PpdText PpdText::example() { return PpdText(readFile(EXAMPLE_PPD)); }

PpdText& PpdText::without(std::string_view option) {
  const auto [start, end] = blockOf(text_, option);
  // Only the first block with that keyword is removed, and blockOf throws when there is none.
  text_.erase(start, end - start);
  return *this;
}

PpdText& PpdText::replace(std::string_view option, const std::string& block) {
  const auto [start, end] = blockOf(text_, option);
  text_.replace(start, end - start, block);
  return *this;
}

PpdText& PpdText::replaceLine(std::string_view line, std::string_view replacement) {
  const std::string whole = std::string(line) + "\n";
  const std::size_t at = text_.find(whole);
  if (at == std::string::npos) throw std::runtime_error("no line " + std::string(line));
  // An empty replacement deletes the line with its line feed rather than leaving a blank line; any
  // other replacement gets a line feed appended.
  text_.replace(at, whole.size(), replacement.empty() ? "" : std::string(replacement) + "\n");
  return *this;
}

std::string optionBlock(std::string_view option, std::string_view defaultChoice,
                        const std::vector<Choice>& choices) {
  const std::string name(option);
  // The option's text repeats its keyword. For example, optionBlock("QXTone", "Curve2",
  // {{"Curve2", "Two"}}) gives "*OpenUI *QXTone/QXTone: PickOne", "*DefaultQXTone: Curve2",
  // "*QXTone Curve2/Two: \"\"" and "*CloseUI: *QXTone", each on its own line.
  std::string block = "*OpenUI *" + name + "/" + name + ": PickOne\n";
  if (!defaultChoice.empty()) block += "*Default" + name + ": " + std::string(defaultChoice) + "\n";
  for (const Choice& choice : choices) {
    block += "*" + name + " " + choice.keyword;
    // A choice with an empty text gets no "/text" part, only its keyword.
    if (!choice.text.empty()) block += "/" + choice.text;
    block += ": \"\"\n";
  }
  return block + "*CloseUI: *" + name + "\n";
}

Ppd openPpd(const PpdText& text) {
  static int serial = 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("colorpanel-test-" + std::to_string(getpid()) + "-" +
                     std::to_string(++serial) + ".ppd");
  {
    std::ofstream out(path, std::ios::binary);
    out << text.text();
  }
  Ppd ppd(ppdOpenFile(path.c_str()));
  // ppdOpenFile has already parsed the file into memory, so the file itself is no longer needed.
  std::filesystem::remove(path);
  if (!ppd) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    // ADD_FAILURE is not fatal, so the caller still receives the null Ppd and must check it.
    ADD_FAILURE() << "libcups rejects the PPD: " << ppdErrorString(status) << " on line " << line;
    return ppd;
  }
  // Marks each option's default choice, so marked() and the panel start from the PPD defaults.
  ppdMarkDefaults(ppd.get());
  return ppd;
}

void PrintTo(const Offer& offer, std::ostream* out) {
  *out << offer.option << "=" << offer.choice;
}

bool NegotiatingCallback::willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                                      const std::optional<std::string>& choice) {
  // A missing option or choice is recorded as "<null>", so refused and malformed offers are logged
  // too.
  const Offer offer{option.value_or("<null>"), choice.value_or("<null>")};
  offers.push_back(offer);
  if (!accepts(offer)) return false;
  // Only accepted offers are marked, so marked() afterwards shows what the host let through.
  ppdMarkOption(ppd_, offer.option.c_str(), offer.choice.c_str());
  return true;
}

printext::LoadedPlugin& colorPanelPlugin() {
  // The plug-in is loaded on the first call only. If loading throws, the static stays
  // uninitialised and the next call tries again.
  static const std::unique_ptr<printext::LoadedPlugin> plugin = [] {
    printext::PluginLoadResult loaded = printext::loadPlugin(COLORPANEL_BUNDLE_DIR);
    if (!loaded.plugin) throw std::runtime_error(loaded.error);
    return std::move(loaded.plugin);
  }();
  return *plugin;
}

void PanelTest::SetUp() {
  // A layout with unconnected names then raises in every test instead of going unnoticed.
  ui::setIncompleteLayoutsRaise(true);
  colorPanelPlugin().bundle().setPreferredLanguages({"en"});
  // Events queued in events_ reach the application from here on, for user() and inWindow.
  ui::Application::shared().setEventSource(&events_);
}

void PanelTest::TearDown() {
  ui::Application& application = ui::Application::shared();
  application.setMainView(nullptr);
  application.setEventSource(nullptr);
  application.clearRefusals();
  // Panels go before the PPD they point into.
  panels_.clear();
}

bool PanelTest::create(const PpdText& text, Host host) {
  // A test may open one dialog after another.
  ui::Application::shared().setMainView(nullptr);
  ui::Application::shared().clearRefusals();
  // The old panels point into the old PPD, so they go before openPpd replaces ppd_.
  panels_.clear();
  ppd_ = openPpd(text);
  if (host == Host::negotiating) {
    auto negotiator = std::make_shared<NegotiatingCallback>(ppd_.get());
    // negotiator_ points at the object that callback_ owns; the plain host sets it to null, so
    // host() is usable only after a negotiating create.
    negotiator_ = negotiator.get();
    callback_ = std::move(negotiator);
  } else {
    negotiator_ = nullptr;
    callback_ = std::make_shared<HostCallback>(ppd_.get());
  }
  std::optional<printext::PanelList> panels =
      colorPanelPlugin().factory().PDEPanelsForType(printext::kPrinterModuleTypeID, callback_);
  // A nullopt or empty panel list counts as failure, because panel() reads the front element.
  if (!panels || panels->empty()) return false;
  panels_ = std::move(*panels);
  return true;
}

void PanelTest::show() {
  ui::View* view = panel().panelView();
  // A failing ASSERT returns from show, so the restore and willShow steps below never run on a
  // null view.
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(panel().restoreValuesAndReturnError(nullptr));
  panel().willShow();
  ui::Application::shared().setMainView(view);
}

void PanelTest::open(const PpdText& text, Host host) {
  ASSERT_TRUE(create(text, host)) << "the factory gave no panel";
  show();
}

// Reports "" when the option has no marked choice.
std::string PanelTest::marked(const char* option) {
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd_.get(), option);
  return choice ? choice->choice : "";
}

void PanelTest::mark(const char* option, const char* choice) {
  // ppdMarkOption must report no conflicts, and the second check confirms that the requested
  // choice really became the marked one.
  ASSERT_EQ(ppdMarkOption(ppd_.get(), option, choice), 0) << option << "=" << choice;
  ASSERT_EQ(marked(option), choice) << option << " has no choice " << choice;
}

void PanelTest::inWindow(std::string_view opener,
                         const std::function<void(ui::Window&)>& inside,
                         std::string_view closer) {
  bool ran = false;
  // The window step and the closing click are queued before the opener is clicked, because the
  // modal run started by that click takes its events from events_.
  events_
      .run([&] {
        ui::Window* window = ui::Application::shared().modalWindow();
        // A failed ASSERT here returns only from the lambda, leaving ran false for the check
        // below.
        ASSERT_NE(window, nullptr);
        ran = true;
        inside(*window);
      })
      .click(std::string(closer));
  ASSERT_TRUE(user(ui::Event::click(std::string(opener)))) << "the main view refused " << opener;
  EXPECT_TRUE(ran) << opener << " ran no window";
  // Nothing may stay queued and no modal run may stay open, or the closer click went unused.
  EXPECT_EQ(events_.pending(), 0u);
  EXPECT_EQ(ui::Application::shared().modalDepth(), 0);
}

std::vector<std::pair<std::string, std::string>> PanelTest::summary() {
  std::optional<printext::SummaryInfo> info = panel().summaryInfo();
  // A panel that returns no summary yields an empty list.
  if (!info) return {};
  return info->entries();
}

std::optional<std::string> PanelTest::summaryValue(std::string_view label) {
  std::optional<printext::SummaryInfo> info = panel().summaryInfo();
  // nullopt covers both a missing summary and a summary without that label.
  return info ? info->find(label) : std::nullopt;
}

}  // namespace panelharness
