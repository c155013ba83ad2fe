// colorpanel-web for queues of a real scheduler: a private cupsd with queues
// made from the example PPD. The program is started as a user starts it and
// driven over HTTP as its page drives it; what it saved is checked with the
// CUPS tools a user would run and with the queue's PPD as the scheduler keeps it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/cups/PrivateCupsdSuite.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The program running with its standard output on a pipe; its first line
// gives the address.
class WebProgram {
 public:
  explicit WebProgram(std::vector<std::string> args) {
    args.insert(args.begin(), {COLORPANEL_WEB, "--plugin", COLORPANEL_PLUGIN});
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    out_ = ::fdopen(pipeEnds[0], "r");
    if (spawned != 0) pid_ = -1;
    const std::string first = readLine();
    std::smatch found;
    static const std::regex address(R"(http://127\.0\.0\.1:(\d+)/([0-9a-f]{32})/)");
    if (std::regex_search(first, found, address)) {
      port_ = std::stoi(found[1]);
      token_ = found[2];
    } else {
      firstLine_ = first;
    }
  }
  ~WebProgram() {
    if (pid_ > 0) finish(SIGKILL);
    if (out_) ::fclose(out_);
  }

  bool listening() const { return port_ > 0; }
  // What the program said instead of an address.
  const std::string& firstLine() const { return firstLine_; }

  json get(const std::string& path) { return answer(client().Get(("/" + token_ + "/api/" + path).c_str())); }
  json post(const std::string& path, const json& body) {
    const httplib::Headers headers = {{"X-Colorpanel-Token", token_}};
    return answer(client().Post(("/" + token_ + "/api/" + path).c_str(), headers, body.dump(),
                                "application/json"));
  }

  // Sends the signal; the exit status and the rest of standard output.
  std::pair<int, std::string> finish(int signal = SIGTERM) {
    ::kill(pid_, signal);
    std::string rest;
    for (std::string line = readLine(); !line.empty(); line = readLine()) rest += line;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, rest};
  }

 private:
  std::string readLine() {
    std::string line;
    char buffer[4096];
    while (out_ && std::fgets(buffer, sizeof buffer, out_)) {
      line += buffer;
      if (line.back() == '\n') break;
    }
    return line;
  }
  httplib::Client client() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    return client;
  }
  static json answer(const httplib::Result& result) {
    if (!result) return json{{"error", "no answer"}};
    json body = json::parse(result->body, nullptr, false);
    body["status"] = result->status;
    return body;
  }

  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
  std::string token_;
  std::string firstLine_;
};

// A record of the answer has these fields with these values.
bool hasRecord(const json& answer, const json& fields) {
  for (const json& record : answer["records"])
    if (std::ranges::all_of(fields.items(), [&](const auto& field) {
          return record.contains(field.key()) && record[field.key()] == field.value();
        }))
      return true;
  return false;
}

class WebQueue : public PrivateCupsdSuite<WebQueue> {
 protected:
  static void SetUpTestSuite() { startScheduler(QX_JOBFILTER, Home::Private); }

  // Opens the program on the queue and turns Toner Saving on.
  static void tonerSavingOn(WebProgram& web) {
    ASSERT_TRUE(web.listening()) << web.firstLine();
    const json clicked = web.post("event", {{"type", "click"}, {"target", "tonerSavingButton"}});
    ASSERT_TRUE(contains(clicked["state"]["lp"], "QXOutputMode=True")) << clicked.dump();
  }
};

TEST_F(WebQueue, ShowsTheSavedOptionsAndSavesTheUsersDefaults) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  lpoptions({"-p", queue, "-o", "QXControl=Office"});
  {
    WebProgram web({"--queue", queue});
    tonerSavingOn(web);
    const json state = web.get("state")["state"];
    EXPECT_EQ(state["queue"], queue);
    EXPECT_EQ(state["canSave"], true);
    const std::string lp = state["lp"];
    EXPECT_TRUE(lp.starts_with("lp -d " + queue + " -o QXControl=Office -o QXOutputMode=True"))
        << lp;
    const json saved = web.post("save", {{"to", "user"}});
    EXPECT_TRUE(hasRecord(saved, {{"kind", "saved"}, {"queue", queue}, {"to", "user"}}))
        << saved.dump();
    EXPECT_FALSE(saved["state"]["unsaved"]);
    EXPECT_EQ(web.finish().first, 0);
  }
  const std::string options = lpoptions({"-p", queue});
  EXPECT_TRUE(contains(options, "QXOutputMode=True")) << options;
  EXPECT_TRUE(contains(options, "QXControl=Office")) << options;
  // lp takes them into a job.
  const std::string job = server->file("job.ps");
  std::ofstream(job) << "%!PS-Adobe-3.0\n%%EndComments\nshowpage\n%%EOF\n";
  std::string lpOutput;
  const std::optional<int> id = server->print({queue, "root", "saved", {}}, job, lpOutput);
  ASSERT_TRUE(id) << lpOutput;
  server->waitForJob(*id);
  EXPECT_EQ(server->jobAttribute(*id, "QXOutputMode"), "true");  // sent as an IPP boolean
  EXPECT_EQ(server->jobAttribute(*id, "QXControl"), "Office");
  // Opened again, the page shows what was saved.
  WebProgram again({"--queue", queue});
  ASSERT_TRUE(again.listening()) << again.firstLine();
  EXPECT_TRUE(contains(again.get("state")["state"]["lp"], "QXOutputMode=True"));
  // The scheduler's own defaults did not change.
  EXPECT_TRUE(contains(readFile(server->ppdPath(queue)), "*DefaultQXOutputMode: False"));
}

TEST_F(WebQueue, SavesThePrinterDefaultsInTheQueuesPpd) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  WebProgram web({"--queue", queue});
  tonerSavingOn(web);
  const json saved = web.post("save", {{"to", "printer"}});
  EXPECT_TRUE(hasRecord(saved, {{"kind", "saved"}, {"queue", queue}, {"to", "printer"}}))
      << saved.dump();
  EXPECT_TRUE(contains(readFile(server->ppdPath(queue)), "*DefaultQXOutputMode: True"));
  const std::string listed = lpoptions({"-p", queue, "-l"});
  EXPECT_TRUE(std::regex_search(listed, std::regex(R"(QXOutputMode/[^:]*: \*True)"))) << listed;
  EXPECT_EQ(web.finish().first, 0);
}

bool summaryHas(const json& state, const std::string& label, const std::string& value) {
  for (const json& entry : state["summary"])
    if (entry == json::array({label, value})) return true;
  return false;
}

// An option outside the panel (Print Quality) is carried like the panel's
// own: shown, put on the lp line, and saved both ways, its way back to the
// PPD's default included (the saved choice it replaces is overwritten).
TEST_F(WebQueue, OtherOptionsReachTheLpLineTheSummaryAndBothSaves) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  lpoptions({"-p", queue, "-o", "QXResolution=1200dpi"});
  WebProgram web({"--queue", queue});
  ASSERT_TRUE(web.listening()) << web.firstLine();
  const json opened = web.get("state")["state"];
  EXPECT_TRUE(contains(opened["lp"], " -o QXResolution=1200dpi")) << opened["lp"];
  EXPECT_TRUE(summaryHas(opened, "Print Quality", "1200 dpi")) << opened["summary"].dump();

  const json backToDefault =
      web.post("elsewhere", {{"option", "QXResolution"}, {"choice", "600dpi"}})["state"];
  EXPECT_TRUE(contains(backToDefault["lp"], " -o QXResolution=600dpi")) << backToDefault["lp"];
  EXPECT_TRUE(summaryHas(backToDefault, "Print Quality", "600 dpi"));
  EXPECT_EQ(web.post("save", {{"to", "user"}})["status"], 200);
  EXPECT_TRUE(contains(lpoptions({"-p", queue}), "QXResolution=600dpi"));

  const json fine =
      web.post("elsewhere", {{"option", "QXResolution"}, {"choice", "GRADATION"}})["state"];
  EXPECT_TRUE(summaryHas(fine, "Print Quality", "600 dpi, Fine Gradation")) << fine["summary"].dump();
  EXPECT_EQ(web.post("save", {{"to", "printer"}})["status"], 200);
  EXPECT_TRUE(contains(readFile(server->ppdPath(queue)), "*DefaultQXResolution: GRADATION"));
  EXPECT_EQ(web.finish().first, 0);
}

TEST_F(WebQueue, CupsdWantingAnAdministratorIsSaidAndNothingChanges) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::string before = readFile(server->ppdPath(queue));
  std::string why;
  ASSERT_TRUE(server->restartWithPolicy(
      "  <Limit CUPS-Add-Modify-Printer>\n    AuthType Basic\n    Require user nobody\n"
      "  </Limit>\n",
      why))
      << why;
  {
    WebProgram web({"--queue", queue});
    tonerSavingOn(web);
    // With or without credentials, cupsd's no reaches the page as it is:
    // it wants an administrator's name and password (401), or it refused
    // who libcups could say it was (403: as root, libcups may present
    // root's local certificate first). Nothing waits for a terminal.
    for (const json& body : {json{{"to", "printer"}},
                             json{{"to", "printer"}, {"user", "nobody"}, {"password", "wrong"}}}) {
      const json refused = web.post("save", body);
      const bool needsAuth = refused["status"] == 401;
      EXPECT_TRUE(needsAuth || refused["status"] == 403) << refused["status"];
      EXPECT_TRUE(hasRecord(refused, {{"kind", "failed"},
                                      {"queue", queue},
                                      {"to", "printer"},
                                      {"reason", needsAuth ? "needsAuth" : "forbidden"},
                                      {"detail", queue + (needsAuth ? ": Unauthorized" : ": Forbidden")}}))
          << refused.dump();
      EXPECT_TRUE(refused["state"]["unsaved"]);
    }
    EXPECT_EQ(readFile(server->ppdPath(queue)), before);
    EXPECT_EQ(web.finish().first, 0);
  }
  ASSERT_TRUE(server->restartWithPolicy("", why)) << why;
}

TEST_F(WebQueue, WithoutAQueueTheDefaultDestinationElseTheList) {
  const std::string panelQueue = newQueue(QX_EXAMPLE_PPD);
  const fs::path plain = server->file("plain.ppd");
  {
    // A PPD without the panel's options.
    std::ofstream out(plain);
    std::ifstream in(QX_EXAMPLE_PPD);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      inside = inside || line.starts_with("*OpenUI *QXPureBlack");
      if (!inside) out << line << '\n';
      inside = inside && !line.starts_with("*CloseUI: *QXPureBlack");
    }
  }
  const std::string plainQueue = newQueue(plain.string());

  lpoptions({"-d", panelQueue});
  {
    WebProgram web({});
    ASSERT_TRUE(web.listening()) << web.firstLine();
    EXPECT_EQ(web.get("state")["state"]["queue"], panelQueue);
    EXPECT_EQ(web.finish().first, 0);
  }
  lpoptions({"-d", plainQueue});
  const CommandResult listed = run({COLORPANEL_WEB, "--plugin", COLORPANEL_PLUGIN});
  EXPECT_EQ(listed.status, 1);
  EXPECT_TRUE(contains(listed.output, "the default destination " + plainQueue +
                                          " has no colour panel; the queues with one: "))
      << listed.output;
  EXPECT_TRUE(contains(listed.output, panelQueue)) << listed.output;
  EXPECT_FALSE(contains(listed.output, plainQueue + ",")) << listed.output;

  // Asked for by name, the queue is named, in one line, and what it lacks.
  const CommandResult named = run({COLORPANEL_WEB, "--plugin", COLORPANEL_PLUGIN, "--queue", plainQueue});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.output, "colorpanel-web: the colour panel declines queue " + plainQueue +
                              ": it lacks the required option QXPureBlack\n");

  const CommandResult missing = run({COLORPANEL_WEB, "--plugin", COLORPANEL_PLUGIN, "--queue", "nosuch"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.output, "colorpanel-web: ")) << missing.output;
}

}  // namespace
