/*
 * Runs the dialog's application thread. run() makes the dialog the application's event source, and
 * nextEvent() pops jobs from the shared queue: user events go back to the application to be
 * dispatched, and every other job is carried out in between. An event's request is answered by
 * finishEvent() when the thread comes back for the next event, so whatever the event did, a modal
 * window included, is in its answer. Saves and reverts start detached threads that push their
 * outcome back as saved or read jobs, numbered so that late outcomes can be told apart. Every
 * change goes through changed(), which raises the version and wakes waitForChange().
 */
#include "Dialog.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "host/Languages.h"
#include "OtherOptions.h"
#include "host/Report.h"
#include "SurfaceJson.h"
#include "controls/Controls.h"

namespace web {
namespace {

using nlohmann::json;

}  // namespace

Dialog::Dialog(DialogSetup setup, std::ostream& err)
    : setup_(std::move(setup)), console_(err, err, "colorpanel-web") {}

// The event source is cleared only while it is still this dialog, so another source set since is
// left in place.
Dialog::~Dialog() {
  if (ui::Application::shared().eventSource() == this)
    ui::Application::shared().setEventSource(nullptr);
}

// The dialog is built with new because its constructor is private. When the session cannot be
// opened the result is null, with openSession's reason in *error.
std::unique_ptr<Dialog> Dialog::open(DialogSetup setup, std::ostream& err, std::string* error) {
  std::unique_ptr<Dialog> dialog(new Dialog(std::move(setup), err));
  if (!dialog->openSession(error)) return nullptr;
  return dialog;
}

// The new session replaces the current one only once it has opened, so a failure leaves the panel
// as it was. saved_ starts again from the new session's marked choices.
bool Dialog::openSession(std::string* error) {
  std::unique_ptr<host::Session> session =
      host::Session::open(setup_.session, console_, error);
  if (!session) return false;
  session_ = std::move(session);
  saved_ = session_->settings().markedChoices();
  return true;
}

// The future is taken before the job is handed over, because the promise travels with the job. A
// push that is refused because the queue has closed is answered at once.
Reply Dialog::submit(Job job) {
  std::future<Reply> answer = job.reply.get_future();
  if (!jobs_->push(job)) return closedReply();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The dialog ended (a broken platform rule) before it got to the job.
    return closedReply();
  }
}

// Nothing waits here. When the queue refuses the job, its answer is set on the caller's thread,
// and job.answered runs there too.
void Dialog::hand(Job job) {
  if (!jobs_->push(job)) job.answer(closedReply());
}

// The push's result is not looked at: a closed queue means the dialog has already ended.
void Dialog::requestClose() {
  Job job;
  job.kind = Job::Kind::close;
  jobs_->push(job);
}

// The loop ends when nextEvent() returns nothing, which happens once closing has begun and no
// modal window is left.
std::string Dialog::run() {
  ui::Application& app = ui::Application::shared();
  app.setEventSource(this);
  app.clearRefusals();
  try {
    while (std::optional<ui::Event> event = nextEvent()) app.dispatch(*event);
  } catch (...) {
    // A broken platform rule ends the dialog; no request is left waiting.
    if (current_) current_->answer(failure(500, host::Reason::closed, "the dialog ended"));
    current_.reset();
    answerTheRest();
    app.setEventSource(nullptr);
    throw;
  }
  session_->leave();
  // The lp line is stored before the remaining requests are answered, so every closed reply,
  // including those from answerTheRest(), carries the command.
  const std::string lp = lpLine();
  {
    std::lock_guard lock(closedMutex_);
    lastLp_ = lp;
  }
  changed();
  if (closeJob_) closeJob_->answer(answer(200, nullptr, takeRecords(), lp));
  answerTheRest();
  app.setEventSource(nullptr);
  return lp;
}

// jobs_->close() hands back the jobs still queued, and later pushes are refused with
// closedReply(). Saved and read jobs are outcomes with no request behind them, so they are dropped
// unanswered.
void Dialog::answerTheRest() {
  // A save under way is not waited for: its thread may go on in libcups.
  if (savingJob_) savingJob_->answer(closedReply());
  savingJob_.reset();
  for (Job& waiting : revertJobs_) waiting.answer(closedReply());
  revertJobs_.clear();
  for (Job& left : jobs_->close())
    if (left.kind != Job::Kind::saved && left.kind != Job::Kind::read) left.answer(closedReply());
}

// Closing aborts one modal window per call. Each abortModal returns to the application, which
// comes back here for the next window, until nothing is returned. While a save or a read is waited
// for, the queue is waited on only until the nearest deadline. A wait that ends without a job
// gives up whatever is overdue and waits again. A pop that yields nothing ends the loop, as a
// close does.
std::optional<ui::Event> Dialog::nextEvent() {
  finishEvent();
  if (closing_) return abortWindow();
  while (true) {
    if (const auto deadline = nextDeadline(); deadline && !jobs_->waitUntil(*deadline)) {
      const auto now = std::chrono::steady_clock::now();
      if (savingJob_ && now >= saveDeadline_) giveUpSave();
      if (!revertJobs_.empty() && now >= revertDeadline_) giveUpRevert();
      continue;
    }
    std::optional<Job> job = jobs_->pop();
    if (!job) break;
    if (!job->language.empty()) pickLanguage(job->language);
    switch (job->kind) {
      case Job::Kind::event:
        ++events_;
        // An event the open window refuses is still counted, and is answered at once with the
        // state instead of being dispatched.
        if (session_->refusedInWindow(job->event)) {
          job->answer(stateReply(events_));
          break;
        }
        current_ = std::move(job);
        return current_->event;
      case Job::Kind::close:
        // closing_ makes every later call abort windows, so nested windows unwind one per call.
        closing_ = true;
        closeJob_ = std::move(job);
        return abortWindow();
      case Job::Kind::saved:
        takeSaveOutcome(*job);
        break;
      case Job::Kind::read:
        takeReadOutcome(*job);
        break;
      default:
        carryOut(*job);
    }
  }
  closing_ = true;
  return abortWindow();
}

// changed() comes before the answer, so the version in the reply already counts this event.
void Dialog::finishEvent() {
  if (!current_) return;
  changed();
  current_->answer(stateReply(events_));
  current_.reset();
}

// The returned event runs abortModal() when it is dispatched on the application thread. With no
// modal window open, nothing is returned, which ends run()'s loop.
std::optional<ui::Event> Dialog::abortWindow() {
  if (!ui::Application::shared().modalWindow()) return std::nullopt;
  return ui::Event::run([] { ui::Application::shared().abortModal(); });
}

// Only the first job that names a language counts. languageChosen_ is set before the other checks,
// so later languages are ignored even when this one is not applied.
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

// The windowOpen lambda is called only once window has been checked to be non-null. Branches that
// return have already answered. Everything else falls through to the state reply at the end: the
// state, a change elsewhere, and a revert without readSaved. That revert reopens the session from
// setup_.session.jobOptions, which keepSaved() rewrites after each save. The save checks run in
// this order: saveable, user defaults, open window, save under way.
void Dialog::carryOut(Job& job) {
  const ui::Window* window = ui::Application::shared().modalWindow();
  const auto windowOpen = [&] { job.answer(failure(host::Reason::windowOpen, window->title())); };
  switch (job.kind) {
    case Job::Kind::elsewhere:
      if (window) return windowOpen();
      session_->changeElsewhere(job.change.option, job.change.choice);
      changed();
      break;
    case Job::Kind::save: {
      if (!canSave()) return job.answer(failure(host::Reason::notSaveable));
      if (job.save.to == SaveTarget::user && !setup_.userDefaults)
        return job.answer(failure(host::Reason::noUserDefaults));
      if (window) return windowOpen();
      if (savingJob_) return job.answer(failure(host::Reason::saveUnderWay));
      return startSave(std::move(job));
    }
    case Job::Kind::revert: {
      if (!canSave()) return job.answer(failure(host::Reason::notSaveable));
      if (window) return windowOpen();
      if (setup_.readSaved) return startRevert(std::move(job));
      std::string error;
      if (!openSession(&error)) return job.answer(failure(500, host::Reason::failed, error));
      changed();
      break;
    }
    default:
      break;
  }
  job.answer(stateReply(std::nullopt));
}

// saving_ records the save's number, its target, and the job and marked choices as they are at the
// start. The outcome is therefore applied to what was actually saved, even if the panel changes
// meanwhile. The thread holds copies and the shared queue, so it can still push after the dialog
// is gone. job.save has been moved into the thread, so savingJob_ keeps only the promise and the
// rest of the job.
void Dialog::startSave(Job job) {
  saving_ = {++saves_, job.save.to == SaveTarget::user ? "user" : "printer",
             session_->jobChoices(), session_->settings().markedChoices()};
  // The request (an administrator's password among it) goes to the save's
  // thread alone.
  std::thread([save = setup_.saveInBackground, request = std::move(job.save),
               choices = saving_.choices, jobs = jobs_, number = saving_.number]() mutable {
    Job done;
    done.kind = Job::Kind::saved;
    done.saveNumber = number;
    done.outcome = save(request, choices);
    // Wiped before the page hears the answer.
    request.password.reset();
    jobs->push(done);
  }).detach();
  savingJob_ = std::move(job);
  saveDeadline_ = std::chrono::steady_clock::now() + kSaveDeadline;
  changed();
}

// Only the first revert starts a read and sets the deadline; later reverts join the list and get
// the same answer. reads_ goes up with each read, so the outcome of a read that was given up on
// carries an older number and is ignored.
void Dialog::startRevert(Job job) {
  revertJobs_.push_back(std::move(job));
  if (revertJobs_.size() > 1) return;
  revertDeadline_ = std::chrono::steady_clock::now() + kSaveDeadline;
  std::thread([read = setup_.readSaved, jobs = jobs_, number = ++reads_] {
    Job done;
    done.kind = Job::Kind::read;
    done.readNumber = number;
    done.readChoices = read(&done.readError);
    jobs->push(done);
  }).detach();
}

void Dialog::takeReadOutcome(Job& done) {
  // A read given up on comes too late to change anything.
  if (revertJobs_.empty() || done.readNumber != reads_) return;
  // A moved-from vector is valid but unspecified, so the clear() that follows makes it empty for
  // certain.
  std::vector<Job> waiting = std::move(revertJobs_);
  revertJobs_.clear();
  const ui::Window* window = ui::Application::shared().modalWindow();
  std::string error = std::move(done.readError);
  std::optional<Reply> refusal;
  // A window opened while the read was under way keeps the panel as it is.
  if (window) refusal = failure(host::Reason::windowOpen, window->title());
  else if (!done.readChoices) refusal = failure(host::Reason::failed, error);
  else {
    setup_.session.jobOptions = std::move(*done.readChoices);
    if (!openSession(&error)) refusal = failure(500, host::Reason::failed, error);
    changed();
  }
  for (Job& job : waiting) job.answer(refusal ? *refusal : stateReply(std::nullopt));
}

// The read's thread carries on. Its outcome finds revertJobs_ empty, or a newer reads_, and is
// dropped.
void Dialog::giveUpRevert() {
  std::vector<Job> waiting = std::move(revertJobs_);
  revertJobs_.clear();
  const Reply noAnswer = failure(host::Reason::noAnswer);
  for (Job& job : waiting) job.answer(noAnswer);
}

// This is the earlier of the two deadlines. For example, a save due at 10 s and a revert due at 12
// s give 10 s.
std::optional<std::chrono::steady_clock::time_point> Dialog::nextDeadline() const {
  std::optional<std::chrono::steady_clock::time_point> next;
  if (savingJob_) next = saveDeadline_;
  if (!revertJobs_.empty() && (!next || revertDeadline_ < *next)) next = revertDeadline_;
  return next;
}

// A number that matches saving_ is the save whose request is still waiting. Otherwise the number
// is looked up in givenUp_. A late success still becomes what revert goes back to, using the
// choices recorded when that save started, and the entry is dropped either way.
void Dialog::takeSaveOutcome(Job& done) {
  if (savingJob_ && done.saveNumber == saving_.number) {
    Job job = std::move(*savingJob_);
    savingJob_.reset();
    return finishSave(job, std::move(done.outcome), saving_.choices, saving_.marked);
  }
  // Given up on, yet saved after all: what the user's jobs get has changed.
  const auto late = std::ranges::find(givenUp_, done.saveNumber, &SaveUnderWay::number);
  if (late == givenUp_.end()) return;
  if (done.outcome.record.kind == host::Record::Kind::saved) {
    keepSaved(late->choices, late->marked, done.outcome.ownDefaults);
    changed();
  }
  givenUp_.erase(late);
}

// saving_ is copied into givenUp_ so that its late outcome can still be kept. saving_ itself is
// left as it is until the next startSave() overwrites it.
void Dialog::giveUpSave() {
  host::Record record(host::Record::Kind::failed, host::Reason::noAnswer);
  record.queue = setup_.queue.value_or("");
  record.to = saving_.to;
  givenUp_.push_back(saving_);
  Job job = std::move(*savingJob_);
  savingJob_.reset();
  changed();
  records_.push_back(std::move(record));
  job.answer(answer(host::statusOf(host::Reason::noAnswer), state(std::nullopt), takeRecords()));
}

// The status is 200 for a saved record and 409 for a refused one; any other record takes its
// status from host::statusOf of its reason.
void Dialog::finishSave(Job& job, SaveOutcome outcome, const std::vector<host::MarkedChoice>& choices,
                        const std::vector<host::MarkedChoice>& marked) {
  host::Record record = std::move(outcome.record);
  if (outcome.refused)
    record.subject = session_->settings().named(outcome.refused->option, outcome.refused->choice);
  if (record.kind == host::Record::Kind::saved) {
    keepSaved(choices, marked, outcome.ownDefaults);
    for (const host::MarkedChoice& own : outcome.ownDefaults)
      record.ownDefaults.push_back(session_->settings().named(own.option, own.choice));
  }
  changed();
  const unsigned status = record.kind == host::Record::Kind::saved     ? 200
                          : record.kind == host::Record::Kind::refused ? 409
                                                                       : host::statusOf(record.reason);
  records_.push_back(std::move(record));
  job.answer(answer(status, state(std::nullopt), takeRecords()));
}

// jobOptions is rebuilt as "option=choice", the saved choices first and then the user's own
// defaults. For example, {ColorModel=Gray} plus the own default {Duplex=None} gives
// ["ColorModel=Gray", "Duplex=None"]. When own defaults exist, saved_ is recomputed by marking
// that list on fresh settings from the PPD. If those settings cannot be opened, saved_ stays the
// save's marked choices.
void Dialog::keepSaved(const std::vector<host::MarkedChoice>& choices,
                       const std::vector<host::MarkedChoice>& marked,
                       const std::vector<host::MarkedChoice>& ownDefaults) {
  setup_.session.jobOptions.clear();
  for (const std::vector<host::MarkedChoice>* list : {&choices, &ownDefaults})
    for (const host::MarkedChoice& choice : *list)
      setup_.session.jobOptions.push_back(choice.option + "=" + choice.choice);
  saved_ = marked;
  if (ownDefaults.empty()) return;
  // The user's own defaults go over what was saved, as for their jobs.
  std::string error;
  if (std::unique_ptr<host::PrintSettings> settings = host::PrintSettings::open(setup_.session.ppd, &error)) {
    settings->markJobOptions(setup_.session.jobOptions);
    saved_ = settings->markedChoices();
  }
}

// takeRecords() drains the records, so each record goes out in exactly one answer.
Reply Dialog::stateReply(std::optional<long> event) {
  json drawn = state(event);
  return answer(200, std::move(drawn), takeRecords());
}

// The dialog's own records come first, followed by the session's.
std::vector<host::Record> Dialog::takeRecords() {
  std::vector<host::Record> records = std::exchange(records_, {});
  for (host::Record& record : session_->takeRecords()) records.push_back(std::move(record));
  return records;
}

// "event" is the number of the event being answered, and null for other jobs. "language" falls
// back to the first entry of host::kLanguages when none was set.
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
          {"language", setup_.session.language.value_or(std::string(host::kLanguages.front()))},
          {"canSave", canSave()},
          {"saving", savingJob_.has_value()},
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

// The lock is needed because request threads call this after run() has stored lastLp_.
Reply Dialog::closedReply() const {
  std::lock_guard lock(closedMutex_);
  return failure(host::Reason::closed, {}, lastLp_);
}

// The list is empty when nothing can be saved. "user" comes before "printer", and only when the
// printer keeps users' own defaults.
json Dialog::saveTargets() const {
  json targets = json::array();
  if (!canSave()) return targets;
  if (setup_.userDefaults) targets.push_back("user");
  targets.push_back("printer");
  return targets;
}

// An other option is added only when it is marked and its keyword is not already among the job's
// choices, so the job's choice wins for a shared keyword.
std::vector<std::string> Dialog::lpWords() const {
  // Every option the page shows is named, as its colour options are: a
  // copied command keeps them whatever the printer's defaults become.
  std::vector<host::MarkedChoice> choices = session_->jobChoices();
  for (const OtherOption& other :
       otherConstrainedOptions(session_->settings().ppd(), session_->declaredOptions()))
    if (!other.marked.empty() &&
        std::ranges::find(choices, other.keyword, &host::MarkedChoice::option) == choices.end())
      choices.push_back({other.keyword, other.marked});
  return setup_.printWords ? setup_.printWords(choices) : host::lpWords(setup_.queue, choices);
}

std::string Dialog::lpLine() const { return host::commandLine(lpWords()); }

// This is always false when nothing can be saved.
bool Dialog::unsaved() const {
  return canSave() && session_->settings().markedChoices() != saved_;
}

// The increment happens under the mutex even though version_ is atomic. Without it, a waiter could
// check the predicate, miss this notify, and then sleep out its whole timeout.
void Dialog::changed() {
  {
    std::lock_guard lock(versionMutex_);
    ++version_;
  }
  versionChanged_.notify_all();
}

// The wait returns at once when the version is already past `since`. After a timeout the returned
// version may still equal `since`.
long Dialog::waitForChange(long since, std::chrono::milliseconds most) {
  std::unique_lock lock(versionMutex_);
  versionChanged_.wait_for(lock, most, [&] { return version_.load() > since; });
  return version_.load();
}

}  // namespace web
