#include "WebServer.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "Answer.h"
#include "ConnectionGate.h"
#include "Dialog.h"
#include "Http.h"
#include "PageFiles.h"
#include "ParkedRequests.h"
#include "RefusalPage.h"
#include "RequestGuard.h"
#include "web/queue/Secret.h"

namespace web {
namespace {

// A request thread waits for the application thread while the dialog works,
// so a few of them keep the page's files coming meanwhile.
constexpr unsigned kPollingThreads = 4;

// The body so far of a request that passed the guard.
struct Pending {
  // Wiped when it is given back: a save's may hold an administrator's
  // password.
  cupsqueue::Secret body;
  // Over kMaxBody: the rest is read and dropped, and the answer is 413.
  bool tooBig = false;
  // It waited for a change (ParkedRequests) and is answered now.
  bool parked = false;
  // A save's answer, which may come long after: the connection waits
  // suspended, holding no serving thread, and is resumed once it is set.
  std::optional<std::future<Reply>> later;
};

// The version a state request waits to see passed: ?since=N.
std::optional<long> sinceVersion(MHD_Connection* connection) {
  const char* text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "since");
  if (!text) return std::nullopt;
  long since = 0;
  const std::string_view digits(text);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), since);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return since;
}

Reply tooBig() {
  return failure(413, host::Reason::badRequest,
                 "the request body is over " + std::to_string(kMaxBody) + " bytes");
}

// A Content-Length over the limit.
bool announcedTooBig(MHD_Connection* connection) {
  const std::optional<std::string_view> length = requestHeader(connection, "Content-Length");
  if (!length) return false;
  std::size_t size = 0;
  const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), size);
  return ec == std::errc::result_out_of_range || (ec == std::errc() && size > kMaxBody);
}

}  // namespace

struct Transport {
  static MHD_Result onRequest(void* server, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* upload,
                              std::size_t* uploadSize, void** pending) {
    WebServer& web = *static_cast<WebServer*>(server);
    if (!*pending) {
      // The head is in and no byte of the body read: a stranger is turned
      // away here.
      const Verdict verdict = web.guard_->check(
          {method, url, requestHeader(connection, "Host"), requestHeader(connection, kTokenHeader)});
      if (verdict.kind == Verdict::Kind::missingSlash)
        return sendRedirect(connection, web.guard_->home());
      if (verdict.kind != Verdict::Kind::pass)
        return sendReply(connection, refused(web, verdict, url, connection), nullptr);
      web.gate_->showedToken(connection);
      if (announcedTooBig(connection)) return sendReply(connection, tooBig(), nullptr);
      *pending = new Pending;
      web.started();
      return MHD_YES;
    }
    Pending& request = *static_cast<Pending*>(*pending);
    if (*uploadSize != 0) {
      // Counted as it arrives, so that no transfer encoding gets round it.
      // The library answers only once the body has ended.
      if (!request.tooBig && request.body.view().size() + *uploadSize > kMaxBody) {
        request.tooBig = true;
        request.body = cupsqueue::Secret();
      }
      if (!request.tooBig) request.body.append({upload, *uploadSize});
      // The library keeps what it read in the connection's buffer until the
      // connection ends; the bytes taken are of no further use to it.
      cupsqueue::wipeBytes(const_cast<char*>(upload), *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (request.tooBig) return sendReply(connection, tooBig(), nullptr);
    if (request.later) {
      try {
        return sendReply(connection, request.later->get(), nullptr);
      } catch (const std::future_error&) {
        return sendReply(connection, failure(host::Reason::closed), nullptr);
      }
    }
    if (std::string_view(method) == "POST" &&
        std::string_view(url).substr(web.guard_->home().size()) == "api/save") {
      Parsed<SaveRequest> save = parseSaveBody(request.body.view());
      request.body.wipe();
      if (!save.value) return sendReply(connection, failure(host::Reason::badRequest, save.error), nullptr);
      Job job;
      job.kind = Job::Kind::save;
      job.save = std::move(*save.value);
      job.language = browserLanguage(connection);
      job.answered = [connection] { MHD_resume_connection(connection); };
      request.later = job.reply.get_future();
      MHD_suspend_connection(connection);
      web.dialog_.hand(std::move(job));
      return MHD_YES;
    }
    if (!request.parked && std::string_view(method) == "GET" &&
        std::string_view(url).substr(web.guard_->home().size()) == "api/state")
      if (const std::optional<long> since = sinceVersion(connection);
          since && web.dialog_.version() <= *since) {
        request.parked = true;
        web.parked_->park(connection, *since);
        return MHD_YES;
      }
    const auto start = std::chrono::steady_clock::now();
    const Reply answer = route(web, method, url, request.body.view(), connection);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    char timing[48];
    std::snprintf(timing, sizeof timing, "app;dur=%.3f", took.count());
    return sendReply(connection, answer, timing);
  }

  static void onConnection(void* server, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode code) {
    ConnectionGate& gate = *static_cast<WebServer*>(server)->gate_;
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) return gate.closed(connection);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) gate.opened(connection, info->connect_fd, ConnectionGate::Clock::now());
  }

  static void onCompleted(void* server, MHD_Connection*, void** pending,
                          MHD_RequestTerminationCode) {
    if (!*pending) return;
    delete static_cast<Pending*>(*pending);
    *pending = nullptr;
    static_cast<WebServer*>(server)->finished();
  }

  // The request's answer: `url` passed the guard, so it starts with the
  // page's folder.
  static Reply route(WebServer& web, std::string_view method, std::string_view url,
                      std::string_view body, MHD_Connection* connection) {
    const std::string_view name = url.substr(web.guard_->home().size());
    const bool get = method == "GET" || method == "HEAD";
    const auto ask = [&](Job job) {
      job.language = browserLanguage(connection);
      return web.dialog_.submit(std::move(job));
    };
    // A change from the page: its body parsed into the job, or 400 saying why.
    const auto withBody = [&](auto parse, auto fill) {
      const auto parsed = parse(body);
      if (!parsed.value) return failure(host::Reason::badRequest, parsed.error);
      Job job;
      fill(job, *parsed.value);
      return ask(std::move(job));
    };
    if (get && name == "api/state") return ask(Job{});
    if (method == "POST" && name == "api/event")
      return withBody(parseEventBody, [](Job& job, const ui::Event& event) {
        job.kind = Job::Kind::event;
        job.event = event;
      });
    if (method == "POST" && name == "api/elsewhere")
      return withBody(parseElsewhereBody, [](Job& job, const ElsewhereChange& change) {
        job.kind = Job::Kind::elsewhere;
        job.change = change;
      });
    for (const auto& [route, kind] : {std::pair{"api/close", Job::Kind::close},
                                      std::pair{"api/revert", Job::Kind::revert}})
      if (method == "POST" && name == route) {
        Job job;
        job.kind = kind;
        return ask(std::move(job));
      }
    if (get && name.find('/') == std::string_view::npos)
      if (const PageFile* file = pageFile(name))
        return {200, std::string(file->content), file->contentType};
    return failure(host::Reason::notFound, std::string(name));
  }

  // A person's browser gets a page saying where to go; the page's own
  // requests get the answer's one shape.
  static Reply refused(const WebServer& web, const Verdict& verdict, std::string_view url,
                       MHD_Connection* connection) {
    if (url.find("/api/") != std::string_view::npos || verdict.kind == Verdict::Kind::noTokenHeader)
      return failure(host::Reason::forbidden, verdict.why);
    const std::string language = browserLanguage(connection);
    return {403,
            refusalPage(verdict, language, web.guard_->origin(),
                        web.guard_->origin() + web.guard_->home()),
            kHtml};
  }
};

WebServer::WebServer(Dialog& dialog) : dialog_(dialog) {}

WebServer::~WebServer() { stop(); }

std::unique_ptr<WebServer> WebServer::bind(Dialog& dialog, std::uint16_t port, std::string* error) {
  std::unique_ptr<WebServer> web(new WebServer(dialog));
  const int listener = listenOnLoopback(port, &web->port_);
  if (listener < 0) {
    *error = port == 0 ? std::string("cannot listen on 127.0.0.1")
                       : "cannot listen on 127.0.0.1:" + std::to_string(port) + " (in use?)";
    return nullptr;
  }
  web->guard_ = std::make_unique<RequestGuard>(newToken(), web->port_);
  web->parked_ = std::make_unique<ParkedRequests>(dialog);
  web->gate_ = std::make_unique<ConnectionGate>(kStrangerPlaces, kTokenDeadline,
                                                [](int socket) { shutdown(socket, SHUT_RDWR); });
  web->daemon_ = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME, 0,
      nullptr, nullptr, &Transport::onRequest, web.get(),
      MHD_OPTION_LISTEN_SOCKET, listener,
      MHD_OPTION_THREAD_POOL_SIZE, kPollingThreads,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
      MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
      MHD_OPTION_NOTIFY_COMPLETED, &Transport::onCompleted, web.get(),
      MHD_OPTION_NOTIFY_CONNECTION, &Transport::onConnection, web.get(),
      MHD_OPTION_END);
  if (!web->daemon_) {
    close(listener);
    *error = "cannot start serving on 127.0.0.1:" + std::to_string(web->port_);
    return nullptr;
  }
  web->gateWatch_ = std::make_unique<GateWatch>(*web->gate_, std::chrono::milliseconds(250));
  return web;
}

std::string WebServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + guard_->home();
}

void WebServer::started() {
  std::lock_guard lock(mutex_);
  ++answering_;
}

void WebServer::finished() {
  {
    std::lock_guard lock(mutex_);
    --answering_;
  }
  allAnswered_.notify_all();
}

void WebServer::stop() {
  // The library stops only with no connection suspended.
  if (parked_) parked_->stop();
  if (!daemon_) return;
  // The requests under way (the close request's own answer among them) are
  // sent before the connections close; no new one is taken meanwhile.
  const int listener = MHD_quiesce_daemon(daemon_);
  {
    std::unique_lock lock(mutex_);
    allAnswered_.wait_for(lock, kDrain, [&] { return answering_ == 0; });
  }
  MHD_stop_daemon(daemon_);
  if (listener >= 0) close(listener);
  daemon_ = nullptr;
}

}  // namespace web
