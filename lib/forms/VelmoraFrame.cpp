// The non-client frame of a skinned form: the skin geometry moved to the form's size, the size
// limits, the client rectangle, hit testing, the places of the caption objects, the painting of
// the skinned and the built-in frame, the window region cut from the mask, and the client
// backgrounds. The frame's state at the current size (geometry, mask strips, region) and its
// geometric questions are TvlVelmoraFrameGeometry's (VelmoraFrameGeometry.h); the skinner here
// decides which of them applies and paints.
//
// Skinned frame (window coordinates; dx, dy = form size minus picture size):
//
//   0    LTPoint.X            RTPoint.X+dx   FTracker.Width()
//   +--------+-------------------+--------+ 0
//   |        caption band (top piece)     |
//   +--+-----------------------------+--+ NewClRect.Top
//   |L |          client             |R |
//   +--+-----------------------------+--+ NewClRect.Bottom
//   |          bottom piece               |
//   +-------------------------------------+ FTracker.Height()
//
// Each piece is composed for the current size from the frame picture and drawn with one blit;
// the client rectangle is clipped out, so a frame paint never touches the client area.

#include <algorithm>
#include <memory>
#include <vector>

#include "lib/forms/Velmora.h"
#include "lib/drawing/vlEffects.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

// The built-in look: a 3-pixel frame, buttons 4 pixels from the top.
constexpr int kDefFrame = TvlVelmoraFrameGeometry::kDefFrame;
constexpr int kDefButtonTop = TvlVelmoraFrameGeometry::kDefButtonTop;

// The command of a standard button or an animation; false for the other kinds.
bool CommandOf(TvlActiveSkinObject* O, TvlStdCommand& Command) {
  if (auto* b = dynamic_cast<TvlSkinStdButtonObject*>(O)) {
    Command = b->Command;
    return true;
  }
  if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(O)) {
    Command = a->Command;
    return true;
  }
  return false;
}

// The small icon's size, or the caption button's when the system has none.
TSize SmallIconSize() {
  int w = GetSystemMetrics(SM_CXSMICON), h = GetSystemMetrics(SM_CYSMICON);
  if (w == 0) w = GetSystemMetrics(SM_CXSIZE);
  if (h == 0) h = GetSystemMetrics(SM_CYSIZE);
  return TSize{w, h};
}

// A one-pixel ring inside R: TopLeft on the top and left edges, BottomRight on the others.
void Ring(TCanvas* C, const TRect& R, TColor TopLeft, TColor BottomRight) {
  if (R.Width() <= 0 || R.Height() <= 0) return;
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(TopLeft);
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right, R.Top);
  C->Pen()->SetColor(BottomRight);
  C->MoveTo(R.Right - 1, R.Top + 1);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Left - 1, R.Bottom - 1);
}

// A canvas bound to a device context for one drawing pass.
class DCCanvas {
 public:
  explicit DCCanvas(HDC DC) { canvas_.SetHandle(DC); }
  ~DCCanvas() { canvas_.SetHandle(nullptr); }
  DCCanvas(const DCCanvas&) = delete;
  DCCanvas& operator=(const DCCanvas&) = delete;
  TCanvas* operator->() { return &canvas_; }
  TCanvas* Get() { return &canvas_; }

 private:
  TCanvas canvas_;
};

// The target of a frame paint: the device context handed in, or the form's window context
// (released afterwards). The clip is restored either way.
class FrameDC {
 public:
  FrameDC(HWND Wnd, HDC External, bool UseExternal)
      : wnd_(UseExternal ? nullptr : Wnd), dc_(UseExternal ? External : (Wnd ? GetWindowDC(Wnd) : nullptr)) {
    if (dc_) saved_ = SaveDC(dc_);
  }
  ~FrameDC() {
    if (!dc_) return;
    RestoreDC(dc_, saved_);
    if (wnd_) ReleaseDC(wnd_, dc_);
  }
  FrameDC(const FrameDC&) = delete;
  FrameDC& operator=(const FrameDC&) = delete;
  [[nodiscard]] HDC Get() const { return dc_; }

 private:
  HWND wnd_;
  HDC dc_;
  int saved_ = 0;
};

}  // namespace

// ---- Geometry ---------------------------------------------------------------------------------------

int TvlVelmora::DefCaptionHeight() const {
  const TFormBorderStyle b = FForm->BorderStyle();
  return b == TFormBorderStyle::bsToolWindow || b == TFormBorderStyle::bsSizeToolWin ? 15 : 19;
}

int TvlVelmora::DefButtonSize() const {
  const TFormBorderStyle b = FForm->BorderStyle();
  return b == TFormBorderStyle::bsToolWindow || b == TFormBorderStyle::bsSizeToolWin ? 13 : 17;
}

bool TvlVelmora::CanResizeForm() const {
  const TFormBorderStyle b = FForm->BorderStyle();
  return AlwaysResize || b == TFormBorderStyle::bsSizeable || b == TFormBorderStyle::bsSizeToolWin;
}

namespace {

// The frame picture to draw: the inactive one for an inactive form when the skin has one.
TBitmap* FramePicture(const TvlVelmora& V) {
  const TvlSkinData* sd = V.SkinData();
  if (!V.GetFormActive() && sd->FInActivePicture && !sd->FInActivePicture->Empty()) return sd->FInActivePicture.get();
  return sd->FPicture.get();
}

}  // namespace

void TvlVelmora::CalcSkinGeometry() {
  FTracker.TakeSizeWhereUnseen(FForm->Width(), FForm->Height());
  if (SkinUsable()) FFrame.Calc(*FSD, FTracker.Width(), FTracker.Height());
}

TRect TvlVelmora::FrameClientRect() const {
  return TvlVelmoraFrameGeometry::DefaultClientRect(DefCaptionHeight(), FTracker.Width(), FTracker.Height());
}

// ---- Size limits -------------------------------------------------------------------------------------

int TvlVelmora::GetMinWidth() {
  if (!FSkinSupport) return MinWidth > 0 ? MinWidth : 120;
  const int pw = FSD->FPicture->Width();
  const bool minimized = WindowState() == TWindowState::wsMinimized;
  if (pw < MinWidth && !minimized) return MinWidth;
  if (FSD->FormMinWidth > 0) return FSD->FormMinWidth >= MinWidth || minimized ? FSD->FormMinWidth : MinWidth;
  return pw;
}

int TvlVelmora::GetMinHeight() {
  const int h = FSkinSupport ? FSD->FPicture->Height() - RectHeight(FSD->ClRect) : DefCaptionHeight() + 2 * kDefFrame;
  if (h < MinHeight && !RollUpState() && WindowState() != TWindowState::wsMinimized) return MinHeight;
  return h;
}

int TvlVelmora::GetMaxWidth() {
  if (MaxWidth != 0) return MaxWidth;
  TRect r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetMonitorWorkArea(FForm->HandleAllocated() ? FForm->Handle() : nullptr, !MaximizeOnFullScreen, r);
  return r.Width();
}

int TvlVelmora::GetMaxHeight() {
  if (MaxHeight != 0) return MaxHeight;
  TRect r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetMonitorWorkArea(FForm->HandleAllocated() ? FForm->Handle() : nullptr, !MaximizeOnFullScreen, r);
  return r.Height();
}

// ---- Hit testing --------------------------------------------------------------------------------------

void TvlVelmora::ScreenToFormPoint(TPoint& P) {
  if (IsMDIChild()) {
    P = FForm->ScreenToClient(P);
    if (FSkinSupport)
      P = TPoint{P.X + FFrame.NewClRect.Left, P.Y + FFrame.NewClRect.Top};
    else
      P = TPoint{P.X + kDefFrame, P.Y + DefCaptionHeight() + kDefFrame};
    return;
  }
  P = TPoint{P.X - FForm->Left(), P.Y - FForm->Top()};
}

bool TvlVelmora::CaptionObjectHit(TPoint P) {
  for (const auto& o : ObjectList) {
    if (!dynamic_cast<TvlSkinCaptionObject*>(o.get()) || !o->ObjectRect.Contains(P)) continue;
    // The quick buttons' strip at the caption's left is no caption: it takes clicks.
    if (FQuickButtons->Count() > 0 && FQuickImageList)
      return P.X > o->ObjectRect.Left + FQuickButtons->Count() * (FQuickImageList->Width() + 8);
    return true;
  }
  return false;
}

bool TvlVelmora::IsMaskPointSolid(TPoint P) { return FFrame.IsMaskPointSolid(P); }

LRESULT TvlVelmora::SkinHitTest(TPoint P) {
  const auto inner = [&] {
    if (FFrame.NewClRect.Contains(P)) return HTCLIENT;
    return CaptionObjectHit(P) ? HTCAPTION : HTOBJECT;
  };
  if (RollUpState() || WindowState() == TWindowState::wsMinimized) return CaptionObjectHit(P) ? HTCAPTION : HTOBJECT;
  // A caption button under the pointer wins over any border, even at the frame's edge.
  if (ActiveObject != -1 && !CaptionObjectHit(P) && !FFrame.NewClRect.Contains(P) && !FTracker.InLoop()) return HTOBJECT;
  if (WindowState() == TWindowState::wsMaximized || !CanResizeForm() ||
      !FFrame.IsNearFrameEdge(*FSD, P, FTracker.Width(), FTracker.Height()))
    return inner();
  const LRESULT sizing = FFrame.SizingHit(P, FTracker.Width(), FTracker.Height());
  return sizing != HTNOWHERE ? sizing : inner();
}

LRESULT TvlVelmora::DefaultHitTest(TPoint P) {
  CalcDefRects();
  const int w = FForm->Width(), h = FForm->Height();
  const auto inner = [&] {
    if (FFrame.NewDefCaptionRect.Contains(P)) return HTCAPTION;
    if (TvlVelmoraFrameGeometry::DefaultClientRect(DefCaptionHeight(), w, h).Contains(P)) return HTCLIENT;
    return HTOBJECT;
  };
  if (WindowState() != TWindowState::wsNormal || RollUpState() || !CanResizeForm()) return inner();
  if (ActiveObject != -1) return HTOBJECT;
  const LRESULT sizing = TvlVelmoraFrameGeometry::DefaultSizingHit(P, w, h);
  return sizing != HTNOWHERE ? sizing : inner();
}

// ---- Caption object places -------------------------------------------------------------------------

namespace {

// The objects of the caption's button row in placing order (the standard buttons first, then
// the free buttons), the caption text object and the system-menu button.
struct TCaptionRow {
  std::vector<TvlActiveSkinObject*> Buttons;
  TvlActiveSkinObject* Caption = nullptr;
  TvlActiveSkinObject* SysMenu = nullptr;
};

TCaptionRow CollectCaptionRow(const std::vector<std::unique_ptr<TvlActiveSkinObject>>& Objects) {
  TCaptionRow row;
  const auto inRow = [](TvlActiveSkinObject* o, TvlStdCommand c) {
    TvlStdCommand oc{};
    return o->Visible && o->SkinRectInAPicture && CommandOf(o, oc) && oc == c;
  };
  for (TvlStdCommand c : {TvlStdCommand::cmClose, TvlStdCommand::cmMaximize, TvlStdCommand::cmMinimize,
                          TvlStdCommand::cmRollUp, TvlStdCommand::cmMinimizeToTray}) {
    for (const auto& o : Objects)
      if (inRow(o.get(), c)) {
        row.Buttons.push_back(o.get());
        break;
      }
  }
  for (const auto& o : Objects) {
    if (inRow(o.get(), TvlStdCommand::cmDefault)) row.Buttons.push_back(o.get());
    if (!row.Caption && dynamic_cast<TvlSkinCaptionObject*>(o.get())) row.Caption = o.get();
    if (!row.SysMenu && inRow(o.get(), TvlStdCommand::cmSysMenu)) row.SysMenu = o.get();
  }
  return row;
}

}  // namespace

void TvlVelmora::LayoutCaptionObjects() {
  if (!SkinUsable()) return;
  for (const auto& o : ObjectList)
    if (!o->SkinRectInAPicture) o->ObjectRect = FFrame.RelocateSkinRect(*FSD, o->SkinRect);

  const TvlVelmoraFrameGeometry& f = FFrame;
  const bool buttonsRow = !IsNullRect(f.NewButtonsRect);
  if (!buttonsRow && IsNullRect(f.NewCaptionRect)) return;
  const TRect row = buttonsRow ? f.NewButtonsRect : f.NewCaptionRect;
  const int top = row.Top, gap = f.NewButtonsOffset;
  const bool leftwards = !f.NewButtonsInLeft;
  int x = leftwards ? row.Right : row.Left;
  const TCaptionRow found = CollectCaptionRow(ObjectList);
  TvlActiveSkinObject* caption = found.Caption;
  TvlActiveSkinObject* sysMenu = found.SysMenu;

  const auto sizeOf = [&](TvlActiveSkinObject* o) {
    if (FShowIcon && dynamic_cast<TvlSkinStdButtonObject*>(o) && o == sysMenu) return SmallIconSize();
    return TSize{RectWidth(o->SkinRect), RectHeight(o->SkinRect)};
  };
  const auto place = [&](TvlActiveSkinObject* o, int rowTop) {
    const TSize s = sizeOf(o);
    if (leftwards) {
      o->ObjectRect = TRect{x - s.cx, rowTop, x, rowTop + s.cy};
      x -= s.cx + gap;
    } else {
      o->ObjectRect = TRect{x, rowTop, x + s.cx, rowTop + s.cy};
      x += s.cx + gap;
    }
  };
  for (TvlActiveSkinObject* o : found.Buttons) place(o, top);
  if (!leftwards && !buttonsRow && sysMenu) place(sysMenu, top);
  if (!buttonsRow && caption) {
    if (leftwards)
      caption->ObjectRect.Right = x + gap;
    else
      caption->ObjectRect.Left = x + gap;
  }
  if (leftwards && sysMenu) {
    // The system-menu button starts the caption, centred on it.
    const TSize s = sizeOf(sysMenu);
    x = f.NewCaptionRect.Left;
    sysMenu->ObjectRect.Left = x;
    sysMenu->ObjectRect.Right = x + s.cx;
    sysMenu->ObjectRect.Top = f.NewCaptionRect.Top + RectHeight(f.NewCaptionRect) / 2 - s.cy / 2;
    sysMenu->ObjectRect.Bottom = sysMenu->ObjectRect.Top + s.cy;
    x += s.cx + gap;
    if (caption) caption->ObjectRect.Left = x - gap;
  }
}

void TvlVelmora::CalcDefRects() {
  FTracker.TakeSizeWhereUnseen(FForm->Width(), FForm->Height());
  TRect& caption = FFrame.NewDefCaptionRect;
  caption = TRect{kDefFrame, kDefFrame, FTracker.Width() - kDefFrame, kDefFrame + DefCaptionHeight()};
  int x = FTracker.Width() - kDefFrame;
  const int s = DefButtonSize();
  const auto button = [&](TvlStdCommand c) -> TvlSkinStdButtonObject* {
    for (const auto& o : ObjectList)
      if (auto* b = dynamic_cast<TvlSkinStdButtonObject*>(o.get()); b && b->Command == c && b->Visible && b->SkinRectInAPicture)
        return b;
    return nullptr;
  };
  for (TvlStdCommand c : {TvlStdCommand::cmClose, TvlStdCommand::cmMaximize, TvlStdCommand::cmMinimize,
                          TvlStdCommand::cmRollUp, TvlStdCommand::cmMinimizeToTray}) {
    if (TvlSkinStdButtonObject* b = button(c)) {
      b->ObjectRect = TRect{x - s, kDefButtonTop, x, kDefButtonTop + s};
      x -= s;
    }
  }
  caption.Right = x;
  if (TvlSkinStdButtonObject* b = button(TvlStdCommand::cmSysMenu)) {
    const TSize size = FShowIcon ? SmallIconSize() : TSize{s, s};
    const int l = caption.Left;
    b->ObjectRect = TRect{l, kDefButtonTop, l + size.cx, kDefButtonTop + size.cy};
    caption.Left = l + size.cx;
  }
}

// ---- Layout and region ----------------------------------------------------------------------------------

void TvlVelmora::UpdateSkinLayout() {
  if (Designing() || !SkinUsable()) return;
  if (FSkinnableForm) {
    CalcSkinGeometry();
    LayoutCaptionObjects();
  }
  UpdateFormRegion();
  if (!FFrame.RegionSet() && FSkinnableForm && HasBorder()) SendNCPaint();
  if (FSkinSupport && FSD->StretchEffect) {
    if (FPassingSize)
      FForm->Invalidate();
    else
      RepaintForm();
    for (int i = 0; i < FForm->ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(FForm->Controls(i))) w->Perform(WM_vlParentMoved, 0, 0);
  }
}

void TvlVelmora::UpdateFormRegion() {
  if (!FSkinnableForm || !HasBorder()) {
    FFrame.RemoveRegion(FForm->HandleAllocated() ? FForm->Handle() : nullptr);
    return;
  }
  // The region belongs to the window, which is made now when it does not exist yet.
  HWND h = FForm->Handle();
  FTracker.TakeSizeWhereUnseen(FForm->Width(), FForm->Height());
  // A rectangle without a usable skin, for a skin without a mask and for a maximized MDI child.
  const bool usable = SkinUsable();
  const bool masked = usable && !FSD->FMask->Empty() && !IsMaximizedMDIChild();
  FFrame.SetRegion(h, masked ? FSD : nullptr, !usable, FTracker.Width(), FTracker.Height());
}

// ---- Frame painting -----------------------------------------------------------------------------------------

namespace {

// The four composed border pieces onto DC, through the skin's inactive effect for an inactive form
// when the skin renders one.
void PaintFrameBitmaps(const TvlVelmora& V, HDC DC, TBitmap* Top, TBitmap* Left, TBitmap* Right, TBitmap* Bottom) {
  const int th = Top->Height();
  const std::pair<TBitmap*, TPoint> pieces[] = {{Top, {0, 0}},
                                                {Left, {0, th}},
                                                {Right, {V.Tracker().Width() - Right->Width(), th}},
                                                {Bottom, {0, V.Tracker().Height() - Bottom->Height()}}};
  const TvlSkinData* sd = V.SkinData();
  const bool effect = !V.GetFormActive() && sd->AutoRenderingInActiveImage;
  for (const auto& [b, at] : pieces) {
    if (b->Empty()) continue;
    if (effect) {
      std::unique_ptr<TvlEffectBmp> e = TvlEffectBmp::CreateFromhWnd(b->Handle());
      if (!e) continue;
      vlApplyInActiveEffect(e.get(), sd->InActiveEffect);
      e->Draw(DC, at.X, at.Y);
    } else {
      BitBlt(DC, at.X, at.Y, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
  }
}

}  // namespace

void TvlVelmora::PaintNCSkin(HDC ADC, bool AUseExternalDC) {
  FTracker.TakeSizeWhereUnseen(FForm->Width(), FForm->Height());
  if (!SkinUsable() || FTracker.Width() < GetMinWidth() || FTracker.Height() < GetMinHeight()) return;
  CalcSkinGeometry();
  LayoutCaptionObjects();
  TBitmap* picture = FramePicture(*this);
  TBitmap top, left, right, bottom;
  FFrame.ComposeBorders(*FSD, picture, TvlBorderPieces{.Left = &left, .Top = &top, .Right = &right, .Bottom = &bottom},
                        FTracker.Width(), FTracker.Height());
  for (const auto& o : ObjectList) {
    if (!o->Visible) continue;
    if (o->ObjectRect.Bottom <= FFrame.NewClRect.Top) {
      if (!top.Empty()) o->Draw(top.Canvas(), false);
    } else if (!bottom.Empty()) {
      // The bottom piece starts at the client's bottom edge.
      const TRect kept = o->ObjectRect;
      o->ObjectRect = TRect{kept.Left, kept.Top - FFrame.NewClRect.Bottom, kept.Right, kept.Bottom - FFrame.NewClRect.Bottom};
      o->Draw(bottom.Canvas(), false);
      o->ObjectRect = kept;
    }
  }
  FrameDC dc(FForm->HandleAllocated() ? FForm->Handle() : nullptr, ADC, AUseExternalDC);
  if (!dc.Get()) return;
  if (FFrame.NewClRect.Bottom > FFrame.NewClRect.Top)
    ExcludeClipRect(dc.Get(), FFrame.NewClRect.Left, FFrame.NewClRect.Top, FFrame.NewClRect.Right, FFrame.NewClRect.Bottom);
  PaintFrameBitmaps(*this, dc.Get(), &top, &left, &right, &bottom);
}

std::string TvlVelmora::DefaultCaptionText() const {
  std::string text = FForm->Caption();
  if (!IsMDIParent() || !FMDIFamily->ChildMaximized()) return text;
  for (int i = 0; i < FForm->MDIChildCount(); ++i) {
    TCustomForm* child = FForm->MDIChildren(i);
    if (TvlVelmora* s = vlFindSkinForm(child); s && s->WindowState() == TWindowState::wsMaximized)
      return text + " - [" + child->Caption() + "]";
  }
  return text;
}

namespace {

// The built-in caption: engraved lines with the caption text on a plate in their middle, or the
// application's OnCaptionPaint.
void DrawDefaultCaption(const TvlVelmora& V, TCanvas* C) {
  const int ch = V.DefCaptionHeight();
  const int cl = V.NewDefCaptionRect().Left - kDefFrame, cr = V.NewDefCaptionRect().Right - kDefFrame;
  // Engraved lines across the caption, stopped around the text below.
  if (ch >= 6) {
    C->Pen()->SetWidth(1);
    for (int i = 0; i < ch - 5; ++i) {
      C->Pen()->SetColor(i % 2 == 0 ? clBtnHighlight : clBtnShadow);
      C->MoveTo(cl + 2, 2 + i);
      C->LineTo(cr - 3, 2 + i);
    }
  }
  const bool active = V.GetFormActive();
  C->SetFont(active ? V.DefCaptionFont() : V.DefInActiveCaptionFont());
  const TvlSkinData* sd = V.SkinData();
  if (sd && sd->ResourceStrData()) C->Font()->SetCharset(sd->ResourceStrData()->CharSet);
  if (V.OnCaptionPaint) {
    V.OnCaptionPaint(C, TRect{cl, 0, cr, ch}, active);
    return;
  }
  std::string text = V.DefaultCaptionText();
  if (text.empty()) return;
  const int room = cr - cl + 3;
  FitTextWithEllipsisW(C, text, room);
  TRect r{0, 0, 0, 0};
  DrawTextWide(C, text, r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  const int tw = r.Width(), th = r.Height();
  const int x = cl + room / 2 - (tw + 5) / 2, y = ch / 2 - th / 2;
  r = TRect{x, y, x + tw, y + th};
  C->Brush()->SetColor(clBtnFace);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->FillRect(TRect{r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2});
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTextWide(C, text, r, V.Form()->DrawTextBiDiModeFlags(DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX));
}

}  // namespace

void TvlVelmora::PaintNCDefault(HDC ADC, bool AUseExternalDC) {
  if (FSD && FSD->ChangeSkinDataProcess) return;
  FTracker.TakeSizeWhereUnseen(FForm->Width(), FForm->Height());
  if (ObjectList.empty()) CreateDefaultObjects();
  CalcDefRects();
  const int ch = DefCaptionHeight();
  TBitmap caption;
  caption.SetPixelFormat(TPixelFormat::pf32bit);
  caption.SetSize(std::max(0, FTracker.Width() - 2 * kDefFrame), ch);
  if (!caption.Empty()) {
    TCanvas* c = caption.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(TRect{0, 0, caption.Width(), ch});
    DrawDefaultCaption(*this, c);
    for (const auto& o : ObjectList) {
      if (!o->Visible) continue;
      const TRect kept = o->ObjectRect;
      o->ObjectRect = TRect{kept.Left - kDefFrame, kept.Top - kDefFrame, kept.Right - kDefFrame, kept.Bottom - kDefFrame};
      o->Draw(c, true);
      o->ObjectRect = kept;
    }
  }
  FrameDC dc(FForm->HandleAllocated() ? FForm->Handle() : nullptr, ADC, AUseExternalDC);
  if (!dc.Get()) return;
  const TRect client = FrameClientRect();
  ExcludeClipRect(dc.Get(), client.Left, client.Top, client.Right, client.Bottom);
  if (!caption.Empty())
    BitBlt(dc.Get(), kDefFrame, kDefFrame, caption.Width(), ch, caption.Canvas()->Handle(), 0, 0, SRCCOPY);
  DCCanvas canvas(dc.Get());
  const std::pair<TColor, TColor> rings[] = {
      {cl3DLight, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}, {clBtnFace, clBtnFace}};
  for (int i = 0; i < 3; ++i)
    Ring(canvas.Get(), TRect{i, i, FTracker.Width() - i, FTracker.Height() - i}, rings[i].first, rings[i].second);
}

// ---- Client backgrounds -----------------------------------------------------------------------------------------

void TvlVelmora::PaintLogo(TCanvas* Canvas) {
  const int x = std::max(0, FForm->ClientWidth() / 2 - FLogoBitMap->Width() / 2);
  const int y = std::max(0, FForm->ClientHeight() / 2 - FLogoBitMap->Height() / 2);
  if (FLogoBitMap->Transparent() != LogoBitMapTransparent) FLogoBitMap->SetTransparent(LogoBitMapTransparent);
  Canvas->Draw(x, y, FLogoBitMap.get());
}

void TvlVelmora::PaintBGDefault(HDC DC) {
  if (!DC) return;
  DCCanvas c(DC);
  c->Brush()->SetColor(clBtnFace);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->FillRect(FForm->ClientRect());
  if (!FLogoBitMap->Empty()) PaintLogo(c.Get());
}

void TvlVelmora::PaintMDIBGDefault(HDC DC) {
  if (!DC) return;
  DCCanvas c(DC);
  c->Brush()->SetColor(clAppWorkSpace);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->FillRect(FForm->ClientRect());
  if (!FLogoBitMap->Empty()) PaintLogo(c.Get());
}

namespace {

// A client background picture tiled, or stretched as the skin says, with the logo on top; the
// plain face for a picture the skin names but does not hold.
void PaintBGPiece(TvlVelmora& V, HDC DC, TBitmap* Piece, bool StretchEffect, TvlStretchType StretchType) {
  TCustomForm* form = V.Form();
  const int fw = V.Tracker().Width(), fh = V.Tracker().Height();
  DCCanvas c(DC);
  if (!Piece || Piece->Empty()) {
    // A background picture the skin names but does not hold: the plain face.
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(form->ClientRect());
    return;
  }
  const int w = Piece->Width(), h = Piece->Height();
  const int cw = form->ClientWidth(), chgt = form->ClientHeight();
  if (cw > 0 && chgt > 0) {
    if (StretchEffect) {
      switch (StretchType) {
        case TvlStretchType::vlstFull: c->StretchDraw(TRect{0, 0, fw, fh}, Piece); break;
        case TvlStretchType::vlstHorz:
          for (int i = 0; i <= fw / w; ++i) c->StretchDraw(TRect{i * w, 0, i * w + w, fh}, Piece);
          break;
        case TvlStretchType::vlstVert:
          for (int i = 0; i <= fh / h; ++i) c->StretchDraw(TRect{0, i * h, fw, i * h + h}, Piece);
          break;
      }
    } else {
      for (int row = 0; row <= chgt / h; ++row)
        for (int col = 0; col <= cw / w; ++col) c->Draw(col * w, row * h, Piece);
    }
  }
  if (!V.LogoBitMap()->Empty()) V.PaintLogo(c.Get());
}

}  // namespace

void TvlVelmora::PaintBG(HDC DC) {
  if (!DC || !SkinUsable()) return;
  const TRect cl = FSD->ClRect;
  if (IsNullRect(cl)) {
    DCCanvas c(DC);
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(FForm->ClientRect());
    return;
  }
  TBitmap piece;
  piece.SetPixelFormat(TPixelFormat::pf32bit);
  piece.SetSize(cl.Width(), cl.Height());
  if (!piece.Empty() && !FSD->FPicture->Empty())
    piece.Canvas()->CopyRect(TRect{0, 0, cl.Width(), cl.Height()}, FSD->FPicture->Canvas(), cl);
  PaintBGPiece(*this, DC, FSD->FPicture->Empty() ? nullptr : &piece, FSD->StretchEffect, FSD->StretchType);
}

void TvlVelmora::PaintBG2(HDC DC) {
  if (!DC || !SkinUsable()) return;
  PaintBGPiece(*this, DC, vlSkinPicture(FSD, FSD->BGPictureIndex), FSD->StretchEffect, FSD->StretchType);
}

void TvlVelmora::PaintBG3(HDC DC) {
  if (!DC || !SkinUsable()) return;
  PaintBGPiece(*this, DC, vlSkinPicture(FSD, FSD->MDIBGPictureIndex), FSD->MDIBGStretchEffect, FSD->MDIBGStretchType);
}
