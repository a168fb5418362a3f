/*
 * Keeps one process-wide table of registered window classes and window records, and hands out
 * handles that pack a slot index with the slot's generation, so a handle whose slot was freed and
 * reused no longer matches. Creating a window fills a slot under the table mutex, then, with the
 * mutex released, tells the window tree and the hooks and sends WM_NCCREATE and WM_CREATE.
 * Destroying one sends WM_DESTROY, destroys its dependents, sends WM_NCDESTROY, and then frees the
 * slot by bumping its generation. The accessors read and write the record under the same mutex,
 * and extensions taken out of a record are destroyed only after the mutex is released.
 */
#include "platform/windowing/Window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/core/Thread.h"
#include "platform/windowing/WindowTree.h"

namespace {

// Class names are matched without regard to ASCII case; the cast to unsigned char keeps tolower
// defined for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// name keeps the spelling given at registration for GetClassName, while the map key is the
// lower-case form.
struct TClassRecord {
  WNDCLASS cls;
  std::string name;
  ATOM atom = 0;
};

// A slot with used false is free; generation survives FreeSlot, so it tells apart the successive
// windows of one slot.
struct TWindowRecord {
  bool used = false;
  std::uint64_t generation = 0;
  DWORD thread = 0;
  std::string class_name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  LONG_PTR style = 0;
  LONG_PTR ex_style = 0;
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  std::string text;
  bool destroying = false;
  std::shared_ptr<TWndMethod> method;  // AllocateHWnd windows
  std::unique_ptr<TWindowExtension> extension;
};

// Handle layout: bits 0..23 hold slot index + 1, the bits above the slot's generation.
constexpr std::uintptr_t kIndexBits = 24;
// Index 0 of the handle never names a slot, so a null handle never matches; for example, slot 5
// with generation 2 gives the handle 6 | (2 << 24).
constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << kIndexBits) - 1;

struct TWindowTable {
  std::mutex mutex;
  std::unordered_map<std::string, TClassRecord> classes;  // by lower-case name
  // Atoms only ever increase, so an atom is not handed out again after UnregisterClass.
  ATOM next_atom = 0xC000;
  std::vector<TWindowRecord> slots;
  std::vector<std::size_t> free_slots;
  detail::TWindowHooks hooks;
};

// The table is created on first use and never deleted, so it stays usable while static objects are
// being destroyed.
TWindowTable& Table() {
  static auto* table = new TWindowTable;
  return *table;
}

HWND MakeHandle(std::size_t index, std::uint64_t generation) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(index + 1) |
                                static_cast<std::uintptr_t>(generation << kIndexBits));
}

// The live record of h, or nullptr. Table lock held by the caller.
TWindowRecord* Find(TWindowTable& t, HWND h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  std::size_t index = v & kIndexMask;
  if (index == 0 || index > t.slots.size()) return nullptr;
  TWindowRecord& r = t.slots[index - 1];
  // A used slot whose generation differs from the handle's belongs to a later window, so the stale
  // handle gets nullptr.
  if (!r.used || r.generation != static_cast<std::uint64_t>(v >> kIndexBits)) return nullptr;
  return &r;
}

// The method is copied under the mutex and called outside it, so it can call back into the table,
// and the shared_ptr keeps it alive if DeallocateHWnd resets the record during the call.
LRESULT UtilityWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  std::shared_ptr<TWndMethod> method;
  {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    if (auto* r = Find(t, h)) method = r->method;
  }
  // Messages that arrive before AllocateHWnd stores the method, or after DeallocateHWnd resets it,
  // go to DefWindowProc.
  if (!method || !*method) return DefWindowProc(h, msg, w, l);
  TMessage m{msg, w, l, 0};
  (*method)(m);
  return m.Result;
}

constexpr const char* kUtilWindowClass = "UtilityWindow";

void RegisterUtilClass() {
  static std::once_flag once;
  // call_once makes concurrent first calls to AllocateHWnd register the class a single time.
  std::call_once(once, [] {
    WNDCLASS cls;
    cls.lpfnWndProc = UtilityWindowProc;
    cls.lpszClassName = kUtilWindowClass;
    RegisterClass(&cls);
  });
}

// Frees the slot of h and returns its extension, to be destroyed outside the lock.
std::unique_ptr<TWindowExtension> FreeSlot(TWindowTable& t, HWND h) {
  TWindowRecord* r = Find(t, h);
  if (!r) return nullptr;
  auto extension = std::move(r->extension);
  // The generation is bumped before the record is reset, so every handle made for this slot so far
  // stops matching in Find.
  std::uint64_t generation = r->generation + 1;
  *r = TWindowRecord{};
  r->generation = generation;
  // The slot index is taken from the handle's low bits, minus the one added in MakeHandle.
  t.free_slots.push_back(static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(h) & kIndexMask) - 1);
  return extension;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
  // A null struct, an empty or null name, or a missing procedure fails with 0.
  if (!lpWndClass || !lpWndClass->lpszClassName || !*lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
    return 0;
  }
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  std::string key = Lower(lpWndClass->lpszClassName);
  // A name already registered, in any letter case, fails with 0.
  if (t.classes.count(key)) return 0;
  TClassRecord rec{*lpWndClass, lpWndClass->lpszClassName, t.next_atom++};
  rec.cls.lpszClassName = nullptr;  // the caller's text need not outlive the call
  rec.cls.lpszMenuName = nullptr;
  ATOM atom = rec.atom;
  t.classes.emplace(std::move(key), std::move(rec));
  return atom;
}

BOOL UnregisterClass(const char* lpClassName, HINSTANCE) {
  if (!lpClassName) return FALSE;
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  // Live windows keep working after this, because their procedure and class name were copied into
  // their records at creation.
  return t.classes.erase(Lower(lpClassName)) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* lpClassName, WNDCLASS* lpWndClass) {
  if (!lpClassName || !lpWndClass) return FALSE;
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.classes.find(Lower(lpClassName));
  if (it == t.classes.end()) return FALSE;
  *lpWndClass = it->second.cls;
  return TRUE;
}

namespace {

// A free slot of the table (reused first); false when the table is full. Called with the
// table locked.
bool TakeSlot(TWindowTable& t, std::size_t& index) {
  // Freed slots are reused last-in first-out before the table grows.
  if (!t.free_slots.empty()) {
    index = t.free_slots.back();
    t.free_slots.pop_back();
    return true;
  }
  // The table stops growing once index + 1 would no longer fit in the 24 index bits of a handle.
  if (t.slots.size() >= kIndexMask) return false;
  index = t.slots.size();
  t.slots.emplace_back();
  return true;
}

// The creation parameters WM_NCCREATE and WM_CREATE carry.
CREATESTRUCT CreationParams(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            void* lpParam) {
  CREATESTRUCT cs;
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.x = X;
  cs.y = Y;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  return cs;
}

}  // namespace

HWND CreateWindowEx(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName, DWORD dwStyle,
                    int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, void* lpParam) {
  if (!lpClassName) return nullptr;
  detail::EnsureWindowTree();  // the windowing part hears of every window from the first one on
  auto& t = Table();
  HWND h = nullptr;
  detail::TWindowHooks hooks;
  std::string class_name;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.classes.find(Lower(lpClassName));
    if (it == t.classes.end()) return nullptr;
    std::size_t index;
    if (!TakeSlot(t, index)) return nullptr;
    TWindowRecord& r = t.slots[index];
    r.used = true;
    r.thread = GetCurrentThreadId();
    r.class_name = it->second.name;
    r.proc = it->second.cls.lpfnWndProc;
    r.instance = hInstance;
    // A parent handle that is not a live window is stored as nullptr.
    r.parent = Find(t, hWndParent) ? hWndParent : nullptr;
    r.style = static_cast<LONG_PTR>(dwStyle);
    r.ex_style = static_cast<LONG_PTR>(dwExStyle);
    // Only child windows take their id from hMenu; for other windows the id is 0.
    r.id = (dwStyle & WS_CHILD) ? static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(hMenu)) : 0;
    r.text = lpWindowName ? lpWindowName : "";
    h = MakeHandle(index, r.generation);
    // The hooks are copied so they can be called after the mutex is released.
    hooks = t.hooks;
    class_name = r.class_name;
  }
  detail::EnsureThreadQueue();  // the owner thread must have a queue for its messages
  // lpszClass points into the local copy class_name, which lives until this function returns.
  CREATESTRUCT cs = CreationParams(dwExStyle, class_name.c_str(), lpWindowName, dwStyle, X, Y, nWidth, nHeight,
                                   hWndParent, hMenu, hInstance, lpParam);
  detail::TreeWindowCreated(h, cs);
  if (hooks.OnCreate) hooks.OnCreate(h, cs);
  // A procedure that returns 0 for WM_NCCREATE cancels creation; DefWindowTableProc returns TRUE.
  if (SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    DestroyWindow(h);
    return nullptr;
  }
  // The procedure may have destroyed the window while handling WM_NCCREATE, so each later step
  // checks the handle again.
  if (IsWindow(h)) detail::InitialClientArea(h);
  // As with WM_NCCREATE, a -1 from WM_CREATE destroys the window and the call returns nullptr.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (IsWindow(h)) detail::ShowCreatedWindow(h);
  return IsWindow(h) ? h : nullptr;
}

HWND CreateWindow(const char* lpClassName, const char* lpWindowName, DWORD dwStyle, int X, int Y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                  void* lpParam) {
  return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent,
                        hMenu, hInstance, lpParam);
}

BOOL DestroyWindow(HWND hWnd) {
  auto& t = Table();
  detail::TWindowHooks hooks;
  {
    std::lock_guard lock(t.mutex);
    TWindowRecord* r = Find(t, hWnd);
    // Only the thread that created the window may destroy it; other threads get FALSE.
    if (!r || r->thread != GetCurrentThreadId()) return FALSE;
    // A second call made while destruction is under way returns TRUE without repeating the
    // messages.
    if (r->destroying) return TRUE;  // already on its way (e.g. DestroyWindow from WM_DESTROY)
    r->destroying = true;
    hooks = t.hooks;
  }
  // Taken after the table's lock is released: the tree lock comes first (WindowNode.h).
  const std::vector<HWND> children = detail::TreeDependents(hWnd);
  // A visible window is hidden first: the windows below repaint, and the activation and focus
  // move on while the window can still hear of it.
  if (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_VISIBLE) {
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SendMessage(hWnd, WM_DESTROY, 0, 0);
  // Dependents are destroyed after this window's WM_DESTROY and before its WM_NCDESTROY, from the
  // list taken before any message was sent.
  for (HWND child : children) DestroyWindow(child);
  SendMessage(hWnd, WM_NCDESTROY, 0, 0);
  detail::KillWindowTimers(hWnd);
  if (hooks.OnDestroy) hooks.OnDestroy(hWnd);
  detail::TreeWindowDestroyed(hWnd);
  std::unique_ptr<TWindowExtension> extension;
  {
    std::lock_guard lock(t.mutex);
    // The extension is destroyed when this scope ends, after the mutex has been released.
    extension = FreeSlot(t, hWnd);
  }
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  return Find(t, hWnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  TWindowRecord* r = Find(t, hWnd);
  if (!r) return 0;
  if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(getpid());
  return r->thread;
}

HWND GetParent(HWND hWnd) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  TWindowRecord* r = Find(t, hWnd);
  // A parent that has been destroyed since it was stored is reported as nullptr.
  return r && Find(t, r->parent) ? r->parent : nullptr;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  auto& t = Table();
  HWND old = nullptr;
  {
    std::lock_guard lock(t.mutex);
    TWindowRecord* r = Find(t, hWndChild);
    // Making a window its own parent fails, and so does a new parent that is not live; a null new
    // parent is accepted.
    if (!r || hWndNewParent == hWndChild) return nullptr;
    if (hWndNewParent && !Find(t, hWndNewParent)) return nullptr;
    old = Find(t, r->parent) ? r->parent : nullptr;
    r->parent = hWndNewParent;
  }
  // The tree hears of the change outside the table mutex, since the tree lock must be taken first.
  detail::TreeParentChanged(hWndChild);
  return old;
}

int GetClassName(HWND hWnd, char* lpClassName, int nMaxCount) {
  std::string name = GetClassName(hWnd);
  if (!lpClassName || nMaxCount <= 0 || name.empty()) return 0;
  // The text is cut to leave room for the terminator: "Button" with nMaxCount 4 copies "But" and
  // returns 3.
  int n = std::min(static_cast<int>(name.size()), nMaxCount - 1);
  std::memcpy(lpClassName, name.data(), static_cast<std::size_t>(n));
  lpClassName[n] = '\0';
  return n;
}

std::string GetClassName(HWND hWnd) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  TWindowRecord* r = Find(t, hWnd);
  return r ? r->class_name : std::string{};
}

BOOL SetWindowText(HWND hWnd, const std::string& Text) {
  if (!IsWindow(hWnd)) return FALSE;
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str())) ? TRUE : FALSE;
}

std::string GetWindowText(HWND hWnd) {
  LRESULT length = SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // One extra byte is kept for the terminator that WM_GETTEXT writes, and the string is then cut
  // to the count actually copied.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  LRESULT copied = SendMessage(hWnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return text;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  TWindowRecord* r = Find(t, hWnd);
  if (!r) return 0;
  switch (nIndex) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(r->proc);
    case GWL_USERDATA: return r->user_data;
    case GWL_STYLE: return r->style;
    case GWL_EXSTYLE: return r->ex_style;
    case GWL_ID: return r->id;
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(r->parent);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(r->instance);
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  auto& t = Table();
  // A unique_lock lets the GWL_HWNDPARENT case release the mutex before it calls into the tree.
  std::unique_lock lock(t.mutex);
  TWindowRecord* r = Find(t, hWnd);
  if (!r) return 0;
  LONG_PTR old = 0;
  switch (nIndex) {
    case GWL_WNDPROC:
      // A null procedure is refused and 0 is returned, leaving the old procedure in place.
      if (dwNewLong == 0) return 0;  // a window always keeps a procedure
      old = reinterpret_cast<LONG_PTR>(r->proc);
      r->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWL_USERDATA: old = r->user_data; r->user_data = dwNewLong; return old;
    case GWL_STYLE: old = r->style; r->style = dwNewLong; return old;
    case GWL_EXSTYLE: old = r->ex_style; r->ex_style = dwNewLong; return old;
    case GWL_ID: old = r->id; r->id = dwNewLong; return old;
    case GWL_HWNDPARENT: {
      old = reinterpret_cast<LONG_PTR>(r->parent);
      r->parent = reinterpret_cast<HWND>(dwNewLong);
      // The mutex is released before TreeParentChanged because the tree lock has to come before
      // the table's.
      lock.unlock();
      detail::TreeParentChanged(hWnd);
      return old;
    }
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(r->instance);
      r->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    default: return 0;
  }
}

LONG_PTR GetWindowLong(HWND hWnd, int nIndex) { return GetWindowLongPtr(hWnd, nIndex); }
LONG_PTR SetWindowLong(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return SetWindowLongPtr(hWnd, nIndex, dwNewLong);
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure gives 0 instead of a call.
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

LRESULT CopyTextToBuffer(const std::string& Text, WPARAM Size, LPARAM Buffer) {
  auto* buffer = reinterpret_cast<char*>(Buffer);
  if (!buffer || Size == 0) return 0;
  // Size counts the terminator: "Hello" with Size 4 gives "Hel" and returns 3; a Size of 0 writes
  // nothing.
  const std::size_t n = std::min(Text.size(), static_cast<std::size_t>(Size) - 1);
  std::memcpy(buffer, Text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Default handling for the table's windows: WM_NCCREATE lets creation go on, WM_CLOSE destroys the
// window, every point hits the client area, and the text is kept in the record.
LRESULT detail::DefWindowTableProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SETTEXT: {
      auto& t = Table();
      {
        std::lock_guard lock(t.mutex);
        TWindowRecord* r = Find(t, hWnd);
        if (!r) return FALSE;
        r->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      }
      // The display is told of the new text after the mutex is released.
      Display().WindowTextChanged(hWnd);
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT: {
      std::string text;
      {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        TWindowRecord* r = Find(t, hWnd);
        if (!r) return 0;
        text = r->text;
      }
      // Both messages copy the text under the mutex and then work on the copy, so the record can
      // change in the meantime.
      if (Msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      return CopyTextToBuffer(text, wParam, lParam);
    }
    default:
      return 0;
  }
}

HWND AllocateHWnd(TWndMethod AMethod) {
  RegisterUtilClass();
  // A hidden tool window with no parent, made on the calling thread, which therefore owns it and
  // must be the one to destroy it.
  HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                          nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  // The method is stored only after creation, so the creation messages go to DefWindowProc.
  if (auto* r = Find(t, h)) r->method = std::make_shared<TWndMethod>(std::move(AMethod));
  return h;
}

void DeallocateHWnd(HWND Wnd) {
  {
    // The method must not hear of the destruction: its object is usually going away.
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    if (auto* r = Find(t, Wnd)) r->method.reset();
  }
  DestroyWindow(Wnd);
}

TWindowExtension* GetWindowExtension(HWND hWnd) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  TWindowRecord* r = Find(t, hWnd);
  return r ? r->extension.get() : nullptr;
}

void SetWindowExtension(HWND hWnd, std::unique_ptr<TWindowExtension> Extension) {
  // old is declared before the lock_guard, so the replaced extension is destroyed after the mutex
  // is released.
  std::unique_ptr<TWindowExtension> old;
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  if (TWindowRecord* r = Find(t, hWnd)) {
    old = std::move(r->extension);
    r->extension = std::move(Extension);
  }
}

void detail::SetWindowHooks(const TWindowHooks& Hooks) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  t.hooks = Hooks;
}

// Frees every window of the thread without sending them any messages; only the OnDestroy hook and
// the tree are told.
void detail::ReleaseThreadWindows(DWORD ThreadId) {
  auto& t = Table();
  std::vector<HWND> windows;
  detail::TWindowHooks hooks;
  {
    std::lock_guard lock(t.mutex);
    hooks = t.hooks;
    for (std::size_t i = 0; i < t.slots.size(); ++i) {
      // The handles are collected under the mutex and then freed one at a time, so the hooks and
      // the tree are called without it.
      if (t.slots[i].used && t.slots[i].thread == ThreadId) windows.push_back(MakeHandle(i, t.slots[i].generation));
    }
  }
  for (HWND h : windows) {
    if (hooks.OnDestroy) hooks.OnDestroy(h);
    detail::TreeWindowDestroyed(h);
    std::unique_ptr<TWindowExtension> extension;  // destroyed after the lock is released
    std::lock_guard lock(t.mutex);
    // A handle that was already freed in the meantime is not found, and FreeSlot gives back
    // nullptr.
    extension = FreeSlot(t, h);
  }
}

std::size_t detail::LiveWindowCount() {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  // Every slot is either used or on the free list, so the difference is the number of live
  // windows.
  return t.slots.size() - t.free_slots.size();
}
