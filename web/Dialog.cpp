#include "Dialog.h"

#include <nlohmann/json.hpp>

#include "OtherOptions.h"
#include "Report.h"
#include "SurfaceJson.h"
#include "controls/Controls.h"

namespace web {
namespace {

using nlohmann::json;

Reply jsonReply(int status, const json& body) {
  // Texts from a PPD may hold bytes that are not UTF-8; they are replaced
  // rather than failing the whole answer.
  return {status, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

Reply problem(int status, const std::string& message) {
  return jsonReply(status, {{"error", message}});
}

}  // namespace

Dialog::Dialog(DialogSetup setup, std::ostream& err)
    : setup_(std::move(setup)), console_(said_, err, "colorpanel-web") {}

Dialog::~Dialog() {
  if (ui::Application::shared().eventSource() == this)
    ui::Application::shared().setEventSource(nullptr);
}

std::unique_ptr<Dialog> Dialog::open(DialogSetup setup, std::ostream& err, std::string* error) {
  std::unique_ptr<Dialog> dialog(new Dialog(std::move(setup), err));
  if (!dialog->openSession(error)) return nullptr;
  return dialog;
}

bool Dialog::openSession(std::string* error) {
  std::unique_ptr<host::Session> session =
      host::Session::open(setup_.session, console_, error);
  if (!session) return false;
  session_ = std::move(session);
  return true;
}

Reply Dialog::submit(Job job) {
  std::future<Reply> answer = job.reply.get_future();
  if (!jobs_.push(job)) return problem(503, "the dialog has closed");
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The dialog ended (a broken platform rule) before it got to the job.
    return problem(503, "the dialog has closed");
  }
}

void Dialog::requestClose() {
  Job job;
  job.kind = Job::Kind::close;
  jobs_.push(job);
}

std::string Dialog::run() {
  ui::Application& app = ui::Application::shared();
  app.setEventSource(this);
  app.clearRefusals();
  try {
    while (std::optional<ui::Event> event = nextEvent()) app.dispatch(*event);
  } catch (...) {
    // A broken platform rule ends the dialog; no request is left waiting.
    if (current_) current_->reply.set_value(problem(500, "the dialog ended"));
    current_.reset();
    for (Job& left : jobs_.close()) left.reply.set_value(problem(503, "the dialog has closed"));
    app.setEventSource(nullptr);
    throw;
  }
  session_->leave();
  const std::string lp = lpLine();
  if (closeJob_)
    closeJob_->reply.set_value(
        jsonReply(200, {{"closed", true}, {"lp", lp}, {"messages", takeMessages()}}));
  for (Job& left : jobs_.close()) left.reply.set_value(problem(503, "the dialog has closed"));
  app.setEventSource(nullptr);
  return lp;
}

std::optional<ui::Event> Dialog::nextEvent() {
  finishEvent();
  if (closing_) return abortWindow();
  while (std::optional<Job> job = jobs_.pop()) {
    if (!job->language.empty()) pickLanguage(job->language);
    switch (job->kind) {
      case Job::Kind::event:
        current_ = std::move(job);
        ++events_;
        return current_->event;
      case Job::Kind::close:
        closing_ = true;
        closeJob_ = std::move(job);
        return abortWindow();
      default:
        carryOut(*job);
    }
  }
  closing_ = true;
  return abortWindow();
}

void Dialog::finishEvent() {
  if (!current_) return;
  current_->reply.set_value(jsonReply(200, state(events_)));
  current_.reset();
}

std::optional<ui::Event> Dialog::abortWindow() {
  const ui::Window* window = ui::Application::shared().modalWindow();
  if (!window) return std::nullopt;
  console_.say("aborted window " + window->title() + ": nothing is committed");
  return ui::Event::run([] { ui::Application::shared().abortModal(); });
}

void Dialog::pickLanguage(const std::string& language) {
  if (setup_.languageFixed || languageChosen_) return;
  languageChosen_ = true;
  // Once the panel was changed, reopening it would lose the changes.
  if (events_ > 0 || language == setup_.session.language) return;
  const std::optional<std::string> before = setup_.session.language;
  setup_.session.language = language;
  std::string error;
  if (!openSession(&error)) {
    setup_.session.language = before;
    console_.say("the panel stays in its language: " + error);
  }
}

void Dialog::carryOut(Job& job) {
  const ui::Window* window = ui::Application::shared().modalWindow();
  const auto windowOpen = [&] {
    job.reply.set_value(problem(409, "the " + window->title() +
                                         " window is open: OK or Cancel closes it first"));
  };
  switch (job.kind) {
    case Job::Kind::elsewhere:
      if (window) return windowOpen();
      session_->changeElsewhere(job.change.option, job.change.choice);
      break;
    case Job::Kind::save: {
      if (!setup_.save) return job.reply.set_value(problem(400, "only a queue's settings can be saved"));
      if (window) return windowOpen();
      std::string message;
      setup_.save(job.saveTo, session_->jobChoices(), &message);
      console_.say(message);
      break;
    }
    default:
      break;
  }
  job.reply.set_value(jsonReply(200, state(std::nullopt)));
}

nlohmann::json Dialog::state(std::optional<long> event) {
  ui::Application& app = ui::Application::shared();
  json summary = json::array();
  if (const std::optional<printext::SummaryInfo> info = session_->summaryEntries())
    for (const auto& [label, value] : info->entries()) summary.push_back({label, value});
  for (const auto& [option, choice] : session_->otherChangedTexts())
    summary.push_back({option, choice});
  json others = json::array();
  for (const OtherOption& option :
       otherConstrainedOptions(session_->settings().ppd(), session_->declaredOptions())) {
    json choices = json::array();
    for (const OptionChoice& choice : option.choices)
      choices.push_back({{"keyword", choice.keyword}, {"text", choice.text}});
    others.push_back({{"keyword", option.keyword},
                      {"text", option.text},
                      {"choices", std::move(choices)},
                      {"marked", option.marked}});
  }
  const ui::Window* window = app.modalWindow();
  json out{{"printer", session_->printerName()},
           {"panel", session_->panelName()},
           {"queue", setup_.queue ? json(*setup_.queue) : json(nullptr)},
           {"language", setup_.session.language.value_or("en")},
           {"canSave", static_cast<bool>(setup_.save)},
           {"events", events_},
           {"event", event ? json(*event) : json(nullptr)},
           {"surface", surfaceJson(*app.mainView())},
           {"window", window ? surfaceJson(*window) : json(nullptr)},
           {"summary", std::move(summary)},
           {"others", std::move(others)},
           {"lp", lpLine()},
           {"messages", takeMessages()}};
  return out;
}

std::string Dialog::lpLine() const {
  std::string line = "lp";
  if (setup_.queue) line += " -d " + host::shellWord(*setup_.queue);
  const std::string options = host::optionsLine(session_->jobChoices());
  return options.empty() ? line : line + " " + options;
}

std::vector<std::string> Dialog::takeMessages() {
  std::vector<std::string> messages;
  ui::Application& app = ui::Application::shared();
  std::istringstream lines(said_.str());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) messages.push_back(line.substr(start));
  }
  for (const std::string& refusal : app.refusals()) messages.push_back("refused input: " + refusal);
  app.clearRefusals();
  said_.str({});
  return messages;
}

}  // namespace web
