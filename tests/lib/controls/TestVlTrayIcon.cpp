// The notification-area icon on the headless display's fake tray: single and double clicks, the
// icon back after the tray restarts, the popup menu, the icon cycle, balloons, and the
// application hidden to the tray by the form skinner and brought back.

#include "lib/controls/vlTrayIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/forms/Velmora.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/Clock.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Icon.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Screen.h"
#include "tests/lib/ClockedFormWorld.h"

namespace {

class TrayIconTest : public ClockedFormWorld {
 protected:
  void SetUp() override {
    ClockedFormWorld::SetUp();
    // The fake tray is started and the loop run before any test adds an icon, so the icons the
    // tests create have a running tray to register with.
    display->Tray().Start();
    Run();
  }
  void TearDown() override {
    // The forms go first, with Run to process what freeing them posts, while the fake tray is
    // still running; only then is the tray stopped.
    forms.clear();
    Run();
    display->Tray().Stop();
    ClockedFormWorld::TearDown();
  }

  // The main form, skinned, at (100, 80), 300 x 200, shown, with a tray icon owned by it.
  void MakeMainForm() {
    auto* f = CreateForm<TForm>(nullptr);
    f->SetBoundsRect(TRect{100, 80, 400, 280});
    forms.emplace_back(f);
    app.SetMainForm(f);
    // The skinner and the tray icon are both created with the form as their owner, and the fixture
    // keeps them only as plain pointers. The four handlers append to log, so each test can check
    // the exact order of mouse events.
    skinner = new TvlVelmora(f);
    tray = new TvlTrayIcon(f);
    tray->OnClick = [this](TObject*) { log.push_back("click"); };
    tray->OnDblClick = [this](TObject*) { log.push_back("double"); };
    tray->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
    tray->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    f->Show();
    // The icon is made visible after the form is shown, so it is already in the fake tray when the
    // tests start.
    tray->SetIconVisible(true);  // made in code: nothing streamed in, no Loaded
    Run();
  }
  // Scans the fake tray's icon list for an entry whose window is the tray icon's handle. Stopping
  // the tray empties that list.
  bool Shown() const {
    for (const auto& i : display->Tray().Icons())
      if (i.hwnd == tray->Handle()) return true;
    return false;
  }
  // Sends one press-and-release of the chosen button to icon id 1 through the fake tray, then runs
  // the loop so the icon's messages are handled.
  void Click(UINT Down = WM_LBUTTONDOWN) {
    display->Tray().Click(tray->Handle(), 1, Down);
    Run();
  }

  TvlVelmora* skinner = nullptr;
  TvlTrayIcon* tray = nullptr;
  std::vector<std::string> log;
};

TEST_F(TrayIconTest, ASingleClickIsReportedAfterTheDoubleClickTimeADoubleClickOnlyAsSuch) {
  MakeMainForm();
  ASSERT_TRUE(Shown());
  // A first click logs only down and up. The click itself is held back until the double-click time
  // has passed without a second press.
  Click();
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  Wait(static_cast<int>(GetDoubleClickTime()) + 10);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));

  log.clear();
  // The second press inside the double-click time is reported as "double" instead of "down", and
  // no single click follows the wait.
  Click();
  Click();
  Wait(static_cast<int>(GetDoubleClickTime()) + 10);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "double", "up"}));

  // A release after the double-click time reports the click at once.
  log.clear();
  // The press and the release are sent separately, with the wait between them. The release then
  // comes after the double-click time, so "click" is logged before "up".
  display->Tray().Mouse(tray->Handle(), 1, WM_LBUTTONDOWN);
  Run();
  Wait(static_cast<int>(GetDoubleClickTime()) + 10);
  display->Tray().Mouse(tray->Handle(), 1, WM_LBUTTONUP);
  Run();
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click", "up"}));

  // Disabled, the icon reports nothing and opens nothing.
  log.clear();
  // With the icon disabled, neither button adds to the log, and the right button opens no menu
  // level.
  tray->Enabled = false;
  Click();
  Click(WM_RBUTTONDOWN);
  Wait(static_cast<int>(GetDoubleClickTime()) + 10);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(skinner->MenuChain()->LevelCount(), 0);
}

TEST_F(TrayIconTest, TheIconComesBackWhenTheTrayRestarts) {
  MakeMainForm();
  ASSERT_TRUE(Shown());
  // Stopping the tray drops every icon. When the tray starts again, the visible icon registers
  // itself anew once the loop runs.
  display->Tray().Stop();
  EXPECT_FALSE(Shown());
  display->Tray().Start();
  Run();
  EXPECT_TRUE(Shown());
  // A hidden icon stays away.
  tray->SetIconVisible(false);
  display->Tray().Stop();
  display->Tray().Start();
  Run();
  EXPECT_FALSE(Shown());
}

TEST_F(TrayIconTest, TheRightButtonOpensTheSkinnedMenuAndADoubleClickRunsItsDefaultItem) {
  MakeMainForm();
  // A one-item skinned popup menu whose item is the default. Its handler logs "default", so the
  // double click below can be told apart from it.
  auto* menu = new TvlSkinPopupMenu(skinner->Form());
  auto* open = new TMenuItem(menu);
  open->SetCaption("显示主窗口");
  open->SetDefault(true);
  open->OnClick = [this](TObject*) { log.push_back("default"); };
  menu->Items()->Add(open);
  tray->SetPopupMenu(menu);
  // The right button opens the popup through the skinner's menu chain, one level whose first entry
  // is the menu item.
  Click(WM_RBUTTONDOWN);
  ASSERT_EQ(skinner->MenuChain()->LevelCount(), 1);
  EXPECT_EQ(skinner->MenuChain()->Level(0)->ItemList[0]->MenuItem(), open);
  // The menu is closed and the loop drained before the double-click part, so the log holds only
  // that part.
  skinner->MenuChain()->Hide();
  Run();
  log.clear();
  Click();
  Click();
  // The default item runs right after OnDblClick, between "double" and the final "up".
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "double", "default", "up"}));
}

TEST_F(TrayIconTest, CyclingIconsReportsTheNextIndex) {
  MakeMainForm();
  TImageList icons(nullptr);
  icons.SetWidth(16);
  icons.SetHeight(16);
  // Three solid 16 x 16 images in red, green and blue give the icon list three entries, indexes 0
  // to 2.
  for (TColor c : {clRed, clGreen, clBlue}) {
    TBitmap b;
    b.SetWidth(16);
    b.SetHeight(16);
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(TRect{0, 0, 16, 16});
    icons.Add(&b, nullptr);
  }
  std::vector<int> next;
  tray->OnCycle = [&](TObject*, int Next) { next.push_back(Next); };
  tray->SetIconList(&icons);
  // With a 100 ms timer, the 400 ms wait gives four ticks. Starting from index 0, the ticks go
  // 0→1, 1→2, 2→0 and 0→1, so OnCycle reports 1, 2, 0, 1 and the index ends at 1.
  tray->SetAnimateTimerInterval(100);
  tray->SetCycleIcons(true);
  Wait(400);
  EXPECT_EQ(next, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(tray->IconIndex(), 1);
  tray->SetCycleIcons(false);
  tray->SetIconIndex(7);  // past the end: the last image
  EXPECT_EQ(tray->IconIndex(), 2);
  // The list is detached before the local image list goes out of scope at the end of the test.
  tray->SetIconList(nullptr);
}

TEST_F(TrayIconTest, BalloonTextsAreCutToTheirFields) {
  MakeMainForm();
  // A 70-byte title and 300 characters of three UTF-8 bytes each. The title is cut to 63 bytes and
  // the text to 255 characters, which is 765 bytes.
  const std::string title(70, 'T');
  std::string text;
  for (int i = 0; i < 300; ++i) text += "转";
  EXPECT_TRUE(tray->ShowBalloonHint(title, text, TvlBalloonHintIcon::vlbitWarning));
  EXPECT_NE(detail::TrayBalloonWindow(tray->Handle(), 1), nullptr);
  // While the balloon is showing, the stored flags are still only message, icon and tip.
  EXPECT_EQ(tray->IconData().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(tray->IconData().szInfoTitle, std::string(63, 'T'));
  EXPECT_EQ(tray->IconData().szInfo.size(), 255u * 3);
  EXPECT_EQ(tray->IconData().dwInfoFlags, NIIF_WARNING);
  EXPECT_TRUE(tray->HideBalloonHint());
  EXPECT_EQ(detail::TrayBalloonWindow(tray->Handle(), 1), nullptr);
  // A 200-character tip is cut to 127.
  tray->SetHint(std::string(200, 'h'));
  EXPECT_EQ(tray->IconData().szTip.size(), 127u);
}

TEST_F(TrayIconTest, TheApplicationHidesToTheTrayAndComesBack) {
  MakeMainForm();
  // OnDblClick is cleared first, so the check below shows that SetTrayIcon installs its own
  // handler. SetTrayIcon also takes the icon out of the tray and gives it the skinner's tray menu.
  tray->OnDblClick = nullptr;
  skinner->SetTrayIcon(tray);
  EXPECT_FALSE(Shown()) << "the icon shows only while minimized to the tray";
  EXPECT_EQ(tray->PopupMenu(), skinner->SysTrayMenu());
  ASSERT_TRUE(tray->OnDblClick) << "a double click restores by default";
  TCustomForm* form = skinner->Form();

  // Minimizing to the tray hides the form, shows the icon and sets the form's Tag to -10000.
  skinner->MinimizeToTray();
  Run();
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Tag, -10000);

  // A double click on the icon brings the form back in its normal state; the icon goes.
  Click();
  Click();
  Run();
  EXPECT_TRUE(form->Visible());
  EXPECT_NE(form->WindowState(), TWindowState::wsMinimized);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(form->Tag, 0) << "the form skinner took the tray's mark off";
  EXPECT_FALSE(app.Minimized());
}

TEST_F(TrayIconTest, WithoutATrayTheApplicationOnlyMinimizes) {
  MakeMainForm();
  skinner->SetTrayIcon(tray);
  // With the tray stopped before minimizing, the form stays visible and the application is only
  // minimized, without the tray's Tag value.
  display->Tray().Stop();
  Run();
  skinner->MinimizeToTray();
  Run();
  EXPECT_TRUE(skinner->Form()->Visible()) << "a hidden form could never be reached again";
  EXPECT_TRUE(app.Minimized());
  EXPECT_NE(skinner->Form()->Tag, -10000);
  // Once a tray starts the icon shows, and the restore menu item brings the form back.
  display->Tray().Start();
  Run();
  EXPECT_TRUE(Shown());
  // RestoreFromTray undoes the plain minimize and takes the icon away again.
  skinner->RestoreFromTray();
  Run();
  EXPECT_FALSE(app.Minimized());
  EXPECT_FALSE(Shown());
}

TEST_F(TrayIconTest, MinimizedOnStartShowsTheIconInsteadOfTheMainForm) {
  MakeMainForm();
  // The icon is hidden and MinimizeToTray cleared, so both effects checked below can only come
  // from Loaded with MinimizedOnStart set.
  tray->SetIconVisible(false);
  tray->MinimizeToTray = false;
  tray->MinimizedOnStart = true;
  tray->Loaded();
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(tray->MinimizeToTray);
  EXPECT_FALSE(app.ShowMainForm);
}

// The bitmap is a fuchsia field with a navy square over pixels 4 to 11 in both directions. The
// icon's pixels are four bytes each, with alpha at offset 3.
TEST_F(TrayIconTest, ABitmapBecomesASixteenPixelIconWithItsMaskColourClear) {
  MakeMainForm();
  TBitmap b;
  b.SetPixelFormat(TPixelFormat::pf24bit);
  b.SetWidth(16);
  b.SetHeight(16);
  b.Canvas()->Brush()->SetColor(clFuchsia);
  b.Canvas()->FillRect(TRect{0, 0, 16, 16});
  b.Canvas()->Brush()->SetColor(clNavy);
  b.Canvas()->FillRect(TRect{4, 4, 12, 12});
  TIcon icon;
  ASSERT_TRUE(tray->BitmapToIcon(&b, &icon, clFuchsia));
  ASSERT_EQ(icon.Width(), 16);
  ASSERT_EQ(icon.Height(), 16);
  const auto& px = icon.Pixels();
  EXPECT_EQ(px[3], 0) << "the mask colour is transparent";
  // Pixel (8, 8) lies inside the navy square: (8*16+8)*4+3 is byte 547, its alpha, which is
  // expected to be opaque.
  EXPECT_EQ(px[(8 * 16 + 8) * 4 + 3], 255);
  tray->SetIcon(&icon);
  EXPECT_NE(tray->IconData().hIcon, nullptr);
}

}  // namespace
