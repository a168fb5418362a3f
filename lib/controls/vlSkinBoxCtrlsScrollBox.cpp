// The skinned scroll box (TvlSkinScrollBox): range updates of its external bars, content
// scrolling, the frame in the non-client area and the tiled or stretched background.
#include <algorithm>

#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

TvlSkinScrollBox::TvlSkinScrollBox(TComponent* AOwner) : TvlSkinCustomControl(AOwner) {
  SetControlStyle(TControlStyle(ControlStyle()).Include(TControlStyleFlag::csAcceptsControls));
  FSkinDataName = "scrollbox";
  SetWidth(150);
  SetHeight(150);
}

TvlSkinScrollBox::~TvlSkinScrollBox() {
  // The bars outlive the box: they must not call back into it.
  SetVScrollBar(nullptr);
  SetHScrollBar(nullptr);
}

// ---- Bars -------------------------------------------------------------------------------------------

void TvlSkinScrollBox::AttachBar(TvlSkinScrollBar*& Field, TvlSkinScrollBar* Value, Axis A) {
  if (Field && Field != Value) {
    // The previous bar's handlers are removed so it no longer calls back into this box.
    Field->OnChange = nullptr;
    Field->OnLastChange = nullptr;
  }
  ReplaceReference(Field, Value);
  if (!Value) return;
  // An attached bar never takes the focus and starts hidden; UpdateRange then decides whether it
  // shows.
  Value->SetCanFocused(false);
  Value->OnChange = [this, A](TObject*) { BarChanged(A); };
  Value->OnLastChange = [this](TObject*) { Invalidate(); };
  Value->SetEnabled(true);
  Value->SetVisible(false);
  UpdateRange(A);
}

void TvlSkinScrollBox::SetVScrollBar(TvlSkinScrollBar* Value) { AttachBar(FVScrollBar, Value, Axis::Vertical); }
void TvlSkinScrollBox::SetHScrollBar(TvlSkinScrollBar* Value) { AttachBar(FHScrollBar, Value, Axis::Horizontal); }

void TvlSkinScrollBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // A bar that is being destroyed is forgotten so the box never touches it again.
  if (AComponent == FVScrollBar) FVScrollBar = nullptr;
  if (AComponent == FHScrollBar) FHScrollBar = nullptr;
}

void TvlSkinScrollBox::BarChanged(Axis A) {
  TvlSkinScrollBar* bar = A == Axis::Vertical ? FVScrollBar : FHScrollBar;
  int& old = A == Axis::Vertical ? FOldVScrollBarPos : FOldHScrollBarPos;
  if (!bar) return;
  const int position = bar->Position();
  // The content moves by the change since the last position: from 30 to 50 is Scroll(+20), that is
  // ScrollBy(0, -20).
  Scroll(A, position - old);
  old = position;
}

void TvlSkinScrollBox::Scroll(Axis A, int D) {
  if (D == 0) return;
  // The content moves opposite to the bar, hence the negated delta.
  if (A == Axis::Vertical)
    ScrollBy(0, -D);
  else
    ScrollBy(-D, 0);
  // A stretched background does not move with the content.
  if (Skinned() && StretchEffect) Repaint();
}

void TvlSkinScrollBox::UpDateScrollRange() {
  GetHRange();
  GetVRange();
}

void TvlSkinScrollBox::GetHRange() { UpdateRange(Axis::Horizontal); }
void TvlSkinScrollBox::GetVRange() { UpdateRange(Axis::Vertical); }

void TvlSkinScrollBox::UpdateRange(Axis A) {
  const bool vertical = A == Axis::Vertical;
  TvlSkinScrollBar* bar = vertical ? FVScrollBar : FHScrollBar;
  // FInCheckScrollBars blocks the range updates that showing a bar and realigning would start
  // again; a box without a parent has no layout to measure.
  if (!bar || FInCheckScrollBars || !Parent()) return;
  int& sizeOffset = vertical ? FVSizeOffset : FHSizeOffset;
  int& oldPosition = vertical ? FOldVScrollBarPos : FOldHScrollBarPos;

  // The children's places include the present scrolling: the content's full extent is the
  // position plus the far edge of the visible children.
  const int clientSize = vertical ? ClientHeight() : ClientWidth();
  const int farEdge = ChildrenFarEdge(vertical);
  const int position = bar->Position();
  // Example: bar position 40 and children ending at 260 (already moved up by 40) give total 300;
  // with a client height of 200 the bar shows with range 0..299 and page 200.
  const int total = position + farEdge;

  bool show = bar->Visible();
  if (total > clientSize) {
    show = true;
    // Example of growth: position 40, farEdge 150, client 200 and sizeOffset 30 give range
    // position 10, and the content scrolls back by 30.
    if (position > 0 && farEdge < clientSize && sizeOffset > 0) {
      // The box grew while scrolled and a gap opened behind the content: the content follows
      // the growth back, at most to its start.
      sizeOffset = std::min(sizeOffset, position);
      bar->SetRange(0, total - 1, position - sizeOffset, clientSize);
      Scroll(A, -sizeOffset);
    } else if (sizeOffset == 0 && total - 1 < bar->Max() && position > 0 && farEdge < clientSize) {
      // The content shrank while scrolled: close the gap behind it.
      const int gap = std::min(clientSize - farEdge, position);
      Scroll(A, -gap);
      bar->SetRange(0, total - 1, position - gap, clientSize);
    } else {
      bar->SetRange(0, total - 1, position, clientSize);
    }
    // The growth offset is used once per resize and cleared; oldPosition follows the bar, so the
    // next OnChange sees no false delta.
    sizeOffset = 0;
    oldPosition = bar->Position();
  } else {
    // The content fits: it moves back to the origin, the range is cleared and the bar hides.
    if (position > 0) Scroll(A, -position);
    sizeOffset = 0;
    oldPosition = 0;
    bar->SetRange(0, 0, 0, 0);
    show = false;
  }

  // The corner look follows the vertical bar as it is after this update.
  if (FHScrollBar && FVScrollBar) {
    const bool verticalShown = vertical ? show : FVScrollBar->Visible();
    // During a horizontal update the vertical bar's current visibility is used; during a vertical
    // one, the visibility just decided.
    if (FHScrollBar->Both() != verticalShown) FHScrollBar->SetBoth(verticalShown);
  }

  ShowBar(bar, show);
}

// The far edge (bottom or right) of the visible children, as they are placed now.
int TvlSkinScrollBox::ChildrenFarEdge(bool Vertical) {
  int farEdge = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    // Hidden children don't count, so hiding the bottom child can shrink the range.
    farEdge = std::max(farEdge, Vertical ? c->Top() + c->Height() : c->Left() + c->Width());
  }
  return farEdge;
}

// Shows or hides the bar; an aligned box is laid out again for the room the bar took or gave.
void TvlSkinScrollBox::ShowBar(TvlSkinScrollBar* bar, bool show) {
  // Nothing happens when the visibility is unchanged, so no realign runs.
  if (show == bar->Visible()) return;
  FInCheckScrollBars = true;
  bar->SetVisible(show);
  FInCheckScrollBars = false;
  if (Align() == TAlign::alNone) return;
  // The bar took or gave back room beside an aligned box: lay the parent and the box out again
  // without a nested range update.
  FInCheckScrollBars = true;
  // The parent is realigned first so the box gets its new size before its own children are laid
  // out.
  if (Parent()) Parent()->Realign();
  Realign();
  FInCheckScrollBars = false;
}

void TvlSkinScrollBox::HScroll(int APosition) {
  // Nothing is set while the bar's page size is 0, which is what UpdateRange sets when the content
  // fits.
  if (!FHScrollBar || FHScrollBar->PageSize() == 0) return;
  FHScrollBar->SetPosition(APosition);
}

void TvlSkinScrollBox::VScroll(int APosition) {
  if (!FVScrollBar || FVScrollBar->PageSize() == 0) return;
  // The position is clamped to Max - PageSize: with Max 299 and page 200, at most 99.
  FVScrollBar->SetPosition(std::min(APosition, FVScrollBar->Max() - FVScrollBar->PageSize()));
}

void TvlSkinScrollBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const int oldWidth = Width(), oldHeight = Height();
  TvlSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Only growth is recorded, for UpdateRange's gap case: 200 to 260 gives 60; a shrink or the
  // first sizing (old width 0) gives 0.
  FHSizeOffset = oldWidth != 0 && Width() > oldWidth ? Width() - oldWidth : 0;
  // An aligned box updates its ranges here; a box that is not aligned does it on
  // WM_WINDOWPOSCHANGING.
  if (Align() != TAlign::alNone) GetHRange();
  FVSizeOffset = oldHeight != 0 && Height() > oldHeight ? Height() - oldHeight : 0;
  if (Align() != TAlign::alNone) GetVRange();
}

void TvlSkinScrollBox::AdjustClientRect(TRect& Rect) {
  const int cw = ClientWidth(), ch = ClientHeight();
  if (FHScrollBar && FHScrollBar->Visible()) {
    // The client rectangle spans the whole content, moved by the scroll position, so aligned
    // children are laid out over the content: position 40, Max 299 and client 200 give Top -40 and
    // Bottom 259.
    Rect.Left = -FHScrollBar->Position();
    Rect.Right = Rect.Left + std::max(FHScrollBar->Max(), cw);
  } else {
    Rect.Left = 0;
    Rect.Right = cw;
  }
  if (FVScrollBar && FVScrollBar->Visible()) {
    Rect.Top = -FVScrollBar->Position();
    Rect.Bottom = Rect.Top + std::max(FVScrollBar->Max(), ch);
  } else {
    Rect.Top = 0;
    Rect.Bottom = ch;
  }
  TvlSkinCustomControl::AdjustClientRect(Rect);
}

// ---- Skin -------------------------------------------------------------------------------------------

void TvlSkinScrollBox::SetBorderStyle(TvlSkinBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The frame width is fixed when the window asks for it in WM_NCCALCSIZE, so a new window is
  // needed to apply a new border style.
  if (HandleAllocated()) RecreateWnd();
}

void TvlSkinScrollBox::SetSkinData(TvlSkinData* Value) {
  TvlSkinCustomControl::SetSkinData(Value);
  // Losing the skin changes the frame widths too, so the window is recreated then as well.
  if ((!FSD || FSD->Empty) && HandleAllocated()) RecreateWnd();
}

void TvlSkinScrollBox::GetSkinData() {
  TvlSkinCustomControl::GetSkinData();
  BGPictureIndex = -1;
  // Only a scroll-box element supplies a background picture; any other element leaves -1.
  if (auto* e = dynamic_cast<TvlDataSkinScrollBoxControl*>(vlControlElement(FSD, FIndex))) BGPictureIndex = e->BGPictureIndex;
}

void TvlSkinScrollBox::ChangeSkinData() {
  TvlSkinCustomControl::ChangeSkinData();
  // The frame widths may have changed: a new window asks for them; each bar is aligned again so
  // that the parent lays it out anew.
  if (HandleAllocated()) RecreateWnd();
  for (TvlSkinScrollBar* bar : {FVScrollBar, FHScrollBar}) {
    if (!bar) continue;
    const TAlign align = bar->Align();
    // Clearing and restoring the alignment makes the parent lay the bar out again.
    bar->SetAlign(TAlign::alNone);
    bar->SetAlign(align);
  }
}

void TvlSkinScrollBox::CreateParams(TCreateParams& Params) {
  TvlSkinCustomControl::CreateParams(Params);
  // Without the redraw styles, resizing invalidates only the newly exposed area, not the whole
  // box.
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TvlSkinScrollBox::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(TRect{0, 0, B->Width(), B->Height()});
}

// ---- Messages ---------------------------------------------------------------------------------------

void TvlSkinScrollBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A click on a focusable box that doesn't have the focus is dropped when FocusForPress
      // returns false.
      if (CanFocused && !Focused() && !FocusForPress(this, FClicksDisabled)) return;
      break;
    case CN_COMMAND:
      if (FClicksDisabled) return;
      break;
    default:
      break;
  }
  TvlSkinCustomControl::WndProc(Message);
}

void TvlSkinScrollBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      WMNCCalcSize(Message);
      return;
    case WM_NCPAINT:
      if (!HasFrame()) return;
      if (HDC dc = GetWindowDC(Handle())) {
        DrawBoxFrame(dc);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_SIZE:
      TvlSkinCustomControl::Dispatch(Message);
      // The frame is repainted after each size change, since it is drawn in the non-client area.
      if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 1, 0);
      return;
    case WM_WINDOWPOSCHANGING:
      TvlSkinCustomControl::Dispatch(Message);
      // A box that is not aligned takes its ranges from the size it has before the change.
      if (HandleAllocated() && Align() == TAlign::alNone) {
        GetVRange();
        GetHRange();
      }
      return;
    case WM_vlPaintFrameToDC:
      Message.Result = 0;
      GetSkinData();
      // The answer value is returned only when a frame was actually drawn into the given DC.
      if (Message.WParam && HasFrame()) {
        DrawBoxFrame(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = vlPaintFrameToDCAnswer;
      }
      return;
    case WM_vlPaintFrameToDCEx:
      // Without the matching key in LParam, the message goes to the base class.
      if (Message.LParam != vlPaintFrameToDCExKey) break;
      GetSkinData();
      if (Message.WParam && HasFrame()) DrawBoxFrame(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = vlPaintFrameToDCExKey;
      return;
    default:
      break;
  }
  TvlSkinCustomControl::Dispatch(Message);
}

void TvlSkinScrollBox::CMVisibleChanged(TMessage& Message) {
  TvlSkinCustomControl::CMVisibleChanged(Message);
  if (!Visible()) {
    for (TvlSkinScrollBar* bar : {FHScrollBar, FVScrollBar})
      if (bar) bar->SetVisible(false);
    return;
  }
  // Shown again: each bar shows only when its content does not fit.
  UpDateScrollRange();
}

// ---- Painting ---------------------------------------------------------------------------------------

void TvlSkinScrollBox::WMNCCalcSize(TMessage& Message) {
  GetSkinData();
  // When WParam is nonzero the first rectangle of the calculation parameters is adjusted;
  // otherwise LParam points straight at a rectangle.
  TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                            : reinterpret_cast<TRect*>(Message.LParam);
  Message.Result = 0;
  if (!r || !HasFrame()) return;
  // The unskinned frame is 1 px on each side; the skinned one takes the element's border widths:
  // SkinRect width 100 and ClRect.Right 94 give right 6.
  int left = 1, top = 1, right = 1, bottom = 1;
  if (Skinned()) {
    left = ClRect.Left;
    top = ClRect.Top;
    right = SkinRect.Width() - ClRect.Right;
    bottom = SkinRect.Height() - ClRect.Bottom;
  }
  r->Left += left;
  r->Top += top;
  // The client area never gets a negative size, however small the window.
  r->Right = std::max(r->Left, r->Right - right);
  r->Bottom = std::max(r->Top, r->Bottom - bottom);
}

void TvlSkinScrollBox::DrawBoxFrame(HDC DC) {
  GetSkinData();
  TCanvas canvas;
  canvas.SetHandle(DC);
  const int w = Width(), h = Height();
  if (!Skinned()) {
    TColor topLeft = clBtnShadow, bottomRight = clBtnShadow;
    if (FBorderStyle == TvlSkinBorderStyle::bvRaised) bottomRight = clBtnHighlight;
    if (FBorderStyle == TvlSkinBorderStyle::bvLowered) topLeft = clBtnHighlight;
    if (FBorderStyle != TvlSkinBorderStyle::bvNone && w > 0 && h > 0) {
      canvas.Pen()->SetColor(topLeft);
      canvas.MoveTo(0, h - 1);
      canvas.LineTo(0, 0);
      canvas.LineTo(w, 0);
      canvas.Pen()->SetColor(bottomRight);
      canvas.MoveTo(w - 1, 0);
      canvas.LineTo(w - 1, h - 1);
      canvas.LineTo(-1, h - 1);
    }
    canvas.SetHandle(nullptr);
    return;
  }
  // The nine-part geometry is grown by how much the window is larger than the skin element.
  const TvlNinePartGeometry g = TvlNinePartGeometry::Grown(LTPt, RTPt, LBPt, RBPt, ClRect, w - SkinRect.Width(),
                                                           h - SkinRect.Height());
  TBitmap left, top, right, bottom;
  ComposeSkinBorders(g, TvlBorderPieces{.Left = &left, .Top = &top, .Right = &right, .Bottom = &bottom}, Picture,
                     SkinRect, w, h, Sides());
  if (!top.Empty()) canvas.Draw(0, 0, &top);
  // The side pieces start below the top piece, so the corners are drawn once, as parts of the top
  // and bottom pieces.
  if (!left.Empty()) canvas.Draw(0, top.Height(), &left);
  if (!right.Empty()) canvas.Draw(w - right.Width(), top.Height(), &right);
  if (!bottom.Empty()) canvas.Draw(0, h - bottom.Height(), &bottom);
  canvas.SetHandle(nullptr);
}

void TvlSkinScrollBox::Paint() {
  GetSkinData();
  if (!Skinned()) {
    TvlSkinControl::Paint();
    return;
  }
  const int cw = ClientWidth(), ch = ClientHeight();
  if (cw < 1 || ch < 1) return;
  TBitmap source;
  // The skin's own background picture is used when it has one; otherwise the element's client part
  // is copied from Picture.
  if (TBitmap* background = vlSkinPicture(FSD, BGPictureIndex)) {
    source.Assign(background);
  } else {
    const TRect piece{SkinRect.Left + ClRect.Left, SkinRect.Top + ClRect.Top, SkinRect.Left + ClRect.Right,
                      SkinRect.Top + ClRect.Bottom};
    if (!CopyPiece(&source, Picture, piece)) return;
  }
  TBitmap texture;
  // A stretched background covers the whole control, a background picture is tiled over the whole
  // control, and the element's client piece is tiled over the client size only.
  if (StretchEffect)
    StretchOver(&texture, &source, Width(), Height(), StretchType);
  else if (BGPictureIndex != -1)
    TileOver(&texture, &source, Width(), Height());
  else
    TileOver(&texture, &source, cw, ch);
  if (texture.Empty()) return;
  HDC dc = Canvas()->Handle();
  const int saved = SaveDC(dc);
  // Drawing is clipped to the client area, so the larger stretched or tiled textures show only
  // their client part.
  IntersectClipRect(dc, 0, 0, cw, ch);
  Canvas()->Draw(0, 0, &texture);
  RestoreDC(dc, saved);
}
