#include "WebRun.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "AppPrinterAccess.h"
#include "Dialog.h"
#include "host/Languages.h"
#include "OpenInBrowser.h"
#include "host/PluginFolder.h"
#include "QueueAccess.h"
#include "WebServer.h"
#include "web/queue/Credentials.h"
#include "controls/ContractViolation.h"

namespace web {
namespace {

std::filesystem::path pluginFolder(const WebArguments& args,
                                   const std::filesystem::path& invokedAs) {
  return args.dialog.plugin ? *args.dialog.plugin : host::installedPluginFolder(invokedAs);
}

// SIGINT and SIGTERM close the dialog: they are blocked in every thread and
// taken by one thread that waits for them.
class CloseOnSignal {
 public:
  explicit CloseOnSignal(Dialog& dialog) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    waiter_ = std::thread([this, &dialog] {
      int signal = 0;
      sigwait(&signals_, &signal);
      if (done_) return;
      taken_ = signal;
      dialog.requestClose();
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
  std::string error;
  DialogSetup setup;
  // Without --lang the browser picks the language, not the environment of
  // the program; English until it does.
  setup.session = {{}, pluginFolder(args, invokedAs), args.dialog.jobOptions,
                   args.dialog.language.value_or(std::string(host::kLanguages.front())), true};
  setup.languageFixed = args.dialog.language.has_value();
  // Held until the end: the session reads the queue's PPD from it again
  // when the browser's language reopens the panel.
  std::optional<cupsqueue::QueueSnapshot> queue;
  if (args.printerApp) {
    if (!setUpForAppPrinter({*args.printerApp, args.printerAppSocket, args.ppd}, setup, err, &error)) {
      err << "colorpanel-web: " << error << '\n';
      return 1;
    }
  } else if (args.ppd) {
    setup.session.ppd = *args.ppd;
  } else {
    queue = openQueue(args.queue, &error);
    if (!queue) {
      err << "colorpanel-web: " << error << '\n';
      return 1;
    }
    setup.session.ppd = queue->ppd.path();
    setup.session.jobOptions = savedChoiceOptions(*queue);
    setup.queue = queue->queue;
    setup.session.printer = "queue " + queue->queue;
    setup.saveInBackground = queueSaver(queue->queue);
  }

  std::unique_ptr<Dialog> dialog = Dialog::open(std::move(setup), err, &error);
  if (!dialog) {
    err << "colorpanel-web: " << error << '\n';
    return 1;
  }
  std::unique_ptr<WebServer> server = WebServer::bind(*dialog, args.port, &error);
  if (!server) {
    err << "colorpanel-web: " << error << '\n';
    return 1;
  }
  out << "Open " << server->url() << " in your browser (Ctrl-C ends).\n" << std::flush;
  // Removed when the program ends, whichever way run() ends.
  std::unique_ptr<RedirectPage> redirect;
  if (args.open) {
    redirect = RedirectPage::write(server->url(), &error);
    if (redirect)
      openInBrowser(redirect->path(), err);
    else
      err << "colorpanel-web: " << error << "; open the address yourself\n";
  }

  CloseOnSignal closeOnSignal(*dialog);
  try {
    const std::string lp = dialog->run();
    // The terminal has echoed ^C where the line would start.
    if (closeOnSignal.taken() == SIGINT && isatty(STDOUT_FILENO)) out << '\n';
    out << lp << '\n' << std::flush;
    server->stop();
    return 0;
  } catch (const ui::ContractViolation& violation) {
    server->stop();
    err << "colorpanel-web: the panel broke a platform rule: " << violation.what() << '\n';
    return 1;
  }
}

}  // namespace web
