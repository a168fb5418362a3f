#pragma once
// The X11 display: one X window per visible top-level showing its back buffer; the window
// region through the Shape extension; a 32-bit ARGB visual for layered windows (premultiplied
// pixels); input events turned into the router's input; a real X child window for a child that
// asks for one (a video library draws into it).
//
// A desktop citizen:
// - Forms are ordinary top-levels for the window manager, without its decorations (the program
//   draws its own frame), with their title (UTF-8), class, process id and the WM_DELETE_WINDOW,
//   WM_TAKE_FOCUS and _NET_WM_PING protocols. Popups that never take the activation (menus,
//   hints, drop-down lists), click-through windows and windows showing an image of their own
//   (layered borders) stay override-redirect. Moves and sizes the manager makes come back as
//   the usual SetWindowPos messages; a close request becomes WM_CLOSE.
// - Activating a window gives it the keyboard focus; the manager's focus changes become
//   activation changes (focus to another program deactivates ours).
// - Minimizing iconifies through the manager (without one, a minimized window is unmapped); the
//   manager's own iconify and restore reach the window as WM_SYSCOMMAND SC_MINIMIZE/SC_RESTORE.
// - A layered click-through window (WS_EX_LAYERED | WS_EX_TRANSPARENT) has an empty input
//   shape: presses go to whatever lies beneath.
// - Keys pass an input method (XIM, locale from the environment) and text is read with
//   Xutf8LookupString; without one keys are read plainly. Where the method offers it, its
//   windows open at the caret (over-the-spot: the spot follows the thread's caret, Caret.h).
// - Changed rectangles reach the server through shared memory (MIT-SHM) where the server
//   offers it, else with XPutImage.
// - The notification area is the desktop's system tray (X11Tray.h).
//
// It is also the event source of the GUI thread's queue: the queue pumps X events before its
// posted messages and waits on the connection (and a wake pipe) instead of its own condition.
//
//   auto display = TX11Display::Open();         // nullptr without a server
//   TX11Display* x = display.get();
//   SetDisplay(std::move(display));
//   SetThreadEventSource(x);
//   ... windows ...
//   SetThreadEventSource(nullptr);
//   SetDisplay(nullptr);                        // after the windows are gone
//
// The connection lost (the server ended, as at a log-out, or was killed): Xlib lets no thread
// that meets the loss go on, so each one that does (the GUI thread, the clipboard's, a video
// library's on its own connection) waits there for good, and the ending set with
// SetConnectionLostEnding runs on a thread of its own; then the process exits with status 1.
//
// Monitors: one, the X screen (no RandR here); its work area is the desktop's _NET_WORKAREA for
// the current desktop, or the whole screen when the desktop gives none.
// Keys: key presses become WM_KEYDOWN/UP with virtual-key codes; typed characters that
// TranslateMessage does not make from a key (punctuation, non-Latin text, composed text)
// arrive as WM_CHAR, one per character.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"

namespace x11_detail {
struct TDisplayState;
}

class TX11Display : public TDisplay, public TEventSource {
 public:
  // Connects to DisplayName (nullptr: $DISPLAY); nullptr when no server answers.
  [[nodiscard]] static std::unique_ptr<TX11Display> Open(const char* DisplayName = nullptr);
  ~TX11Display() override;
  TX11Display(const TX11Display&) = delete;
  TX11Display& operator=(const TX11Display&) = delete;

  [[nodiscard]] std::vector<TMonitorDesc> Monitors() const override;
  void WindowChanged(HWND hWnd) override;
  void WindowDestroyed(HWND hWnd) override;
  void Present(HWND hTop, const Region& Dirty) override;
  [[nodiscard]] TPoint CursorPos() const override;
  void SetCursorPos(TPoint Pos) override;
  void NoteCursorPos(TPoint) override {}  // the server's pointer is the truth
  void SetCursorShape(HCURSOR Cursor) override;
  [[nodiscard]] std::uintptr_t NativeChildWindow(HWND hWnd) override;
  void WindowActivated(HWND hTop) override;
  void WindowTextChanged(HWND hWnd) override;
  // The input method's spot follows the caret.
  void CaretChanged(HWND hWnd) override;
  // The server's bell at its own volume (XBell).
  void Beep() override;
  [[nodiscard]] TNotificationArea* NotificationArea() override;

  void PumpEvents() override;
  void WaitEvents(int TimeoutMs) override;
  void Wake() override;

  // The X window showing a top-level (0 when it has none), and the connection (a Display*),
  // for tests and for libraries that need them.
  [[nodiscard]] std::uintptr_t TopLevelWindow(HWND hTop) const;
  [[nodiscard]] void* Connection() const;
  // Waits until the server has handled every request sent so far.
  void Sync() const;
  // Shared-memory pictures on or off (on by default; used only where the server offers them
  // and attaching works). SharedMemoryInUse tells whether pictures go that way.
  void UseSharedMemory(bool Use);
  [[nodiscard]] bool SharedMemoryInUse() const;
  // True while an input method is open.
  [[nodiscard]] bool HasInputMethod() const;
  // True while the open input method is asked for over-the-spot input (it offers it): each
  // window's context is told where the caret is, so the method's windows open there (a window
  // whose context of that style cannot be made falls back to the root style). False when the
  // method places its windows itself.
  [[nodiscard]] bool InputMethodFollowsCaret() const;

  // What the program does when a connection to the X server is lost, before it exits: Ending
  // runs once, on a thread of its own, while every thread that met the loss waits inside Xlib
  // for good (the GUI thread among them, wherever it was). It must not use the display, wait for
  // the GUI thread or take a lock the GUI thread may hold, nor set an ending; it has
  // kDisplayLossDeadlineMs, after which the process exits anyway. Empty (the default): the process
  // exits at once. Any thread; the last ending set counts, for every connection of the process,
  // and setting one while an ending runs waits until the process exits.
  static void SetConnectionLostEnding(std::function<void()> Ending);
  static constexpr int kDisplayLossDeadlineMs = 10000;
  // Puts the handler of a lost connection back once a library (SDL, when its video starts) has
  // put its own in Xlib's one place for it: SDL's forgets its own connection whichever one was
  // lost, and its threads then crash on using it. Nothing before the first Open. Any thread.
  // The first Open registers it with the process's handler keepers (KeepProcessHandlers,
  // platform/core/ProcessHandlers.h), which is how a library's starter reaches it.
  static void KeepConnectionLostHandler();

 private:
  using Impl = x11_detail::TDisplayState;  // X11DisplayState.h
  explicit TX11Display(std::unique_ptr<Impl> AImpl);
  void HandleEvent(HWND hTop, void* Event);  // an XEvent for one of our top-levels
  std::unique_ptr<Impl> impl_;
};
