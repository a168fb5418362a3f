// The converter's windows on a managed desktop: a private X server with a window manager
// (openbox) and real input (xdotool), where the manager decides which window has the keyboard and
// where a window goes. A message box listing many files fits the screen; Escape with the open
// dialog's view menu open closes the menu alone; names typed in quotes in the open dialog add
// those files, or the box names the one that is not there. Each case skips when Xvfb, openbox or
// xdotool is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/SkinnedDialogs.h"
#include "app/Unit1.h"
#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsMenuButton.h"
#include "lib/dialogs/vlMessages.h"
#include "lib/dialogs/vlSkinOpenDialog.h"
#include "lib/dialogs/vlSkinShellListView.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "tests/PollUntil.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/support/ModalWaker.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/WindowManager.h"

namespace {

using namespace main_window;
using skinned_test_form::Pump;

// The program's dialogs; the folder picker answers Folder at once (it is not what is tried here).
class TDesktopDialogs : public TSkinnedDialogs {
 public:
  bool SelectFolder(TFolderDialogState& Dialog) override {
    Dialog.Directory = Folder;
    return !Folder.empty();
  }
  std::string Folder;
};

class DesktopOnXTest : public MainWindowWorld {
 protected:
  void SetUp() override {
    if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
    MainWindowWorld::SetUp();
    setup.Dialogs = &boxes;
  }

  // Runs Act with the main window shown on a private X server of Width x Height under openbox.
  void OnManagedDesktop(const std::function<void()>& Act, int Width = 1024, int Height = 768) {
    test_x_server::OnXWithWindowManager(
        [&](TX11Display* X11, const std::string& Server) {
          x11 = X11;
          server = Server;
          StartWithFolders();
          boxes.SetSkinData(main->vlSkinData1);
          main->Show();
          ASSERT_TRUE(Until([&] { return main->Active(); })) << "the manager gives the window the keyboard";
          Act();
          Close();
          x11 = nullptr;
        },
        Width, Height);
  }

  // xdotool with Args on the test's server; false when it failed.
  bool Do(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "xdotool");
    const bool ran = test_programs::RunOn(server, std::move(Args)) == 0;
    EXPECT_TRUE(ran) << "xdotool failed";
    x11->Sync();
    return ran;
  }
  bool ClickOn(const TControl* Control) {
    const TPoint at = Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2});
    return Do({"mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "1"});
  }
  bool Key(const std::string& Keys) { return Do({"key", "--delay", "1", Keys}); }
  bool Type(const std::string& Text) { return Do({"type", "--delay", "1", "--", Text}); }
  // Pumps the queue (the server's events come in through it) until Condition holds.
  bool Until(const std::function<bool()>& Condition) {
    return test_wait::PollUntil(Condition, [this] {
      x11->Sync();
      Pump();
    });
  }
  // Lets the server and the queue run dry.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      x11->Sync();
      Pump();
    }
  }

  // A step of a script: it runs once a window for which Is holds is the active form.
  struct TStep {
    std::function<bool(TCustomForm*)> Is;
    std::function<void(TCustomForm*)> Act;
  };
  template <typename Form>
  static std::function<bool(TCustomForm*)> Of() {
    return [](TCustomForm* F) { return dynamic_cast<Form*>(F) != nullptr; };
  }
  // Runs Command, which opens modal windows and returns once they are closed, while the steps
  // answer them in order, each when its window has become the active form. False when a step
  // never came (the window it waited for was closed at the deadline).
  bool Script(const std::function<void()>& Command, std::vector<TStep> Steps) {
    TModalWaker waker(std::chrono::milliseconds(50));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t next = 0;
    bool late = false;
    Application()->OnIdle = [&](TObject*, bool& Done) {
      Done = true;
      TCustomForm* active = Screen()->ActiveForm();
      if (!active || active == main || active->ModalResult() != mrNone) return;
      waker.Wake(active->Handle());
      if (std::chrono::steady_clock::now() > deadline) {
        late = true;
        active->SetModalResult(mrCancel);
      } else if (next < Steps.size() && Steps[next].Is(active)) {
        Steps[next++].Act(active);
      }
    };
    Command();
    Application()->OnIdle = nullptr;
    waker.Stop();
    Pump();
    return !late && next == Steps.size();
  }

  // The form's window as the server has it, in root coordinates.
  [[nodiscard]] TRect OnServer(TCustomForm* Form) const {
    return test_x_server::ReadWindow(x11, x11->TopLevelWindow(Form->Handle())).Bounds;
  }

  TDesktopDialogs boxes;
  TX11Display* x11 = nullptr;
  std::string server;
};

// A folder add that refuses 87 files on a 1024 x 768 screen: the box names the first files and
// counts the others, and the whole box (its caption and 确定 included) is on the screen. A text
// taller than any screen is cut to what fits and ends in "…".
TEST_F(DesktopOnXTest, ABoxListingManyFilesFitsTheScreen) {
  OnManagedDesktop([&] {
    const fs::path notes = root / "notes";
    fs::create_directories(notes);
    for (int i = 0; i < 87; ++i) std::ofstream(notes / ("第" + std::to_string(i) + "个说明.txt")) << "not a video";
    boxes.Folder = notes.string();
    const auto look = [&](std::string& Text, TRect& Box, TRect& Button) {
      return TStep{Of<TvlMessageForm>(), [&](TCustomForm* Form) {
                     auto* box = static_cast<TvlMessageForm*>(Form);
                     Settle();
                     Text = box->Message->Caption();
                     Box = OnServer(box);
                     const auto* ok = dynamic_cast<TControl*>(box->FindComponent("OK"));
                     if (ok) {
                       const TPoint from = ok->ClientToScreen(TPoint{0, 0});
                       Button = TRect{from.X, from.Y, from.X + ok->Width(), from.Y + ok->Height()};
                     }
                     Key("Return");
                   }};
    };
    // The whole of a rectangle lies on the 1024 x 768 screen.
    const auto onScreen = [](const TRect& R) { return R.Left >= 0 && R.Top >= 0 && R.Right <= 1024 && R.Bottom <= 768; };
    std::string text;
    TRect box, button;
    ASSERT_TRUE(Script(
        [&] {
          main->Button12Click();  // 添加整个目录
          WaitForAdd();
        },
        {look(text, box, button)}));
    EXPECT_TRUE(text.starts_with("在该目录没有发现可以用的视频或音频文件！\n\n以下 87 个文件没有添加到列表：\n")) << text;
    EXPECT_NE(text.find("\n另有 77 个文件…\n"), std::string::npos) << text;
    EXPECT_NE(text.find("请选择可以播放的视频或音频文件。"), std::string::npos) << "the advice still comes";
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_TRUE(onScreen(box)) << box.Left << "," << box.Top << " " << box.Width() << "x" << box.Height();
    EXPECT_LE(button.Bottom, box.Bottom);
    EXPECT_EQ(main->Jobs().Count(), 0);

    std::string lines;
    for (int i = 1; i <= 150; ++i) lines += "第 " + std::to_string(i) + " 行\n";
    lines += "最后一行";
    ASSERT_TRUE(Script([&] { boxes.ShowMessage(lines, kApplicationTitle, TMsgDlgType::mtWarning); },
                       {look(text, box, button)}));
    EXPECT_TRUE(text.starts_with("第 1 行\n第 2 行\n")) << text;
    EXPECT_TRUE(text.ends_with("行\n…")) << "cut after a whole line";
    EXPECT_LT(text.size(), lines.size());
    EXPECT_TRUE(onScreen(box)) << box.Left << "," << box.Top << " " << box.Width() << "x" << box.Height();
    EXPECT_LE(button.Bottom, box.Bottom);
  });
}

// Escape with the open dialog's view menu open closes the menu and leaves the dialog open (the
// key's character once reached the name box and pressed 取消 as well); the next Escape closes
// the dialog.
TEST_F(DesktopOnXTest, EscapeInTheOpenDialogsViewMenuClosesTheMenuAlone) {
  OnManagedDesktop([&] {
    // The steps run from the dialog's own loop (which gives the menu its keys), each once the
    // keys and clicks of the one before have been handled.
    TvlOpenDlgForm* dialog = nullptr;
    bool escaped = false, stayed = false;
    const auto menuShowing = [&] { return dialog && dialog->StylePopupMenu->Showing(); };
    EXPECT_TRUE(Script([&] { main->btnAddClick(); },  // 添加一个文件
                       {{Of<TvlOpenDlgForm>(),
                         [&](TCustomForm* Form) {
                           dialog = static_cast<TvlOpenDlgForm*>(Form);
                           // The name box has the keyboard before the menu opens: the click
                           // lands only once the manager has placed and focused the dialog.
                           ASSERT_TRUE(Until([&] { return dialog->Active(); }));
                           ClickOn(dialog->FileNameEdit);
                           ASSERT_TRUE(Until([&] { return dialog->FileNameEdit->Focused(); }));
                           ClickOn(dialog->StyleToolButton);
                         }},
                        {[&](TCustomForm*) { return menuShowing(); },
                         [&](TCustomForm*) { escaped = Key("Escape"); }},
                        {[&](TCustomForm* Form) { return Form == dialog && !menuShowing(); },
                         [&](TCustomForm*) {
                           stayed = true;
                           Key("Escape");
                         }}}))
        << "the menu opened, closed and the dialog stayed";
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(stayed) << "Escape closed the menu alone";
    EXPECT_EQ(main->Jobs().Count(), 0);
  });
}

// Names typed in quotes in the open dialog's name box: a name that is not there is named in the
// box, and the dialog stays; names that are all there are added, each a row.
TEST_F(DesktopOnXTest, NamesTypedInQuotesAreAddedOrTheMissingOneIsNamed) {
  OnManagedDesktop([&] {
    for (const char* name : {"a.mp4", "b clip.avi"}) fs::copy_file(fixtures::Container("av.mp4"), clips / name);
    main->OpenDialog2.InitialDir = clips.string();
    std::string told;
    const auto typeNames = [&](const std::string& Names) {
      return [&, Names](TCustomForm* Form) {
        auto* dialog = static_cast<TvlOpenDlgForm*>(Form);
        ASSERT_TRUE(ClickOn(dialog->FileNameEdit));
        ASSERT_TRUE(Until([&] { return dialog->FileNameEdit->Focused(); }));
        Key("ctrl+a");
        Type(Names);
        ASSERT_TRUE(Until([&] { return dialog->FileNameEdit->Text() == Names; }));
        Key("Return");
      };
    };
    ASSERT_TRUE(Script(
        [&] {
          main->Button8Click();  // 添加多个文件
          WaitForAdd();
        },
        {{Of<TvlOpenDlgForm>(), typeNames(R"("a.mp4" "gone.avi")")},
         {Of<TvlMessageForm>(),
          [&](TCustomForm* Form) {
            told = static_cast<TvlMessageForm*>(Form)->Message->Caption();
            Key("Return");
          }},
         {Of<TvlOpenDlgForm>(), typeNames(R"( "a.mp4"  "b clip.avi" )")}}));
    EXPECT_TRUE(told.starts_with("找不到文件“gone.avi”")) << told;
    ASSERT_EQ(main->Jobs().Count(), 2);
    std::vector<std::string> added{main->Jobs().Row(0).Caption, main->Jobs().Row(1).Caption};
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{(clips / "a.mp4").string(), (clips / "b clip.avi").string()}));
  });
}

}  // namespace
