/*
 * Serves the chooser pages over microhttpd and passes the user's choice to the application thread.
 * A POST to api/choose blocks its serving thread in choose() until the application thread, having
 * taken the queue from wait(), calls opened() or refused(); the blocked request then returns that
 * reply. All handover state is guarded by mutex_, with changed_ as the single condition variable.
 * answering_ counts requests in flight, so that stop() can let answers already given be sent
 * before the daemon is stopped.
 */
#include "QueueChooser.h"

#include <microhttpd.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "Http.h"
#include "PageFiles.h"
#include "RefusalPage.h"
#include "WebServer.h"

namespace web {
namespace {

// One may wait for the panel to open while another sends the page's files.
constexpr unsigned kPollingThreads = 2;

// dump(-1) gives compact JSON; the replace handler substitutes invalid UTF-8 in texts instead of
// throwing while serialising.
Reply json(unsigned status, const nlohmann::json& body) {
  return {status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// The queue named by a choice's body; empty when it names none.
std::string chosenQueue(const std::string& body) {
  // Parsing without exceptions yields a discarded value on malformed JSON, which fails is_object,
  // so a bad body gives the empty string.
  const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("queue") || !parsed["queue"].is_string()) return {};
  return parsed["queue"].get<std::string>();
}

// Per-request state kept between microhttpd's calls: the body received so far, and whether it grew
// past kMaxBody.
struct Pending {
  std::string body;
  bool tooBig = false;
};

}  // namespace

struct ChooserTransport {
  static MHD_Result onRequest(void* server, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* upload,
                              std::size_t* uploadSize, void** pending) {
    QueueChooser& chooser = *static_cast<QueueChooser*>(server);
    // Without a fixed language, the browser's is looked up again on each call for the request.
    const std::string language = chooser.language_.value_or(browserLanguage(connection));
    // The first call for a request has no pending state yet, so the guard checks it before any
    // body is read. API paths, and requests lacking the token header, are refused with JSON. Other
    // refusals get an HTML page in the request's language.
    if (!*pending) {
      const Verdict verdict = chooser.guard_->check(
          {method, url, requestHeader(connection, "Host"), requestHeader(connection, kTokenHeader)});
      if (verdict.kind == Verdict::Kind::missingSlash)
        return sendRedirect(connection, chooser.guard_->home());
      if (verdict.kind != Verdict::Kind::pass) {
        if (std::string_view(url).find("/api/") != std::string_view::npos ||
            verdict.kind == Verdict::Kind::noTokenHeader)
          return sendReply(connection, failure(host::Reason::forbidden, verdict.why));
        return sendReply(connection,
                         {403,
                          refusalPage(verdict, language, chooser.guard_->origin(),
                                      chooser.guard_->origin() + chooser.guard_->home()),
                          kHtml});
      }
      *pending = new Pending;
      // Pending is allocated only for requests that passed, so onCompleted's null check pairs
      // every started() with one finished().
      chooser.started();
      return MHD_YES;
    }
    Pending& request = *static_cast<Pending*>(*pending);
    if (*uploadSize != 0) {
      // Once the total would pass kMaxBody, later chunks are still consumed but dropped, and the
      // final call answers 413.
      request.tooBig = request.tooBig || request.body.size() + *uploadSize > kMaxBody;
      if (!request.tooBig) request.body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (request.tooBig)
      return sendReply(connection, failure(413, host::Reason::badRequest, "the request body is too big"));
    // The name is the part of the address after the home prefix, for example "api/choose" or
    // "chooser.js"; an empty name is the page itself.
    const std::string_view name = std::string_view(url).substr(chooser.guard_->home().size());
    const std::string_view verb(method);
    const bool get = verb == "GET" || verb == "HEAD";
    if (get && name.empty()) return sendReply(connection, chooser.page(language));
    // api/choose is served only when there is an offer, and only for a queue on the offered list;
    // otherwise it falls through to 404.
    if (verb == "POST" && name == "api/choose" && chooser.offer_) {
      const std::string queue = chosenQueue(request.body);
      if (std::ranges::find(chooser.offer_->queues, queue) == chooser.offer_->queues.end())
        return sendReply(connection, failure(host::Reason::badRequest,
                                             "the body must name one of the offered queues: {\"queue\": NAME}"));
      return sendReply(connection, chooser.choose(queue, language));
    }
    // Only these two files are served here, even though pageFile knows others.
    if (get && (name == "chooser.js" || name == "chooser.css"))
      if (const PageFile* file = pageFile(name))
        return sendReply(connection, {200, std::string(file->content), file->contentType});
    return sendReply(connection, failure(host::Reason::notFound, std::string(name)));
  }

  // Runs when microhttpd ends a request, refused or answered; only requests that got a Pending
  // call finished().
  static void onCompleted(void* server, MHD_Connection*, void** pending,
                          MHD_RequestTerminationCode) {
    if (!*pending) return;
    delete static_cast<Pending*>(*pending);
    *pending = nullptr;
    static_cast<QueueChooser*>(server)->finished();
  }
};

// Binds the listener first, so the actual port is known even when 0 asked the system to pick one.
// The guard is then built with a new token for that port. The daemon gets kPollingThreads threads
// and bounded memory, connections and idle time. If the daemon fails to start, the listener is
// closed here.
std::unique_ptr<QueueChooser> QueueChooser::serve(std::optional<QueueOffer> offer,
                                                  std::string schedulerError,
                                                  std::optional<std::string> language,
                                                  std::uint16_t port, std::string* error) {
  std::unique_ptr<QueueChooser> chooser(new QueueChooser);
  chooser->offer_ = std::move(offer);
  chooser->schedulerError_ = std::move(schedulerError);
  chooser->language_ = std::move(language);
  const int listener = listenOnLoopback(port, &chooser->port_);
  if (listener < 0) {
    *error = "cannot listen on 127.0.0.1" + (port == 0 ? std::string() : ":" + std::to_string(port));
    return nullptr;
  }
  chooser->guard_ = std::make_unique<RequestGuard>(newToken(), chooser->port_);
  chooser->daemon_ = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC, 0, nullptr, nullptr,
      &ChooserTransport::onRequest, chooser.get(),
      MHD_OPTION_LISTEN_SOCKET, listener,
      MHD_OPTION_THREAD_POOL_SIZE, kPollingThreads,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
      MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
      MHD_OPTION_NOTIFY_COMPLETED, &ChooserTransport::onCompleted, chooser.get(),
      MHD_OPTION_END);
  if (!chooser->daemon_) {
    ::close(listener);
    *error = "cannot start serving on 127.0.0.1:" + std::to_string(chooser->port_);
    return nullptr;
  }
  return chooser;
}

QueueChooser::~QueueChooser() { stop(); }

std::string QueueChooser::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + guard_->home();
}

// Without an offer, sending the notice also sets shown_, which makes wait() return nothing so the
// application can go on.
Reply QueueChooser::page(const std::string& language) {
  if (offer_) return {200, chooserPage(*offer_, language), kHtml};
  {
    std::lock_guard lock(mutex_);
    shown_ = true;
  }
  changed_.notify_all();
  return {200, noQueuePage(language, schedulerError_), kHtml};
}

Reply QueueChooser::choose(const std::string& queue, const std::string& language) {
  std::unique_lock lock(mutex_);
  // Only one choice is handled at a time; a second one, or any after close, gets 409 at once.
  if (choosing_ || closed_)
    return json(409, {{"error", cannotOpenText(language, queue, "another choice is being opened")}});
  choosing_ = true;
  chosen_ = queue;
  answerQueue_ = queue;
  answerLanguage_ = language;
  changed_.notify_all();
  // Blocks this serving thread until opened() or refused() sets reply_, or close() runs; the
  // second polling thread keeps serving files meanwhile.
  changed_.wait(lock, [&] { return reply_ || closed_; });
  choosing_ = false;
  // Closed without an answer: the page is told the chooser has closed.
  if (!reply_) return failure(host::Reason::closed);
  Reply reply = std::move(*reply_);
  reply_.reset();
  return reply;
}

std::optional<std::string> QueueChooser::wait() {
  std::unique_lock lock(mutex_);
  // Returns the chosen queue and clears it, so the next wait() waits for a new choice; shown_ or
  // closed_ alone gives nothing.
  changed_.wait(lock, [&] { return chosen_ || shown_ || closed_; });
  if (closed_ || !chosen_) return std::nullopt;
  return std::exchange(chosen_, std::nullopt);
}

void QueueChooser::opened(const std::string& panelUrl) {
  {
    std::lock_guard lock(mutex_);
    reply_ = json(200, {{"url", panelUrl}});
  }
  changed_.notify_all();
}

void QueueChooser::refused(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    // Uses the queue and language that choose() stored, so the refusal is worded for the request
    // that is waiting.
    reply_ = json(409, {{"error", cannotOpenText(answerLanguage_, answerQueue_, why)}});
  }
  changed_.notify_all();
}

void QueueChooser::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void QueueChooser::started() {
  std::lock_guard lock(mutex_);
  ++answering_;
}

void QueueChooser::finished() {
  {
    std::lock_guard lock(mutex_);
    --answering_;
  }
  changed_.notify_all();
}

// Stops accepting connections first. It then waits up to kDrain for in-flight requests to end, or
// for a given reply to be taken. Only then does it set closed_, so a choice still waiting returns
// as closed. A second wait lets those answers finish before the daemon stops. Clearing daemon_
// makes later calls do nothing.
void QueueChooser::stop() {
  if (!daemon_) return;
  const int listener = MHD_quiesce_daemon(daemon_);
  {
    std::unique_lock lock(mutex_);
    // An answer given (opened, refused) is sent first; a choice still waiting
    // is answered as closed.
    changed_.wait_for(lock, kDrain, [&] { return answering_ == 0 || !reply_; });
    closed_ = true;
  }
  changed_.notify_all();
  {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDrain, [&] { return answering_ == 0; });
  }
  MHD_stop_daemon(daemon_);
  if (listener >= 0) ::close(listener);
  daemon_ = nullptr;
}

}  // namespace web
