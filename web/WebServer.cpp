#include "WebServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Dialog.h"
#include "Language.h"
#include "PageFiles.h"
#include "RequestGuard.h"

namespace web {
namespace {

// Enough for a browser's parallel requests and many clients at once; a
// request thread mostly waits for the application thread.
constexpr std::size_t kRequestThreads = 64;
constexpr const char* kJson = "application/json; charset=utf-8";

void problem(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", message}}.dump(-1, ' ', false,
                                                          nlohmann::json::error_handler_t::replace),
                  kJson);
}

// Runs the handler and tells its duration in the Server-Timing header.
template <class Handler>
httplib::Server::Handler timed(Handler handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    const auto start = std::chrono::steady_clock::now();
    handler(req, res);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    char value[48];
    std::snprintf(value, sizeof value, "app;dur=%.3f", took.count());
    res.set_header("Server-Timing", value);
  };
}

}  // namespace

WebServer::WebServer(Dialog& dialog) : dialog_(dialog), server_(std::make_unique<httplib::Server>()) {}

WebServer::~WebServer() { stop(); }

std::unique_ptr<WebServer> WebServer::bind(Dialog& dialog, std::uint16_t port, std::string* error) {
  std::unique_ptr<WebServer> web(new WebServer(dialog));
  httplib::Server& server = *web->server_;
  if (port == 0) {
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) {
      *error = "cannot listen on 127.0.0.1";
      return nullptr;
    }
    web->port_ = static_cast<std::uint16_t>(bound);
  } else {
    if (!server.bind_to_port("127.0.0.1", port)) {
      *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (in use?)";
      return nullptr;
    }
    web->port_ = port;
  }
  web->guard_ = std::make_unique<RequestGuard>(newToken(), web->port_);
  web->route();
  return web;
}

std::string WebServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + guard_->home();
}

void WebServer::route() {
  httplib::Server& server = *server_;
  server.new_task_queue = [] { return new httplib::ThreadPool(kRequestThreads); };
  server.set_payload_max_length(kMaxBody);
  // An idle browser connection holds a request thread, and stop() waits for
  // it: kept short so that the program ends promptly.
  server.set_keep_alive_timeout(1);
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const auto header = [&](const char* name) -> std::optional<std::string_view> {
      if (!req.has_header(name)) return std::nullopt;
      return req.get_header_value(name);
    };
    // Held here: the facts point into these strings.
    const std::string host = req.get_header_value("Host");
    const std::string token = req.get_header_value(kTokenHeader);
    const std::string why = guard_->refusal(
        {req.method, req.path, header("Host") ? std::optional<std::string_view>(host) : std::nullopt,
         header(kTokenHeader) ? std::optional<std::string_view>(token) : std::nullopt});
    if (why.empty()) return httplib::Server::HandlerResponse::Unhandled;
    problem(res, 403, why);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
                   "form-action 'none'");
  });

  const auto ask = [this](Job job, const httplib::Request& req, httplib::Response& res) {
    job.language = panelLanguage(req.get_header_value("Accept-Language"));
    const Reply reply = dialog_.submit(std::move(job));
    res.status = reply.status;
    res.set_content(reply.body, kJson);
  };
  server.Get(R"(/[^/]+/api/state)", timed([ask](const httplib::Request& req, httplib::Response& res) {
               ask(Job{}, req, res);
             }));
  // A change from the page: its body parsed into the job, or 400 saying why.
  const auto postChange = [&server, ask](const char* route, auto parse, auto fill) {
    server.Post(route, timed([ask, parse, fill](const httplib::Request& req, httplib::Response& res) {
      const auto parsed = parse(req.body);
      if (!parsed.value) return problem(res, 400, parsed.error);
      Job job;
      fill(job, *parsed.value);
      ask(std::move(job), req, res);
    }));
  };
  postChange(R"(/[^/]+/api/event)", parseEventBody, [](Job& job, const ui::Event& event) {
    job.kind = Job::Kind::event;
    job.event = event;
  });
  postChange(R"(/[^/]+/api/elsewhere)", parseElsewhereBody, [](Job& job, const ElsewhereChange& change) {
    job.kind = Job::Kind::elsewhere;
    job.change = change;
  });
  postChange(R"(/[^/]+/api/save)", parseSaveBody, [](Job& job, SaveTarget to) {
    job.kind = Job::Kind::save;
    job.saveTo = to;
  });
  server.Post(R"(/[^/]+/api/close)", timed([ask](const httplib::Request& req, httplib::Response& res) {
                Job job;
                job.kind = Job::Kind::close;
                ask(std::move(job), req, res);
              }));
  server.Get(R"(/[^/]+/([^/]*))", timed([](const httplib::Request& req, httplib::Response& res) {
               const PageFile* file = pageFile(req.matches[1].str());
               if (!file) return problem(res, 404, "no such file");
               res.set_content(std::string(file->content), std::string(file->contentType).c_str());
             }));
}

void WebServer::start() {
  listener_ = std::thread([this] { server_->listen_after_bind(); });
}

void WebServer::stop() {
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

}  // namespace web
