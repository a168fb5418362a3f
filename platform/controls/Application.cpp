#include "platform/controls/Application.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <new>

#include <algorithm>

#include "platform/controls/Dialogs.h"
#include "platform/windowing/Display.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/Menus.h"
#include "platform/graphics/Icon.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/WindowTree.h"

namespace {
std::atomic<TApplication*> g_current{nullptr};
}  // namespace

TApplication* Application() {
  if (TApplication* app = g_current.load()) return app;
  static TApplication* fallback = new TApplication(nullptr);
  return g_current.load() ? g_current.load() : fallback;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), previous_(g_current.load()) {
  // The controls layer starts with its application: from here on the window layer's menu-handle
  // calls reach the controls' menus.
  detail::RegisterMenuHandles();
  // The program's file name without its extension, until the program sets its own title.
  std::string exe = ExeName();
  title_ = exe.substr(exe.rfind('/') + 1);
  const std::size_t dot = title_.rfind('.');
  if (dot != std::string::npos && dot > 0) title_.resize(dot);
  g_current.store(this);
}

TApplication::~TApplication() {
  if (handle_) {
    SetWindowLongPtr(handle_, GWL_USERDATA, 0);
    DestroyWindow(handle_);
    handle_ = nullptr;
  }
  TApplication* self = this;
  g_current.compare_exchange_strong(self, previous_);
}

void TApplication::Initialize() { detail::EnsureThreadQueue(); }

void TApplication::Run() {
  // The main form is made hidden; the loop shows it unless the program keeps it hidden (a
  // program that starts in the notification area, for one). A minimized main form shows
  // minimized.
  if (auto* main = dynamic_cast<TCustomForm*>(MainForm()); main && ShowMainForm) {
    if (main->WindowState() == TWindowState::wsMinimized) main->SetVisible(true);
    else main->Show();
  }
  while (!Terminated()) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (!message_hooks_.empty()) {
    // Snapshot: a hook may remove itself (or another) while it runs.
    std::vector<std::shared_ptr<TMessageEvent>> hooks;
    hooks.reserve(message_hooks_.size());
    for (auto it = message_hooks_.rbegin(); it != message_hooks_.rend(); ++it) hooks.push_back(it->hook);
    for (auto& h : hooks) {
      // A hook removed by an earlier one (its component may be gone) is skipped.
      const bool present = std::any_of(message_hooks_.begin(), message_hooks_.end(),
                                       [&h](const MessageHookEntry& e) { return e.hook == h; });
      if (present && *h) (*h)(Msg, handled);
      if (handled) break;
    }
  }
  if (!handled && OnMessage) OnMessage(Msg, handled);
  if (!handled) {
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
  }
  return true;
}

void TApplication::Idle(const MSG&) {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  if (done) WaitMessage();
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr error = std::current_exception();
  if (!error) return;
  // Reporting may fail in turn (a message box needs memory the failure may have taken): that is
  // told on standard error, never let out of the loop, which would end the program.
  std::string text = "Unknown exception";
  try {
    try {
      std::rethrow_exception(error);
    } catch (const Exception& e) {
      text = e.Message;
      if (OnException) {
        OnException(Sender, e);
      } else {
        ShowException(e);
      }
    } catch (const std::bad_alloc&) {
      text = "Out of memory";
      Report(Sender, EOutOfMemory(text));
    } catch (const std::exception& e) {
      text = e.what();
      Report(Sender, Exception(text));
    } catch (...) {
      Report(Sender, Exception(text));
    }
  } catch (...) {
    std::fprintf(stderr, "%s: %s (it could not be shown)\n", title_.c_str(), text.c_str());
  }
}

void TApplication::Report(TObject* Sender, const Exception& E) {
  if (OnException) {
    OnException(Sender, E);
  } else {
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), E.Message.c_str());
  }
}

bool TApplication::HelpContext(int Context) {
  if (!OnHelp) return false;
  bool callHelp = true;
  return OnHelp(HELP_CONTEXT, Context, callHelp);
}

std::string TApplication::ExeName() const {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string{};
}

// ---- The application window -----------------------------------------------------------------------

namespace {
LRESULT ApplicationWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto* app = reinterpret_cast<TApplication*>(GetWindowLongPtr(hWnd, GWL_USERDATA));
  if (!app) return DefWindowProc(hWnd, Msg, wParam, lParam);
  TMessage m{Msg, wParam, lParam, 0};
  app->WndProc(m);
  return m.Result;
}
}  // namespace

void TApplication::SetTitle(const std::string& Value) {
  title_ = Value;
  if (handle_) SetWindowText(handle_, Value);
}

HWND TApplication::Handle() {
  if (handle_) return handle_;
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = ApplicationWindowProc;
    wc.lpszClassName = "TApplication";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  handle_ = CreateWindowEx(WS_EX_TOOLWINDOW, "TApplication", title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
  if (handle_) SetWindowLongPtr(handle_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return handle_;
}

void TApplication::HookMainWindow(TWindowHook Hook, const void* Key) {
  hooks_.push_back({Key, std::make_shared<TWindowHook>(std::move(Hook))});
}

void TApplication::UnhookMainWindow(const void* Key) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [Key](const HookEntry& e) { return e.key == Key; }),
               hooks_.end());
}

void TApplication::WndProc(TMessage& M) {
  // Snapshot: a hook may unhook itself (or another) while it runs.
  std::vector<std::shared_ptr<TWindowHook>> hooks;
  for (auto& e : hooks_) hooks.push_back(e.hook);
  for (auto& h : hooks) {
    if ((*h)(M)) return;
  }
  switch (M.Msg) {
    case WM_TIMER:
      hints_.TimerExpired(M.WParam);
      return;
    case WM_ACTIVATEAPP:
      active_ = M.WParam != 0;
      if (active_ ? static_cast<bool>(OnActivate) : static_cast<bool>(OnDeactivate)) {
        (active_ ? OnActivate : OnDeactivate)(this);
      }
      if (!active_) CancelHint();
      return;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    default:
      M.Result = DefWindowProc(handle_, M.Msg, M.WParam, M.LParam);
      return;
  }
}

TIcon* TApplication::Icon() {
  if (!icon_) icon_ = std::make_unique<TIcon>();
  return icon_.get();
}

void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  CancelHint();
  // A snapshot: minimizing a form moves the activation, which reorders the screen's list.
  std::vector<TWeak<TCustomForm>> forms;
  for (int i = 0; i < Screen()->FormCount(); ++i) forms.emplace_back(Screen()->Forms(i));
  for (auto& f : forms) {
    if (f && f->HandleAllocated() && IsWindowVisible(f->Handle()) && !IsIconic(f->Handle()) &&
        !(GetWindowLongPtr(f->Handle(), GWL_STYLE) & WS_CHILD)) {
      minimized_forms_.push_back(f);
      ShowWindow(f->Handle(), SW_SHOWMINNOACTIVE);  // iconified on the desktop
    }
  }
  // The application window hears it as its own minimizing (a notification-area icon hooks it).
  SendMessage(Handle(), WM_SIZE, SIZE_MINIMIZED, 0);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  auto forms = std::move(minimized_forms_);
  minimized_forms_.clear();
  for (auto& f : forms) {
    if (f && f->HandleAllocated() && IsIconic(f->Handle())) ShowWindow(f->Handle(), SW_RESTORE);
  }
  if (TCustomForm* main = dynamic_cast<TCustomForm*>(MainForm()); main && main->HandleAllocated()) {
    SetActiveWindow(main->Handle());
  }
  SendMessage(Handle(), WM_SIZE, SIZE_RESTORED, 0);
  if (OnRestore) OnRestore(this);
}

void TApplication::ShowException(const Exception& E) {
  if (OnException) {
    OnException(this, E);
    return;
  }
  std::string text = E.Message;
  if (!text.empty() && text.back() != '.') text += '.';
  if (Screen()->FormCount() > 0) {
    try {
      MessageBox(text, title_, MB_OK | MB_ICONSTOP);
      return;
    } catch (...) {
      // No box to be had (out of memory): told as without a form.
    }
  }
  std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
}

// ---- Hints ----------------------------------------------------------------------------------------

void TApplication::AskShowHint(std::string& HintStr, bool& CanShow, THintInfo& Info) {
  if (OnShowHint) OnShowHint(HintStr, CanShow, Info);
}

void TApplication::SetHint(const std::string& Value) {
  if (hint_ == Value) return;
  hint_ = Value;
  if (OnHint) OnHint(this);
}

void TApplication::AddMessageHook(TMessageEvent Hook, const void* Key) {
  RemoveMessageHook(Key);
  message_hooks_.push_back({Key, std::make_shared<TMessageEvent>(std::move(Hook))});
}

void TApplication::RemoveMessageHook(const void* Key) {
  std::erase_if(message_hooks_, [Key](const MessageHookEntry& e) { return e.key == Key; });
}

bool TApplication::HasMessageHook(const void* Key) const {
  return std::any_of(message_hooks_.begin(), message_hooks_.end(),
                     [Key](const MessageHookEntry& e) { return e.key == Key; });
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  return ShowMessageBox(Text, Caption, Flags);
}
