#pragma once
// The one dialog the program serves, run the way a desktop application runs
// its print dialog: one thread (the application thread, in run()) owns the
// application object, the session and the panel; the request threads hand it
// jobs through a blocking queue and wait for the answer, the state of the
// dialog as JSON.
//
// The dialog is the application's event source: a user event is returned
// from nextEvent and dispatched; when the application thread comes back for
// the next event (the top of run(), or a modal run the event started) the
// event's work is done and its request is answered. So a window the panel
// runs modally takes its events from the same queue, sleeping while none
// comes, and the request that opened it is answered with the window open.
// Jobs that are not user input (the state, a change elsewhere, saving) are
// carried out between events. A save that waits for the print service runs
// on a thread of its own: the dialog goes on answering meanwhile, and its
// request is answered when the service has answered, or after kSaveDeadline
// with Reason::noAnswer (what the service does later still counts as saved).
// "Revert to Saved" reads the printer's saved choices the same way: the
// reverts asked for meanwhile wait for the one read, and none waits longer
// than kSaveDeadline.
//
// Closing (the page's Close, a signal) aborts every open window, which
// commits nothing, leaves the panel and ends run() with the lp command.
//
// Every answer has the shape of Answer.h. The state carries a version that
// goes up with every change of the dialog, whichever tab made it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Answer.h"
#include "host/Console.h"
#include "JobQueue.h"
#include "RequestBody.h"
#include "host/Session.h"
#include "controls/Event.h"

namespace web {

// How long a save waits for the print service before its request is
// answered without it.
inline constexpr std::chrono::seconds kSaveDeadline{15};

// What a save did: its record, and for the printer's defaults the user's
// own saved choices that still win over them for the user's jobs.
struct SaveOutcome {
  host::Record record{host::Record::Kind::failed};
  std::vector<host::MarkedChoice> ownDefaults;
  // Refused: the job's choice the print service named, which the dialog
  // gives the PPD's texts in the panel's language.
  std::optional<host::MarkedChoice> refused;
};

struct Job {
  // `saved` and `read` are no requests: a save's outcome, and the saved
  // choices a revert asked for, coming back to the dialog.
  enum class Kind { state, event, elsewhere, save, revert, close, saved, read };
  Kind kind = Kind::state;
  ui::Event event;
  ElsewhereChange change;
  SaveRequest save;
  // The browser's language from Accept-Language ("en", "ja"), or empty.
  std::string language;
  std::promise<Reply> reply;
  // Called once the reply is set, on the thread that set it.
  std::function<void()> answered;
  // Saved: which save, and what it did.
  long saveNumber = 0;
  SaveOutcome outcome;
  // Read: which read, and the saved choices, or why they could not be read.
  long readNumber = 0;
  std::optional<std::vector<std::string>> readChoices;
  std::string readError;

  void answer(Reply given) {
    reply.set_value(std::move(given));
    if (answered) answered();
  }
};

// Stores the panel's choices (the job's, Session::jobChoices) for the
// printer: a saved record, or a failed or refused one saying why (the print
// service refuses, wants a password, cannot be reached). The print service
// may keep it waiting: it is called on a thread of its own, which may
// outlive the dialog, and shares nothing with the dialog's thread but its
// arguments and what it guards itself.
using SaveInBackground = std::function<SaveOutcome(const SaveRequest& request,
                                                   const std::vector<host::MarkedChoice>& choices)>;
// The command that prints with the job's choices, as shell words.
using PrintWords = std::function<std::vector<std::string>(const std::vector<host::MarkedChoice>& choices)>;
// The printer's saved choices as they are now, as job options
// ("name=value"); absent, with why in *error, when they cannot be read.
using ReadSaved = std::function<std::optional<std::vector<std::string>>(std::string* error)>;

struct DialogSetup {
  host::SessionSetup session;
  // False: the first request that names the browser's language picks it
  // (before any event changed the panel).
  bool languageFixed = false;
  // The printer shown (a CUPS queue, an application's printer), for the
  // print command and for saving.
  std::optional<std::string> queue;
  // Absent: nothing can be saved (a PPD file).
  SaveInBackground saveInBackground;
  // False: the printer keeps no user's own defaults, only its own.
  bool userDefaults = true;
  // Absent: lp -d QUEUE -o name=value...
  PrintWords printWords;
  // Absent: "Revert to Saved" goes back to the choices the dialog opened
  // with, or last saved.
  ReadSaved readSaved;
};

class Dialog : public ui::EventSource {
 public:
  // Opens the session on the calling thread, which must then call run().
  // Null with the reason in *error. Warnings go to `err`.
  static std::unique_ptr<Dialog> open(DialogSetup setup, std::ostream& err, std::string* error);
  ~Dialog() override;

  // Any thread: hands the job over and waits for its answer; 503 once the
  // dialog has closed.
  Reply submit(Job job);
  // Any thread: hands the job over; its reply is set later (job.answered
  // says when), 503 at once when the dialog has closed.
  void hand(Job job);
  // Any thread: the dialog's version now.
  long version() const { return version_.load(); }
  // Any thread: waits until the version passes `since`, at most `most`;
  // returns the version then.
  long waitForChange(long since, std::chrono::milliseconds most);
  // Any thread, without waiting: asks the dialog to close.
  void requestClose();

  // The application thread: serves jobs until the dialog closes; returns the
  // lp command for the panel's settings.
  std::string run();

  std::optional<ui::Event> nextEvent() override;

 private:
  Dialog(DialogSetup setup, std::ostream& err);
  bool openSession(std::string* error);
  void pickLanguage(const std::string& language);
  void finishEvent();
  void carryOut(Job& job);
  bool canSave() const { return static_cast<bool>(setup_.saveInBackground); }
  void startSave(Job job);
  // A save's outcome: answered to its request when it is still waited for.
  void takeSaveOutcome(Job& done);
  void finishSave(Job& job, SaveOutcome outcome, const std::vector<host::MarkedChoice>& choices,
                  const std::vector<host::MarkedChoice>& marked);
  // What was saved becomes what "Revert to Saved" goes back to.
  void keepSaved(const std::vector<host::MarkedChoice>& choices,
                 const std::vector<host::MarkedChoice>& marked,
                 const std::vector<host::MarkedChoice>& ownDefaults);
  void giveUpSave();
  void startRevert(Job job);
  // The saved choices read for the reverts waiting: the panel goes back to
  // them and the reverts are answered.
  void takeReadOutcome(Job& done);
  void giveUpRevert();
  // When the dialog stops waiting for the print service, if it waits.
  std::optional<std::chrono::steady_clock::time_point> nextDeadline() const;
  // Every request still waiting, answered as the dialog ends.
  void answerTheRest();
  std::optional<ui::Event> abortWindow();
  // The answer to every request: what the page draws, and what happened.
  Reply stateReply(std::optional<long> event);
  nlohmann::json state(std::optional<long> event);
  // Answered once the dialog has closed.
  Reply closedReply() const;
  // Where the page can save: "user", "printer".
  nlohmann::json saveTargets() const;
  // The print command for the job's choices.
  std::vector<std::string> lpWords() const;
  std::string lpLine() const;
  // Whether the marked choices differ from the queue's saved ones.
  bool unsaved() const;
  // The version goes up; whoever waits for it is woken.
  void changed();
  std::vector<host::Record> takeRecords();

  DialogSetup setup_;
  std::vector<host::Record> records_;
  // The queue's choices as saved: what the dialog opened with, or last saved.
  std::vector<host::MarkedChoice> saved_;
  std::atomic<long> version_ = 1;
  std::mutex versionMutex_;
  std::condition_variable versionChanged_;
  // The lp command once the dialog has ended, for answers after it.
  mutable std::mutex closedMutex_;
  std::string lastLp_;
  host::Console console_;
  std::unique_ptr<host::Session> session_;
  // Shared with the threads of saves under way, which may outlive the dialog.
  std::shared_ptr<JobQueue<Job>> jobs_ = std::make_shared<JobQueue<Job>>();
  // A save whose request waits: the job choices it stores and the marked
  // choices they stand for.
  struct SaveUnderWay {
    long number = 0;
    std::string to;
    std::vector<host::MarkedChoice> choices;
    std::vector<host::MarkedChoice> marked;
  };
  std::optional<Job> savingJob_;
  SaveUnderWay saving_;
  std::chrono::steady_clock::time_point saveDeadline_;
  // Saves given up on, whose outcome may still come.
  std::vector<SaveUnderWay> givenUp_;
  long saves_ = 0;
  // The reverts waiting for the read under way (number reads_).
  std::vector<Job> revertJobs_;
  std::chrono::steady_clock::time_point revertDeadline_;
  long reads_ = 0;
  // The event being dispatched, answered when the thread asks for the next.
  std::optional<Job> current_;
  std::optional<Job> closeJob_;
  long events_ = 0;
  bool closing_ = false;
  bool languageChosen_ = false;
};

}  // namespace web
