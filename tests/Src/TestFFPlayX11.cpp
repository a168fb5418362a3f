// The player on a real X server (Xvfb in the test run; skipped without $DISPLAY): a clip played
// paused into a child window of a form puts the clip's picture into that window, read back from
// the server; a paused player hears its own window's news from the server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "MediaFixtures.h"
#include "PlayerTestSupport.h"
#include "Src/FFPlay.h"
#include "Src/FFUtils.h"
#include "Src/FFmpegLoader.h"
#include "Src/libsdl.h"
#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"
#include "platform/core/Thread.h"
#include "platform/windowing/Window.h"
#include "platform/x11/X11Display.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/SetupMissing.h"

#define Region X11Region
#define Display XDisplay
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <SDL/SDL_syswm.h>
#undef Region
#undef Display

#if defined(__SANITIZE_ADDRESS__)
// SDL 1.2's X11 driver keeps the graphics context it made on the play thread past SDL_Quit, out
// of our reach; this program does without the leak check (the same playback paths are
// leak-checked with SDL's dummy driver in the other player tests).
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "detect_leaks=0";
}
#endif

namespace {

LRESULT FormProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hWnd, Msg, wParam, lParam); }

using playertest::WaitUntil;

TEST(PlayerOnX11, PlaysTheClipIntoAHostChildWindow) {
  if (!std::getenv("DISPLAY")) SKIP_OR_FAIL_UNDER_CI() << "no X server";
  auto opened = TX11Display::Open();
  if (!opened) SKIP_OR_FAIL_UNDER_CI() << "the X server does not answer";
  static const int holder = 0;
  ASSERT_TRUE(FFLoader().Load(PlayerLibraries, &holder)) << FFLoader().LastErrMsg();
  TX11Display* x = opened.get();
  auto* dpy = static_cast<XDisplay*>(x->Connection());
  std::unique_ptr<TDisplay> headless = SetDisplay(std::move(opened));
  SetThreadEventSource(x);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);

  WNDCLASS cls{};
  cls.lpfnWndProc = FormProc;
  cls.lpszClassName = "PlayerX11Form";
  RegisterClass(&cls);
  HWND form = CreateWindowEx(0, "PlayerX11Form", "form", WS_POPUP | WS_VISIBLE, 100, 80, 240, 180, nullptr, nullptr,
                             nullptr, nullptr);
  HWND host = CreateWindowEx(0, "PlayerX11Form", "host", WS_CHILD | WS_VISIBLE, 40, 30, 160, 120, form, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  PumpPendingMessages();

  const std::string file = fixtures::Mp4();
  {
    TFFPlayer player(nullptr);
    bool paused = false;
    player.OnState = [&](TObject*, TPlayState AState) { paused = paused || AState == TPlayState::psPause; };
    ASSERT_TRUE(player.Open(file, host, true)) << player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return paused; }));
    const auto native = static_cast<Window>(x->NativeChildWindow(host));
    ASSERT_NE(native, 0u);

    // The shown picture and the server's pixels of the host window, until they agree (the
    // picture may still change right after the pause is reported). The watchdog only ends a wait
    // that a fault makes endless; a loaded machine merely takes more looks.
    double best = 1e9;
    const auto watchdog = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (best >= 6.0 && std::chrono::steady_clock::now() < watchdog) {
      WaitUntil([] { return false; }, 100);
      int64_t pts = -1;
      player.CurrentFrame(pts);
      const int index = static_cast<int>((pts + 20000) / 40000);
      const std::string reference = fixtures::DecodedBGR(file, index + 1);
      if (pts < 0 || reference.size() != size_t(160 * 120 * 3) * (index + 1)) continue;
      const auto* expected = reinterpret_cast<const uint8_t*>(reference.data()) + size_t(160 * 120 * 3) * index;
      x->Sync();
      XImage* image = XGetImage(dpy, native, 0, 0, 160, 120, AllPlanes, ZPixmap);
      if (!image) continue;
      // SDL's own YUV conversion leaves the studio range as it is (black 16, white 235).
      auto studio = [](int AValue) { return 16 + AValue * 219 / 255; };
      long long difference = 0;
      for (int y = 0; y < 120; ++y)
        for (int px = 0; px < 160; ++px) {
          const unsigned long v = XGetPixel(image, px, y);
          const uint8_t* want = expected + (y * 160 + px) * 3;  // B, G, R
          difference += std::abs(int(v & 0xFF) - studio(want[0])) + std::abs(int((v >> 8) & 0xFF) - studio(want[1])) +
                        std::abs(int((v >> 16) & 0xFF) - studio(want[2]));
        }
      XDestroyImage(image);
      best = std::min(best, double(difference) / (160 * 120 * 3));
    }
    EXPECT_LT(best, 6.0) << "mean difference per channel between the window and the decoded picture";
    player.Stop(true);
  }
  DestroyWindow(form);
  SetThreadEventSource(nullptr);
  SetDisplay(std::move(headless));
  ::unsetenv("SDL_VIDEODRIVER");
}

// A paused player sleeps until something happens; the window manager's close request for SDL's
// own window comes over the X server, with nothing pushed by the player, and still ends the
// playback.
TEST(PlayerOnX11, APausedPlayerHearsItsWindowClosed) {
  if (!std::getenv("DISPLAY")) SKIP_OR_FAIL_UNDER_CI() << "no X server";
  XDisplay* dpy = XOpenDisplay(nullptr);
  if (!dpy) SKIP_OR_FAIL_UNDER_CI() << "the X server does not answer";
  static const int holder = 0;
  ASSERT_TRUE(FFLoader().Load(PlayerLibraries, &holder)) << FFLoader().LastErrMsg();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  {
    TFFPlayer player(nullptr);
    bool paused = false, stopped = false;
    player.OnState = [&](TObject*, TPlayState AState) {
      paused = paused || AState == TPlayState::psPause;
      stopped = stopped || AState == TPlayState::psStop;
    };
    ASSERT_TRUE(player.Open(fixtures::Mp4(), nullptr, true)) << player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return paused; }));
    ASSERT_TRUE(playertest::WaitUntilThePlayThreadSleeps());
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    ASSERT_EQ(sdl::SDL_GetWMInfo(&info), 1) << "SDL's X11 driver is in use";
    ASSERT_NE(info.info.x11.wmwindow, 0u);
    // What a window manager sends when the user closes the window.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = info.info.x11.wmwindow;
    close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, info.info.x11.wmwindow, False, NoEventMask, &close);
    XFlush(dpy);
    EXPECT_TRUE(WaitUntil([&] { return stopped; })) << "the playback ends without a push";
    player.Stop(true);
  }
  XCloseDisplay(dpy);
  ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
