#include "platform/windowing/NonClient.h"

#include <algorithm>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/SystemMenu.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/windowing/WindowNode.h"

namespace {

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }
DWORD ExStyle(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_EXSTYLE)); }
bool IsChildStyle(HWND h) { return (Style(h) & WS_CHILD) != 0; }
TPoint PointOf(LPARAM l) {
  return {static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))), static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)))};
}

// Frame widths of the default frame for a style.
int FrameWidth(DWORD style, DWORD exStyle) {
  (void)exStyle;
  if (style & (WS_THICKFRAME | WS_DLGFRAME)) return GetSystemMetrics(SM_CXFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}
int CaptionHeight(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0; }

// The square of the close box in window coordinates (where HitTest answers HTCLOSE): at the
// right end of the caption ACaption, as high as the caption less a pixel above and below.
TRect CloseBoxRect(const TRect& ACaption) {
  const int button = ACaption.Height() - 2;
  return TRect{ACaption.Right - button, ACaption.Top + 1, ACaption.Right, ACaption.Top + 1 + button};
}

// The default hit test in window coordinates.
LRESULT HitTest(HWND h, TPoint screen) {
  TRect wr;
  if (!GetWindowRect(h, &wr) || !wr.Contains(screen)) return HTNOWHERE;
  TPoint p{screen.X - wr.Left, screen.Y - wr.Top};
  TRect client;
  {
    std::lock_guard lock(wnd_detail::TreeLock());
    wnd_detail::TWindowNode* n = wnd_detail::Node(h);
    if (!n) return HTNOWHERE;
    client = n->client;
  }
  if (client.Contains(p)) return HTCLIENT;
  DWORD style = Style(h);
  int f = FrameWidth(style, ExStyle(h));
  int w = wr.Width(), ht = wr.Height();
  if ((style & WS_THICKFRAME) && !IsZoomed(h)) {
    bool left = p.X < f, right = p.X >= w - f, top = p.Y < f, bottom = p.Y >= ht - f;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  int cap = CaptionHeight(style);
  if (cap && p.Y >= f && p.Y < f + cap) {
    if ((style & WS_SYSMENU) && p.X >= CloseBoxRect(TRect{f, f, w - f, f + cap}).Left) return HTCLOSE;
    return HTCAPTION;
  }
  return HTBORDER;
}

// A raised button face with a cross: the close box of a caption with a system menu.
void PaintCloseBox(HDC dc, const TRect& ABox) {
  if (ABox.Width() < 6) return;
  FillRect(dc, &ABox, GetSysColorBrush(COLOR_BTNFACE));
  const auto line = [dc](int x, int y, int w, int ht, int colour) {
    const TRect r{x, y, x + w, y + ht};
    FillRect(dc, &r, GetSysColorBrush(colour));
  };
  const int w = ABox.Width(), ht = ABox.Height();
  line(ABox.Left, ABox.Top, w, 1, COLOR_BTNHIGHLIGHT);
  line(ABox.Left, ABox.Top, 1, ht, COLOR_BTNHIGHLIGHT);
  line(ABox.Left, ABox.Bottom - 1, w, 1, COLOR_BTNSHADOW);
  line(ABox.Right - 1, ABox.Top, 1, ht, COLOR_BTNSHADOW);
  // Two strokes two pixels wide, corner to corner of the box's middle half.
  const int margin = std::max(2, w / 4);
  const int length = w - 2 * margin - 1;
  for (int i = 0; i < length; ++i) {
    const int y = ABox.Top + margin + i;
    line(ABox.Left + margin + i, y, 2, 1, COLOR_BTNTEXT);
    line(ABox.Right - margin - 2 - i, y, 2, 1, COLOR_BTNTEXT);
  }
}

void PaintDefaultFrame(HWND h) {
  DWORD style = Style(h);
  int f = FrameWidth(style, ExStyle(h));
  int cap = CaptionHeight(style);
  if (!f && !cap) return;
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  TRect wr;
  GetWindowRect(h, &wr);
  TRect r{0, 0, wr.Width(), wr.Height()};
  TRect client;
  {
    std::lock_guard lock(wnd_detail::TreeLock());
    if (auto* n = wnd_detail::Node(h)) client = n->client;
  }
  ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &r, face);
  HBRUSH border = GetSysColorBrush(COLOR_WINDOWFRAME);
  FrameRect(dc, &r, border);
  if (cap) {
    bool active = GetActiveWindow() == h;
    TRect c{f, f, r.Right - f, f + cap};
    FillRect(dc, &c, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    std::string text = GetWindowText(h);
    if (!text.empty()) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      TRect t = c;
      t.Left += 4;
      if (style & WS_SYSMENU) t.Right -= c.Height();  // the text ends before the close box
      DrawText(dc, text, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (style & WS_SYSMENU) PaintCloseBox(dc, CloseBoxRect(c));
  }
  ReleaseDC(h, dc);
}

LRESULT SizingCommand(LRESULT hit) {
  switch (hit) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return WMSZ_BOTTOMRIGHT;
    default: return 0;
  }
}

int CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

// Default painting through a DC given in wParam (WM_PRINT / WM_PRINTCLIENT).
void PrintInto(HWND h, HDC dc, LPARAM flags) {
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(h)) return;
  TRect client;
  {
    std::lock_guard lock(wnd_detail::TreeLock());
    auto* n = wnd_detail::Node(h);
    if (!n) return;
    client = n->client;
  }
  int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, client.Left, client.Top, nullptr);
  IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
  if (flags & PRF_ERASEBKGND) SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (flags & PRF_CLIENT) SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  if (flags & PRF_CHILDREN) {
    std::vector<std::pair<HWND, TRect>> children;
    {
      std::lock_guard lock(wnd_detail::TreeLock());
      auto* n = wnd_detail::Node(h);
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
        if (wnd_detail::StyleVisible(*it)) children.emplace_back(*it, wnd_detail::Node(*it)->rect);
      }
    }
    for (auto& [c, r] : children) {
      int s = SaveDC(dc);
      OffsetViewportOrgEx(dc, r.Left, r.Top, nullptr);
      IntersectClipRect(dc, 0, 0, r.Width(), r.Height());
      SendMessage(c, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
      RestoreDC(dc, s);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace

BOOL AdjustWindowRectEx(TRect* lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  int f = FrameWidth(dwStyle, dwExStyle);
  lpRect->Left -= f;
  lpRect->Right += f;
  lpRect->Top -= f + CaptionHeight(dwStyle);
  lpRect->Bottom += f;
  return TRUE;
}

BOOL GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO* psbi) {
  if (!psbi || !IsWindow(hwnd) || (idObject != OBJID_HSCROLL && idObject != OBJID_VSCROLL)) return FALSE;
  bool vertical = idObject == OBJID_VSCROLL;
  *psbi = SCROLLBARINFO{};
  if (!(Style(hwnd) & (vertical ? WS_VSCROLL : WS_HSCROLL))) {
    psbi->rgstate[0] = STATE_SYSTEM_INVISIBLE;
    return TRUE;
  }
  TRect wr;
  GetWindowRect(hwnd, &wr);
  TRect bar = detail::ScrollBarRect(hwnd, vertical ? SB_VERT : SB_HORZ);
  psbi->rcScrollBar = bar.IsEmpty() ? bar : Bounds(wr.Left + bar.Left, wr.Top + bar.Top, bar.Width(), bar.Height());
  psbi->dxyLineButton = GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
  return TRUE;
}

namespace {
// The left button went up and its release will not reach the loop: it was handled before the
// loop took the capture (a quick click), so no WM_(NC)LBUTTONUP is waiting in the queue.
bool ReleaseAlreadyGone() {
  if (GetKeyState(VK_LBUTTON) & 0x8000) return false;
  MSG m;
  return !PeekMessage(&m, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) &&
         !PeekMessage(&m, nullptr, WM_NCLBUTTONUP, WM_NCLBUTTONUP, PM_NOREMOVE);
}
}  // namespace

namespace {
// The window's rectangle (screen coordinates) after the cursor travelled (dx, dy) from the
// press: moved whole, or the dragged edges moved within the tracking sizes while the opposite
// edges hold still.
TRect DraggedRect(const TRect& origin, bool moving, WPARAM edge, int dx, int dy, const MINMAXINFO& mmi) {
  if (moving) return TRect{origin.Left + dx, origin.Top + dy, origin.Right + dx, origin.Bottom + dy};
  TRect r = origin;
  if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.Left += dx;
  if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.Right += dx;
  if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.Top += dy;
  if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.Bottom += dy;
  int w = std::clamp(r.Width(), mmi.ptMinTrackSize.X, std::max(mmi.ptMinTrackSize.X, mmi.ptMaxTrackSize.X));
  int h = std::clamp(r.Height(), mmi.ptMinTrackSize.Y, std::max(mmi.ptMinTrackSize.Y, mmi.ptMaxTrackSize.Y));
  if (r.Left != origin.Left) r.Left = r.Right - w; else r.Right = r.Left + w;
  if (r.Top != origin.Top) r.Top = r.Bottom - h; else r.Bottom = r.Top + h;
  return r;
}

// Places the window at a screen rectangle: the loop's rectangles are in screen coordinates (as
// WM_MOVING and WM_SIZING carry them); a child window is placed in its parent's client coordinates.
void PlaceAtScreenRect(HWND hWnd, const TRect& r) {
  TPoint at{r.Left, r.Top};
  if ((Style(hWnd) & WS_CHILD) != 0)
    if (HWND parent = GetParent(hWnd)) ScreenToClient(parent, &at);
  SetWindowPos(hWnd, nullptr, at.X, at.Y, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A message the loop does not track: painting, timers, thread messages and anything but the
// mouse still reach their windows.
void DispatchUntracked(MSG& msg) {
  if (msg.message == WM_PAINT || msg.message == WM_TIMER || msg.hwnd == nullptr ||
      (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}
}  // namespace

void detail::RunMoveSizeLoop(HWND hWnd, int Hit, TPoint Start, bool FollowsPress) {
  TRect origin;
  if (!GetWindowRect(hWnd, &origin)) return;
  bool moving = Hit == HTCAPTION;
  WPARAM edge = static_cast<WPARAM>(SizingCommand(Hit));
  if (!moving && !edge) return;
  MINMAXINFO mmi = QueryMinMaxInfo(hWnd);
  SetCapture(hWnd);
  SendMessage(hWnd, WM_ENTERSIZEMOVE, 0, 0);
  MSG msg;
  for (;;) {
    if (!IsWindow(hWnd) || GetCapture() != hWnd) break;
    if (FollowsPress && ReleaseAlreadyGone()) break;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    bool mouse = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
    bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      PlaceAtScreenRect(hWnd, origin);
      break;
    }
    if (!mouse && !up) {
      DispatchUntracked(msg);
      continue;
    }
    TRect r = DraggedRect(origin, moving, edge, msg.pt.X - Start.X, msg.pt.Y - Start.Y, mmi);
    SendMessage(hWnd, moving ? WM_MOVING : WM_SIZING, moving ? 0 : edge, reinterpret_cast<LPARAM>(&r));
    PlaceAtScreenRect(hWnd, r);
    if (up) break;
  }
  if (GetCapture() == hWnd) ReleaseCapture();
  if (IsWindow(hWnd)) SendMessage(hWnd, WM_EXITSIZEMOVE, 0, 0);
}

// The default window procedure's handlers, one per message (or per system command).
namespace detail {
namespace {

LRESULT OnNcCalcSize(HWND h, WPARAM w, LPARAM l) {
  TRect* r = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<TRect*>(l);
  if (!r) return 0;
  DWORD style = Style(h);
  int f = FrameWidth(style, ExStyle(h));
  r->Left += f;
  r->Right -= f;
  r->Top += f + CaptionHeight(style);
  r->Bottom -= f;
  if (r->Right < r->Left) r->Right = r->Left;
  if (r->Bottom < r->Top) r->Bottom = r->Top;
  ScrollBarsAdjustClient(h, *r);
  return 0;
}

LRESULT OnNcHitTest(HWND h, TPoint screen) {
  if (LRESULT bar = ScrollBarsHitTest(h, screen)) return bar;
  return HitTest(h, screen);
}

LRESULT OnActivate(HWND h, WPARAM w) {
  if (LOWORD(w) != WA_INACTIVE && !IsIconic(h)) {
    HWND focus = GetFocus();
    if (!focus || (focus != h && !IsChild(h, focus))) SetFocus(h);
  }
  return 0;
}

LRESULT OnMouseActivate(HWND h, WPARAM w, LPARAM l) {
  if (ExStyle(h) & WS_EX_NOACTIVATE) return MA_NOACTIVATE;
  HWND parent = GetParent(h);
  if (IsChildStyle(h) && parent) {
    LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, w, l);
    if (r) return r;
  }
  return MA_ACTIVATE;
}

// The class's cursor over the client area, the hit code's cursor elsewhere; a child asks its
// parent first.
LRESULT OnSetCursor(HWND h, WPARAM w, LPARAM l) {
  HWND parent = GetParent(h);
  if (IsChildStyle(h) && parent && SendMessage(parent, WM_SETCURSOR, w, l)) return TRUE;
  auto hit = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
  if (hit == HTCLIENT) {
    WNDCLASS cls;
    HCURSOR c = GetClassInfo(nullptr, GetClassName(h).c_str(), &cls) ? cls.hCursor : nullptr;
    if (!c) return FALSE;
    SetCursor(c);
    return TRUE;
  }
  if (hit == HTERROR) return FALSE;
  SetCursor(LoadCursor(nullptr, CursorForHit(hit)));
  return TRUE;
}

LRESULT OnNcLButtonDown(HWND h, LRESULT hit, LPARAM l) {
  if (hit == HTHSCROLL || hit == HTVSCROLL) {
    TrackScrollBar(h, hit, PointOf(l));
  } else if (hit == HTCAPTION) {
    SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, l);
  } else if (SizingCommand(hit)) {
    SendMessage(h, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(SizingCommand(hit)), l);
  }
  return 0;
}

LRESULT OnNcLButtonDblClk(HWND h, WPARAM hit, LPARAM l) {
  if (hit == HTCAPTION && (Style(h) & WS_MAXIMIZEBOX)) {
    SendMessage(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, l);
  }
  return 0;
}

// SC_MOVE / SC_SIZE: from the press that started it (lParam, screen coordinates), else from
// where the cursor is. A command from the system menu (lParam 0) waits for a click to end it.
void MoveOrSizeCommand(HWND h, WPARAM cmd, WPARAM w, LPARAM l) {
  int hit = cmd == SC_MOVE ? HTCAPTION : static_cast<int>(HTLEFT + (w & 0xF) - 1);
  TPoint start = PointOf(l);
  if (l == 0) GetCursorPos(&start);
  RunMoveSizeLoop(h, hit, start, l != 0 || (GetKeyState(VK_LBUTTON) & 0x8000) != 0);
}

// Alt+Space opens the system menu under the window's top-left corner; Alt or F10 alone
// (lParam 0) is for a menu bar, which a plain window has not.
void KeyMenuCommand(HWND h, LPARAM l) {
  if (l == ' ' && (Style(h) & WS_SYSMENU)) {
    TPoint corner{0, 0};
    ClientToScreen(h, &corner);
    TrackSystemMenu(h, corner);
  }
}

LRESULT OnSysCommand(HWND h, WPARAM w, LPARAM l) {
  WPARAM cmd = w & 0xFFF0;
  switch (cmd) {
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
    case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); break;
    case SC_MOVE:
    case SC_SIZE: MoveOrSizeCommand(h, cmd, w, l); break;
    case SC_KEYMENU: KeyMenuCommand(h, l); break;
    case SC_MOUSEMENU:
      if (Style(h) & WS_SYSMENU) TrackSystemMenu(h, PointOf(l));
      break;
    default: break;
  }
  return 0;
}

void SendContextMenuFromKeyboard(HWND h) { SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), -1); }

// Alt+F4 closes the top-level window; Shift+F10 asks for the context menu.
LRESULT OnSysKeyDown(HWND h, WPARAM w) {
  if (w == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) {
    HWND top = GetAncestorRoot(h);
    SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  if (w == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) SendContextMenuFromKeyboard(h);
  return 0;
}

// Alt pressed and released alone, or F10 without Shift: the top-level window's menu key.
LRESULT OnSysKeyUp(HWND h, WPARAM w) {
  bool altAlone = (w == VK_MENU || w == VK_LMENU || w == VK_RMENU) && TakeAltAlone();
  if (altAlone || (w == VK_F10 && !(GetKeyState(VK_SHIFT) & 0x8000))) {
    SendMessage(GetAncestorRoot(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
  }
  return 0;
}

LRESULT OnRButtonUp(HWND h, LPARAM l) {
  TPoint p = PointOf(l);
  ClientToScreen(h, &p);
  SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
  return 0;
}

// A child passes what it does not use on to its parent.
LRESULT PassToParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
  HWND parent = GetParent(h);
  if (IsChildStyle(h) && parent) return SendMessage(parent, msg, w, l);
  return 0;
}

// Asked on the caption (not from the keyboard): the window's system menu; otherwise a child
// passes it on to its parent.
LRESULT OnContextMenu(HWND h, WPARAM w, LPARAM l) {
  if (l != -1 && (Style(h) & WS_SYSMENU)) {
    const LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, l);
    if (hit == HTCAPTION || hit == HTSYSMENU) {
      TrackSystemMenu(h, PointOf(l));
      return 0;
    }
  }
  return PassToParent(h, WM_CONTEXTMENU, w, l);
}

LRESULT OnEraseBkgnd(HWND h, HDC dc) {
  WNDCLASS cls;
  if (!GetClassInfo(nullptr, GetClassName(h).c_str(), &cls) || !cls.hbrBackground) return 0;
  TRect r;
  GetClientRect(h, &r);
  FillRect(dc, &r, cls.hbrBackground);
  return 1;
}

LRESULT OnPaint(HWND h, WPARAM w) {
  if (w) return 0;  // asked to paint into a given DC: nothing of its own to draw
  PAINTSTRUCT ps;
  (void)BeginPaint(h, &ps);  // validates; nothing of its own to draw
  EndPaint(h, &ps);
  return 0;
}

LRESULT OnSetRedraw(HWND h, WPARAM w) {
  std::lock_guard lock(wnd_detail::TreeLock());
  if (auto* n = wnd_detail::Node(h)) n->redraw = w != 0;
  return 0;
}

// Reports the new place (client origin in the parent's coordinates) and size as WM_MOVE and
// WM_SIZE.
LRESULT OnWindowPosChanged(HWND h, const WINDOWPOS* pos) {
  if (!pos) return 0;
  if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOCLIENTMOVE)) {
    TPoint c{0, 0};
    ClientToScreen(h, &c);
    if (HWND parent = IsChildStyle(h) ? GetParent(h) : nullptr) ScreenToClient(parent, &c);
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(c.X), static_cast<WORD>(c.Y)));
  }
  if (!(pos->flags & SWP_NOSIZE) || !(pos->flags & SWP_NOCLIENTSIZE)) {
    TRect c;
    GetClientRect(h, &c);
    WPARAM kind = IsZoomed(h) ? SIZE_MAXIMIZED : (IsIconic(h) ? SIZE_MINIMIZED : SIZE_RESTORED);
    SendMessage(h, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.Width()), static_cast<WORD>(c.Height())));
  }
  return 0;
}

}  // namespace
}  // namespace detail

namespace detail {
namespace {

// The layer's default handling of msg; handled false for the messages it leaves to the table.
LRESULT DefWindowProcWindowing(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
  handled = true;
  switch (msg) {
    case WM_NCCALCSIZE: return OnNcCalcSize(h, w, l);
    case WM_NCHITTEST: return OnNcHitTest(h, PointOf(l));
    case WM_NCPAINT:
      PaintDefaultFrame(h);
      PaintScrollBars(h);
      return 0;
    case WM_NCACTIVATE:
      if (CaptionHeight(Style(h))) RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return TRUE;
    case WM_ACTIVATE: return OnActivate(h, w);
    case WM_MOUSEACTIVATE: return OnMouseActivate(h, w, l);
    case WM_SETCURSOR: return OnSetCursor(h, w, l);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(h, static_cast<LRESULT>(w), l);
    case WM_NCLBUTTONUP:
      if (w == HTCLOSE) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, l);
      return 0;
    case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(h, w, l);
    case WM_SYSCOMMAND: return OnSysCommand(h, w, l);
    case WM_SYSCHAR:
      if (w == ' ') SendMessage(GetAncestorRoot(h), WM_SYSCOMMAND, SC_KEYMENU, ' ');
      return 0;
    case WM_NCRBUTTONUP:
      SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), l);
      return 0;
    case WM_SYSKEYDOWN: return OnSysKeyDown(h, w);
    case WM_SYSKEYUP: return OnSysKeyUp(h, w);
    case WM_KEYUP:
      if (w == VK_APPS) SendContextMenuFromKeyboard(h);
      return 0;
    case WM_RBUTTONUP: return OnRButtonUp(h, l);
    case WM_CONTEXTMENU: return OnContextMenu(h, w, l);
    case WM_MOUSEWHEEL: return PassToParent(h, msg, w, l);
    case WM_ERASEBKGND: return OnEraseBkgnd(h, reinterpret_cast<HDC>(w));
    case WM_PAINT: return OnPaint(h, w);
    case WM_PRINTCLIENT:
      // Controls paint into the DC in wParam through their WM_PAINT.
      SendMessage(h, WM_PAINT, w, 0);
      return 0;
    case WM_PRINT:
      PrintInto(h, reinterpret_cast<HDC>(w), l);
      return 0;
    case WM_SETREDRAW: return OnSetRedraw(h, w);
    case WM_CANCELMODE:
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(h, reinterpret_cast<WINDOWPOS*>(l));
    default:
      handled = false;
      return 0;
  }
}

}  // namespace
}  // namespace detail

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  LRESULT result = detail::DefWindowProcWindowing(hWnd, Msg, wParam, lParam, handled);
  return handled ? result : detail::DefWindowTableProc(hWnd, Msg, wParam, lParam);
}
