#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop's log-out, `kill`, Ctrl+C in a terminal, the terminal or
// the session going away) end the program as closing its main form does: the form's close runs on
// the GUI thread (its close query, then the application's end), and the message loop returns. A
// second signal while the first is being served (from its arrival until its close has run) does
// not cut that close short, since what the close keeps (a stopped batch's files, finished and put
// in place) would be lost: it is noted, and the process ends as the signal's default does as soon
// as the close has run, sooner than the program's own end. A third one while that close still
// runs (a close that does not end, and a person who asks again) ends the process at once, as does
// one that comes after the close has run, while the program ends. SIGQUIT (Ctrl+\ in a terminal)
// is left at its default, set while the object lives: it ends the process at once, whatever it is
// doing. Once a close the main form refused has run, the program goes on, and the next signal (or
// one noted during that close) is served as the first was. When no thread can be had for the
// object, the signals keep the handling they had (their defaults end the process).
//
// The handler only writes a byte to a pipe or notes the signal in an atomic word (nothing else may
// run in a signal handler); a thread of the object's own reads the byte and posts a message to the
// application's window, whose hook closes the main form. The message reaches the hook from any
// message loop, a modal window's included (which then ends with the application).
//
// A library that catches these signals itself installs its handlers only where none is
// installed (SDL does when the preview starts): make the object before such a library starts;
// Keep puts ours back should one have replaced them anyway. The object registers Keep with the
// process's handler keepers (KeepProcessHandlers, platform/core/ProcessHandlers.h), which the
// starter of such a library runs.

#include <thread>

#include "platform/core/Types.h"

class TApplication;

class TTerminationSignals {
 public:
  // GUI thread, with the application made. Installs the handlers; one object at a time.
  TTerminationSignals();
  // Puts the previous handlers back and ends the thread; before the application goes.
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  // Puts the handlers of the living object back where something replaced them; nothing when
  // there is none. Any thread.
  static void Keep();

 private:
  void Watch();

  int pipe_[2] = {-1, -1};
  TApplication* app_ = nullptr;
  HWND target_ = nullptr;
  UINT message_ = 0;
  std::thread watcher_;
};
