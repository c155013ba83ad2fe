#include "Dialog.h"

#include <nlohmann/json.hpp>

#include "OtherOptions.h"
#include "Report.h"
#include "SurfaceJson.h"
#include "controls/Controls.h"

namespace web {
namespace {

using nlohmann::json;

}  // namespace

Dialog::Dialog(DialogSetup setup, std::ostream& err)
    : setup_(std::move(setup)), console_(err, err, "colorpanel-web") {}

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
  saved_ = session_->settings().markedChoices();
  return true;
}

Reply Dialog::submit(Job job) {
  std::future<Reply> answer = job.reply.get_future();
  if (!jobs_.push(job)) return closedReply();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The dialog ended (a broken platform rule) before it got to the job.
    return closedReply();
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
    if (current_) current_->reply.set_value(failure(500, "closed", "the dialog ended"));
    current_.reset();
    for (Job& left : jobs_.close()) left.reply.set_value(closedReply());
    app.setEventSource(nullptr);
    throw;
  }
  session_->leave();
  const std::string lp = lpLine();
  {
    std::lock_guard lock(closedMutex_);
    lastLp_ = lp;
  }
  changed();
  if (closeJob_) closeJob_->reply.set_value(answer(200, nullptr, takeRecords(), lp));
  for (Job& left : jobs_.close()) left.reply.set_value(closedReply());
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
        ++events_;
        if (session_->refusedInWindow(job->event)) {
          job->reply.set_value(stateReply(events_));
          break;
        }
        current_ = std::move(job);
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
  changed();
  current_->reply.set_value(stateReply(events_));
  current_.reset();
}

std::optional<ui::Event> Dialog::abortWindow() {
  if (!ui::Application::shared().modalWindow()) return std::nullopt;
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
    console_.warn("the panel stays in its language: " + error);
  }
  changed();
}

void Dialog::carryOut(Job& job) {
  const ui::Window* window = ui::Application::shared().modalWindow();
  const auto windowOpen = [&] {
    job.reply.set_value(failure(409, "windowOpen", window->title()));
  };
  switch (job.kind) {
    case Job::Kind::elsewhere:
      if (window) return windowOpen();
      session_->changeElsewhere(job.change.option, job.change.choice);
      changed();
      break;
    case Job::Kind::save: {
      if (!setup_.save) return job.reply.set_value(failure(400, "notSaveable"));
      if (job.save.to == SaveTarget::user && !setup_.userDefaults)
        return job.reply.set_value(failure(400, "noUserDefaults"));
      if (window) return windowOpen();
      const std::vector<host::MarkedChoice> choices = session_->jobChoices();
      host::Record record = setup_.save(job.save, choices, session_->settings());
      if (record.kind == host::Record::Kind::saved) {
        saved_ = session_->settings().markedChoices();
        // What "Revert to Saved" goes back to from now on.
        setup_.session.jobOptions.clear();
        for (const host::MarkedChoice& choice : choices)
          setup_.session.jobOptions.push_back(choice.option + "=" + choice.choice);
        changed();
      }
      const unsigned status = record.kind == host::Record::Kind::saved     ? 200
                              : record.kind == host::Record::Kind::refused ? 409
                              : record.reason == "needsAuth"               ? 401
                              : record.reason == "forbidden"               ? 403
                              : record.reason == "unreachable"             ? 503
                                                                           : 502;
      records_.push_back(std::move(record));
      return job.reply.set_value(answer(status, state(std::nullopt), takeRecords()));
    }
    case Job::Kind::revert: {
      if (!setup_.save) return job.reply.set_value(failure(400, "notSaveable"));
      if (window) return windowOpen();
      std::string error;
      if (setup_.readSaved) {
        std::optional<std::vector<std::string>> saved = setup_.readSaved(&error);
        if (!saved) return job.reply.set_value(failure(502, "failed", error));
        setup_.session.jobOptions = std::move(*saved);
      }
      if (!openSession(&error)) return job.reply.set_value(failure(500, "failed", error));
      changed();
      break;
    }
    default:
      break;
  }
  job.reply.set_value(stateReply(std::nullopt));
}

Reply Dialog::stateReply(std::optional<long> event) {
  json drawn = state(event);
  return answer(200, std::move(drawn), takeRecords());
}

std::vector<host::Record> Dialog::takeRecords() {
  std::vector<host::Record> records = std::exchange(records_, {});
  for (host::Record& record : session_->takeRecords()) records.push_back(std::move(record));
  return records;
}

json Dialog::state(std::optional<long> event) {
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
  return {{"printer", session_->printerName()},
          {"panel", session_->panelName()},
          {"queue", setup_.queue ? json(*setup_.queue) : json(nullptr)},
          {"language", setup_.session.language.value_or("en")},
          {"canSave", static_cast<bool>(setup_.save)},
          {"saveTo", saveTargets()},
          {"version", version_.load()},
          {"unsaved", unsaved()},
          {"events", events_},
          {"event", event ? json(*event) : json(nullptr)},
          {"surface", surfaceJson(*app.mainView(), session_->settings())},
          {"window", window ? surfaceJson(*window, session_->settings()) : json(nullptr)},
          {"summary", std::move(summary)},
          {"others", std::move(others)},
          {"lp", lpLine()},
          {"lpArgs", lpWords()}};
}

Reply Dialog::closedReply() const {
  std::lock_guard lock(closedMutex_);
  return failure(503, "closed", {}, lastLp_);
}

json Dialog::saveTargets() const {
  json targets = json::array();
  if (!setup_.save) return targets;
  if (setup_.userDefaults) targets.push_back("user");
  targets.push_back("printer");
  return targets;
}

std::vector<std::string> Dialog::lpWords() const {
  if (setup_.printWords) return setup_.printWords(session_->jobChoices());
  std::vector<std::string> words{"lp"};
  if (setup_.queue) words.insert(words.end(), {"-d", host::shellWord(*setup_.queue)});
  for (const host::MarkedChoice& marked : session_->jobChoices())
    words.insert(words.end(), {"-o", host::shellWord(marked.option + "=" + marked.choice)});
  return words;
}

std::string Dialog::lpLine() const {
  std::string line;
  for (const std::string& word : lpWords()) line += (line.empty() ? "" : " ") + word;
  return line;
}

bool Dialog::unsaved() const {
  return setup_.save && session_->settings().markedChoices() != saved_;
}

void Dialog::changed() {
  {
    std::lock_guard lock(versionMutex_);
    ++version_;
  }
  versionChanged_.notify_all();
}

long Dialog::waitForChange(long since, std::chrono::milliseconds most) {
  std::unique_lock lock(versionMutex_);
  versionChanged_.wait_for(lock, most, [&] { return version_.load() > since; });
  return version_.load();
}

}  // namespace web
