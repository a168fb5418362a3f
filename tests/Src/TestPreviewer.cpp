#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform/FormFixture.h"
#include "../platform/Watchdog.h"
#include "ConvexaTestSupport.h"
#include "PictureDiscs.h"
#include "tests/PollUntil.h"
#include "Src/FFMediaUtils.h"
#include "Src/Previewer.h"
#include "tests/support/ImageCompare.h"

namespace {

// A 24-bit picture of AColor; with AQuarterColor its top-left quarter has that colour instead.
std::unique_ptr<TBitmap> Picture(int AWidth, int AHeight, COLORREF AColor, COLORREF AQuarterColor = CLR_INVALID) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetSize(AWidth, AHeight);
  for (int y = 0; y < AHeight; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < AWidth; ++x) {
      const COLORREF c = AQuarterColor != CLR_INVALID && x < AWidth / 2 && y < AHeight / 2 ? AQuarterColor : AColor;
      row[x * 3] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
  }
  return bitmap;
}

TRect WindowRect(const TForm* AForm) {
  TRect r;
  GetWindowRect(const_cast<TForm*>(AForm)->Handle(), &r);
  return r;
}

// The screen of FormWorld, pumped through the application's loop (its message hooks see every
// message, as in the running program).
class PreviewWindow : public FormWorld {
 protected:
  void PumpApp() { app.ProcessMessages(); }

  TScreenShot Shot() {
    PumpApp();
    return TScreenShot(*display, RGB(1, 2, 3));
  }

  // Presses at AFrom on the screen, moves by ADelta and lets go, then runs the loop.
  void Drag(TPoint AFrom, TPoint ADelta) {
    const TPoint to{AFrom.X + ADelta.X, AFrom.Y + ADelta.Y};
    display->MouseMove(AFrom);
    display->MouseDown(AFrom);
    display->MouseMove(to);
    display->MouseUp(to);
    PumpApp();
  }

  // The screen's pixels between the window's top edge and its client area.
  std::vector<uint32_t> CaptionPixels(TForm* AForm) {
    PumpApp();
    const auto shot = display->Screenshot(RGB(1, 2, 3));
    const TRect window = WindowRect(AForm);
    std::vector<uint32_t> pixels;
    for (int y = window.Top; y < AForm->ClientToScreen({0, 0}).Y; ++y)
      for (int x = window.Left; x < window.Right; ++x) pixels.push_back(shot->PixelAt(x, y));
    return pixels;
  }

  static TPoint ClientCentre(const TForm* AForm) {
    return AForm->ClientToScreen({AForm->ClientWidth() / 2, AForm->ClientHeight() / 2});
  }
};

TEST_F(PreviewWindow, FirstPictureSizesTheWindowAndLaterOnesDrawAtTheTopLeft) {
  TPreviewer previewer;
  EXPECT_EQ(previewer.Form(), nullptr) << "no window before the first picture";
  EXPECT_TRUE(previewer.PaintFrame(Picture(320, 240, RGB(200, 40, 40)).get(), 1, 1500000));
  TForm* form = previewer.Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 240);
  EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsToolWindow);
  EXPECT_EQ(form->FormStyle(), TFormStyle::fsNormal) << "owned by the main window, not above every program";
  EXPECT_EQ(form->BorderIcons(), TBorderIcons{TBorderIcon::biSystemMenu});
  const TRect window = WindowRect(form);
  EXPECT_EQ(window.Left, (800 - window.Width()) / 2) << "centred on the 800 x 560 work area";
  EXPECT_EQ(window.Top, (560 - window.Height()) / 2);
  const TPoint origin = form->ClientToScreen({0, 0});
  {
    const TScreenShot shot = Shot();
    EXPECT_EQ(shot.At(origin), RGB(200, 40, 40));
    EXPECT_EQ(shot.At({origin.X + 319, origin.Y + 239}), RGB(200, 40, 40));
  }

  // Twice the size: the top-left quarter fills the window, which keeps its size.
  EXPECT_TRUE(previewer.PaintFrame(Picture(640, 480, RGB(30, 30, 220), RGB(20, 180, 60)).get(), 2, 1540000));
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 240);
  EXPECT_EQ(WindowRect(form), window);
  const TScreenShot shot = Shot();
  for (TPoint p : {TPoint{0, 0}, TPoint{160, 120}, TPoint{319, 239}}) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
    EXPECT_EQ(shot.At({origin.X + p.X, origin.Y + p.Y}), RGB(20, 180, 60));
  }
  // For a look at the window.
  const auto screen = display->Screenshot(RGB(90, 110, 130));
  SaveSurfacePng(testing::TempDir() + "preview-window.png", screen->Row(0), screen->Width(), screen->Height(),
                 static_cast<int>(screen->Stride()), false);
}

// A picture whose pixels are not square (a 16:9 PAL frame of 360 x 288 stores 64:45 pixels) is
// shown at its shape: the window is as wide as the picture is shown, and the picture is widened
// to fill it.
TEST_F(PreviewWindow, APictureOfWidePixelsIsShownAtItsShape) {
  TPreviewer previewer;
  EXPECT_TRUE(previewer.PaintFrame(Picture(360, 288, RGB(30, 30, 220), RGB(20, 180, 60)).get(), 1, 0, 64.0 / 45));
  TForm* form = previewer.Form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ClientWidth(), 512);
  EXPECT_EQ(form->ClientHeight(), 288);
  const TPoint origin = form->ClientToScreen({0, 0});
  const TScreenShot shot = Shot();
  // The top-left quarter ends half way across the widened picture.
  EXPECT_EQ(shot.At({origin.X + 250, origin.Y + 100}), RGB(20, 180, 60));
  EXPECT_EQ(shot.At({origin.X + 262, origin.Y + 100}), RGB(30, 30, 220));
  EXPECT_EQ(shot.At({origin.X + 511, origin.Y + 287}), RGB(30, 30, 220));
}

TEST_F(PreviewWindow, CaptionShowsThePictureTime) {
  struct TCase {
    int64_t PTS;
    const char* Caption;
  };
  const TCase cases[] = {
      {0, "00:00:00.000"},
      {1500000, "00:00:01.500"},
      {int64_t{3723004} * 1000, "01:02:03.004"},
      {NoTimestamp, "N/A"},
  };
  TPreviewer previewer;
  const auto picture = Picture(160, 48, RGB(0, 0, 0));
  std::vector<uint32_t> shownBefore;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    ASSERT_TRUE(previewer.PaintFrame(picture.get(), 1, c.PTS));
    EXPECT_EQ(previewer.Form()->Caption(), c.Caption);
    // The caption on screen follows the text.
    const std::vector<uint32_t> shown = CaptionPixels(previewer.Form());
    EXPECT_NE(shown, shownBefore);
    shownBefore = shown;
  }
}

TEST_F(PreviewWindow, PressAndDragOnThePictureMovesTheWindow) {
  TPreviewer previewer;
  ASSERT_TRUE(previewer.PaintFrame(Picture(320, 240, RGB(90, 90, 90)).get(), 1, 0));
  TForm* form = previewer.Form();
  PumpApp();
  const TRect before = WindowRect(form);
  Drag(ClientCentre(form), {40, 30});
  const TRect after = WindowRect(form);
  EXPECT_EQ(after.Left, before.Left + 40);
  EXPECT_EQ(after.Top, before.Top + 30);
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(after.Height(), before.Height());
}

TEST_F(PreviewWindow, ClosedByTheUserItAnswersFalseAndNeverComesBack) {
  TPreviewer previewer;
  ASSERT_TRUE(previewer.PaintFrame(Picture(160, 120, RGB(90, 90, 90)).get(), 1, 40000));
  TForm* form = previewer.Form();
  PumpApp();
  // The close box at the right end of the caption.
  const TRect window = WindowRect(form);
  const TPoint closeBox{window.Right - 6, (window.Top + form->ClientToScreen({0, 0}).Y) / 2};
  ASSERT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(closeBox.X, closeBox.Y)), HTCLOSE);
  display->Click(closeBox);
  PumpApp();
  EXPECT_TRUE(previewer.Closed());
  EXPECT_FALSE(form->Visible());

  // Nothing is shown any more, whatever comes.
  EXPECT_FALSE(previewer.PaintFrame(Picture(160, 120, RGB(250, 250, 250)).get(), 2, 80000));
  PumpApp();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Caption(), "00:00:00.040");
  std::thread worker([&] { EXPECT_FALSE(previewer.PaintFrame(Picture(16, 16, RGB(1, 1, 1)).get(), 3, 120000)); });
  worker.join();
  PumpApp();
  EXPECT_FALSE(form->Visible());
}

TEST_F(PreviewWindow, WorkerPicturesNeverWaitForTheGuiAndTheNewestIsShown) {
  TWatchdog watchdog("pictures from a worker while the GUI thread does not pump");
  TPreviewer previewer;
  const auto picture = Picture(96, 64, RGB(10, 10, 10));
  const auto newest = Picture(96, 64, RGB(230, 120, 0));
  std::thread worker([&] {
    for (int i = 1; i < 20; ++i) EXPECT_TRUE(previewer.PaintFrame(picture.get(), i, i * 40000));
    EXPECT_TRUE(previewer.PaintFrame(newest.get(), 20, 800000));
    // The previewer has its own copies: the engine may reuse its bitmap at once.
    newest->SetSize(8, 8);
  });
  worker.join();  // the GUI thread has not served anything yet
  EXPECT_EQ(previewer.Form(), nullptr);
  PumpApp();
  ASSERT_NE(previewer.Form(), nullptr);
  EXPECT_EQ(previewer.Form()->Caption(), "00:00:00.800");
  EXPECT_EQ(previewer.Form()->ClientWidth(), 96);
  EXPECT_EQ(Shot().At(previewer.Form()->ClientToScreen({95, 63})), RGB(230, 120, 0));
}

TEST_F(PreviewWindow, FreedOnAWorkerTheWindowGoesOnTheGuiThreadAndPendingPicturesAreDropped) {
  TWatchdog watchdog("previewers freed on a worker");
  auto shown = std::make_unique<TPreviewer>();
  ASSERT_TRUE(shown->PaintFrame(Picture(64, 48, RGB(90, 90, 90)).get(), 1, 0));
  const HWND shownWindow = shown->Form()->Handle();
  std::thread worker([&] {
    shown.reset();
    // A picture handed over and not shown when its previewer goes is never shown.
    auto pending = std::make_unique<TPreviewer>();
    EXPECT_TRUE(pending->PaintFrame(Picture(64, 48, RGB(90, 90, 90)).get(), 1, 0));
    pending.reset();
  });
  worker.join();
  EXPECT_TRUE(IsWindow(shownWindow)) << "a window is freed on the GUI thread only";
  const size_t windows = detail::LiveWindowCount();
  PumpApp();
  EXPECT_FALSE(IsWindow(shownWindow));
  EXPECT_EQ(detail::LiveWindowCount(), windows - 1) << "no window was made for the dropped picture";
}

bool Overlaps(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
bool Inside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}
std::string Text(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + " " + std::to_string(R.Width()) + "x" +
         std::to_string(R.Height());
}

// Where the window of a conversion's preview goes: inside the work area, off the main window
// where a strip beside it takes a useful picture, scaled down keeping the aspect when the picture
// is larger than the room.
TEST(PreviewPlacement, FitsTheWorkAreaAndKeepsOffTheMainWindow) {
  const TRect work{0, 0, 1280, 1000};
  const TSize frame{6, 25};
  const struct {
    const char* name;
    TSize picture;
    TRect owner;
    std::vector<TRect> open;
    TRect window;
    double scale;
  } cases[] = {
      {"no main window, small picture: centred, as large as the picture", {320, 240}, {}, {},
       Bounds(477, 367, 326, 265), 1.0},
      {"1080p without a main window: the work area, aspect kept", {1920, 1080}, {}, {}, Bounds(0, 129, 1280, 742),
       1274.0 / 1920},
      {"1080p beside a main window at the left: the strip right of it, from its top", {1920, 1080},
       Bounds(0, 100, 700, 600), {}, Bounds(700, 0, 580, 348), 574.0 / 1920},
      {"the second preview goes under the first in the same strip", {1920, 1080}, Bounds(0, 100, 700, 600),
       {Bounds(700, 0, 580, 348)}, Bounds(700, 348, 580, 348), 574.0 / 1920},
      {"a main window filling the screen: the far corner, half the work area at most", {1920, 1080},
       Bounds(0, 0, 1280, 1000), {}, Bounds(640, 618, 640, 382), 634.0 / 1920},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPreviewPlacement place = PlacePreview(c.picture, frame, work, c.owner, TRect{}, c.open);
    EXPECT_NEAR(place.Scale, c.scale, 0.001);
    EXPECT_LE(place.Scale, 1.0);
    const TRect& w = place.Window;
    EXPECT_EQ(w, c.window) << Text(w);
    EXPECT_TRUE(Inside(w, work)) << "inside the work area";
    if (c.owner.Width() < work.Width()) {
      EXPECT_FALSE(Overlaps(w, c.owner)) << "off the main window";
    }
  }
}

// Four conversions' previews at once: each placed with the ones open before, none covers another
// nor the main window's commands (its tool bar), wherever the main window was moved: at the top
// left with room beside it, in the middle of a small screen with none (the previews then lie on
// the main window, below its commands), at the bottom right.
TEST(PreviewPlacement, FourPreviewsTileAndKeepTheOwnersCommandsClear) {
  const TSize frame{6, 25};
  const struct {
    const char* name;
    TRect work;
    TRect owner;
    TSize picture;
    bool offOwner;  // room enough beside the owner for all four
  } cases[] = {
      {"owner at the top left of a large screen", {0, 0, 1280, 1024}, Bounds(0, 0, 809, 570), {320, 240}, true},
      {"owner in the middle of a small screen", {0, 0, 1024, 768}, Bounds(107, 99, 809, 570), {320, 240}, false},
      {"owner at the bottom right", {0, 0, 1280, 1000}, Bounds(471, 430, 809, 570), {320, 240}, true},
      {"owner moved near the top, 1080p pictures", {0, 0, 1280, 1024}, Bounds(300, 40, 809, 570), {1920, 1080},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool bar: under the caption and the menu bar, the owner's whole width.
    const TRect commands{c.owner.Left, c.owner.Top + 47, c.owner.Right, c.owner.Top + 106};
    std::vector<TRect> open;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const TPreviewPlacement place = PlacePreview(c.picture, frame, c.work, c.owner, commands, open);
      const TRect& w = place.Window;
      EXPECT_TRUE(Inside(w, c.work)) << Text(w);
      EXPECT_FALSE(Overlaps(w, commands)) << Text(w) << " covers the commands " << Text(commands);
      if (c.offOwner) {
        EXPECT_FALSE(Overlaps(w, c.owner)) << Text(w);
      }
      for (const TRect& before : open) EXPECT_FALSE(Overlaps(w, before)) << Text(w) << " covers " << Text(before);
      EXPECT_GE(w.Width() - frame.cx, std::min(160, c.picture.cx)) << "a picture of use";
      open.push_back(w);
    }
  }
}

// With a main window the preview window is owned by it (the desktop keeps it above that window
// only) and a picture larger than the room is shown scaled down.
TEST_F(PreviewWindow, OwnedByTheMainWindowAndLargePicturesScaledDown) {
  TForm* main = MakeForm(Bounds(0, 0, 300, 560), clWhite);
  main->Show();
  app.SetMainForm(main);
  {
    TPreviewer previewer;
    ASSERT_TRUE(previewer.PaintFrame(Picture(1920, 1080, RGB(200, 40, 40), RGB(20, 180, 60)).get(), 1, 0));
    TForm* form = previewer.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), main->Handle());
    const TRect window = WindowRect(form);
    EXPECT_GE(window.Left, 300) << "right of the main window";
    EXPECT_LE(window.Right, 800);
    EXPECT_LT(form->ClientWidth(), 1920);
    EXPECT_NEAR(static_cast<double>(form->ClientWidth()) / form->ClientHeight(), 1920.0 / 1080, 0.02);
    const TPoint origin = form->ClientToScreen({0, 0});
    const TScreenShot shot = Shot();
    EXPECT_EQ(shot.At({origin.X + 2, origin.Y + 2}), RGB(20, 180, 60)) << "the top-left quarter, scaled";
    EXPECT_EQ(shot.At({origin.X + form->ClientWidth() - 3, origin.Y + form->ClientHeight() - 3}), RGB(200, 40, 40));
  }
  app.SetMainForm(nullptr);
}

// Four conversions' previews with the main window moved to the middle of the screen, where no
// strip beside it has room: the windows tile off each other and off the commands the main window
// names, lying on its lower part. Once the main window is moved under them, those that cover its
// commands move off them.
TEST_F(PreviewWindow, FourPreviewsKeepTheMainWindowsCommandsClear) {
  TForm* main = MakeForm(Bounds(150, 100, 500, 360), clWhite);
  main->Show();
  app.SetMainForm(main);
  // A tool bar under the main window's top.
  const auto commands = [main] {
    const TRect at = main->BoundsRect();
    return TRect{at.Left, at.Top + 30, at.Right, at.Top + 70};
  };
  TPreviewer::SetOwnerCommands(commands);
  const auto expectClear = [&](const std::vector<std::unique_ptr<TPreviewer>>& APreviewers) {
    std::vector<TRect> shown;
    for (const auto& previewer : APreviewers) {
      const TRect window = WindowRect(previewer->Form());
      EXPECT_FALSE(Overlaps(window, commands())) << Text(window);
      for (const TRect& before : shown) EXPECT_FALSE(Overlaps(window, before)) << Text(window) << " on " << Text(before);
      shown.push_back(window);
    }
    // What the user sees at the commands: the main window, no preview.
    const TScreenShot shot = Shot();
    const TRect area = commands();
    for (int x = area.Left; x < area.Right; x += 7)
      for (int y = area.Top; y < area.Bottom; y += 5) ASSERT_EQ(shot.At({x, y}), RGB(255, 255, 255)) << x << "," << y;
  };
  {
    std::vector<std::unique_ptr<TPreviewer>> previewers;
    for (int i = 0; i < 4; ++i) {
      previewers.push_back(std::make_unique<TPreviewer>());
      ASSERT_TRUE(previewers.back()->PaintFrame(Picture(200, 150, RGB(90, 90, 90)).get(), 1, 0));
      PumpApp();
      EXPECT_EQ(GetWindow(previewers.back()->Form()->Handle(), GW_OWNER), main->Handle());
    }
    {
      SCOPED_TRACE("opened");
      expectClear(previewers);
    }
    // The user moves the main window so that its tool bar lies under the last preview.
    const TRect last = WindowRect(previewers.back()->Form());
    main->SetBounds(300, last.Top - 40, 500, 360);
    ASSERT_TRUE(Overlaps(last, commands())) << "the tool bar is under the preview";
    ASSERT_LE(main->BoundsRect().Bottom, 600) << "on the screen";
    TPreviewer::OwnerMoved();
    PumpApp();
    {
      SCOPED_TRACE("after the main window moved");
      expectClear(previewers);
    }
  }
  TPreviewer::SetOwnerCommands(nullptr);
  app.SetMainForm(nullptr);
}

// Previewers of engines that run side by side end in any order; each takes only its own hook out
// of the application's chain.
TEST_F(PreviewWindow, PreviewersFreedInEitherOrderLeaveTheHookChainWhole) {
  for (const bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "freed in the order made" : "freed in reverse order");
    int outsiderCalls = 0;
    const int outsiderKey = 0;
    app.AddMessageHook([&](MSG&, bool&) { ++outsiderCalls; }, &outsiderKey);
    auto first = std::make_unique<TPreviewer>();
    auto second = std::make_unique<TPreviewer>();
    ASSERT_TRUE(first->PaintFrame(Picture(200, 150, RGB(90, 90, 90)).get(), 1, 0));
    ASSERT_TRUE(second->PaintFrame(Picture(100, 80, RGB(90, 90, 90)).get(), 1, 0));
    PumpApp();

    std::unique_ptr<TPreviewer>& gone = firstGoesFirst ? first : second;
    std::unique_ptr<TPreviewer>& kept = firstGoesFirst ? second : first;
    gone.reset();
    TForm* form = kept->Form();
    const TRect before = WindowRect(form);
    outsiderCalls = 0;
    Drag(ClientCentre(form), {-25, 15});
    EXPECT_EQ(WindowRect(form).Left, before.Left - 25) << "the other previewer still drags";
    EXPECT_EQ(WindowRect(form).Top, before.Top + 15);

    kept.reset();
    display->Click({5, 5});
    PumpApp();
    EXPECT_GT(outsiderCalls, 0) << "the hook made before the previewers still sees messages";
    EXPECT_TRUE(app.HasMessageHook(&outsiderKey));
    app.RemoveMessageHook(&outsiderKey);
  }
}

// A real conversion with the component's preview on: its pictures reach the window while it
// runs, and the user's close switches that task's preview off for the rest of the run.
class PreviewConversion : public PreviewWindow {
 protected:
  void SetUp() override {
    PreviewWindow::SetUp();
    enginetest::LoadLibraries();
    folder = fixtures::ScratchFolder("previewer");
    convexa = std::make_unique<convexatest::TTestConvexa>(nullptr);
    convexa->OnTerminate = [this](TObject*, const TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex == 0) finished = AInfo.Finished;
      ++records;
    };
  }
  void TearDown() override {
    convexa.reset();
    PumpApp();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    PreviewWindow::TearDown();
  }

  // Runs the application's loop until ACondition holds (false when the watchdog's time is up).
  template <typename F>
  bool PumpUntil(F&& ACondition) {
    return test_wait::PollUntil(ACondition, [this] { PumpApp(); });
  }

  // The preview window on the screen, nullptr when none is shown.
  static TCustomForm* ShownPreview() {
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* form = Screen()->Forms(i);
      if (form->Visible() && form->BorderStyle() == TFormBorderStyle::bsToolWindow) return form;
    }
    return nullptr;
  }

  std::filesystem::path folder;
  std::unique_ptr<convexatest::TTestConvexa> convexa;
  std::atomic<int> records{0};
  std::atomic<bool> finished{false};
};

TEST_F(PreviewConversion, ShowsTheRunningConversionAndClosingSwitchesItsPreviewOff) {
  TWatchdog watchdog("conversion with its preview window", 60000);
  const std::string clip = fixtures::Make(
      "preview-blue.mkv", "-f lavfi -i color=c=0x2050C0:size=160x120:rate=25:duration=3 -c:v mpeg4 -q:v 2 -f matroska");
  convexa->SetPreview(true);
  ASSERT_EQ(convexa->AddTask(clip), 0) << convexa->LastErrMsg();
  // The hook holds the worker after its tenth picture until the test has looked at the window.
  ASSERT_TRUE(convexa->SetOutputFile(0, (folder / "out.avi").string(), "Hook<CRLF>vcodec=mpeg4"));
  TFFmpeg* task = convexa->Task(0);
  task->PreviewInterval = 0;  // every picture
  convexa->OnCustomHook = [task](TObject*, PHookInfo AInfo) {
    AInfo->Update = false;
    if (AInfo->FrameNumber == 10) task->Pause();
  };
  convexa->Start(1);

  ASSERT_TRUE(PumpUntil([&] { return task->Paused() && ShownPreview() && ShownPreview()->Caption() != ""; }));
  TCustomForm* form = ShownPreview();
  EXPECT_EQ(form->ClientWidth(), 160);
  EXPECT_EQ(form->ClientHeight(), 120);
  EXPECT_TRUE(std::regex_match(form->Caption(), std::regex(R"(00:00:00\.\d{3})"))) << form->Caption();
  const COLORREF shown = Shot().At(form->ClientToScreen({80, 60}));
  EXPECT_NEAR(GetRValue(shown), 0x20, 8);
  EXPECT_NEAR(GetGValue(shown), 0x50, 8);
  EXPECT_NEAR(GetBValue(shown), 0xC0, 8);

  PostMessage(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpApp();
  EXPECT_EQ(ShownPreview(), nullptr);
  task->Resume();
  bool cameBack = false;
  ASSERT_TRUE(PumpUntil([&] {
    cameBack = cameBack || ShownPreview() != nullptr;
    return records == 2;
  }));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(cameBack);
  EXPECT_FALSE(task->PostHooks().Contains(TPostHook::phPreview));
  EXPECT_TRUE(convexa->Preview()) << "only the closed window's task stops previewing";
  PumpApp();
  EXPECT_EQ(Screen()->FormCount(), 0) << "the preview form is freed";
}

// A clip whose picture changes size (a phone's portrait part between landscape ones) or pixel
// shape (a TV recording switching between 4:3 and 16:9), converted with the live preview on.
struct TChangingClip {
  const char* Name;
  const std::vector<discs::TPart>* Parts;
  const char* Format;
  const char* Output;
  const char* Codec;
};
class PreviewOfAChangingClip : public PreviewConversion, public ::testing::WithParamInterface<TChangingClip> {};

// The live preview shows each part at its own shape, as the output codes it, and at the shape the
// output's frame is shown at (its pixels' shape): held in the middle of each part, the window's
// disc is round, and as large as the part fitted into the first part's 4:3 frame makes it
// (between bars where the shapes differ).
TEST_P(PreviewOfAChangingClip, ShowsEachPartAtItsShape) {
  TWatchdog watchdog("preview of a clip that changes size or shape", 120000);
  const TChangingClip& c = GetParam();
  const std::vector<discs::TPart>& parts = *c.Parts;
  const std::string clip = discs::Clip(c.Name, parts, c.Format);
  convexa->SetPreview(true);
  ASSERT_EQ(convexa->AddTask(clip), 0) << convexa->LastErrMsg();
  ASSERT_TRUE(convexa->SetOutputFile(0, (folder / c.Output).string(),
                                     std::string("Hook<CRLF>an=1<CRLF>vcodec=") + c.Codec));
  TFFmpeg* task = convexa->Task(0);
  task->PreviewInterval = 0;  // every picture
  // The hook holds the worker at the seventh picture of each part (numbered from 1) until the test
  // has looked at the window; the window then shows that picture or the one before it.
  constexpr int kHeld = 7;
  convexa->OnCustomHook = [task](TObject*, PHookInfo AInfo) {
    AInfo->Update = false;
    if (AInfo->FrameNumber % discs::kPartPictures == kHeld) task->Pause();
  };
  convexa->Start(1);
  const discs::TPart& first = parts.front();
  const double frameShape = static_cast<double>(first.Width) * first.SampleNum / first.SampleDen / first.Height;
  for (size_t part = 0; part < parts.size(); ++part) {
    SCOPED_TRACE("part " + std::to_string(part));
    // The caption is the picture's time: at least that of the picture before the held one.
    const int64_t from = (static_cast<int64_t>(part) * discs::kPartPictures + kHeld - 2) * 40000;
    const auto shownTime = [] {
      int h = 0, m = 0, sec = 0, ms = 0;
      const TCustomForm* form = ShownPreview();
      if (!form || std::sscanf(form->Caption().c_str(), "%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) return int64_t{-1};
      return ((h * 60 + m) * 60 + sec) * int64_t{1000000} + ms * 1000;
    };
    ASSERT_TRUE(PumpUntil([&] { return task->Paused() && shownTime() >= from; }));
    TCustomForm* form = ShownPreview();
    const TScreenShot shot = Shot();
    const TPoint origin = form->ClientToScreen({0, 0});
    std::string gray;
    for (int y = 0; y < form->ClientHeight(); ++y)
      for (int x = 0; x < form->ClientWidth(); ++x)
        gray += static_cast<char>(GetGValue(shot.At({origin.X + x, origin.Y + y})));
    const std::vector<discs::TDisc> disc = discs::Discs(gray, form->ClientWidth(), form->ClientHeight());
    ASSERT_EQ(disc.size(), 1u);
    SCOPED_TRACE("a disc of " + std::to_string(disc[0].Width) + " x " + std::to_string(disc[0].Height) + " in " +
                 std::to_string(form->ClientWidth()) + " x " + std::to_string(form->ClientHeight()));
    ASSERT_GT(disc[0].Height, 0);
    EXPECT_NEAR(static_cast<double>(disc[0].Width) / disc[0].Height, 1.0, 0.05) << "round";
    const double scale = static_cast<double>(form->ClientHeight()) / first.Height;
    EXPECT_NEAR(disc[0].Height, discs::ExpectedDiscHeight(parts[part], first.Height, frameShape) * scale,
                3.0 * scale + 1);
    task->Resume();
  }
  ASSERT_TRUE(PumpUntil([&] { return records == 2; }));
  EXPECT_TRUE(finished);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, PreviewOfAChangingClip,
    ::testing::Values(TChangingClip{"sizes.mkv", &discs::SizeChanges(), "matroska", "sizes.mpg", "mpeg1video"},
                      TChangingClip{"shapes.ts", &discs::ShapeChanges(), "mpegts", "shapes.mp4", "mpeg4"}),
    [](const ::testing::TestParamInfo<TChangingClip>& AInfo) {
      return AInfo.index == 0 ? std::string("ChangingSize") : std::string("ChangingPixelShape");
    });

// Switching the preview off from another thread while the worker turns a picture into a bitmap
// must leave the worker's picture converter alone.
TEST_F(PreviewConversion, SwitchingThePreviewOffMidRunLeavesTheWorkersConverterAlone) {
  TWatchdog watchdog("preview switched while converting", 60000);
  auto engine = enginetest::NewEngine();
  ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
  engine->ParseOption("an", "1");
  ASSERT_GT(engine->OptOutputFile((folder / "switched.avi").string()), 0);
  engine->PreviewInterval = 0;  // every picture is converted
  std::atomic<int> pictures{0};
  engine->OnPreviewBitmap = [&](TObject*, TBitmap* ABitmap, int, int64_t) {
    EXPECT_EQ(ABitmap->Width(), 160);
    ++pictures;
  };
  const TPostHooks both{TPostHook::phBitmap, TPostHook::phPreview};
  engine->SetPostHooks(both);
  std::atomic<bool> running{true};
  std::thread switcher([&] {
    while (running)
      for (const TPostHooks& hooks : {TPostHooks{TPostHook::phBitmap}, both}) engine->SetPostHooks(hooks);
  });
  engine->StartConvert(false);
  running = false;
  switcher.join();
  EXPECT_TRUE(engine->Finished()) << engine->FatalMessage();
  EXPECT_EQ(pictures, 50) << "every picture reached the event";
}

}  // namespace
