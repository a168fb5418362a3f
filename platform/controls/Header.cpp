/*
 * Implements the header window. The class's own procedure only defaults; each window gets
 * WindowProcedure swapped in and finds its object through GWL_USERDATA. Handle routes header
 * queries, painting, cursor and mouse messages. The mouse methods share pressed_, press_inside_
 * and tracking_: MouseDown sets them while taking the capture, and MouseUp or CaptureLost clears
 * them. SectionRect and HitTest lay the sections side by side from x 0 by width, so painting, hit
 * testing and dragging agree on one layout.
 */
#include "platform/controls/Header.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

// Pixels either side of a section's right edge that count as its divider.
constexpr int kDividerSlop = 4;

void EnsureHeaderClass() {
  WNDCLASS existing;
  if (GetClassInfo(nullptr, kHeaderClassName, &existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProc(h, m, w, l); };
  wc.lpszClassName = kHeaderClassName;
  RegisterClass(&wc);
}

// Sign-extends each word through short, so a captured drag left of or above the window yields
// negative coordinates.
TPoint MousePoint(LPARAM lParam) {
  return {static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
          static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

}  // namespace

THeaderWindow::THeaderWindow(HWND Parent) {
  EnsureHeaderClass();
  TRect parentClient;
  GetClientRect(Parent, &parentClient);
  // The header starts zero pixels high across the parent's client width; nothing here gives it a
  // height.
  handle_ = CreateWindowEx(0, kHeaderClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, parentClient.Width(), 0,
                           Parent, nullptr, nullptr, nullptr);
  if (handle_ == nullptr) return;
  // The class procedure is a plain default; this object's procedure is the window's own, so a
  // subclasser that saves and chains GWL_WNDPROC reaches it.
  SetWindowLongPtr(handle_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtr(handle_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&THeaderWindow::WindowProcedure));
  SendMessage(Parent, WM_PARENTNOTIFY, MAKELPARAM(WM_CREATE, 0), reinterpret_cast<LPARAM>(handle_));
}

THeaderWindow::~THeaderWindow() {
  if (handle_ != nullptr && IsWindow(handle_)) {
    // USERDATA is cleared first, so messages sent during DestroyWindow fall to DefWindowProc
    // instead of reaching the object.
    SetWindowLongPtr(handle_, GWL_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

void THeaderWindow::SetSections(std::vector<THeaderSection> Sections) {
  sections_ = std::move(Sections);
  // A press or drag on an index that no longer exists is dropped, so MouseMove and Paint never
  // index past the new vector.
  if (pressed_ >= static_cast<int>(sections_.size())) pressed_ = -1;
  if (tracking_ >= static_cast<int>(sections_.size())) tracking_ = -1;
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
}

void THeaderWindow::SetFont(TFont* Font) {
  font_.Assign(Font);
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
}

TRect THeaderWindow::SectionRect(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(sections_.size())) return {};
  TRect client;
  if (handle_ != nullptr) GetClientRect(handle_, &client);
  int left = 0;
  // Each section starts where the earlier widths end: widths 100, 0, 80 put section 2 at 100 to
  // 180 and section 1, zero wide, at 100.
  for (int i = 0; i < Index; ++i) left += sections_[static_cast<std::size_t>(i)].Width;
  return {left, 0, left + sections_[static_cast<std::size_t>(Index)].Width, client.Height()};
}

HDHITTESTINFO THeaderWindow::HitTest(TPoint Pos) const {
  HDHITTESTINFO info;
  info.pt = Pos;
  TRect client;
  if (handle_ != nullptr) GetClientRect(handle_, &client);
  if (Pos.Y < 0) info.flags |= HHT_ABOVE;
  if (Pos.Y >= client.Height()) info.flags |= HHT_BELOW;
  if (Pos.X < 0) info.flags |= HHT_TOLEFT;
  if (info.flags != 0) return info;
  // A divider belongs to the last visible section ending there: hidden sections that share the
  // edge must not steal the drag from the column the user sees.
  int left = 0, onDivider = -1, onOpened = -1, onSection = -1;
  for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
    int width = sections_[static_cast<std::size_t>(i)].Width;
    int right = left + width;
    // Within kDividerSlop of a right edge, a visible section records a divider and a zero-width
    // one an opened divider; later sections overwrite earlier ones. With widths 100, 0 and X 102,
    // onDivider is 0 and onOpened is 1, and the visible divider wins below.
    if (std::abs(Pos.X - right) <= kDividerSlop) (width > 0 ? onDivider : onOpened) = i;
    if (Pos.X >= left && Pos.X < right) onSection = i;
    left = right;
  }
  if (onDivider >= 0) {
    info.flags = HHT_ONDIVIDER;
    info.iItem = onDivider;
  } else if (onOpened >= 0) {
    info.flags = HHT_ONDIVOPENED;
    info.iItem = onOpened;
  } else if (onSection >= 0) {
    info.flags = HHT_ONHEADER;
    info.iItem = onSection;
  } else {
    // A point past the total width, such as any point when there are no sections, gets HHT_TORIGHT
    // as well as HHT_NOWHERE.
    info.flags = Pos.X >= left ? HHT_TORIGHT | HHT_NOWHERE : HHT_NOWHERE;
  }
  return info;
}

LRESULT THeaderWindow::WindowProcedure(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<THeaderWindow*>(GetWindowLongPtr(hWnd, GWL_USERDATA));
  if (self == nullptr) return DefWindowProc(hWnd, Msg, wParam, lParam);
  if (Msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message, so forgetting the handle here leaves Handle() null when
    // the window dies with its parent, and the destructor skips DestroyWindow.
    self->handle_ = nullptr;
    return DefWindowProc(hWnd, Msg, wParam, lParam);
  }
  return self->Handle(Msg, wParam, lParam);
}

LRESULT THeaderWindow::Handle(UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(sections_.size());
    case HDM_GETITEMRECT: return GetItemRect(static_cast<int>(wParam), reinterpret_cast<TRect*>(lParam));
    case HDM_GETORDERARRAY: return GetOrderArray(wParam, reinterpret_cast<int*>(lParam));
    case HDM_HITTEST: return HitTestInto(reinterpret_cast<HDHITTESTINFO*>(lParam));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWindow(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETCURSOR:
      if (SetDividerCursor()) return TRUE;
      break;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so a quick second press arrives as WM_LBUTTONDBLCLK and must act
    // as a press too.
    case WM_LBUTTONDBLCLK: MouseDown(MousePoint(lParam)); return 0;
    case WM_MOUSEMOVE: MouseMove(MousePoint(lParam)); return 0;
    case WM_LBUTTONUP: MouseUp(MousePoint(lParam)); return 0;
    case WM_CAPTURECHANGED: CaptureLost(); return 0;
    default: break;
  }
  return DefWindowProc(handle_, Msg, wParam, lParam);
}

LRESULT THeaderWindow::GetItemRect(int Index, TRect* Rect) const {
  if (Rect == nullptr || Index >= static_cast<int>(sections_.size())) return FALSE;
  *Rect = SectionRect(Index);
  return TRUE;
}

// Sections are never reordered: the order is the identity, given for exactly Count sections.
LRESULT THeaderWindow::GetOrderArray(WPARAM Count, int* Order) const {
  if (Order == nullptr || Count != sections_.size()) return FALSE;
  for (std::size_t i = 0; i < sections_.size(); ++i) Order[i] = static_cast<int>(i);
  return TRUE;
}

LRESULT THeaderWindow::HitTestInto(HDHITTESTINFO* Info) const {
  if (Info == nullptr) return -1;
  *Info = HitTest(Info->pt);
  return Info->iItem;
}

// Into the given DC (WM_PAINT with a DC, as WM_PRINTCLIENT sends it), else the update region.
void THeaderWindow::PaintWindow(HDC Given) {
  if (Given != nullptr) {
    Paint(Given);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (dc != nullptr) Paint(dc);
  EndPaint(handle_, &ps);
}

// The sizing cursor while a divider is dragged or over one; false leaves the cursor to the
// default handling.
bool THeaderWindow::SetDividerCursor() {
  TPoint pos;
  GetCursorPos(&pos);
  // WM_SETCURSOR carries no point, so the live cursor position is read and mapped to header client
  // coordinates.
  ScreenToClient(handle_, &pos);
  UINT flags = HitTest(pos).flags;
  if (tracking_ < 0 && (flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED)) == 0) return false;
  SetCursor(CursorHandle(crSizeWE));
  return true;
}

// Losing the capture ends a drag or a press without its effect.
void THeaderWindow::CaptureLost() {
  if (tracking_ >= 0 || pressed_ >= 0) {
    tracking_ = -1;
    pressed_ = -1;
    InvalidateRect(handle_, nullptr, TRUE);
  }
}

void THeaderWindow::MouseDown(TPoint Pos) {
  HDHITTESTINFO hit = HitTest(Pos);
  if ((hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED)) != 0) {
    tracking_ = hit.iItem;
    // The drag keeps its start X and width, so each move computes the width from the total
    // movement.
    track_start_x_ = Pos.X;
    track_start_width_ = sections_[static_cast<std::size_t>(hit.iItem)].Width;
    SetCapture(handle_);
  } else if ((hit.flags & HHT_ONHEADER) != 0) {
    pressed_ = hit.iItem;
    // press_inside_ flips in MouseMove as the pointer leaves and re-enters; Paint shows the
    // section sunken only while it is true.
    press_inside_ = true;
    SetCapture(handle_);
    InvalidateRect(handle_, nullptr, TRUE);
  }
}

void THeaderWindow::MouseMove(TPoint Pos) {
  if (tracking_ >= 0) {
    THeaderSection& section = sections_[static_cast<std::size_t>(tracking_)];
    // Start width plus movement, floored at 0 and capped by MaxWidth when set: start 100 at X 200,
    // moved to 260 with MaxWidth 120, gives 160, capped to 120.
    int width = std::max(0, track_start_width_ + Pos.X - track_start_x_);
    if (section.MaxWidth > 0) width = std::min(width, section.MaxWidth);
    // An unchanged width causes no repaint and no OnSectionResize.
    if (width == section.Width) return;
    section.Width = width;
    InvalidateRect(handle_, nullptr, TRUE);
    if (OnSectionResize) OnSectionResize(tracking_, width);
  } else if (pressed_ >= 0) {
    bool inside = SectionRect(pressed_).Contains(Pos);
    if (inside != press_inside_) {
      press_inside_ = inside;
      InvalidateRect(handle_, nullptr, TRUE);
    }
  }
}

void THeaderWindow::MouseUp(TPoint Pos) {
  if (tracking_ >= 0) {
    // The release point is applied as a last move, so the final width matches where the button
    // came up.
    MouseMove(Pos);
    tracking_ = -1;
    ReleaseCapture();
    return;
  }
  if (pressed_ < 0) return;
  // A click counts only when the button comes up inside the pressed section; a release elsewhere
  // cancels it.
  int clicked = SectionRect(pressed_).Contains(Pos) ? pressed_ : -1;
  pressed_ = -1;
  ReleaseCapture();
  InvalidateRect(handle_, nullptr, TRUE);
  // State and capture are cleared first, so OnSectionClick sees PressedSection as -1.
  if (clicked >= 0 && OnSectionClick) OnSectionClick(clicked);
}

void THeaderWindow::Paint(HDC DC) {
  TRect client;
  GetClientRect(handle_, &client);
  TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.Brush()->SetColor(clBtnFace);
  canvas.FillRect(client);
  SelectObject(DC, font_.Handle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(clBtnText));
  for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
    TRect r = SectionRect(i);
    if (r.Width() <= 0) continue;
    bool down = i == pressed_ && press_inside_;
    // Highlight on the left and top with shadow on the right and bottom looks raised; a pressed
    // section swaps them to look sunken.
    canvas.Pen()->SetColor(down ? clBtnShadow : clBtnHighlight);
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right - 1, r.Top);
    canvas.Pen()->SetColor(down ? clBtnHighlight : clBtnShadow);
    canvas.MoveTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    // LineTo stops short of its end point, so ending at r.Left - 1 carries the bottom edge through
    // column r.Left.
    canvas.LineTo(r.Left - 1, r.Bottom - 1);
    TRect text{r.Left + 6, r.Top, r.Right - 6, r.Bottom};
    if (down) text = {text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
    const THeaderSection& section = sections_[static_cast<std::size_t>(i)];
    UINT align = section.Alignment == TAlignment::taRightJustify ? DT_RIGHT
                 : section.Alignment == TAlignment::taCenter      ? DT_CENTER
                                                                  : DT_LEFT;
    DrawText(DC, section.Caption, &text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  canvas.SetHandle(nullptr);
}
