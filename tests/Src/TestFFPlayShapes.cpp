// Pictures of extreme shapes (a column two pixels wide, a single pixel, a line two pixels high,
// a tall column of odd width) through every place that shows them: the player in the preview
// panel's area, in a window of its own and that window resized to areas a pixel or two across,
// and a conversion's live preview window. Each shape runs in a process of its own, which a fault
// (a division by zero inside the display library) ends: the failure shows the child's error
// output, whose last line names the place it was showing the picture in.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../platform/FormFixture.h"
#include "../platform/Watchdog.h"
#include "FFmpegTestSupport.h"
#include "MediaFixtures.h"
#include "PlayerTestSupport.h"
#include "Src/FFPlay.h"
#include "Src/FFmpegLoader.h"
#include "Src/Previewer.h"
#include "Src/libsdl.h"
#include "tests/support/PumpMessages.h"

namespace {

struct TShape {
  int Width, Height;
  const char* Codec;  // H.264 codes even sizes only
};

const TShape Shapes[] = {
    {2, 240, "libx264"}, {1, 1, "mpeg4"}, {4000, 2, "libx264"}, {2, 4000, "libx264"}, {3, 5000, "mpeg4"},
};

std::string ShapeName(const TShape& AShape) {
  return std::to_string(AShape.Width) + "x" + std::to_string(AShape.Height);
}

void PrintTo(const TShape& AShape, std::ostream* AOut) { *AOut << ShapeName(AShape) << " " << AShape.Codec; }

std::string ShapeClip(const TShape& AShape) {
  return fixtures::Make("shape-" + ShapeName(AShape) + ".mp4",
                        "-f lavfi -i testsrc=size=" + ShapeName(AShape) + ":rate=25:duration=0.2 -c:v " +
                            AShape.Codec + " -pix_fmt yuv420p -f mp4");
}

// What a child found wrong, one line each, and where it is now (on the error output, so that a
// fault shows the place as the last line).
class TFindings {
 public:
  void At(const std::string& APlace) {
    place_ = APlace;
    std::fprintf(stderr, "showing it in %s\n", APlace.c_str());
  }
  void Add(const std::string& AText) { text_ += place_ + ": " + AText + "\n"; }
  [[noreturn]] void Exit() const {
    std::fputs(text_.c_str(), stderr);
    std::fflush(stderr);
    ::_exit(text_.empty() ? 0 : 1);
  }

 private:
  std::string place_, text_;
};

// The display library's overlay display, watched: SDL divides by the rectangle's sizes (a zero
// width faults) and skips a zero height, so a rectangle less than two pixels across is a picture
// lost or a fault to come.
struct TDisplayWatch {
  static inline decltype(sdl::SDL_DisplayYUVOverlay) Real = nullptr;
  static inline std::atomic<int> Thin{0};
  static int Display(SDL_Overlay* AOverlay, SDL_Rect* ARect) {
    if (ARect->w < 2 || ARect->h < 2) ++Thin;
    return Real(AOverlay, ARect);
  }
  static void Install() {
    Real = sdl::SDL_DisplayYUVOverlay;
    sdl::SDL_DisplayYUVOverlay = &Display;
  }
  // Tells of thin rectangles handed over since the last look.
  static void Look(TFindings& AFindings) {
    if (const int thin = Thin.exchange(0))
      AFindings.Add(std::to_string(thin) + " pictures were shown in a rectangle less than 2 pixels across");
  }
};

// The player with SDL's dummy drivers, counting the pictures it hands to the display.
struct TShownPlayer {
  TFFPlayer Player{nullptr};
  std::atomic<int> Shown{0};
  std::atomic<bool> Paused{false}, Ended{false};
  TShownPlayer() {
    Player.Probe.Picture = [this](const uint8_t*, int, int, int, double) { ++Shown; };
    Player.OnState = [this](TObject*, TPlayState AState) {
      Paused = Paused || AState == TPlayState::psPause;
      Ended = Ended || AState == TPlayState::psEnd;
    };
  }
};

// The player in an area of AWidth x AHeight (the preview panel's), opened paused on its first
// picture (a paused player shows it however late it comes) and played to its end (where late
// pictures may be left out).
void PlayInArea(const std::string& AClip, int AWidth, int AHeight, TFindings& AFindings) {
  TShownPlayer p;
  p.Player.SetScreenWidth(AWidth);
  p.Player.SetScreenHeight(AHeight);
  if (!p.Player.Open(AClip, 0, true)) return AFindings.Add("not opened: " + p.Player.LastErrMsg());
  if (!playertest::WaitUntil([&] { return p.Paused && p.Shown > 0; })) AFindings.Add("the paused picture was not shown");
  p.Player.Resume();
  if (!playertest::WaitUntil([&] { return p.Ended.load(); })) AFindings.Add("never played to its end");
  p.Player.Stop(true);
  TDisplayWatch::Look(AFindings);
}

using playertest::PushResize;

// The player in a window of its own, sized after the picture, paused on its first picture; the
// window is then resized down to areas a pixel or two across (where nothing needs to be drawn)
// and back to an ordinary one, where the paused picture is drawn again.
void ShowInOwnWindow(const std::string& AClip, TFindings& AFindings) {
  TShownPlayer p;
  if (!p.Player.Open(AClip, 0, true)) return AFindings.Add("not opened: " + p.Player.LastErrMsg());
  if (!playertest::WaitUntil([&] { return p.Paused && p.Shown > 0; }))
    return AFindings.Add("the paused picture was not shown");
  const int before = p.Shown;
  for (const auto& [w, h] : {std::pair{1, 1}, {1, 124}, {200, 1}, {2, 2}, {3, 7}, {5000, 3}, {3, 3000}, {160, 120}})
    PushResize(w, h);
  if (!playertest::WaitUntil([&] { return p.Shown > before; }))
    AFindings.Add("the picture was not drawn again in the resized window");
  p.Player.Stop(true);
  TDisplayWatch::Look(AFindings);
}

// A conversion's live preview: the pictures the engine encodes, made into bitmaps for the preview,
// go to a preview window as the engine's own previewer hands them over (which it frees with the
// run's resources, before the queued picture could be looked at here).
void ShowInLivePreview(const std::string& AClip, const std::filesystem::path& AFolder, TFindings& AFindings) {
  auto engine = enginetest::NewEngine();
  const std::string refused = enginetest::ErrorOf([&] {
    engine->OptInputFile(AClip);
    engine->ParseOption("vcodec", "rawvideo");
    engine->OptOutputFile((AFolder / "out.nut").string());
  });
  if (!refused.empty()) return AFindings.Add("not set up: " + refused);
  TPreviewer previewer;
  engine->PreviewInterval = 0;  // every picture
  engine->SetPostHooks(TPostHooks{TPostHook::phBitmap});
  engine->OnPreviewBitmap = [&](TObject*, TBitmap* ABitmap, int AFrameNumber, int64_t APts) {
    (void)previewer.PaintFrame(ABitmap, AFrameNumber, APts);
  };
  engine->StartConvert(false);
  if (!engine->Finished() || !engine->FatalMessage().empty())
    AFindings.Add("the conversion failed: " + engine->FatalMessage());
  // The picture reaches the window by a call queued to this (the GUI) thread, and is painted.
  if (!playertest::WaitUntil([&] { return previewer.Form() && previewer.Form()->Visible(); }))
    return AFindings.Add("no preview window shows the picture");
  previewer.Form()->Repaint();
  PumpPendingMessages();
}

class PictureShapes : public FormWorld, public ::testing::WithParamInterface<TShape> {
 protected:
  void SetUp() override {
    FormWorld::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child that starts afresh: no threads copied
    clip = ShapeClip(GetParam());  // here, in the test's own process, for the child to find
  }
  std::string clip;
};

TEST_P(PictureShapes, AreShownOrLeftOutEverywhereWithoutAFault) {
  const auto child = [this] {
    TWatchdog watchdog("a picture of " + ShapeName(GetParam()) + " shown everywhere", 300000);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // in the child only, before the player starts SDL
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    static const int holder = 0;
    TFindings findings;
    if (!FFLoader().Load(ConverterLibraries, &holder) || !FFLoader().Load(PlayerLibraries, &holder)) {
      findings.Add(FFLoader().LastErrMsg());
      findings.Exit();
    }
    TDisplayWatch::Install();
    findings.At("the preview panel's area");
    PlayInArea(clip, 200, 124, findings);
    findings.At("a window of its own, resized");
    ShowInOwnWindow(clip, findings);
    findings.At("the live preview of a conversion");
    const std::filesystem::path folder = fixtures::ScratchFolder("picture-shapes");
    ShowInLivePreview(clip, folder, findings);
    std::filesystem::remove_all(folder);
    findings.Exit();
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Extreme, PictureShapes, ::testing::ValuesIn(Shapes),
                         [](const ::testing::TestParamInfo<TShape>& AInfo) {
                           return "Shape" + ShapeName(AInfo.param);
                         });

}  // namespace
