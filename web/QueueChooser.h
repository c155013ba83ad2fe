#pragma once
// The server of the pages before the panel (ChooserPage.h), on 127.0.0.1
// with the panel's safety: the run's token in the address, the loopback
// Host, the token header on the one request that changes anything, bounded
// requests and the same answer headers (Http.h).
//
//   GET  /<token>/                 the chooser, or the notice that there is
//                                  nothing to choose
//   GET  /<token>/chooser.js, chooser.css
//   POST /<token>/api/choose       {"queue": NAME}, one of the offered
//                                  queues; answered {"url": PANEL} once the
//                                  panel is served, else {"error": TEXT}
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Answer.h"
#include "ChooserPage.h"
#include "RequestGuard.h"

struct MHD_Daemon;

namespace web {

class QueueChooser {
 public:
  // Serves the chooser for `offer`, or without one the notice, with
  // `schedulerError` when the scheduler could not be asked. `language`
  // fixes the pages' language; without it the browser's decides. Null with
  // the reason in *error.
  static std::unique_ptr<QueueChooser> serve(std::optional<QueueOffer> offer,
                                             std::string schedulerError,
                                             std::optional<std::string> language,
                                             std::uint16_t port, std::string* error);
  ~QueueChooser();
  QueueChooser(const QueueChooser&) = delete;
  QueueChooser& operator=(const QueueChooser&) = delete;

  std::string url() const;

  // Waits for the page: the queue chosen on it, which opened() or
  // refused() answers next; nothing once the notice has been sent or after
  // close().
  std::optional<std::string> wait();
  // The page goes on to the panel's address.
  void opened(const std::string& panelUrl);
  // The page says why the chosen queue cannot be shown, and can choose again.
  void refused(const std::string& why);
  // Ends wait() from any thread.
  void close();
  // Sends the answers under way, then closes every connection.
  void stop();

 private:
  QueueChooser() = default;
  friend struct ChooserTransport;

  // From the serving threads.
  Reply page(const std::string& language);
  Reply choose(const std::string& queue, const std::string& language);
  void started();
  void finished();

  std::optional<QueueOffer> offer_;
  std::string schedulerError_;
  std::optional<std::string> language_;
  std::unique_ptr<RequestGuard> guard_;
  std::uint16_t port_ = 0;
  MHD_Daemon* daemon_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  // A choice waits for its answer; one at a time.
  std::optional<std::string> chosen_;
  // The choice being answered, for the answer's words.
  std::string answerQueue_;
  std::string answerLanguage_;
  bool choosing_ = false;
  std::optional<Reply> reply_;
  bool shown_ = false;
  bool closed_ = false;
  int answering_ = 0;
};

}  // namespace web
