// The window tree on the headless display: geometry, creation and position messages, painting
// into the screenshot with clipping and z-order, regions, and no leaks over many windows.

#include "tests/platform/WindowFixture.h"

#include "platform/graphics/Colors.h"
#include "platform/windowing/LayeredWindow.h"
#include "platform/windowing/NonClient.h"
#include "platform/windowing/Screen.h"

namespace {

// The colours handed to Make, which paints each window with the one it is given; the screenshot
// checks compare pixels against them exactly, so they must differ from one another and from the
// value seen where no window paints.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kYellow = RGB(255, 255, 0), kGrey = RGB(128, 128, 128);

using WindowTreeTest = WindowWorld;

TEST_F(WindowTreeTest, CoordinatesFollowFramesAndNesting) {
  // A framed top-level: 4-pixel frame, 23-pixel caption.
  HWND top = Make(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, Bounds(100, 50, 300, 200));
  // WS_BORDER gives the child a one-pixel edge, so its client area starts one pixel in: the +1,+1
  // in the expected rect below.
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, Bounds(10, 20, 100, 80), top);
  HWND inner = Make(WS_CHILD | WS_VISIBLE, Bounds(5, 6, 30, 30), child);
  TRect r;
  ASSERT_TRUE(GetClientRect(top, &r));
  // The client size is the window's size less the frames on both sides and the caption: 300 - 4 -
  // 4 = 292 wide and 200 - 23 - 4 - 4 = 169 high.
  EXPECT_EQ(r, Rect(0, 0, 292, 169));
  ASSERT_TRUE(GetWindowRect(inner, &r));
  // top client at (104, 77); child at +10,+20, its client +1,+1; inner +5,+6.
  EXPECT_EQ(r, Bounds(104 + 10 + 1 + 5, 77 + 20 + 1 + 6, 30, 30));
  TPoint p{0, 0};
  // The inner window's client origin on the screen is 104+10+1+5 = 120 and 77+20+1+6 = 104;
  // mapping that point back into the top's client gives 120-104 = 16 and 104-77 = 27.
  ClientToScreen(inner, &p);
  EXPECT_EQ(p, Point(120, 104));
  ScreenToClient(top, &p);
  EXPECT_EQ(p, Point(16, 27));
  TPoint pts[2] = {{0, 0}, {3, 4}};
  // The child's client origin lies 5,6 up and to the left of inner's, so (0,0) maps to (5,6) and
  // (3,4) maps to (8,10).
  MapWindowPoints(inner, child, pts, 2);
  EXPECT_EQ(pts[0], Point(5, 6));
  EXPECT_EQ(pts[1], Point(8, 10));
  EXPECT_EQ(GetParent(inner), child);
  EXPECT_EQ(GetAncestorRoot(inner), top);
  EXPECT_TRUE(IsChild(top, inner));
  // A window counts as visible only while every ancestor is visible, and top was made without
  // WS_VISIBLE.
  EXPECT_FALSE(IsWindowVisible(inner)) << "its top-level is hidden";
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(inner));

  TRect adjusted = Rect(0, 0, 292, 169);
  // This must agree with GetClientRect above: it adds 4 + 4 to the width (292 to 300) and 4 + 23 +
  // 4 to the height (169 to 200).
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, FALSE, 0);
  EXPECT_EQ(adjusted.Width(), 300);
  EXPECT_EQ(adjusted.Height(), 200);
}

TEST_F(WindowTreeTest, CreationAndPositionMessagesComeInOrderAndTheHandlerMayChangeThePosition) {
  // spy is called with the fixture's messages, and here it edits the WINDOWPOS in place: a request
  // narrower than 50 is widened to 50, so the handler's change decides the final size.
  spy = [](HWND, UINT msg, WPARAM, LPARAM l) {
    if (msg == WM_WINDOWPOSCHANGING) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(l);
      // With SWP_NOSIZE the cx field carries no request, so only calls that really resize are
      // clamped.
      if (!(pos->flags & SWP_NOSIZE)) pos->cx = std::max(pos->cx, 50);  // a minimum width
    }
  };
  HWND h = Make(WS_POPUP, Bounds(0, 0, 60, 40));
  // MessagesOf keeps only the listed messages for h, in the order they were logged, so equality
  // checks both the presence and the order of the creation messages.
  EXPECT_EQ(MessagesOf(h, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
  // Clearing the log keeps the creation messages out of the position checks that follow.
  log.clear();
  // Asks for width 30; the spy raises it to 50 before the move is applied.
  SetWindowPos(h, nullptr, 10, 20, 30, 40, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(MessagesOf(h, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  TRect r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(10, 20, 50, 40)) << "the handler's width holds";
  auto size = std::find_if(log.begin(), log.end(), [](auto& m) { return m.msg == WM_SIZE; });
  // WM_SIZE carries the new client width in the low word of lParam, so this reports the handler's
  // 50, not the 30 that was asked for.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(size->l)), 50);
  log.clear();
  // These are exactly the current bounds, so no WM_MOVE or WM_SIZE may be sent.
  MoveWindow(h, 10, 20, 50, 40, TRUE);
  EXPECT_TRUE(MessagesOf(h, {WM_MOVE, WM_SIZE}).empty()) << "nothing changed, nothing reported";
}

TEST_F(WindowTreeTest, TreePaintsIntoTheScreenWithClippingAndZOrder) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 200, 200), nullptr, kRed);
  HWND b = Make(WS_CHILD | WS_VISIBLE, Bounds(20, 20, 100, 100), a, kGreen);
  // c spans x 60 to 260 on the screen while a ends at 200; being made after b, it lies above b.
  HWND c = Make(WS_CHILD | WS_VISIBLE, Bounds(60, 60, 200, 100), a, kBlue);  // above b, past a's edge
  HWND d = Make(WS_POPUP | WS_VISIBLE, Bounds(250, 0, 100, 100), nullptr, kYellow);
  Pump();
  struct Case {
    TPoint at;
    COLORREF want;
    const char* why;
  };
  // (199,100) falls inside both a and c, and (220,100) falls inside c's rect but outside a; the
  // value RGB(1,2,3) is the one these tests expect wherever no window paints.
  const Case before[] = {
      {{10, 10}, kRed, "parent around its children"},
      {{30, 30}, kGreen, "b alone"},
      {{70, 70}, kBlue, "c is above b"},
      {{199, 100}, kBlue, "c inside a"},
      {{220, 100}, RGB(1, 2, 3), "c clipped to a's client area"},
      {{260, 10}, kYellow, "second top-level"},
  };
  // ScreenShot is taken after Pump, so every pending WM_PAINT has already been drawn.
  const TScreenShot first = ScreenShot();
  for (const Case& k : before) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(first.At(k.at), k.want);
  }
  // b to the top of its siblings, d over a: both repaint only what was uncovered.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // d moves from x 250 to (150,150), which puts it over a's lower right corner.
  SetWindowPos(d, HWND_TOP, 150, 150, 0, 0, SWP_NOSIZE);
  Pump();
  // (70,70) is where b and c overlap, and (130,130) is inside c (60 to 260) but past b's right
  // edge at 120.
  const Case after[] = {
      {{70, 70}, kGreen, "b now above c"},
      {{130, 130}, kBlue, "c where b is not"},
      {{160, 160}, kYellow, "d above a"},
      {{260, 10}, RGB(1, 2, 3), "d left its old place"},
  };
  const TScreenShot second = ScreenShot();
  for (const Case& k : after) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(second.At(k.at), k.want);
  }
  ShowWindow(b, SW_HIDE);
  Pump();
  // Only b covered (30,30), so the parent's red shows there; (70,70) is still under c.
  EXPECT_EQ(ScreenAt({30, 30}), kRed) << "the parent repaints what a hidden child uncovers";
  EXPECT_EQ(ScreenAt({70, 70}), kBlue);
  (void)c;
}

TEST_F(WindowTreeTest, ParentWithoutClipChildrenRepaintsItsChildrenOverItself) {
  // A fresh parent and child are made for each setting and destroyed at the end of the pass, so
  // the second pass never paints over the first.
  for (bool clip : {false, true}) {
    SCOPED_TRACE(clip ? "WS_CLIPCHILDREN" : "no WS_CLIPCHILDREN");
    HWND parent = Make(WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), Bounds(0, 0, 100, 100), nullptr, kRed);
    HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 20, 20), parent, kGreen);
    Pump();
    log.clear();
    InvalidateRect(parent, nullptr, TRUE);
    Pump();
    // Without WS_CLIPCHILDREN the parent's paint covers the child's area, so the child gets one
    // WM_PAINT to draw itself again; with the flag the parent skips that area and the child gets
    // none.
    EXPECT_EQ(MessagesOf(child, {WM_PAINT}).size(), clip ? 0u : 1u);
    EXPECT_EQ(ScreenAt({15, 15}), kGreen) << "the child stays visible either way";
    DestroyWindow(parent);
  }
}

TEST_F(WindowTreeTest, PaintingTakesPartsOfTheInvalidRegionAndUpdateWindowPaintsAtOnce) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, kRed);
  Pump();
  TRect u;
  // After Pump everything has been painted, so no update region is left.
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  // Rect takes edges (left, top, right, bottom), while Bounds takes a position and a size.
  TRect a = Rect(10, 10, 20, 20), b = Rect(50, 50, 60, 70);
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // GetUpdateRect gives the bounding box of the region: the union of 10..20 and 50..60 across, and
  // 10..20 and 50..70 down, is (10,10,60,70).
  EXPECT_EQ(u, Rect(10, 10, 60, 70));
  ValidateRect(h, &a);
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // Once a is validated, only b's part remains, so the box shrinks to b exactly.
  EXPECT_EQ(u, b);
  // colours[h] is the colour the fixture paints h with; changing it shows which pixels the next
  // paint reaches.
  colours[h] = kBlue;
  log.clear();
  // UpdateWindow paints at once, with no Pump, and sends exactly one WM_PAINT.
  UpdateWindow(h);
  EXPECT_EQ(MessagesOf(h, {WM_PAINT}).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(ScreenAt({55, 55}), kBlue) << "inside the invalid part";
  EXPECT_EQ(ScreenAt({15, 15}), kRed) << "clipped out: validated before the paint";
  // WM_SETREDRAW off: invalidation is ignored until it is back on.
  SendMessage(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  // With redraw off, InvalidateRect leaves no update region at all.
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  SendMessage(h, WM_SETREDRAW, TRUE, 0);
  // RDW_UPDATENOW paints before the call returns, and the whole window was invalidated, so (15,15)
  // now turns blue.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(ScreenAt({15, 15}), kBlue);
}

TEST_F(WindowTreeTest, WindowDCsDrawOnlyOnTheVisiblePartAndPrintPaintsIntoAGivenDC) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, kRed);
  // cover takes the left half of a (x 0 to 50), while b spans 20 to 80.
  HWND cover = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 50, 100), a, kGreen);
  HWND b = Make(WS_CHILD | WS_VISIBLE, Bounds(20, 20, 60, 60), a, kBlue);
  // b was made later and would lie above cover, so cover is raised over it.
  SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  // A client DC of b draws only where b can be seen on the screen.
  HDC dc = GetDC(b);
  ASSERT_NE(dc, nullptr);
  TRect all = Rect(0, 0, 60, 60);
  HBRUSH grey = CreateSolidBrush(kGrey);
  FillRect(dc, &all, grey);
  // ReleaseDC answers 1 when the DC was released.
  EXPECT_EQ(ReleaseDC(b, dc), 1);
  // (40,40) is inside b but under cover, so the grey fill is clipped there; (60,40) is b alone.
  EXPECT_EQ(ScreenAt({40, 40}), kGreen) << "under the sibling above";
  EXPECT_EQ(ScreenAt({60, 40}), kGrey);
  EXPECT_EQ(detail::OutstandingWindowDCs(), 0u);

  // The whole tree painted into a memory DC through WM_PRINT.
  HDC mem = CreateCompatibleDC(nullptr);
  // The bitmap is as big as a, and it is selected into mem so that PrintWindow draws into it.
  HBITMAP bmp = CreateCompatibleBitmap(nullptr, 100, 100);
  HGDIOBJ old = SelectObject(mem, bmp);
  // PrintWindow paints a and its children into mem as a tree, whatever lies over them on the
  // screen.
  PrintWindow(a, mem, 0);
  auto surface = GetDCSurface(mem);
  // The surface's pixels put red in the high byte of the low 24 bits, so blue reads 0x0000FF and
  // red 0xFF0000; the top byte is masked off. (5,90) is in cover, (70,70) is in b, and (90,5) is
  // in a only.
  EXPECT_EQ(surface->PixelAt(5, 90) & 0xFFFFFF, 0x00FF00u) << "cover, green";
  EXPECT_EQ(surface->PixelAt(70, 70) & 0xFFFFFF, 0x0000FFu) << "b, blue";
  EXPECT_EQ(surface->PixelAt(90, 5) & 0xFFFFFF, 0xFF0000u) << "a, red";
  // The old bitmap goes back into mem before bmp is deleted, since GDI does not delete a bitmap
  // while it is still selected into a DC.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteObject(grey);
}

// A child that reaches past its parent's client area is cut there; the parent's frame under it
// stays the parent's to paint, also with WS_CLIPCHILDREN.
TEST_F(WindowTreeTest, TheFrameUnderAChildThatReachesOverItIsTheParents) {
  HWND a = Make(WS_POPUP | WS_BORDER | WS_CLIPCHILDREN | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, kRed);
  TRect client;
  GetClientRect(a, &client);
  ASSERT_LT(client.Height(), 100) << "the border takes room";
  // The child starts 20 pixels above the bottom of the client area and is 40 high, so its lower
  // half reaches over a's bottom border.
  Make(WS_CHILD | WS_VISIBLE, Bounds(10, client.Height() - 20, 50, 40), a, kBlue);
  Pump();
  // A window DC covers the frame as well as the client area, and the grey fill lands only on what
  // is a's own, not on the child.
  HDC dc = GetWindowDC(a);
  ASSERT_NE(dc, nullptr);
  TRect all = Rect(0, 0, 100, 100);
  HBRUSH grey = CreateSolidBrush(kGrey);
  FillRect(dc, &all, grey);
  ReleaseDC(a, dc);
  DeleteObject(grey);
  const TScreenShot shot = ScreenShot();
  EXPECT_EQ(shot.At({30, 99}), kGrey) << "the frame under the child";
  EXPECT_EQ(shot.At({30, client.Height() - 10}), kBlue) << "the child inside the client area";
}

TEST_F(WindowTreeTest, RegionShapesTheWindowOnScreenAndForPoints) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(100, 100, 100, 100), nullptr, kRed);
  // The window keeps this region and it is not deleted here; the leak test below expects it to be
  // freed along with the window.
  SetWindowRgn(h, CreateEllipticRgn(0, 0, 100, 100), TRUE);
  Pump();
  EXPECT_EQ(ScreenAt({150, 150}), kRed);
  // The point (101,101) is (1,1) in the window, which lies outside the ellipse drawn in the
  // 100x100 box.
  EXPECT_EQ(ScreenAt({101, 101}), RGB(1, 2, 3)) << "corner outside the ellipse";
  EXPECT_EQ(WindowFromPoint({150, 150}), h);
  // Hit testing follows the region too, so a point outside it finds no window.
  EXPECT_EQ(WindowFromPoint({101, 101}), nullptr);
  // GetWindowRegion copies into an existing region, so an empty one is made first and deleted
  // afterwards.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(h, copy), RGN_ERROR);
  EXPECT_TRUE(PtInRegion(copy, 50, 50));
  EXPECT_FALSE(PtInRegion(copy, 1, 1));
  DeleteObject(copy);
  // A null region gives the window back its full rectangle.
  SetWindowRgn(h, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt({101, 101}), kRed);
}

TEST_F(WindowTreeTest, PointQueriesFindTheDeepestWindow) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 200, 200));
  HWND b = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 100, 100), a);
  HWND bb = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 20, 20), b);
  // The hidden child is made last, which puts it at the top of a's children.
  HWND hidden = Make(WS_CHILD, Bounds(150, 150, 40, 40), a);
  struct Case {
    TPoint screen;
    HWND want;
  } cases[] = {{{5, 5}, a}, {{15, 15}, b}, {{25, 25}, bb}, {{160, 160}, a}, {{300, 300}, nullptr}};
  for (auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.screen.X << "," << k.screen.Y);
    EXPECT_EQ(WindowFromPoint(k.screen), k.want);
  }
  // a sits at the screen's origin, so these client points equal the screen points; plain
  // ChildWindowFromPoint still returns hidden children, while CWP_SKIPINVISIBLE falls back to a
  // itself.
  EXPECT_EQ(ChildWindowFromPoint(a, {25, 25}), b) << "direct children only";
  EXPECT_EQ(ChildWindowFromPoint(a, {160, 160}), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(a, {160, 160}, CWP_SKIPINVISIBLE), a);
  EXPECT_EQ(ChildWindowFromPoint(a, {500, 5}), nullptr);
  EXPECT_EQ(GetWindow(a, GW_CHILD), hidden) << "the newest child is on top";
  EXPECT_EQ(GetWindow(hidden, GW_HWNDNEXT), b);
  std::vector<HWND> all;
  EnumChildWindows(a, [&](HWND h) {
    all.push_back(h);
    return true;
  });
  // The enumeration goes depth first in z-order: the hidden child, then b, then b's child bb.
  EXPECT_EQ(all, (std::vector<HWND>{hidden, b, bb}));
}

TEST_F(WindowTreeTest, MaximizeFillsTheWorkAreaAndRestoreGivesTheOldBoundsBack) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(30, 40, 100, 80));
  ShowWindow(h, SW_MAXIMIZE);
  TRect r;
  GetWindowRect(h, &r);
  // A maximized window fills the work area, not the whole screen; the 560 matches SPI_GETWORKAREA
  // below.
  EXPECT_EQ(r, Rect(0, 0, 800, 560));
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(30, 40, 100, 80));
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  // A minimized window is no longer found at its old place.
  EXPECT_FALSE(WindowFromPoint({50, 50}));
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
}

TEST_F(WindowTreeTest, ScreenQueriesAnswerFromTheDisplay) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  TRect work;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, Rect(0, 0, 800, 560));
  // The window lies far off the display: NEAREST still gives the only monitor, while DEFAULTTONULL
  // gives none because the window meets no monitor.
  HWND h = Make(WS_POPUP, Bounds(5000, 5000, 10, 10));
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcMonitor, Rect(0, 0, 800, 600));
  EXPECT_EQ(mi.rcWork, work);
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(WindowTreeTest, StyledWindowGetsTheDefaultFrameAndCaption) {
  HWND h = Make(WS_POPUP | WS_CAPTION | WS_BORDER, Bounds(0, 0, 200, 100), nullptr, kRed);
  SetWindowText(h, "Title");
  ShowWindow(h, SW_SHOW);  // activates it
  Pump();
  COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
  const TScreenShot shot = ScreenShot();
  // (150,10) lies within the caption's band, past the title's text.
  EXPECT_EQ(shot.At({150, 10}), caption);
  EXPECT_EQ(shot.At({100, 60}), kRed) << "client below the caption";
  int textPixels = 0;
  // This counts the pixels over the title's area that differ from the caption colour; any count
  // above zero shows text was drawn, though not which text.
  for (int x = 4; x < 60; ++x) {
    for (int y = 2; y < 22; ++y) textPixels += shot.At({x, y}) != caption;
  }
  EXPECT_GT(textPixels, 0) << "the caption text is drawn";
  // WM_NCHITTEST takes screen coordinates, and these match window coordinates here because the
  // window is at the origin; x 0 is on the left border.
  EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100, 10)), HTCAPTION);
  EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100, 60)), HTCLIENT);
  EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(0, 60)), HTBORDER);
}

// A caption with a system menu shows its close box where a click closes: a raised square at the
// caption's right end with a cross corner to corner; a caption without one shows none.
TEST_F(WindowTreeTest, ACaptionWithASystemMenuShowsItsCloseBox) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), cross = GetSysColor(COLOR_BTNTEXT);
  ASSERT_NE(face, cross);
  const int cap = GetSystemMetrics(SM_CYCAPTION);
  const int box = cap - 2;  // the close box: a square, a pixel below the caption's top
  const struct {
    const char* name;
    DWORD style;
    bool closeBox;
  } cases[] = {{"with a system menu", WS_SYSMENU, true}, {"without one", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(WS_POPUP | WS_CAPTION | WS_BORDER | c.style, Bounds(20, 20, 200, 100), nullptr, kRed);
    SetWindowText(h, "A title long enough to reach the right end of the caption");
    ShowWindow(h, SW_SHOWNA);
    Pump();
    const TScreenShot shot = ScreenShot();
    // SW_SHOWNA does not activate the window, so the expected caption colour depends on whether it
    // ended up active.
    const COLORREF caption = GetSysColor(GetActiveWindow() == h ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    TPoint client{0, 0};
    ClientToScreen(h, &client);
    // The window's left edge is at 20, so the client's offset from it is the frame's width.
    const int border = client.X - 20;  // the frame's width; the caption lies under it
    // The box's corner is the window's right edge (220) less the frame and the box; for instance
    // with a 1-pixel frame and box 21, left = 198 and top = 22.
    const int left = 20 + 200 - border - box, top = 20 + border + 1;  // the box's corner on the screen
    // With box 21 the margin is max(2, 5) = 5 and the loop below checks 21 - 10 - 1 = 10 pixels
    // per stroke.
    const int margin = std::max(2, box / 4);
    if (!c.closeBox) {
      EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(left + box / 2, top + box / 2)), HTCAPTION);
      DestroyWindow(h);
      continue;
    }
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(left + box / 2, top + box / 2)), HTCLOSE);
    // One pixel to the left of the box is caption again.
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(left - 1, top + box / 2)), HTCAPTION);
    // The cross: both strokes from corner to corner of the box's middle, the face around them.
    for (int i = 0; i < box - 2 * margin - 1; ++i) {
      EXPECT_EQ(shot.At({left + margin + i, top + margin + i}), cross) << "down to the right, " << i;
      // The second stroke mirrors the first across the box: x runs from left + box - margin - 1
      // back toward the left.
      EXPECT_EQ(shot.At({left + box - margin - 1 - i, top + margin + i}), cross) << "down to the left, " << i;
    }
    // These points sit just outside the cross, on the box's face.
    EXPECT_EQ(shot.At({left + box / 2, top + margin - 1}), face) << "above the cross";
    EXPECT_EQ(shot.At({left + margin - 1, top + box / 2}), face) << "left of the cross";
    EXPECT_EQ(shot.At({left + 1, top + box - 2}), face);
    // The box's left column is its raised edge, which differs from the caption colour.
    EXPECT_NE(shot.At({left, top + box / 2}), caption) << "the box's edge";
    // The title ends before the box.
    for (int y = top; y < top + box; ++y) EXPECT_EQ(shot.At({left - 1, y}), caption) << y;
    DestroyWindow(h);
  }
}

TEST_F(WindowTreeTest, SystemCommandsMinimizeMaximizeRestoreAndClose) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_MAXIMIZEBOX, Bounds(10, 10, 100, 100));
  struct Case {
    WPARAM command;
    bool iconic, zoomed;
  } cases[] = {{SC_MINIMIZE, true, false}, {SC_RESTORE, false, false}, {SC_MAXIMIZE, false, true},
               {SC_RESTORE, false, false}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.command);
    // Each command runs from the state the one before left, so the cases must stay in this order.
    SendMessage(h, WM_SYSCOMMAND, k.command, 0);
    EXPECT_EQ(IsIconic(h) != FALSE, k.iconic);
    EXPECT_EQ(IsZoomed(h) != FALSE, k.zoomed);
  }
  TRect r;
  GetWindowRect(h, &r);
  // After the last restore the window has its original bounds back.
  EXPECT_EQ(r, Bounds(10, 10, 100, 100));
  // A double click on the caption maximizes.
  SendMessage(h, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(50, 15));
  EXPECT_TRUE(IsZoomed(h));
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  // SC_CLOSE leads to WM_CLOSE, whose default handling destroys the window.
  EXPECT_FALSE(IsWindow(h)) << "WM_CLOSE's default destroys it";
}

TEST_F(WindowTreeTest, SetParentMovesAChildIntoAnotherWindow) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, kRed);
  HWND b = Make(WS_POPUP | WS_VISIBLE, Bounds(200, 0, 100, 100), nullptr, kYellow);
  HWND c = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 20, 20), a, kBlue);
  Pump();
  EXPECT_EQ(ScreenAt({15, 15}), kBlue);
  // SetParent answers the old parent; c keeps its client position (10,10), now relative to b at x
  // 200, which puts it at screen (210,10).
  EXPECT_EQ(SetParent(c, b), a);
  Pump();
  EXPECT_EQ(ScreenAt({15, 15}), kRed) << "the old parent repaints where it was";
  EXPECT_EQ(ScreenAt({215, 15}), kBlue);
  EXPECT_EQ(GetWindow(b, GW_CHILD), c);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
}

TEST_F(WindowTreeTest, DestroyingAWindowTakesItsChildrenAndOwnedWindowsAsTheyAreNow) {
  HWND form = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 200, 200));
  HWND other = Make(WS_POPUP, Bounds(300, 0, 50, 50));
  HWND first = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 20, 20), form);
  HWND second = Make(WS_CHILD | WS_VISIBLE, Bounds(30, 0, 20, 20), form);
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 5, 5), second);
  // A popup made with a parent is owned by that window rather than placed inside it.
  HWND border = Make(WS_POPUP, Bounds(0, 0, 4, 200), form);  // owned, like a layered border
  HWND hint = Make(WS_POPUP, Bounds(0, 0, 40, 16), form);
  HWND movedAway = Make(WS_CHILD, Bounds(0, 0, 5, 5), form);
  HWND movedIn = Make(WS_CHILD, Bounds(0, 0, 5, 5), other);
  HWND ownerChanged = Make(WS_POPUP, Bounds(0, 0, 5, 5), form);
  HWND raised = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10), form);
  // Moving raised to the bottom and back to the top only changes its z-order; it stays owned by
  // form.
  SetWindowPos(raised, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(raised, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetParent(movedAway, other);
  SetParent(movedIn, form);
  // Setting GWL_HWNDPARENT gives the popup a new owner, so it outlives form.
  SetWindowLongPtr(ownerChanged, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(other));
  DestroyWindow(hint);  // gone before: its owner forgets it
  log.clear();

  DestroyWindow(form);
  // These go with form: its children and owned windows as they stand now, including movedIn and
  // raised.
  for (HWND h : {form, first, second, grandchild, border, movedIn, raised}) EXPECT_FALSE(IsWindow(h));
  // These survive: movedAway, which left form, and ownerChanged, which was given a new owner.
  for (HWND h : {other, movedAway, ownerChanged}) EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(GetWindow(other, GW_CHILD), movedAway);

  // The window hears WM_DESTROY first and WM_NCDESTROY last; children go bottom first (the
  // order they were made in), each with its own children, then the owned windows, newest first
  // (a change of their place in the z-order keeps them owned).
  std::vector<std::pair<HWND, UINT>> order;
  // Only the two destroy messages are collected, with their window, so the order can be compared
  // as pairs.
  for (const TLoggedMessage& m : log) {
    if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.emplace_back(m.hwnd, m.msg);
  }
  const std::vector<std::pair<HWND, UINT>> expected = {
      {form, WM_DESTROY},     {first, WM_DESTROY},       {first, WM_NCDESTROY},
      {second, WM_DESTROY},   {grandchild, WM_DESTROY},  {grandchild, WM_NCDESTROY},
      {second, WM_NCDESTROY}, {movedIn, WM_DESTROY},     {movedIn, WM_NCDESTROY},
      {raised, WM_DESTROY},   {raised, WM_NCDESTROY},    {border, WM_DESTROY},
      {border, WM_NCDESTROY}, {form, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

// Raising a window repaints what it uncovers; asking for the place a window already has among
// the shown ones (a shown window activated over hidden forms made after it) repaints nothing.
TEST_F(WindowTreeTest, OnlyAChangeOfTheZOrderRepaints) {
  HWND lower = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, kRed);
  HWND upper = Make(WS_POPUP | WS_VISIBLE, Bounds(50, 0, 100, 100), nullptr, kBlue);
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 20, 20), upper, kGreen);
  // These hidden windows lie above the shown ones in the z-order.
  Make(WS_POPUP, Bounds(0, 0, 200, 200));  // hidden, above them all
  Make(WS_CHILD, Bounds(0, 0, 20, 20), upper);  // hidden, above the child
  Pump();
  TRect u;
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // upper is already the top shown window, and a hidden one above it does not count, so this must
  // not repaint.
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, keep);
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, keep);
  for (HWND h : {lower, upper, child}) EXPECT_FALSE(GetUpdateRect(h, &u, FALSE)) << "nothing moved in the order";
  // lower rises over upper where they overlap (x 50 to 100), so the overlap is invalidated in
  // lower.
  SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, keep);
  ASSERT_TRUE(GetUpdateRect(lower, &u, FALSE)) << "raised over the other";
  EXPECT_TRUE(u.Contains(TPoint{75, 50}));
  Pump();
  EXPECT_EQ(ScreenAt({75, 50}), kRed);
}

TEST_F(WindowTreeTest, ScrollWindowMovesThePixelsAndInvalidatesWhatIsUncovered) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, kRed);
  Pump();
  HDC dc = GetDC(h);
  TRect stripe = Rect(0, 0, 100, 10);
  HBRUSH blue = CreateSolidBrush(kBlue);
  // The stripe is drawn through a DC rather than by WM_PAINT, so only the scroll can move it.
  FillRect(dc, &stripe, blue);
  ReleaseDC(h, dc);
  DeleteObject(blue);
  // Scrolling down 30 moves the stripe from rows 0..10 to 30..40 and invalidates the 30 rows it
  // uncovers.
  ScrollWindow(h, 0, 30, nullptr, nullptr);
  TRect u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u, Rect(0, 0, 100, 30));
  EXPECT_EQ(ScreenAt({50, 35}), kBlue) << "the stripe moved down";
  // Changing the colour shows that the repaint reaches only the uncovered rows.
  colours[h] = kGreen;
  Pump();
  EXPECT_EQ(ScreenAt({50, 5}), kGreen) << "uncovered part repainted";
  EXPECT_EQ(ScreenAt({50, 35}), kBlue) << "moved part kept";
}

// A form is laid out and skinned before it shows, and its size changes again as it shows: a
// top-level's buffer follows its size when it is painted, not at each change.
TEST_F(WindowTreeTest, ATopLevelsBackBufferFollowsItsSizeWhenItIsPainted) {
  // CopyBackBuffer gives a null pointer when the window has no buffer; that is read as size 0,0.
  const auto bufferSize = [](HWND h) {
    const std::shared_ptr<PixelSurface> back = CopyBackBuffer(h);
    return back ? TPoint{back->Width(), back->Height()} : TPoint{0, 0};
  };
  HWND form = Make(WS_POPUP, Bounds(10, 10, 100, 80), nullptr, kGreen);
  // Forty resizes while the form is hidden and unpainted must not make a buffer.
  for (int width = 101; width <= 140; ++width) SetWindowPos(form, nullptr, 0, 0, width, 80, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(form, SW_SHOWNOACTIVATE);
  SetWindowPos(form, nullptr, 0, 0, 139, 80, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(form, nullptr, 0, 0, 140, 80, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(bufferSize(form), (TPoint{0, 0})) << "none before the first paint";
  Pump();
  // The buffer is made at the first paint with the size at that moment, 140 x 80.
  EXPECT_EQ(bufferSize(form), (TPoint{140, 80})) << "made at the first paint, at the size then";
  EXPECT_EQ(ScreenAt({10 + 139, 10 + 79}), kGreen) << "painted whole";
  SetWindowPos(form, nullptr, 0, 0, 90, 60, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(bufferSize(form), (TPoint{90, 60})) << "follows the size at the next paint";

  HWND unseen = Make(WS_POPUP, Bounds(0, 0, 30, 20));
  // A DC on a hidden window is enough to make its buffer at the window's size.
  HDC dc = GetDC(unseen);
  ReleaseDC(unseen, dc);
  EXPECT_EQ(bufferSize(unseen), (TPoint{30, 20})) << "a hidden window painted through a DC";

  // Scrolling moves pixels within the buffer: it takes the window's size first.
  HWND grown = Make(WS_POPUP | WS_VISIBLE, Bounds(200, 0, 40, 40), nullptr, kBlue);
  Pump();
  SetWindowPos(grown, nullptr, 0, 0, 80, 120, SWP_NOMOVE | SWP_NOZORDER);
  // The resize is not painted before the scroll, so the scroll itself must bring the buffer to 80
  // x 120.
  ScrollWindow(grown, 0, 30, nullptr, nullptr);
  EXPECT_EQ(bufferSize(grown), (TPoint{80, 120}));
}

TEST_F(WindowTreeTest, TenThousandWindowsComeAndGoWithoutLeaks) {
  // The counts before the loop are the baseline the end of the test compares against.
  const std::size_t windows = detail::LiveWindowCount(), nodes = detail::LiveNodeCount();
  const std::size_t dcs = detail::OutstandingWindowDCs();
  HWND host = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  {
    // Anything made once on first use (stock objects, the screen DC) is made before counting.
    HDC warm = GetDC(host);
    ReleaseDC(host, warm);
  }
  // The GDI counts are taken after the warm-up DC, so nothing made once on first use shows up as a
  // leak.
  const std::size_t gdiObjects = LiveGdiObjectCount(), gdiDCs = LiveDCCount();
  for (int i = 0; i < 10000; ++i) {
    // i % 40 spreads the children across the host's width.
    HWND h = CreateWindowEx(0, "WorldWindow", "", WS_CHILD | WS_VISIBLE, i % 40, 0, 10, 10, host, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // The region passes to the window, and the GDI count at the end shows it freed with the
    // window.
    SetWindowRgn(h, CreateEllipticRgn(0, 0, 10, 10), FALSE);
    HDC dc = GetDC(h);
    ReleaseDC(h, dc);
    if (i % 2) {
      // Odd windows keep a window DC they never release.
      HDC wdc = GetWindowDC(h);  // left for DestroyWindow to reclaim
      (void)wdc;
    }
    DestroyWindow(h);
  }
  // Pump after destroying the host runs whatever the destruction left pending before the counts
  // are read.
  DestroyWindow(host);
  Pump();
  EXPECT_EQ(detail::LiveWindowCount(), windows);
  EXPECT_EQ(detail::LiveNodeCount(), nodes);
  EXPECT_EQ(detail::OutstandingWindowDCs(), dcs);
  EXPECT_EQ(LiveGdiObjectCount(), gdiObjects) << "window regions are freed with their windows";
  EXPECT_EQ(LiveDCCount(), gdiDCs) << "DCs left unreleased are freed with their windows";
}

}  // namespace
