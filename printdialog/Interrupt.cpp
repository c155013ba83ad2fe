#include "Interrupt.h"

#include <csignal>

namespace printdialog {
namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previous {};

extern "C" void noteInterrupt(int) { interrupted = 1; }

}  // namespace

QuitOnInterrupt::QuitOnInterrupt() {
  interrupted = 0;
  sigaction(SIGINT, nullptr, &previous);
  // A program started in the background ignores Ctrl-C, and so does this.
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the read waiting for a line returns
  sigaction(SIGINT, &action, &previous);
}

QuitOnInterrupt::~QuitOnInterrupt() { sigaction(SIGINT, &previous, nullptr); }

bool interruptRequested() { return interrupted != 0; }

}  // namespace printdialog
