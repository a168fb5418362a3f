#pragma once
// The inside of the X11 display, shared by its units and included by nothing else:
//   X11Display.cpp  the connection: opening, monitors, the cursor, the bell, waiting, X errors
//   X11Windows.cpp  top-level and child X windows: creating, showing, shaping, stacking, focus
//   X11Events.cpp   reading the connection and handing each event to its handler
//   X11Input.cpp    keys, the modifier state and the input method
//   X11Present.cpp  putting a window's pixels on the screen (shared memory or plain images)
// Every unit works on the one TDisplayState the display owns; its maps are guarded by `lock`.

// The platform's names first, before the macros below hide Xlib's: a unit includes
// X11Display.h before this header for the same reason.
#include "platform/windowing/Display.h"

// Xlib names types Region and Display as we name a class and a function: keep its names out of
// the way (XDisplay is Xlib's connection type below).
#define Region X11Region
#define Display XDisplay
#define BOOL X11BOOL  // the protocol headers name a type as we do
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#undef Region
#undef Display
#undef BOOL

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Region.h"
#include "platform/x11/X11Tray.h"

// NOTE: Xlib's headers define None, Bool, Status and friends as macros; nothing that includes
// this header may use those names for its own things.

namespace x11_detail {

struct TAtoms {
  Atom wm_protocols, wm_delete_window, wm_take_focus, wm_state, wm_change_state, net_wm_ping;
  Atom net_wm_name, net_wm_icon_name, net_wm_icon, utf8_string, net_wm_pid, net_wm_window_type,
      net_wm_window_type_normal, net_wm_window_type_dialog, net_wm_window_type_utility, motif_wm_hints,
      net_wm_state, net_wm_state_above, net_wm_state_skip_taskbar, net_wm_state_modal, net_active_window, net_wm_window_opacity, wm_s;
};

struct TXTop {
  Window window = 0;
  bool argb = false;        // made with the 32-bit visual (layered)
  bool managed = false;     // a window for the window manager (not override-redirect)
  bool mapped = false;      // asked to be shown (normal or iconic)
  bool iconic = false;      // iconified (by the program or the window manager)
  bool viewable = false;    // MapNotify seen and no UnmapNotify since
  bool reparented = false;  // the window manager put a frame around it
  bool click_through = false;
  bool focus_pending = false;   // activated before it could take the focus
  bool opacity_set = false;
  // What the window manager was last told of the window's size (FollowManagerRules).
  bool rules_known = false;
  bool fixed_size = false;      // minimum = maximum = its size
  bool maximizable = false;
  int hinted_width = 0, hinted_height = 0;
  int refused_width = -1, refused_height = -1;  // a size another client gave a fixed window
  TRect rect;                   // the geometry the server has or was asked for
  unsigned long configure_serial = 0;  // serial of our last move or resize
  unsigned long state_serial = 0;      // serial of our last map, unmap or iconify
  std::optional<Region> shape;  // last bounding shape given
  bool shape_known = false;
  XIC ic = nullptr;
  bool ic_follows_caret = false;  // the context takes the caret's place (over-the-spot)
  bool spot_given = false;        // `spot` was given to the context
  XPoint spot{};                  // the input method's spot, window coordinates
  // Shared-memory picture of the window (MIT-SHM).
  XImage* shm_image = nullptr;
  XShmSegmentInfo shm{};
  bool shm_busy = false;  // the server may still read it
};

// The wait for the input method's server (X11Input.cpp). Opening a method waits for the server's
// answers without limit, and a server names itself (lists its atom in the root's XIM_SERVERS and
// owns the selection of that atom) before it reads requests; so the method is opened only once
// the server answered the first message of the X transport (_XIM_XCONNECT), sent from a window of
// our own, the answer arriving as any other event. Unanswered, the message is sent again a
// second later while the server is listed.
struct TInputMethodWatch {
  bool watched = false;          // the root's XIM_SERVERS is followed (PropertyNotify)
  bool mask_added = false;       // the watch added PropertyChangeMask to the root's events
  bool stand_in = false;         // the built-in method serves until the server answers
  bool answered = false;         // the server answered: the method is to be opened
  Atom servers = 0;              // XIM_SERVERS
  Atom xconnect = 0;             // _XIM_XCONNECT
  Atom server = 0;               // @server=NAME of the method's name; 0 for the built-in ones
  Window probe = 0;              // our unmapped window the server answers
  Window asked = 0;              // the server window the probe was last sent to
  std::uint64_t due = 0;         // Clock() time to look at the server again; 0: nothing due
};

struct TXChild {
  Window window = 0;
  HWND top = nullptr;
};

struct TDisplayState {
  // The connection.
  XDisplay* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  int wake_pipe[2] = {-1, -1};
  bool shape = false;
  TAtoms atoms{};
  std::string res_name, res_class;
  // Pictures (X11Present.cpp) and the 32-bit visual of layered windows.
  bool shm_offered = false;  // the server has MIT-SHM
  bool shm_wanted = true;
  XVisualInfo argb_visual{};
  bool has_argb = false;
  Colormap argb_colormap = 0;
  GC gc24 = nullptr, gc32 = nullptr;
  // Windows (X11Windows.cpp).
  mutable std::recursive_mutex lock;  // guards the maps below
  std::unordered_map<HWND, TXTop> tops;
  std::unordered_map<HWND, TXChild> children;
  std::unordered_map<Window, HWND> by_window;
  std::vector<HWND> stacked;  // the shown top-levels in the order last given to the server
  Cursor cursor = 0;  // the shape the top-level windows show
  // Each font cursor made once: the cursor library reads its theme from disk for every new one,
  // and a busy cursor comes and goes with every add.
  std::unordered_map<unsigned, Cursor> font_cursors;
  // Input (X11Input.cpp) and focus.
  XIM im = nullptr;
  XIMStyle im_style = 0;       // asked for first: over-the-spot where the method offers it
  XIMStyle im_root_style = 0;  // asked for when a context of im_style cannot be made
  XFontSet im_fontset = nullptr;  // over-the-spot contexts draw their text with it
  std::string im_modifiers;    // the locale modifiers the method was opened with (its name)
  bool im_gone = false;        // the method went away: its return is to be watched for
  TInputMethodWatch im_watch;  // the wait for a server of im_modifiers' name to answer
  Time last_time = CurrentTime;       // time of the last user event
  unsigned long focus_serial = 0;     // serial of our last focus request
  bool focus_check = false;           // a FocusOut waits to be judged
  bool following_focus = false;       // activating because the focus moved
  std::unique_ptr<TX11Tray> tray;

  TDisplayState() = default;
  TDisplayState(const TDisplayState&) = delete;
  TDisplayState& operator=(const TDisplayState&) = delete;
  ~TDisplayState();

  [[nodiscard]] Atom Intern(const char* name) const { return XInternAtom(dpy, name, False); }
  void InternAtoms();
  // True while a window manager runs (it owns the WM_Sn selection).
  [[nodiscard]] bool WindowManagerRunning() const { return XGetSelectionOwner(dpy, atoms.wm_s) != 0; }
  [[nodiscard]] HWND TopOfWindow(Window w) const;
  // The input context of a top-level (nullptr when it has none).
  [[nodiscard]] XIC InputContextOf(HWND top) const;
};

// ---- X11Windows.cpp ----
// Destroys a top-level's X window with its input context and picture, and forgets the window.
void DestroyTopWindow(TDisplayState& m, TXTop& t);

// ---- X11Input.cpp ----
// Makes LC_CTYPE follow the environment, UTF-8 capable.
void ChooseInputLocale();
void OpenInputMethod(TDisplayState& m);
void EnsureInputContext(TDisplayState& m, TXTop& t);
// Acts on what the input method's callbacks and its watch noted: after the method went away,
// watches for its server's return; once the server answers, opens the method again and gives
// every shown top-level its context again (the focused one told it has the focus); asks the
// server again when that is due. GUI thread, outside Xlib's filters; never waits for the server.
void TendInputMethod(TDisplayState& m);
// Stops watching for the method's return (before the connection closes).
void StopWatchingInputMethod(TDisplayState& m);
// Takes the events of the watch: a change of the root's XIM_SERVERS and the server's answer to
// the probe. True when the event was one of them. GUI thread.
bool TakeInputMethodWatchEvent(TDisplayState& m, const XEvent& e);
// Milliseconds until the watch looks at the server again (the longest a wait may last for it);
// -1 when nothing is due or the clock in force does not follow real time.
[[nodiscard]] int InputMethodWatchWait(const TDisplayState& m);
// Puts the input method's spot of the caret's top-level at the caret (Caret.h), when that
// top-level's context takes a spot and the caret moved since it was last given. GUI thread.
void FollowCaret(TDisplayState& m);
// Tells the input router which modifier keys are down by the server's key map (32 bytes, a bit
// per key code) and whether Caps Lock is on.
void SyncModifiers(const TDisplayState& m, const char keys[32], bool capsLock);
// Reads the keyboard as the server has it now.
void ReadModifiers(const TDisplayState& m);
[[nodiscard]] bool CapsLockOn(const TDisplayState& m);
// A key press or release of a top-level, turned into the router's keys and typed text.
void InjectKeyEvent(const TDisplayState& m, HWND top, XKeyEvent& key);

// ---- X11Present.cpp ----
// Notes the server's MIT-SHM request number, so a failed attach is recognised among X errors.
void NoteShmExtension(int majorOpcode);
// True (and the attach noted as failed) for an error of a shared-memory request.
bool TakeShmError(const XErrorEvent& e);
void ReleaseShm(TDisplayState& m, TXTop& t);

}  // namespace x11_detail
