// The live preview window of a running conversion on an X server of the test's own: a picture
// larger than the screen gets a window scaled down to the work area with the picture's aspect,
// placed clear of the main window's 停止 and 暂停, owned by the main window (WM_TRANSIENT_FOR)
// rather than kept above everything; read back with the server's own calls, and the main
// window's 停止 still takes a real click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit5.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsCheckRadio.h"
#include "platform/controls/Forms.h"
#include "platform/x11/X11Display.h"
#include "tests/PollUntil.h"
#include "tests/Src/InputHold.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/lib/SkinnedTestForm.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SetupMissing.h"

namespace {

using skinned_test_form::Pump;
using test_x_server::TXWindowFacts;

bool RectInside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}
bool RectsOverlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
TRect ScreenRectOf(const TControl* Control) {
  const TPoint at = Control->ClientToScreen(TPoint{0, 0});
  return TRect{at.X, at.Y, at.X + Control->Width(), at.Y + Control->Height()};
}
std::string RectText(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + ")-(" + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom) + ")";
}

class PreviewWindowsOnXTest : public main_window::MainWindowWorld {
 protected:
  template <typename F>
  static bool PumpUntil(F&& Condition) {
    return test_wait::PollUntil(Condition, [] { Pump(); });
  }
  // The conversion's preview windows on show.
  static std::vector<TCustomForm*> ShownPreviews() {
    std::vector<TCustomForm*> out;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* form = Screen()->Forms(i);
      if (form->Visible() && form->BorderStyle() == TFormBorderStyle::bsToolWindow) out.push_back(form);
    }
    return out;
  }
};

TEST_F(PreviewWindowsOnXTest, AFullHDPreviewFitsTheWorkAreaBesideTheOwnersButtonsAndLetsStopThrough) {
  if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
  // Flat frames: a few kilobytes on disk, yet a picture larger than the screen.
  const std::string clip = fixtures::Make("preview-window-1080p.mp4",
                                          "-f lavfi -i color=c=0x2050C0:size=1920x1080:rate=10:duration=30 "
                                          "-c:v libx264 -preset ultrafast -qp 40 -pix_fmt yuv420p -f mp4");
  // The conversion waits at 2 s of its clip: only the click on 停止 ends it.
  convexatest::TInputHold hold;
  hold.Hold(clip, 2);
  test_x_server::OnX(
      [&](TX11Display* x11, const std::string& server) {
        StartWithFolders();
        windows.Form5->vlSkinCheckRadioBox8->SetChecked(true);  // 转换时进行实时视频预览
        ASSERT_TRUE(main->Convexa->Preview());
        dialogs.files.push_back({clip});
        ASSERT_EQ(ShowAndAdd(), 1);
        const auto click = [&](const TControl* Control) {
          const TPoint at = Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2});
          const int status = test_programs::RunOn(
              server, {"xdotool", "mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "1"});
          x11->Sync();
          Pump();
          return status;
        };

        main->N7->Click();  // 开始转换
        ASSERT_EQ(main->Conversion().State(), TConversionState::csRunning);
        ASSERT_TRUE(PumpUntil([&] {
          return hold.Waiting(clip) && !ShownPreviews().empty() && !ShownPreviews()[0]->Caption().empty();
        })) << "no preview window came up";
        // 暂停, clicked on the server: the batch holds while its windows are read back.
        ASSERT_EQ(click(main->vlSkinButton11), 0) << "xdotool could not click";
        ASSERT_TRUE(PumpUntil([&] { return main->Conversion().State() == TConversionState::csPaused; }))
            << "the click on 暂停 did not reach the main window (a window over it?)";
        x11->Sync();

        const TRect work = test_x_server::WorkArea(x11);
        const std::uintptr_t mainWindow = x11->TopLevelWindow(main->Handle());
        ASSERT_NE(mainWindow, 0u);
        const TRect buttons[] = {ScreenRectOf(main->vlSkinButton10), ScreenRectOf(main->vlSkinButton11)};
        const std::vector<TCustomForm*> previews = ShownPreviews();
        ASSERT_FALSE(previews.empty());
        for (TCustomForm* form : previews) {
          const std::uintptr_t w = x11->TopLevelWindow(form->Handle());
          ASSERT_NE(w, 0u);
          const TXWindowFacts facts = test_x_server::ReadWindow(x11, w);
          SCOPED_TRACE("preview window at " + RectText(facts.Bounds) + " in the work area " + RectText(work));
          EXPECT_EQ(facts.Bounds.Width(), form->Width()) << "the server shows the form's size";
          EXPECT_EQ(facts.Bounds.Height(), form->Height());
          EXPECT_TRUE(RectInside(facts.Bounds, work));
          EXPECT_LT(form->ClientWidth(), 1920) << "scaled down";
          EXPECT_GT(form->ClientWidth(), 0);
          EXPECT_NEAR(form->ClientWidth() * 1080.0 / 1920.0, form->ClientHeight(), 1.0) << "the picture's aspect";
          for (const TRect& button : buttons) EXPECT_FALSE(RectsOverlap(facts.Bounds, button)) << "covers " << RectText(button);
          EXPECT_EQ(std::count(facts.States.begin(), facts.States.end(), "_NET_WM_STATE_ABOVE"), 0) << "kept above every window";
          EXPECT_EQ(facts.TransientFor, mainWindow) << "owned by the main window";
        }

        // 停止, clicked on the server, reaches the main window and stops the batch.
        ASSERT_EQ(click(main->vlSkinButton10), 0);
        EXPECT_TRUE(PumpUntil([&] {
          const TConversionState s = main->Conversion().State();
          return s == TConversionState::csStopped || s == TConversionState::csEnded;
        })) << "the click on 停止 did not stop the batch";
        EXPECT_TRUE(PumpUntil([&] { return main->Conversion().State() == TConversionState::csEnded; }));
        EXPECT_EQ(main->Jobs().SubItem(0, TJobSubItem::jsProgress), "已停止");
        Close();
      },
      1280, 1024);
}

}  // namespace
