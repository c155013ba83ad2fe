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
// carried out between events.
//
// Closing (the page's Close, a signal) aborts every open window, which
// commits nothing, leaves the panel and ends run() with the lp command.
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Console.h"
#include "JobQueue.h"
#include "RequestBody.h"
#include "Session.h"
#include "controls/Event.h"

namespace web {

struct Reply {
  int status = 200;
  std::string body;  // JSON
};

struct Job {
  enum class Kind { state, event, elsewhere, save, close };
  Kind kind = Kind::state;
  ui::Event event;
  ElsewhereChange change;
  SaveTarget saveTo = SaveTarget::user;
  // The browser's language from Accept-Language ("en", "ja"), or empty.
  std::string language;
  std::promise<Reply> reply;
};

// Stores the panel's choices for the queue; false with a message for a
// person when cupsd refuses or cannot be reached.
using SaveChoices = std::function<bool(SaveTarget to,
                                       const std::vector<host::MarkedChoice>& choices,
                                       std::string* message)>;

struct DialogSetup {
  host::SessionSetup session;
  // False: the first request that names the browser's language picks it
  // (before any event changed the panel).
  bool languageFixed = false;
  // The CUPS queue shown, for the lp command and for saving.
  std::optional<std::string> queue;
  // Absent: nothing can be saved (a PPD file).
  SaveChoices save;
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
  std::optional<ui::Event> abortWindow();
  // The answer to every request: what the page draws.
  nlohmann::json state(std::optional<long> event);
  std::string lpLine() const;
  std::vector<std::string> takeMessages();

  DialogSetup setup_;
  std::ostringstream said_;
  host::Console console_;
  std::unique_ptr<host::Session> session_;
  JobQueue<Job> jobs_;
  // The event being dispatched, answered when the thread asks for the next.
  std::optional<Job> current_;
  std::optional<Job> closeJob_;
  long events_ = 0;
  bool closing_ = false;
  bool languageChosen_ = false;
};

}  // namespace web
