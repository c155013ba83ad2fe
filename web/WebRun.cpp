#include "WebRun.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <thread>

#include "AppPrinterAccess.h"
#include "Dialog.h"
#include "host/Languages.h"
#include "OpenInBrowser.h"
#include "host/PluginFolder.h"
#include "QueueAccess.h"
#include "QueueChooser.h"
#include "WebServer.h"
#include "web/queue/Credentials.h"
#include "controls/ContractViolation.h"

namespace web {
namespace {

std::filesystem::path pluginFolder(const WebArguments& args,
                                   const std::filesystem::path& invokedAs) {
  return args.dialog.plugin ? *args.dialog.plugin : host::installedPluginFolder(invokedAs);
}

// SIGINT and SIGTERM end what runs (the dialog, the chooser): they are
// blocked in every thread and taken by one thread that waits for them.
class CloseOnSignal {
 public:
  explicit CloseOnSignal(std::function<void()> close) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    waiter_ = std::thread([this, close = std::move(close)] {
      int signal = 0;
      sigwait(&signals_, &signal);
      if (done_) return;
      taken_ = signal;
      close();
    });
  }
  // The signal that closed the dialog; 0 for none.
  int taken() const { return taken_; }
  ~CloseOnSignal() {
    done_ = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
  }

 private:
  sigset_t signals_;
  std::atomic<bool> done_ = false;
  std::atomic<int> taken_ = 0;
  std::thread waiter_;
};

// A write to a pipe nobody reads any more fails instead of ending the run:
// a program that starts this one may read the address line and close its
// end. A handler that does nothing, unlike SIG_IGN, is not passed on to
// xdg-open and what it starts.
void keepRunningWithoutReader() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// The dialog and its server. Destroyed in reverse order: the server first,
// the queue's snapshot last.
struct Panel {
  // Held until the end: the session reads the queue's PPD from it again
  // when the browser's language reopens the panel.
  std::optional<cupsqueue::QueueSnapshot> queue;
  std::unique_ptr<Dialog> dialog;
  std::unique_ptr<WebServer> server;
};

// The dialog for the application's printer, the PPD or the queue `queueName`
// (none: the default destination), served on `port`. Null with the reason
// in *error.
std::unique_ptr<Panel> openPanel(const WebArguments& args, const std::filesystem::path& invokedAs,
                                 const std::optional<std::string>& queueName, std::uint16_t port,
                                 std::ostream& err, std::string* error) {
  auto panel = std::make_unique<Panel>();
  DialogSetup setup;
  // Without --lang the browser picks the language, not the environment of
  // the program; English until it does.
  setup.session = {{}, pluginFolder(args, invokedAs), args.dialog.jobOptions,
                   args.dialog.language.value_or(std::string(host::kLanguages.front())), true};
  setup.languageFixed = args.dialog.language.has_value();
  if (args.printerApp) {
    if (!setUpForAppPrinter({*args.printerApp, args.printerAppSocket, args.ppd}, setup, err, error))
      return nullptr;
  } else if (args.ppd) {
    setup.session.ppd = *args.ppd;
  } else {
    panel->queue = openQueue(queueName, error);
    if (!panel->queue) return nullptr;
    setup.session.ppd = panel->queue->ppd.path();
    setup.session.jobOptions = savedChoiceOptions(*panel->queue);
    setup.queue = panel->queue->queue;
    setup.session.printer = "queue " + panel->queue->queue;
    setup.saveInBackground = queueSaver(panel->queue->queue);
  }
  panel->dialog = Dialog::open(std::move(setup), err, error);
  if (!panel->dialog) return nullptr;
  panel->server = WebServer::bind(*panel->dialog, port, error);
  if (!panel->server) return nullptr;
  return panel;
}

void printAddress(const std::string& url, std::ostream& out) {
  out << "Open " << url << " in your browser (Ctrl-C ends).\n" << std::flush;
}

// Prints the address and, with --open, opens it. The page handed to the
// browser is removed with the pointer, whichever way the run ends.
std::unique_ptr<RedirectPage> announce(const std::string& url, bool open, std::ostream& out,
                                       std::ostream& err) {
  printAddress(url, out);
  if (!open) return nullptr;
  std::string error;
  std::unique_ptr<RedirectPage> redirect = RedirectPage::write(url, &error);
  if (redirect)
    openInBrowser(redirect->path(), err);
  else
    err << "colorpanel-web: " << error << "; open the address yourself\n";
  return redirect;
}

// Runs the dialog until the page's Close, SIGINT or SIGTERM, then prints the
// lp command.
int runPanel(Panel& panel, std::ostream& out, std::ostream& err) {
  CloseOnSignal closeOnSignal([&panel] { panel.dialog->requestClose(); });
  try {
    const std::string lp = panel.dialog->run();
    // The terminal has echoed ^C where the line would start.
    if (closeOnSignal.taken() == SIGINT && isatty(STDOUT_FILENO)) out << '\n';
    out << lp << '\n' << std::flush;
    panel.server->stop();
    return 0;
  } catch (const ui::ContractViolation& violation) {
    panel.server->stop();
    err << "colorpanel-web: the panel broke a platform rule: " << violation.what() << '\n';
    return 1;
  }
}

// --choose: one queue with the panel is opened at once; among several, the
// chooser's page picks one and goes on to its panel; with none (or no
// scheduler) a page says so, which is all a person started from a desktop
// menu sees.
int runChoosing(const WebArguments& args, const std::filesystem::path& invokedAs,
                std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<QueueOffer> offer = panelQueueOffer(&error);
  if (offer && offer->queues.size() == 1) {
    std::unique_ptr<Panel> panel = openPanel(args, invokedAs, offer->queues.front(), args.port, err, &error);
    if (!panel) {
      err << "colorpanel-web: " << error << '\n';
      return 1;
    }
    const std::unique_ptr<RedirectPage> redirect = announce(panel->server->url(), args.open, out, err);
    return runPanel(*panel, out, err);
  }
  const bool nothing = !offer || offer->queues.empty();
  const std::string schedulerError = offer ? "" : error;
  if (nothing)
    err << "colorpanel-web: " << (offer ? "no queue has the colour panel" : error) << '\n';
  std::string why;
  std::unique_ptr<QueueChooser> chooser =
      QueueChooser::serve(nothing ? std::nullopt : std::move(offer), schedulerError,
                          args.dialog.language, args.port, &why);
  if (!chooser) {
    err << "colorpanel-web: " << why << '\n';
    return 1;
  }
  const std::unique_ptr<RedirectPage> redirect = announce(chooser->url(), args.open, out, err);
  std::unique_ptr<Panel> panel;
  bool signalled = false;
  {
    CloseOnSignal closeOnSignal([&chooser] { chooser->close(); });
    while (!panel) {
      const std::optional<std::string> queue = chooser->wait();
      if (!queue) break;
      // The chooser keeps its port; the panel takes a free one.
      panel = openPanel(args, invokedAs, queue, 0, err, &why);
      if (panel) {
        chooser->opened(panel->server->url());
      } else {
        err << "colorpanel-web: " << why << '\n';
        chooser->refused(why);
      }
    }
    // A signal taken while the chosen panel opened ends the run all the same.
    signalled = closeOnSignal.taken() != 0;
  }
  chooser->stop();
  if (!panel || signalled) return nothing ? 1 : 0;
  printAddress(panel->server->url(), out);
  return runPanel(*panel, out, err);
}

}  // namespace

int runColorpanelWeb(const WebArguments& args, const std::filesystem::path& invokedAs,
                     std::ostream& out, std::ostream& err) {
  // Before any thread starts, so that all of them inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  keepRunningWithoutReader();

  // Whatever libcups asks on this thread, it never asks on the terminal.
  cupsqueue::neverPrompt();
  if (args.choose) return runChoosing(args, invokedAs, out, err);
  std::string error;
  std::unique_ptr<Panel> panel = openPanel(args, invokedAs, args.queue, args.port, err, &error);
  if (!panel) {
    err << "colorpanel-web: " << error << '\n';
    return 1;
  }
  const std::unique_ptr<RedirectPage> redirect = announce(panel->server->url(), args.open, out, err);
  return runPanel(*panel, out, err);
}

}  // namespace web
