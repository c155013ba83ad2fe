// The small units of colorpanel-web with plain inputs: the command line, the
// browser's language, who may send a request, the surface and the answers as
// JSON, a Printer Application's printer URI and its defaults' names, which
// connections keep their places.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include "web/Answer.h"
#include "web/ConnectionGate.h"
#include "web/OtherOptions.h"
#include "web/PageFiles.h"
#include "host/Languages.h"
#include "host/PrintSettings.h"
#include "web/RequestGuard.h"
#include "web/SurfaceJson.h"
#include "host/Text.h"
#include "web/WebArguments.h"
#include "web/printerapp/AppPrinter.h"
#include "web/queue/CupsConnection.h"
#include "controls/Controls.h"

namespace web {
namespace {

TEST(Answer, OneShapeForEveryAnswerWithOnlyTheFieldsThatApply) {
  // A move from True to False that conflicts with a QXControl choice. The expected JSON writes the
  // reached choice under both choice and to.
  host::Record adjusted = host::Record::move(
      host::Record::Kind::adjusted, {"QXOutputMode", "Toner Saving", "False", "Off"}, "True", "On");
  adjusted.conflict = host::NamedChoice{"QXControl", "Color Mode", "Graph", "Graphic Pro"};
  // A clamp record carries control, value, limit and inWindow in place of option texts.
  host::Record clamped(host::Record::Kind::adjusted, host::Reason::clamped, "slide s 7: clamped to 2");
  clamped.control = "s";
  clamped.value = 7;
  clamped.limit = 2;
  clamped.inWindow = true;
  const host::Record accepted = host::Record::move(
      host::Record::Kind::accepted, {"QXControl", "Color Mode", "Graph", "Graphic Pro"}, "Auto", "");
  // The accepted record is left out of the body, while the two adjusted records keep their order.
  const Reply reply = answer(200, {{"version", 3}}, {accepted, adjusted, clamped});
  EXPECT_EQ(reply.status, 200u);
  // A plain acceptance says nothing.
  EXPECT_EQ(nlohmann::json::parse(reply.body), nlohmann::json::parse(R"({
    "state": {"version": 3}, "closed": false,
    "records": [
      {"kind": "adjusted", "option": "QXOutputMode", "optionText": "Toner Saving",
       "choice": "False", "choiceText": "Off", "from": "True", "fromText": "On",
       "to": "False", "toText": "Off",
       "conflict": {"option": "QXControl", "optionText": "Color Mode",
                    "choice": "Graph", "choiceText": "Graphic Pro"}},
      {"kind": "adjusted", "control": "s", "value": 7.0, "limit": 2.0, "inWindow": true,
       "reason": "clamped", "detail": "slide s 7: clamped to 2"}]})"));

  // An empty detail is omitted from the failed record. A closed answer has a null state and
  // carries the lp line at the top level.
  const Reply ended = failure(host::Reason::closed, "", "lp -o A=B");
  EXPECT_EQ(nlohmann::json::parse(ended.body), nlohmann::json::parse(R"({
    "state": null, "closed": true, "lp": "lp -o A=B",
    "records": [{"kind": "failed", "reason": "closed"}]})"));
}

TEST(WebArguments, ReadsEachFormAndRefusesWhatCannotGoTogether) {
  // Takes the vector by value so braced lists can be passed straight in.
  const auto parse = [](std::vector<std::string> args) { return parseWebArguments(args); };
  // Mixes the forms: --ppd=value, -o followed by its value, and -o joined to its value; both -o
  // forms collect in order.
  const ParsedWebArguments full =
      parse({"--ppd=a.ppd", "-o", "QXControl=Office", "-oQXTone=Curve1", "--lang", "ja",
             "--port", "8080", "--open", "--plugin", "p.plugin"});
  ASSERT_TRUE(full.arguments) << full.stop.err;
  EXPECT_EQ(*full.arguments->ppd, "a.ppd");
  EXPECT_EQ(full.arguments->dialog.jobOptions,
            (std::vector<std::string>{"QXControl=Office", "QXTone=Curve1"}));
  EXPECT_EQ(full.arguments->dialog.language, "ja");
  EXPECT_EQ(full.arguments->port, 8080);
  EXPECT_TRUE(full.arguments->open);
  EXPECT_EQ(*full.arguments->dialog.plugin, "p.plugin");
  EXPECT_EQ(*parse({"--queue", "Quorin"}).arguments->queue, "Quorin");
  // No arguments at all is a valid command line.
  EXPECT_TRUE(parse({}).arguments);
  // As the Printer Application starts it: a free port, its printer, its socket.
  const ParsedWebArguments app =
      parse({"--printer-app", "ipp://localhost:8000/ipp/print/Office", "--printer-app-socket",
             "/run/quorin-printer-app.sock", "--port", "0", "--ppd", "driver.ppd"});
  ASSERT_TRUE(app.arguments) << app.stop.err;
  EXPECT_EQ(*app.arguments->printerApp, "ipp://localhost:8000/ipp/print/Office");
  EXPECT_EQ(*app.arguments->printerAppSocket, "/run/quorin-printer-app.sock");
  EXPECT_EQ(*app.arguments->ppd, "driver.ppd");
  EXPECT_EQ(app.arguments->port, 0);
  // --help stops with status 0 rather than giving arguments.
  EXPECT_EQ(parse({"--help"}).stop.status, 0);

  // Each entry must stop with status 2 and an error that contains the given text. Ports -1 and
  // 65536 fall outside 0 to 65535, and "80x" shows that trailing characters are not ignored.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } wrong[] = {
      {{"--queue", "Q", "--ppd", "a.ppd"}, "--queue excludes --ppd"},
      {{"--queue", "Q", "-o", "a=b"}, "-o requires --ppd"},
      {{"--port", "-1"}, "--port"},
      {{"--printer-app", "ipp://h/ipp/print/P", "--queue", "Q"}, "--queue excludes --printer-app"},
      {{"--printer-app-socket", "/run/a.sock"}, "--printer-app-socket requires --printer-app"},
      {{"--printer-app", "ipp://h/ipp/print/P", "--ppd", "a.ppd", "-o", "a=b"},
       "--printer-app excludes -o"},
      {{"--port", "65536"}, "--port"},
      {{"--port", "80x"}, "--port"},
      {{"--ppd"}, "--ppd"},
      {{"--lang", "xx"}, "the panel speaks en or ja, not \"xx\""},
      {{"--ppdx", "a"}, "--ppdx"},
  };
  for (const auto& [args, said] : wrong) {
    const ParsedWebArguments parsed = parse(args);
    EXPECT_EQ(parsed.stop.status, 2) << said;
    EXPECT_NE(parsed.stop.err.find(said), std::string::npos) << parsed.stop.err;
  }
}

// Only en and ja count, picked by q weight, and a missing q counts as 1. With
// "de-DE,ja;q=0.5,en;q=0.4", de is ignored and ja at 0.5 beats en at 0.4. Tags match without
// regard to case or region, and q=0 rules a language out. One malformed weight makes the whole
// header name nothing, and no match gives an empty string.
TEST(Language, ThePreferredOfEnglishAndJapanese) {
  const struct {
    const char* header;
    const char* language;
  } cases[] = {
      {"ja,en-US;q=0.9,en;q=0.8", "ja"},
      {"en-US,en;q=0.9,ja;q=0.8", "en"},
      {"de-DE,ja;q=0.5,en;q=0.4", "ja"},
      {"fr, de", ""},
      {"", ""},
      {"JA-jp", "ja"},
      {"en;q=0.2, ja;q=0.7", "ja"},
      {"ja-JP", "ja"},
      {"en-GB,fr;q=0.5", "en"},
      // A header that is not well formed names nothing.
      {"ja;q=abc, en;q=0.1", ""},
      {"ja;q=0, en;q=0.1", "en"},
  };
  for (const auto& [header, language] : cases) EXPECT_EQ(host::panelLanguage(header), language) << header;
}

TEST(RequestGuard, TokenHostAndHeader) {
  const std::string token(32, 'a');
  const RequestGuard guard(token, 4321);
  const std::string home = "/" + token + "/";
  const std::string host = "127.0.0.1:4321";
  using Kind = Verdict::Kind;
  // Owned here: the facts only look at them.
  const std::string other = "/" + std::string(32, 'b') + "/";
  // The token without its trailing slash is reported as missingSlash, not noToken.
  const std::string bare = "/" + token;
  const std::string state = home + "api/state";
  const std::string event = home + "api/event";
  const std::string shortToken = token.substr(1);
  // hasToken tells whether the path carried the right token and is checked only on refusals. "/"
  // with a wrong host is wrongHost with hasToken false, so the host check wins over the token
  // check.
  const struct {
    RequestFacts request;
    Kind kind;
    bool hasToken;
  } cases[] = {
      {{"GET", home, host, {}}, Kind::pass, false},
      {{"GET", state, host, {}}, Kind::pass, false},
      {{"POST", event, host, token}, Kind::pass, false},
      {{"GET", "/", host, {}}, Kind::noToken, false},
      {{"GET", other, host, {}}, Kind::noToken, false},
      {{"GET", bare, host, {}}, Kind::missingSlash, true},
      {{"GET", home, "localhost:4321", {}}, Kind::wrongHost, true},
      {{"GET", "/", "localhost:4321", {}}, Kind::wrongHost, false},
      {{"GET", home, {}, {}}, Kind::wrongHost, true},
      {{"POST", event, host, {}}, Kind::noTokenHeader, true},
      {{"POST", event, host, shortToken}, Kind::noTokenHeader, true},
  };
  for (const auto& c : cases) {
    const Verdict verdict = guard.check(c.request);
    EXPECT_EQ(verdict.kind, c.kind) << c.request.path;
    // A reason is given exactly when the request is refused.
    EXPECT_EQ(verdict.why.empty(), c.kind == Kind::pass) << c.request.path;
    if (c.kind != Kind::pass) {
      EXPECT_EQ(verdict.hasToken, c.hasToken) << c.request.path;
    }
  }
  EXPECT_EQ(guard.check({"GET", home, "localhost:4321", {}}).why,
            "the Host header must be 127.0.0.1:4321");
  // Each token is 32 characters, and two calls differ.
  EXPECT_EQ(newToken().size(), 32u);
  EXPECT_NE(newToken(), newToken());
}

// Connections are named by numbers; each one's socket is its number plus 100.
TEST(ConnectionGate, StrangersAreClosedWhenLateOrCrowdedAndThePagesConnectionsStay) {
  using Clock = ConnectionGate::Clock;
  // A fixed epoch keeps every deadline exact in whole seconds.
  const Clock::time_point start{};
  std::vector<int> closedSockets;
  // Allows at most 3 strangers and gives each 5 s to show the token. The callback records which
  // sockets the gate closes.
  ConnectionGate gate(3, std::chrono::seconds(5), [&](int socket) { closedSockets.push_back(socket); });
  // The elements' addresses serve as the connection keys.
  const int ids[] = {0, 1, 2, 3, 4, 5, 6};
  const auto open = [&](int id, int second) { gate.opened(&ids[id], 100 + id, start + std::chrono::seconds(second)); };

  // The page's connection shows the token at once and is never closed; the
  // strangers' first one is overdue five seconds after it opened.
  open(0, 0);
  gate.showedToken(&ids[0]);
  open(1, 1);
  open(2, 2);
  // At 5 s nothing is due: connection 1 opened at 1 s and is due at 6 s, and connection 2 at 7 s.
  gate.closeOverdue(start + std::chrono::seconds(5));
  EXPECT_TRUE(closedSockets.empty());
  // At 6 s only connection 1 is overdue, so socket 101 closes and connection 2 stays.
  gate.closeOverdue(start + std::chrono::seconds(6));
  EXPECT_EQ(closedSockets, std::vector<int>{101});
  gate.closed(&ids[1]);  // the server closes it in its turn: nothing more happens

  // Over three strangers the oldest makes room, whatever its time left.
  open(3, 6);
  open(4, 6);
  EXPECT_EQ(gate.strangers(), 3u);
  // Strangers 2, 3, 4 and 5 make four, one over the limit. Connection 2, the oldest, is closed
  // although its time is already past, leaving three.
  open(5, 6);
  EXPECT_EQ(closedSockets, (std::vector<int>{101, 102}));
  EXPECT_EQ(gate.strangers(), 3u);

  // One that closes or shows the token in time is no longer counted; a
  // connection the gate does not know changes nothing.
  gate.closed(&ids[3]);
  gate.showedToken(&ids[4]);
  // Connection 6 was never opened, so these two calls change nothing.
  gate.showedToken(&ids[6]);
  gate.closed(&ids[6]);
  EXPECT_EQ(gate.strangers(), 1u);
  // At 60 s only connection 5 is still counted, so socket 105 closes. Connection 0 showed the
  // token and stays open.
  gate.closeOverdue(start + std::chrono::seconds(60));
  EXPECT_EQ(closedSockets, (std::vector<int>{101, 102, 105}));
  EXPECT_EQ(gate.strangers(), 0u);
}

TEST(SurfaceJson, StatesOfEachKindAndTheWindowsButtonsByTheirRoles) {
  ui::Window window;
  window.setTitle("Details");
  // The box nests its own children, so the ok button added to it is found below the top level.
  auto& box = window.add(std::make_unique<ui::Box>());
  box.setTitle("Input");
  auto& popUp = box.add(std::make_unique<ui::PopUpButton>());
  popUp.setName("profile");
  popUp.addItemWithTitle("sRGB");
  popUp.addItemWithTitle("Adobe RGB");
  popUp.selectItemAtIndex(1);
  popUp.setEnabled(false);
  auto& check = window.add(std::make_unique<ui::Button>(ui::Button::Type::checkBox));
  check.setName("black");
  check.setState(ui::kStateOn);
  check.setTransparent(true);
  // Named by neither title nor name: by role.
  auto& cancel = window.add(std::make_unique<ui::Button>());
  cancel.setName("dismiss");
  cancel.setTitle("キャンセル");
  // Chosen as the cancel button by its role, while the JSON names it by its name "dismiss".
  cancel.setRole(ui::Button::Role::cancel);
  cancel.setHidden(true);
  auto& ok = box.add(std::make_unique<ui::Button>());
  ok.setName("detailOkButtonLookalike");
  ok.setRole(ui::Button::Role::ok);
  // A bound slider names its stops by the PPD's texts in the dialog's
  // language; a stop its binding has no value for is left out.
  auto& slider = window.add(std::make_unique<ui::Slider>());
  // The range has four stops, 0 to 3, but the binding lists three choices, so stop 3 is left out.
  slider.setRange(0, 3);
  slider.setBinding({"QXColorMatch", {"Fast", "Normal", "Fine"}});
  std::string why;
  // Stop texts come from the PPD translated for "ja".
  const auto settings = host::PrintSettings::openLocalized(QX_EXAMPLE_PPD, "ja", &why);
  ASSERT_TRUE(settings) << why;

  const nlohmann::json json = surfaceJson(window, *settings);
  EXPECT_EQ(json["title"], "Details");
  EXPECT_EQ(json["cancel"], "dismiss");
  EXPECT_EQ(json["ok"], "detailOkButtonLookalike");
  // No button has the defaults role, so the key is null.
  EXPECT_EQ(json["defaults"], nullptr);
  const nlohmann::json& boxJson = json["children"][0];
  EXPECT_EQ(boxJson["title"], "Input");
  EXPECT_EQ(boxJson["children"][0],
            (nlohmann::json{{"kind", "popup"}, {"name", "profile"}, {"hidden", false},
                            {"enabled", false}, {"transparent", false},
                            {"items", {"sRGB", "Adobe RGB"}}, {"selected", 1}}));
  // The checkbox in its on state is written as 1.
  EXPECT_EQ(json["children"][1]["state"], 1);
  EXPECT_EQ(json["children"][1]["transparent"], true);
  EXPECT_EQ(json["children"][2]["hidden"], true);
  EXPECT_EQ(json["children"][3]["option"], "QXColorMatch");
  EXPECT_EQ(json["children"][3]["stops"],
            (nlohmann::json{{{"value", 0}, {"choice", "Fast"}, {"text", "速度優先"}},
                            {{"value", 1}, {"choice", "Normal"}, {"text", "標準"}},
                            {{"value", 2}, {"choice", "Fine"}, {"text", "精細"}}}));
}

// The page draws by what the layout states; a label that states nothing
// carries none of it.
TEST(SurfaceJson, WhatLabelsAndPopUpsAreToTheObjectsBesideThem) {
  ui::View view;
  const auto label = [&](auto state) {
    // Adds a fresh text field to the view and applies one layout setter to it, so children keep
    // the order of the calls.
    state(view.add(std::make_unique<ui::TextField>()));
  };
  label([](ui::TextField& l) { l.setLabelFor("profile"); });
  label([](ui::TextField& l) { l.setScaleOf("precision"); });
  label([](ui::TextField& l) { l.setJoins({"in", "out"}); });
  label([](ui::TextField& l) { l.setDecorative(true); });
  // A field with only a string value states no relation.
  label([](ui::TextField& l) { l.setStringValue("Fine"); });
  auto& popUp = view.add(std::make_unique<ui::PopUpButton>());
  // The pop-up's matrix name and tag are written as an object with matrix and tag keys.
  popUp.setCellOf({"inputs", 2});
  auto& matrix = view.add(std::make_unique<ui::Matrix>());
  matrix.setCells(1, 1);
  matrix.cellAtIndex(0).setTag(2);
  std::string why;
  const auto settings = host::PrintSettings::openLocalized(QX_EXAMPLE_PPD, "en", &why);
  ASSERT_TRUE(settings) << why;

  const nlohmann::json children = surfaceJson(view, *settings)["children"];
  EXPECT_EQ(children[0]["for"], "profile");
  EXPECT_EQ(children[1]["scaleOf"], "precision");
  EXPECT_EQ(children[2]["joins"], (nlohmann::json{"in", "out"}));
  EXPECT_EQ(children[3]["decorative"], true);
  for (const char* key : {"for", "scaleOf", "joins", "decorative"}) EXPECT_FALSE(children[4].contains(key)) << key;
  EXPECT_EQ(children[5]["cellOf"], (nlohmann::json{{"matrix", "inputs"}, {"tag", 2}}));
  EXPECT_EQ(children[6]["cells"][0]["tag"], 2);
}

// The server can send every file of page/ and the build's tables, each with
// the type a browser takes it as: modules load only as JavaScript.
TEST(PageFiles, EveryFileOfThePageWithItsType) {
  // tables.js comes from the build rather than the page directory, so it is added by hand.
  std::vector<std::filesystem::path> names{"tables.js"};
  for (const auto& entry : std::filesystem::directory_iterator(QX_PAGE_DIR))
    names.push_back(entry.path().filename());
  const std::map<std::filesystem::path, std::string_view> types{{".html", "text/html; charset=utf-8"},
                                                                {".css", "text/css; charset=utf-8"},
                                                                {".js", "text/javascript; charset=utf-8"}};
  for (const std::filesystem::path& name : names) {
    SCOPED_TRACE(name);
    const PageFile* file = pageFile(name.string());
    ASSERT_NE(file, nullptr);
    // Every served file must have one of the three extensions.
    ASSERT_TRUE(types.contains(name.extension()));
    EXPECT_EQ(file->contentType, types.at(name.extension()));
    EXPECT_FALSE(file->content.empty());
  }
  // An empty name returns the same entry as index.html.
  EXPECT_EQ(pageFile(""), pageFile("index.html"));
  // A name that is no page file gives null.
  EXPECT_EQ(pageFile("app"), nullptr);
}

TEST(DisplayText, ATextThatIsNotUtf8ShowsItsKeyword) {
  // Valid UTF-8 text, including multi-byte characters, is shown as given.
  EXPECT_EQ(host::displayText("600 dpi", "600dpi"), "600 dpi");
  EXPECT_EQ(host::displayText("\xe9\xab\x98\xe7\x94\xbb\xe8\xb3\xaa", "High"), "\xe9\xab\x98\xe7\x94\xbb\xe8\xb3\xaa");
  // Invalid UTF-8, such as a character cut short or a 0xff byte, makes the keyword show instead;
  // empty and null text do the same.
  EXPECT_EQ(host::displayText("\xe9\xab", "High"), "High");  // cut mid-character
  EXPECT_EQ(host::displayText("Fine \xff", "Fine"), "Fine");
  EXPECT_EQ(host::displayText("", "Fine"), "Fine");
  EXPECT_EQ(host::displayText(nullptr, "Fine"), "Fine");
}


// A printer of the Printer Application keeps the PPD's options as vendor
// attributes in IPP spelling; its defaults are marked as the PPD's choices.
TEST(VendorChoices, ThePrintersDefaultsAsThePpdsChoicesAndBack) {
  // Wraps the handle from ppdOpenFile so the PPD is released when the test ends.
  OpenedPpd ppd(ppdOpenFile(QX_EXAMPLE_PPD));
  ASSERT_TRUE(ppd);
  // Vendor names are lower case with hyphens and are matched to the PPD's options and choices.
  const appprinter::PpdDefaults defaults = appprinter::ppdChoicesOf(
      ppd.get(), {{"qx-cmyk-input-profile", "japan-color-2001"},
                  {"qx-control", "graph"},
                  {"qx-tone", "curve-9"},
                  {"qx-no-such-option", "on"}});
  // In PPD order, in the PPD's spelling; a value no choice has is said.
  EXPECT_EQ(defaults.choices, (std::vector<cupsqueue::OptionValue>{
                                  {"QXControl", "Graph"}, {"QXCMYKInputProfile", "JapanColor2001"}}));
  // A known option whose value matches no choice is reported as name-default=value. An option
  // unknown to the PPD is dropped without a report.
  EXPECT_EQ(defaults.unmatched, std::vector<std::string>{"qx-tone-default=curve-9"});

  // Back: only the options the printer has a value for (PageSize is a
  // standard attribute, never a vendor one).
  EXPECT_EQ(appprinter::vendorValuesOf({{"QXControl", "Graph"}, {"PageSize", "A4"}, {"QXOutputMode", "True"}},
                                       {{"qx-control", "auto"}, {"qx-output-mode", "false"}}),
            (std::vector<cupsqueue::OptionValue>{{"qx-control", "graph"}, {"qx-output-mode", "true"}}));
}

// Accepts only ipp or ipps URIs of the form /ipp/print/name. The resource and name come back
// percent-decoded, so %20 becomes a space.
TEST(AppPrinter, OnlyAPrinterUriOfTheApplication) {
  std::string error;
  const std::optional<appprinter::AppPrinter> printer =
      appprinter::appPrinterAt("ipp://localhost:8000/ipp/print/Office%20A", std::nullopt, &error);
  ASSERT_TRUE(printer) << error;
  EXPECT_EQ(printer->host, "localhost");
  EXPECT_EQ(printer->port, 8000);
  EXPECT_EQ(printer->resource, "/ipp/print/Office A");
  EXPECT_EQ(printer->name, "Office A");
  EXPECT_FALSE(printer->encrypted);
  EXPECT_TRUE(appprinter::appPrinterAt("ipps://h:631/ipp/print/P", std::nullopt, &error)->encrypted);
  // Refused in turn: a non-IPP scheme, an empty name, a path outside /ipp/print/, an extra path
  // segment, and a bare name. Each error quotes the URI.
  for (const char* wrong : {"http://h:8000/ipp/print/P", "ipp://h:8000/ipp/print/", "ipp://h:8000/ipp/system",
                            "ipp://h:8000/ipp/print/P/more", "Office"}) {
    error.clear();
    EXPECT_FALSE(appprinter::appPrinterAt(wrong, std::nullopt, &error)) << wrong;
    EXPECT_NE(error.find(wrong), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace web
