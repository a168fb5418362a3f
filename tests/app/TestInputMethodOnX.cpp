// Chinese typed as a user types it, through a real input method (fcitx5 with its pinyin engine
// over XIM) on an X server of the test's own: in each of the converter's text fields — the job
// list's rename editor, the open dialog's file-name box and the folder picker's path field — the
// method's candidate window opens at the caret, and the chosen words arrive in the field, also
// after the method was restarted under the running program. Where fcitx5 cannot run the test is
// skipped.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/SkinnedDialogs.h"
#include "app/Unit1.h"
#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/dialogs/vlSkinOpenDialog.h"
#include "lib/dialogs/vlSkinSelectDirectoryDialog.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/x11/X11Display.h"
#include "tests/PollUntil.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/support/InputMethodServer.h"
#include "tests/support/ModalWaker.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SetupMissing.h"

// Xlib (InputMethodServer.h brought it, with its names kept out of the way) named here as well,
// so that this file is compiled alone: its names clash with the program's.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using skinned_test_form::Pump;

// The program's skinned dialogs, but the first add answers Files without showing the dialog.
class TDialogsAddingFirst : public TSkinnedDialogs {
 public:
  bool OpenFiles(TOpenDialogState& Dialog) override {
    if (Files.empty()) return TSkinnedDialogs::OpenFiles(Dialog);
    Dialog.FileName = Files.front();
    Dialog.Files = Files;
    Files.clear();
    return true;
  }
  std::vector<std::string> Files;
};

// A server of fcitx5's name that names itself as servers do (owns the selection of
// "@server=fcitx" and adds it to the root's XIM_SERVERS) and then answers nothing, as fcitx5 does
// between naming itself and reading its first request. It counts what clients ask of it: the X
// transport's first message (_XIM_XCONNECT) and selection requests (what opening the method asks
// first, and then waits for without limit). So that a client held by such a wait fails the test
// rather than hanging it, the requests it holds are refused once the watchdog's time has passed.
class TSilentInputMethod {
 public:
  explicit TSilentInputMethod(const std::string& Display) : dpy_(XOpenDisplay(Display.c_str())) {
    if (!dpy_ || pipe(stop_) != 0) return;
    root_ = DefaultRootWindow(dpy_);
    servers_ = XInternAtom(dpy_, "XIM_SERVERS", False);
    name_ = XInternAtom(dpy_, "@server=fcitx", False);
    xconnect_ = XInternAtom(dpy_, "_XIM_XCONNECT", False);
    window_ = XCreateSimpleWindow(dpy_, root_, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy_, name_, window_, CurrentTime);
    XChangeProperty(dpy_, root_, servers_, XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(&name_), 1);
    XSync(dpy_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TSilentInputMethod() { Leave(); }
  TSilentInputMethod(const TSilentInputMethod&) = delete;
  TSilentInputMethod& operator=(const TSilentInputMethod&) = delete;

  [[nodiscard]] bool Named() const { return thread_.joinable(); }
  [[nodiscard]] int Connects() const { return connects_; }
  [[nodiscard]] int SelectionRequests() const { return requests_; }

  // Gives up the name and leaves the list, as a server that ends does.
  void Leave() {
    if (thread_.joinable()) {
      const char one = 1;
      EXPECT_EQ(write(stop_[1], &one, 1), 1);
      thread_.join();
    }
    for (int& fd : stop_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    if (!dpy_) return;
    XSetSelectionOwner(dpy_, name_, 0, CurrentTime);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, servers_, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success && data) {
      std::vector<Atom> others;
      for (unsigned long i = 0; i < count; ++i)
        if (reinterpret_cast<const Atom*>(data)[i] != name_) others.push_back(reinterpret_cast<const Atom*>(data)[i]);
      XFree(data);
      XChangeProperty(dpy_, root_, servers_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(others.data()),
                      static_cast<int>(others.size()));
    }
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }

 private:
  void Serve() {
    using clock = std::chrono::steady_clock;
    std::vector<XSelectionRequestEvent> held;
    auto refuseFrom = clock::time_point::max();
    for (;;) {
      while (XPending(dpy_) > 0) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == ClientMessage && e.xclient.message_type == xconnect_) ++connects_;
        if (e.type != SelectionRequest) continue;
        ++requests_;
        held.push_back(e.xselectionrequest);
        if (refuseFrom == clock::time_point::max()) refuseFrom = clock::now() + test_wait::kWatchdog;
      }
      if (!held.empty() && clock::now() >= refuseFrom) Refuse(held);
      const int wait = held.empty() ? -1
                                    : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           refuseFrom - clock::now()).count()) + 1;
      pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      poll(fds, 2, wait);
      if (fds[1].revents) return;
    }
  }
  void Refuse(std::vector<XSelectionRequestEvent>& Held) {
    for (const XSelectionRequestEvent& q : Held) {
      XEvent no{};
      no.xselection.type = SelectionNotify;
      no.xselection.requestor = q.requestor;
      no.xselection.selection = q.selection;
      no.xselection.target = q.target;
      no.xselection.property = 0;
      no.xselection.time = q.time;
      XSendEvent(dpy_, q.requestor, False, NoEventMask, &no);
    }
    XFlush(dpy_);
    Held.clear();
  }

  XDisplay* dpy_;
  Window root_ = 0, window_ = 0;
  Atom servers_ = 0, name_ = 0, xconnect_ = 0;
  int stop_[2] = {-1, -1};
  std::atomic<int> connects_{0}, requests_{0};
  std::thread thread_;
};

// Set by the thread timer of the test that checks the window's thread still handles messages.
std::atomic<bool> g_timer_handled{false};

// Where a field's caret stands on the screen: its x, and the top and height of its line.
TRect CaretOnScreen(TCustomEdit* Field) {
  TRect format;
  SendMessage(Field->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Field->Font()->Handle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  const TPoint at = Field->ClientToScreen(TPoint{Field->CaretX(), format.Top});
  return Bounds(at.X, at.Y, 1, tm.tmHeight);
}

class InputMethodOnXTest : public main_window::MainWindowWorld {
 protected:
  // Runs Act with the process's display on a private X server where fcitx5 serves XIM, the
  // display's input method being fcitx5; skips where fcitx5 cannot run. SilentAtStart: as the
  // display opens, fcitx5 does not run and `silent` holds its name, answering nothing.
  void WithInputMethod(const std::function<void()>& Act, bool SilentAtStart = false) {
    if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
    test_x_server::TPrivateXServer server(1280, 1024);
    if (server.Name().empty()) SKIP_OR_FAIL_UNDER_CI() << "Xvfb could not be started";
    name = server.Name();
    probe = XOpenDisplay(name.c_str());
    ASSERT_NE(probe, nullptr);
    test_input_method::TInputMethodServer server_method;
    method = &server_method;
    if (const std::string why = method->Start(name, probe); !why.empty()) {
      XCloseDisplay(probe);
      SKIP_OR_FAIL_UNDER_CI() << why;
    }
    std::optional<TSilentInputMethod> named;
    if (SilentAtStart) {
      method->Stop();
      silent = &named.emplace(name);
      ASSERT_TRUE(silent->Named());
    }
    const char* before = std::getenv("XMODIFIERS");
    const std::string modifiers = before ? before : "";
    ::setenv("XMODIFIERS", test_input_method::kModifiers, 1);
    auto opened = TX11Display::Open(name.c_str());
    if (before) ::setenv("XMODIFIERS", modifiers.c_str(), 1);
    else ::unsetenv("XMODIFIERS");
    ASSERT_NE(opened, nullptr);
    x11 = opened.get();
    std::unique_ptr<TDisplay> previous = SetDisplay(std::move(opened));
    SetThreadEventSource(x11);
    if (SilentAtStart) {
      EXPECT_EQ(silent->SelectionRequests(), 0) << "opening the display waited for the silent server's answer";
      EXPECT_GE(silent->Connects(), 1) << "the silent server was not asked";
      EXPECT_TRUE(x11->HasInputMethod()) << "the built-in method stands in";
      EXPECT_FALSE(x11->InputMethodFollowsCaret());
    } else {
      EXPECT_TRUE(x11->InputMethodFollowsCaret()) << "fcitx5 offers over-the-spot input";
    }
    Act();
    Close();
    SetThreadEventSource(nullptr);
    SetDisplay(std::move(previous));
    x11 = nullptr;
    method->Stop();
    method = nullptr;
    silent = nullptr;
    XCloseDisplay(probe);
    probe = nullptr;
  }

  template <typename F>
  static bool PumpUntil(F&& Condition) {
    return test_wait::PollUntil(Condition, [] { Pump(); });
  }
  void Run(std::vector<std::string> Args) {
    EXPECT_EQ(test_programs::RunOn(name, std::move(Args)), 0) << "xdotool failed";
    x11->Sync();
    Pump();
  }
  // True once the server's keyboard focus is in Form's window (keys typed now reach it).
  bool KeyboardIn(TCustomForm* Form) {
    return PumpUntil([&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(probe, &focus, &revert);
      return focus != 0 && focus == static_cast<Window>(x11->TopLevelWindow(Form->Handle()));
    });
  }

  // The events the display's connection asks of the root window.
  long RootEvents() const {
    auto* connection = static_cast<XDisplay*>(x11->Connection());
    XWindowAttributes root{};
    return XGetWindowAttributes(connection, DefaultRootWindow(connection), &root) ? root.your_event_mask : 0;
  }

  // Types "nihao" into the focused Field at the end of its text, checks that the candidate
  // window opens within a line of the caret, then chooses the first candidate (Space), which
  // must arrive in the field.
  void TypeChineseAt(TCustomEdit* Field, TCustomForm* Form) {
    ASSERT_TRUE(PumpUntil([&] { return Field->Focused(); }));
    ASSERT_TRUE(KeyboardIn(Form));
    Run({"xdotool", "key", "End"});
    const std::string before = Field->Text();
    Run({"xdotool", "type", "--delay", "1", "nihao"});
    ASSERT_TRUE(PumpUntil([&] { return !test_input_method::CandidateWindow(probe).IsEmpty(); }))
        << "fcitx5 showed no candidates";
    const TRect candidates = test_input_method::CandidateWindow(probe);
    const TRect caret = CaretOnScreen(Field);
    const int line = caret.Height();
    std::ostringstream figures;
    figures << "caret at (" << caret.Left << ", " << caret.Top << ") - (" << caret.Right << ", " << caret.Bottom
            << "), candidates at (" << candidates.Left << ", " << candidates.Top << ") " << candidates.Width() << " x "
            << candidates.Height();
    EXPECT_LE(std::abs(candidates.Left - caret.Left), line) << figures.str();
    EXPECT_GE(candidates.Top, caret.Top) << figures.str();
    EXPECT_LE(candidates.Top, caret.Bottom + line) << figures.str();
    Run({"xdotool", "key", "space"});
    EXPECT_TRUE(PumpUntil([&] { return Field->Text() == before + "你好"; })) << Field->Text();
  }

  // Runs Show, which shows a modal dialog of class Form and returns once it is closed: when the
  // dialog is the active form, Act runs on it once, and then the dialog is cancelled.
  template <class Form>
  void OnModal(const std::function<void()>& Show, const std::function<void(Form*)>& Act) {
    TModalWaker waker(std::chrono::milliseconds(50));
    waker.Wake(main->Handle());
    bool acted = false;
    Application()->OnIdle = [&](TObject*, bool& Done) {
      Done = true;
      auto* form = dynamic_cast<Form*>(Screen()->ActiveForm());
      if (!form || acted) return;
      acted = true;
      Act(form);
      form->SetModalResult(mrCancel);
    };
    Show();
    Application()->OnIdle = nullptr;
    waker.Stop();
    Pump();
    EXPECT_TRUE(acted) << "the dialog never became the active form";
  }

  // Shows the main window with one row and types Chinese in each of the three fields: the
  // row's rename editor, the open dialog's file-name box and the folder picker's path field.
  void TypeInEachField() {
    TDialogsAddingFirst real;
    setup.Dialogs = &real;
    StartWithFolders();
    real.Files.push_back((clips / "clip.mp4").string());
    fs::copy_file(fixtures::Container("av.mp4"), real.Files.back());
    ASSERT_EQ(ShowAndAdd(), 1);
    if (BeforeTyping) BeforeTyping();
    if (HasFatalFailure()) return;
    {
      SCOPED_TRACE("the job list's rename editor");
      main->SelectRow(0);
      main->vlSkinButton21Click();
      TypeChineseAt(main->edt, main);
      Run({"xdotool", "key", "Escape"});
      // The key comes back from the method in its own time: the editor is closed by it before
      // a dialog could take it.
      EXPECT_TRUE(PumpUntil([&] { return !main->edt->Visible(); }));
    }
    {
      SCOPED_TRACE("the open dialog's file-name box");
      OnModal<TvlOpenDlgForm>([&] { main->btnAddClick(); },
                              [&](TvlOpenDlgForm* form) {
                                form->FileNameEdit->SetFocus();
                                // The box moves with the dialog's bottom while it has the caret.
                                const int top = form->FileNameEdit->ClientToScreen(TPoint{0, 0}).Y;
                                form->SetBounds(form->Left(), form->Top(), form->Width() + 80, form->Height() + 60);
                                Pump();
                                ASSERT_EQ(form->FileNameEdit->ClientToScreen(TPoint{0, 0}).Y, top + 60);
                                TypeChineseAt(form->FileNameEdit, form);
                              });
    }
    {
      SCOPED_TRACE("the folder picker's path field");
      OnModal<TvlSelDirDlgForm>([&] { main->vlSkinButton5Click(); },
                                [&](TvlSelDirDlgForm* form) {
                                  form->DirEdit->SetFocus();
                                  TypeChineseAt(form->DirEdit, form);
                                });
    }
  }

  std::string name;
  XDisplay* probe = nullptr;
  TX11Display* x11 = nullptr;
  test_input_method::TInputMethodServer* method = nullptr;
  TSilentInputMethod* silent = nullptr;
  // Runs once the main window is shown and active, before the first field is typed in.
  std::function<void()> BeforeTyping;
};

TEST_F(InputMethodOnXTest, CandidatesOpenAtTheCaretOfEachField) {
  WithInputMethod([&] { TypeInEachField(); });
}

// fcitx5 ends and starts again under the shown main window: the display notices the method
// go, finds it again when it is back, and Chinese arrives again in the main window's rename
// editor (a window shown before the restart) and in the two dialogs' boxes (windows made after).
// Meanwhile a server of its name that does not answer yet (fcitx5 names itself before it reads
// requests) holds nothing up: the window's thread goes on handling its messages, asks that
// server again a moment later, and never waits for its answer.
TEST_F(InputMethodOnXTest, ChineseArrivesAgainAfterTheMethodRestarts) {
  WithInputMethod([&] {
    BeforeTyping = [&] {
      method->Stop();
      ASSERT_TRUE(PumpUntil([&] { return !x11->HasInputMethod(); })) << "the method's end was not noticed";
      {
        SCOPED_TRACE("a server of the method's name that does not answer");
        TSilentInputMethod waiting(name);
        ASSERT_TRUE(waiting.Named());
        ASSERT_TRUE(PumpUntil([&] { return waiting.Connects() >= 1 || waiting.SelectionRequests() > 0; }))
            << "the silent server was not asked";
        ASSERT_EQ(waiting.SelectionRequests(), 0) << "the window's thread waited for the silent server's answer";
        g_timer_handled = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { g_timer_handled = true; });
        EXPECT_TRUE(PumpUntil([] { return g_timer_handled.load(); })) << "the window's thread handles no message";
        KillTimer(nullptr, timer);
        EXPECT_TRUE(PumpUntil([&] { return waiting.Connects() >= 2; })) << "the silent server was not asked again";
        EXPECT_EQ(waiting.SelectionRequests(), 0) << "the method was opened before its server answered";
        EXPECT_FALSE(x11->HasInputMethod());
        EXPECT_EQ(RootEvents() & (StructureNotifyMask | PropertyChangeMask), StructureNotifyMask | PropertyChangeMask)
            << "the tray's events of the root and the watch's";
      }
      ASSERT_EQ(method->Start(name, probe), "");
      ASSERT_TRUE(PumpUntil([&] { return x11->HasInputMethod(); })) << "the method was not found again";
      EXPECT_TRUE(x11->InputMethodFollowsCaret());
      EXPECT_EQ(RootEvents() & (StructureNotifyMask | PropertyChangeMask), StructureNotifyMask)
          << "the tray still hears of trays that start; the watch is over";
    };
    TypeInEachField();
  });
}

// The method named at the start is listed but does not answer yet: the display opens without
// waiting for it, the built-in method standing in, and once fcitx5 serves under that name its
// method replaces the stand-in in the shown main window and serves the windows made later.
TEST_F(InputMethodOnXTest, ChineseArrivesOnceAMethodSilentAtTheStartServes) {
  WithInputMethod(
      [&] {
        BeforeTyping = [&] {
          silent->Leave();
          ASSERT_EQ(method->Start(name, probe), "");
          ASSERT_TRUE(PumpUntil([&] { return x11->InputMethodFollowsCaret(); })) << "the method was not found";
        };
        TypeInEachField();
      },
      true);
}

}  // namespace
