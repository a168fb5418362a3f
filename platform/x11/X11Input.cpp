// Keys of the X11 display: key events become the router's virtual keys and typed text, through
// the input method (XIM, locale from the environment) where one runs, read plainly otherwise;
// the modifier keys follow the server's key map whenever the focus comes back. The method's
// windows open at the caret where it offers over-the-spot input. A method whose server goes away
// (it ended or restarted) is watched for, and once the server answers again every window gets
// its context back; nothing here waits for a server that names itself but does not answer yet
// (TInputMethodWatch).
#include "platform/x11/X11Display.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Utf8.h"
#include "platform/windowing/Caret.h"
#include "platform/windowing/Input.h"
#include "platform/x11/X11DisplayState.h"

using namespace x11_detail;

namespace {

// Virtual-key code of an X key symbol; 0 for keys without one.
WORD VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<WORD>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<WORD>(VK_NUMPAD0 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Shift_L: return VK_LSHIFT;
    case XK_Shift_R: return VK_RSHIFT;
    case XK_Control_L: return VK_LCONTROL;
    case XK_Control_R: return VK_RCONTROL;
    case XK_Alt_L: return VK_LMENU;
    case XK_Alt_R: return VK_RMENU;
    case XK_Menu: return VK_APPS;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Print: return VK_SNAPSHOT;
    default: return 0;
  }
}

// The virtual-key code of a key event: from the symbol the modifiers chose (keypad digits with
// Num Lock, capitals), else from the key's own unshifted symbol ("1" under Shift's "!"), so a key
// is the same key pressed and released whatever the modifiers did meanwhile.
WORD VirtualKeyOfEvent(XKeyEvent& key, KeySym chosen) {
  if (WORD vk = VirtualKeyOf(chosen)) return vk;
  return key.keycode ? VirtualKeyOf(XLookupKeysym(&key, 0)) : 0;
}

// True for typed text that reaches the program as characters: printable text and the four
// control characters keys type (Backspace, Tab, Return, Escape). Other control characters
// (Ctrl with a letter) and Delete are keys only.
bool IsTypedText(const std::string& text) {
  if (text.empty()) return false;
  auto first = static_cast<unsigned char>(text[0]);
  if (text.size() == 1 && (first == '\b' || first == '\t' || first == '\r' || first == 0x1B)) return true;
  return first >= 0x20 && first != 0x7F;
}

// UTF-8 text of a key symbol (Latin-1 and Unicode key symbols), for keys read without an
// input context.
std::string KeySymText(KeySym sym) {
  switch (sym) {
    case XK_BackSpace: return "\b";
    case XK_Tab: return "\t";
    case XK_Return: case XK_KP_Enter: return "\r";
    case XK_Escape: return "\x1b";
    case XK_KP_Space: return " ";
    default: break;
  }
  // The keypad's printing keys (digits with Num Lock, operators, separators) type ASCII.
  if (sym >= XK_KP_Multiply && sym <= XK_KP_9) sym = sym - XK_KP_Multiply + '*';
  std::uint32_t code = 0;
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) code = static_cast<std::uint32_t>(sym);
  else if ((sym & 0xFF000000UL) == 0x01000000UL) code = static_cast<std::uint32_t>(sym & 0x00FFFFFFUL);
  if (code == 0 || code > 0x10FFFF) return {};
  return Utf8Encode(code);
}

// A key as read: its symbol (0 when it chose none) and the text it typed.
struct TKeyRead {
  KeySym sym = 0;
  std::string text;
};

// A key press through the input context: the text the input method composed, and the key's
// symbol only when it gave one.
TKeyRead ReadComposedKey(XIC ic, XKeyEvent& key) {
  TKeyRead read;
  char buffer[64];
  Status status = 0;
  int n = Xutf8LookupString(ic, &key, buffer, sizeof buffer, &read.sym, &status);
  if (status == XBufferOverflow) {
    std::string big(static_cast<std::size_t>(n), '\0');
    n = Xutf8LookupString(ic, &key, big.data(), n, &read.sym, &status);
    if (status == XLookupChars || status == XLookupBoth) read.text = big.substr(0, static_cast<std::size_t>(std::max(0, n)));
  } else if (status == XLookupChars || status == XLookupBoth) {
    read.text.assign(buffer, static_cast<std::size_t>(std::max(0, n)));
  }
  if (status == XLookupChars || status == XLookupNone) read.sym = 0;
  return read;
}

// A key read without an input method (and every release): its symbol, and for a press without
// Ctrl the text of that symbol.
TKeyRead ReadPlainKey(XKeyEvent& key, bool press) {
  TKeyRead read;
  XLookupString(&key, nullptr, 0, &read.sym, nullptr);
  if (press && !(key.state & ControlMask)) read.text = KeySymText(read.sym);
  return read;
}

// The first of Wanted (best first) that the method supports; 0 for none.
XIMStyle FirstSupportedStyle(const XIMStyles& Styles, std::initializer_list<XIMStyle> Wanted) {
  for (XIMStyle w : Wanted) {
    for (unsigned short i = 0; i < Styles.count_styles; ++i) {
      if (Styles.supported_styles[i] == w) return w;
    }
  }
  return 0;
}

// The font set of over-the-spot contexts (the method may draw the text being composed at the
// spot with it); any font the server has will do, nullptr when it has none.
XFontSet MakeSpotFontSet(XDisplay* dpy) {
  char** missing = nullptr;
  int missingCount = 0;
  char* fallback = nullptr;
  XFontSet set = XCreateFontSet(dpy, "-*-*-medium-r-normal--16-*-*-*-*-*-*-*,-*-*-*-*-*-*-*-*-*-*-*-*-*-*", &missing,
                                &missingCount, &fallback);
  if (missing) XFreeStringList(missing);
  return set;
}

// Chooses the styles to ask for: over-the-spot (the method's windows at the caret the program
// tells) where the method offers it and a font set can be made, and the root-window style (the
// method places its windows itself) for when that is not offered or a context of it cannot be
// made. False when the method offers neither.
bool ChooseInputStyles(TDisplayState& m) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(m.im, XNQueryInputStyle, &styles, nullptr) != nullptr || !styles) return false;
  m.im_root_style = FirstSupportedStyle(
      *styles, {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone, XIMPreeditNone | XIMStatusNone});
  const XIMStyle spot =
      FirstSupportedStyle(*styles, {XIMPreeditPosition | XIMStatusNothing, XIMPreeditPosition | XIMStatusNone});
  XFree(styles);
  if (spot && !m.im_fontset) m.im_fontset = MakeSpotFontSet(m.dpy);
  m.im_style = spot && m.im_fontset ? spot : m.im_root_style;
  return m.im_style != 0;
}

// The input method going away takes its contexts with it (Xlib frees them); keys are read
// plainly until it is back (TendInputMethod).
void ForgetInputMethodWhenGone(TDisplayState& m) {
  XIMCallback destroyed;
  destroyed.client_data = reinterpret_cast<XPointer>(&m);
  destroyed.callback = [](XIM, XPointer data, XPointer) {
    auto* self = reinterpret_cast<TDisplayState*>(data);
    std::lock_guard guard(self->lock);
    self->im = nullptr;
    self->im_gone = true;
    for (auto& [h, t] : self->tops) t.ic = nullptr;
  };
  XSetIMValues(m.im, XNDestroyCallback, &destroyed, nullptr);
}

// How long a listed server that has not answered is left before it is asked again.
constexpr std::uint64_t kAskAgainMs = 1000;
// How long the start waits for the named server's answer before the built-in method stands in.
constexpr int kStartAnswerMs = 500;

// The name of the server the locale modifiers choose ("@im=NAME"); empty for none and for the
// built-in methods.
std::string ServerNameOf(const std::string& Modifiers) {
  const std::size_t at = Modifiers.find("@im=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 4;
  const std::size_t end = Modifiers.find('@', start);
  std::string name = Modifiers.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return name == "none" || name == "local" ? std::string() : name;
}

// The atoms of the watch, the server's being that of m.im_modifiers' name.
void NameWatchedServer(TDisplayState& m) {
  TInputMethodWatch& w = m.im_watch;
  w.servers = m.Intern("XIM_SERVERS");
  w.xconnect = m.Intern("_XIM_XCONNECT");
  const std::string name = ServerNameOf(m.im_modifiers);
  w.server = name.empty() ? 0 : m.Intern(("@server=" + name).c_str());
}

// True while the root's XIM_SERVERS lists the watched server.
bool ServerListed(const TDisplayState& m) {
  const TInputMethodWatch& w = m.im_watch;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool listed = false;
  if (XGetWindowProperty(m.dpy, m.root, w.servers, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success && data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    listed = format == 32 && std::find(atoms, atoms + count, w.server) != atoms + count;
    XFree(data);
  }
  return listed;
}

// Sends the first message of the X transport to the server's window, naming our probe window
// (made unmapped on first use) for its answer; the server answers once it reads requests.
void SendProbe(TDisplayState& m, Window Server) {
  TInputMethodWatch& w = m.im_watch;
  if (!w.probe) w.probe = XCreateWindow(m.dpy, m.root, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Server;
  e.xclient.message_type = w.xconnect;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(w.probe);  // transport version 0.0 in l[1] and l[2]
  XSendEvent(m.dpy, Server, False, NoEventMask, &e);
  XFlush(m.dpy);
  w.asked = Server;
}

void DropProbe(TDisplayState& m) {
  TInputMethodWatch& w = m.im_watch;
  if (w.probe) XDestroyWindow(m.dpy, w.probe);
  w.probe = 0;
  w.asked = 0;
  w.due = 0;
}

// Looks at the watched server: one that is listed and owns its name is asked at once when it is
// another window than the one asked last, else when the last question is kAskAgainMs old; while
// the server is listed it is looked at again then. Once it is not listed, nothing is asked.
void LookForServer(TDisplayState& m) {
  TInputMethodWatch& w = m.im_watch;
  if (!w.watched) return;
  if (!ServerListed(m)) {
    DropProbe(m);
    return;
  }
  const std::uint64_t now = Clock().Milliseconds();
  const bool due = w.due == 0 || now >= w.due;
  const Window owner = XGetSelectionOwner(m.dpy, w.server);
  if (owner && (owner != w.asked || due)) {
    SendProbe(m, owner);
    w.due = now + kAskAgainMs;
  } else if (due) {
    w.due = now + kAskAgainMs;
  }
}

// Follows the root's XIM_SERVERS for the return of a server of the method's name (the root's
// other events kept). AskNow false: a server that owns its name now is asked only once it is
// kAskAgainMs older (it was just asked, or it failed to open).
void WatchForInputMethod(TDisplayState& m, bool AskNow) {
  TInputMethodWatch& w = m.im_watch;
  if (w.watched || !w.server) return;
  XWindowAttributes root{};
  if (XGetWindowAttributes(m.dpy, m.root, &root) && !(root.your_event_mask & PropertyChangeMask)) {
    XSelectInput(m.dpy, m.root, root.your_event_mask | PropertyChangeMask);
    w.mask_added = true;
  }
  w.watched = true;
  if (!AskNow) {
    w.asked = XGetSelectionOwner(m.dpy, w.server);
    w.due = Clock().Milliseconds() + kAskAgainMs;
  }
  LookForServer(m);
}

// The built-in method stood in while the server did not answer: it goes with its contexts.
void DropStandIn(TDisplayState& m) {
  std::lock_guard guard(m.lock);
  for (auto& [h, t] : m.tops) {
    if (t.ic) XDestroyIC(t.ic);
    t.ic = nullptr;
  }
  if (m.im) XCloseIM(m.im);
  m.im = nullptr;
  m.im_gone = false;  // closed here, not gone
  m.im_watch.stand_in = false;
}

// Opens the method of the server that answered; false when it cannot be had (yet).
bool ReopenInputMethod(TDisplayState& m) {
  XSetLocaleModifiers(m.im_modifiers.c_str());
  XIM im = XOpenIM(m.dpy, nullptr, nullptr, nullptr);
  if (!im) return false;
  std::lock_guard guard(m.lock);
  if (m.im_watch.stand_in) DropStandIn(m);
  m.im = im;
  if (!ChooseInputStyles(m)) {
    XCloseIM(m.im);
    m.im = nullptr;
    return false;
  }
  ForgetInputMethodWhenGone(m);
  // Windows shown from now on make their contexts as they are mapped; those shown already get
  // theirs here, and the one with the keyboard hears it has the focus (no FocusIn comes).
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(m.dpy, &focus, &revert);
  for (auto& [h, t] : m.tops) {
    if (!t.mapped) continue;
    EnsureInputContext(m, t);
    if (t.ic && t.window == focus) XSetICFocus(t.ic);
  }
  return true;
}

// At the start: false when the named server is listed and owns its name but does not answer
// within kStartAnswerMs (opening it now would wait for it without limit). The probe, sent, is
// kept for the watch.
bool ServerAnswersAtStart(TDisplayState& m) {
  TInputMethodWatch& w = m.im_watch;
  if (!w.server || !ServerListed(m)) return true;  // nothing is asked: opening fails at once
  const Window owner = XGetSelectionOwner(m.dpy, w.server);
  if (!owner) return true;
  SendProbe(m, owner);
  w.due = Clock().Milliseconds() + kAskAgainMs;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartAnswerMs);
  for (;;) {
    XEvent e;
    // Only the answer is taken from the connection; every other event stays queued.
    while (XCheckTypedWindowEvent(m.dpy, w.probe, ClientMessage, &e)) {
      if (e.xclient.message_type == w.xconnect) {
        DropProbe(m);
        return true;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd connection{ConnectionNumber(m.dpy), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }
}

}  // namespace

namespace x11_detail {

// A locale that is not UTF-8 capable falls back to C.UTF-8, since all text here is UTF-8;
// input methods and compose tables depend on LC_CTYPE.
void ChooseInputLocale() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  if (now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0) return;  // the program chose
  const char* env = std::setlocale(LC_CTYPE, "");
  auto utf8 = [](const char* name) {
    if (!name) return false;
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos;
  };
  if (!utf8(env) && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, env ? env : "C");
}

void OpenInputMethod(TDisplayState& m) {
  if (!XSupportsLocale()) return;
  const char* chosen = XSetLocaleModifiers("");
  m.im_modifiers = chosen ? chosen : "";
  NameWatchedServer(m);
  const bool answers = ServerAnswersAtStart(m);
  m.im = answers ? XOpenIM(m.dpy, nullptr, nullptr, nullptr) : nullptr;
  if (!m.im) {
    // The method named by XMODIFIERS does not run, or does not answer yet: the built-in one
    // still composes, and stands in for the named one until it answers.
    XSetLocaleModifiers("@im=none");
    m.im = XOpenIM(m.dpy, nullptr, nullptr, nullptr);
  }
  if (m.im && !ChooseInputStyles(m)) {
    XCloseIM(m.im);
    m.im = nullptr;
  }
  if (!answers) {
    m.im_watch.stand_in = m.im != nullptr;
    WatchForInputMethod(m, false);
    return;
  }
  DropProbe(m);
  if (!m.im) return;
  if (const char* modifiers = XSetLocaleModifiers(nullptr)) m.im_modifiers = modifiers;
  NameWatchedServer(m);
  ForgetInputMethodWhenGone(m);
}

void StopWatchingInputMethod(TDisplayState& m) {
  TInputMethodWatch& w = m.im_watch;
  DropProbe(m);
  w.answered = false;
  if (!w.watched) return;
  w.watched = false;
  XWindowAttributes root{};
  if (w.mask_added && XGetWindowAttributes(m.dpy, m.root, &root))
    XSelectInput(m.dpy, m.root, root.your_event_mask & ~PropertyChangeMask);
  w.mask_added = false;
}

bool TakeInputMethodWatchEvent(TDisplayState& m, const XEvent& e) {
  TInputMethodWatch& w = m.im_watch;
  if (e.type == PropertyNotify && e.xproperty.window == m.root && w.servers && e.xproperty.atom == w.servers) {
    LookForServer(m);
    return true;
  }
  if (e.type == ClientMessage && w.probe && e.xclient.window == w.probe) {
    if (e.xclient.message_type == w.xconnect) w.answered = true;
    return true;
  }
  return false;
}

int InputMethodWatchWait(const TDisplayState& m) {
  const TInputMethodWatch& w = m.im_watch;
  if (!w.watched || !w.due || !Clock().FollowsRealTime()) return -1;
  const std::uint64_t now = Clock().Milliseconds();
  return w.due <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(w.due - now, INT32_MAX));
}

void TendInputMethod(TDisplayState& m) {
  TInputMethodWatch& w = m.im_watch;
  if (m.im_gone) {
    m.im_gone = false;
    WatchForInputMethod(m, true);
  }
  if (w.answered) {
    StopWatchingInputMethod(m);
    // A method that answered yet cannot be opened is asked again a while later, not at once.
    if (!ReopenInputMethod(m)) WatchForInputMethod(m, false);
    return;
  }
  if (w.watched && w.due && Clock().Milliseconds() >= w.due) LookForServer(m);
}

void EnsureInputContext(TDisplayState& m, TXTop& t) {
  if (t.ic || !m.im || !t.window) return;
  if (m.im_style & XIMPreeditPosition) {
    XPoint origin{0, 0};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &origin, XNFontSet, m.im_fontset, nullptr);
    t.ic = XCreateIC(m.im, XNInputStyle, m.im_style, XNClientWindow, t.window, XNFocusWindow, t.window,
                     XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
  }
  t.ic_follows_caret = t.ic != nullptr;
  t.spot_given = false;
  if (!t.ic && m.im_root_style) {
    t.ic = XCreateIC(m.im, XNInputStyle, m.im_root_style, XNClientWindow, t.window, XNFocusWindow, t.window, nullptr);
  }
  if (!t.ic) return;
  long filter = 0;
  if (!XGetICValues(t.ic, XNFilterEvents, &filter, nullptr) && filter) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(m.dpy, t.window, &attrs)) XSelectInput(m.dpy, t.window, attrs.your_event_mask | filter);
  }
}

void FollowCaret(TDisplayState& m) {
  HWND top = nullptr;
  TRect caret;
  if (!detail::CaretInTopLevel(top, caret)) return;
  std::lock_guard guard(m.lock);
  auto it = m.tops.find(top);
  if (it == m.tops.end() || !it->second.ic || !it->second.ic_follows_caret) return;
  TXTop& t = it->second;
  // The spot is where the text's baseline starts; the caret's foot is close enough, and the
  // method's candidates open just below it.
  const auto coordinate = [](int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); };
  const XPoint spot{coordinate(caret.Left), coordinate(caret.Bottom)};
  if (t.spot_given && spot.x == t.spot.x && spot.y == t.spot.y) return;
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(t.ic, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
  t.spot = spot;
  t.spot_given = true;
}

// Keys pressed or released while the focus was elsewhere (a shortcut the window manager took)
// must not stay held here.
void SyncModifiers(const TDisplayState& m, const char keys[32], bool capsLock) {
  auto down = [&](KeySym sym) {
    KeyCode code = XKeysymToKeycode(m.dpy, sym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
  };
  struct Pair {
    KeySym left, right;
    WORD vkLeft, vkRight, vk;
  };
  for (const Pair& p : {Pair{XK_Shift_L, XK_Shift_R, VK_LSHIFT, VK_RSHIFT, VK_SHIFT},
                        Pair{XK_Control_L, XK_Control_R, VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
                        Pair{XK_Alt_L, XK_Alt_R, VK_LMENU, VK_RMENU, VK_MENU}}) {
    const bool l = down(p.left), r = down(p.right);
    detail::SyncKeyState(p.vkLeft, l, false);
    detail::SyncKeyState(p.vkRight, r, false);
    detail::SyncKeyState(p.vk, l || r, false);
  }
  detail::SyncKeyState(VK_CAPITAL, down(XK_Caps_Lock), capsLock);
}

void ReadModifiers(const TDisplayState& m) {
  char keys[32] = {};
  XQueryKeymap(m.dpy, keys);
  SyncModifiers(m, keys, CapsLockOn(m));
}

bool CapsLockOn(const TDisplayState& m) {
  Window r, c;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(m.dpy, m.root, &r, &c, &rx, &ry, &wx, &wy, &mask);
  return (mask & LockMask) != 0;
}

void InjectKeyEvent(const TDisplayState& m, HWND top, XKeyEvent& key) {
  const bool press = key.type == KeyPress;
  XIC ic = m.InputContextOf(top);
  const TKeyRead read = press && ic ? ReadComposedKey(ic, key) : ReadPlainKey(key, press);
  // One path makes characters: the text the input method gave, right behind its key (the key
  // message itself makes none), so characters keep the order they were typed in.
  if (WORD vk = VirtualKeyOfEvent(key, read.sym)) detail::InjectKey(vk, press);
  if (press && IsTypedText(read.text)) detail::InjectText(read.text);
}

}  // namespace x11_detail

bool TX11Display::HasInputMethod() const {
  std::lock_guard lock(impl_->lock);
  return impl_->im != nullptr;
}

bool TX11Display::InputMethodFollowsCaret() const {
  std::lock_guard lock(impl_->lock);
  return impl_->im != nullptr && (impl_->im_style & XIMPreeditPosition) != 0;
}

void TX11Display::CaretChanged(HWND) { FollowCaret(*impl_); }
