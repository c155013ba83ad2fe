#pragma once
// A print dialog for the colour panel's tests: PPD variants opened with
// libcups, the host's callback object (with or without change negotiation),
// the real plug-in loaded from its bundle, and user input through the
// application object.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/Controls.h"
#include "printext/PluginLoader.h"
#include "tests/support/PpdHost.h"

namespace panelharness {

// PPD text to open: the base fixture (or the example PPD) with whole option
// blocks dropped or replaced and single lines edited.
class PpdText {
 public:
  static PpdText base();
  static PpdText example();
  PpdText& without(std::string_view option);
  PpdText& replace(std::string_view option, const std::string& block);
  PpdText& replaceLine(std::string_view line, std::string_view replacement);
  const std::string& text() const { return text_; }

 private:
  explicit PpdText(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct Choice {
  std::string keyword;
  std::string text;
};
// An option block "*OpenUI ... *CloseUI" with the given default and choices.
std::string optionBlock(std::string_view option, std::string_view defaultChoice,
                        const std::vector<Choice>& choices);

using testsupport::HostCallback;
using testsupport::Ppd;

// Opens the text with libcups and marks its defaults, as the printing system
// does before it hands the PPD to a panel. Null (and a test failure) when
// libcups rejects the text.
Ppd openPpd(const PpdText& text);

struct Offer {
  std::string option;
  std::string choice;
  bool operator==(const Offer&) const = default;
};
void PrintTo(const Offer& offer, std::ostream* out);

// A host that negotiates: it records every offer, answers by `accepts`
// (everything by default) and marks each accepted choice in the PPD.
class NegotiatingCallback : public HostCallback, public printext::PPDChangeNegotiation {
 public:
  using HostCallback::HostCallback;
  bool willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                   const std::optional<std::string>& choice) override;

  std::function<bool(const Offer&)> accepts = [](const Offer&) { return true; };
  std::vector<Offer> offers;
};

// The colour panel plug-in, loaded once per test program through the real
// loader.
printext::LoadedPlugin& colorPanelPlugin();

enum class Host { negotiating, plain };

// A test with one print dialog: a PPD, the host's callback and the colour
// panel the factory hands out for the printer-module type. A layout that
// leaves names unconnected raises, whatever the build.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the PPD and asks the factory for panels; true when it gave one.
  // Replaces the dialog a test opened before.
  bool create(const PpdText& text, Host host = Host::negotiating);
  // What the dialog does before the user sees the panel: view, restore,
  // willShow. The view takes the user's input from then on.
  void show();
  // create + show, failing the test when no panel comes.
  void open(const PpdText& text, Host host = Host::negotiating);

  printext::PDEPanel& panel() { return *panels_.front(); }
  ppd_file_t* ppd() { return ppd_.get(); }
  NegotiatingCallback& host() { return *negotiator_; }
  // The keyword the PPD has marked for the option, "" for none.
  std::string marked(const char* option);
  // Marks a choice in the PPD as the print settings would hold it.
  void mark(const char* option, const char* choice);

  // A control of the main view by its layout name; throws when absent.
  template <class T>
  T& control(std::string_view name) {
    return find<T>(panel().panelView(), name);
  }
  template <class T>
  static T& find(ui::View* root, std::string_view name) {
    auto* found = root ? dynamic_cast<T*>(root->find(name)) : nullptr;
    if (!found) throw std::runtime_error("no control " + std::string(name) + " of that kind");
    return *found;
  }

  // User input to the main view, or to the window of the running modal run.
  bool user(const ui::Event& event) { return ui::Application::shared().dispatch(event); }
  // Clicks the main-view button that opens a detail window, runs `inside`
  // with the window while it is modal, then clicks `closer` in it.
  void inWindow(std::string_view opener, const std::function<void(ui::Window&)>& inside,
                std::string_view closer);

  // The summary as (label, value) pairs in the order the panel added them.
  std::vector<std::pair<std::string, std::string>> summary();
  std::optional<std::string> summaryValue(std::string_view label);

  Ppd ppd_;
  std::shared_ptr<HostCallback> callback_;
  NegotiatingCallback* negotiator_ = nullptr;
  printext::PanelList panels_;
  ui::ScriptedEvents events_;
};

}  // namespace panelharness
