#pragma once
// Ctrl-C finishes the dialog as quit does, so that the settings made are not
// lost: while a QuitOnInterrupt lives, SIGINT only sets a flag. The handler
// does not restart system calls, so a read waiting for the next line gives
// up (a stream and libedit's readline then report the end of the input),
// and the interpreter, seeing the flag, leaves as on quit. A program that
// starts with SIGINT ignored (in the background) keeps ignoring it.
namespace printdialog {

class QuitOnInterrupt {
 public:
  QuitOnInterrupt();
  // Puts the handler that was there before back.
  ~QuitOnInterrupt();
  QuitOnInterrupt(const QuitOnInterrupt&) = delete;
  QuitOnInterrupt& operator=(const QuitOnInterrupt&) = delete;
};

// Whether SIGINT arrived while a QuitOnInterrupt lived.
bool interruptRequested();

}  // namespace printdialog
