// The skin-change walks, the shared look-ups, the parent-background copy and the windowed and
// windowless control bases. The panel family is in vlSkinCtrlsPanels.cpp, the labels, bevel
// and splitter in vlSkinCtrlsLabels.cpp.

#include "lib/controls/vlSkinCtrls.h"

#include <algorithm>

#include "lib/drawing/vlEffects.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/data/vlSkinData.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinLookup.h"
#include "platform/controls/ActnList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/graphics/Region.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

// ---- The skin-change walks ---------------------------------------------------------------------

namespace {

// Calls step on Control when it is a skin client bound to Container (any container when Container
// is null), then walks a windowed control's children depth-first in Controls order, so each parent
// is handled before its children.
template <typename Step>
void WalkSkinClients(TvlSkinData* Container, TControl* Control, const Step& step) {
  if (!Control) return;
  if (auto* client = dynamic_cast<TvlSkinClient*>(Control); client && (!Container || client->SkinData() == Container))
    step(client);
  auto* parent = dynamic_cast<TWinControl*>(Control);
  if (!parent) return;
  // A copy: a control may re-lay out (and so reorder) its children while it follows the skin.
  std::vector<TWeak<TControl>> children;
  for (int i = 0; i < parent->ControlCount(); ++i) children.emplace_back(parent->Controls(i));
  // The weak references skip a child that an earlier step destroyed, instead of reaching it
  // through a dangling pointer.
  for (auto& child : children)
    if (TControl* c = child.Get()) WalkSkinClients(Container, c, step);
}

}  // namespace

// This walk runs before the change walk: BeforeChangeSkinData on the control bases sets FIndex to
// -1, so no element index of the old data is used while the data changes.
void vlBeforeChildrenSkinChange(TvlSkinData* Container, TControl* Control) {
  WalkSkinClients(Container, Control, [](TvlSkinClient* c) { c->BeforeChangeSkinData(); });
}

void vlChangeChildrenSkinData(TvlSkinData* Container, TControl* Control) {
  WalkSkinClients(Container, Control, [](TvlSkinClient* c) { c->ChangeSkinData(); });
}

// ---- Look-ups ----------------------------------------------------------------------------------

int vlCentredTop(TControl* Control, int ATop, int AHeight) {
  // Only a TvlSkinPanel parent that centres skinned children moves the top. Example: a client rect
  // with Top 2 and Height 30 and AHeight 20 give 2 + 15 - 10 = 7.
  auto* bar = Control ? dynamic_cast<TvlSkinPanel*>(Control->Parent()) : nullptr;
  if (!bar || !bar->CentresSkinnedChildren()) return ATop;
  const TRect r = bar->GetSkinClientRect();
  return r.Top + r.Height() / 2 - AHeight / 2;
}

// ---- Parent background -------------------------------------------------------------------------

namespace {

// Marks a control as painting a copy for the life of the object.
class PaintCopyMark {
 public:
  // had_ remembers a flag that an outer owner already set, so the destructor leaves that flag in
  // place and nested marks do not clear it early.
  explicit PaintCopyMark(TControl* c) : c_(c), had_(c->ControlState().Contains(TControlStateFlag::csPaintCopy)) {
    if (!had_) c_->SetControlState(TControlState(c_->ControlState()).Include(TControlStateFlag::csPaintCopy));
  }
  ~PaintCopyMark() {
    if (!had_ && c_) c_->SetControlState(TControlState(c_->ControlState()).Exclude(TControlStateFlag::csPaintCopy));
  }
  PaintCopyMark(const PaintCopyMark&) = delete;
  PaintCopyMark& operator=(const PaintCopyMark&) = delete;

 private:
  TControl* c_;
  bool had_;
};

// Paints into Canvas what lies under Control: first the parent's erase and paint, then the visible
// windowless siblings that come before Control in the parent's list and overlap it. Offset is the
// point in Control's coordinates that lands at Canvas's origin.
void CopyParentBackground(TControl* Control, TPoint Offset, TCanvas* Canvas) {
  if (!Control || !Canvas) return;
  TWinControl* parent = Control->Parent();
  if (!parent) return;
  HDC dc = Canvas->Handle();
  if (!dc) return;
  // Painting the parent runs its handlers, which may destroy Control; the weak reference shows
  // whether Control still exists before its bounds are read for the sibling pass.
  TWeak<TControl> alive(Control);
  {
    // The parent carries csPaintCopy only while it paints into the borrowed DC.
    PaintCopyMark mark(parent);
    const int saved = SaveDC(dc);
    // Moves the origin so that parent point (Left + Offset.X, Top + Offset.Y) lands at Canvas
    // (0,0). Example: Control at (30,40) with Offset (5,0) puts parent point (35,40) in the
    // corner.
    OffsetViewportOrgEx(dc, -Control->Left() - Offset.X, -Control->Top() - Offset.Y, nullptr);
    const TRect client = parent->ClientRect();
    // The parent's painting is clipped to its client area, in the parent's shifted coordinates.
    IntersectClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // A form's background is its erase; any other parent paints itself too.
    if (!dynamic_cast<TCustomForm*>(parent)) parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
  if (!alive) return;
  // The windowless siblings below the control, bottom first.
  const TRect bounds = Control->BoundsRect();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* sibling = parent->Controls(i);
    // Siblings after Control in the list lie above it, so they are not part of its background.
    if (sibling == Control) break;
    if (dynamic_cast<TWinControl*>(sibling) || !sibling->Visible()) continue;
    const TRect sb = sibling->BoundsRect();
    if (!RectsOverlap(sb, bounds)) continue;
    PaintCopyMark mark(sibling);
    const int saved = SaveDC(dc);
    // Places the sibling relative to Control, less Offset. Example: a sibling at (10,10), Control
    // at (30,40) and no offset put the sibling's origin at (-20,-30).
    OffsetViewportOrgEx(dc, sb.Left - bounds.Left - Offset.X, sb.Top - bounds.Top - Offset.Y, nullptr);
    // The clip is in the sibling's own coordinates, so the sibling cannot paint outside its
    // bounds.
    IntersectClipRect(dc, 0, 0, sb.Width(), sb.Height());
    sibling->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

}  // namespace

// Canvas's origin matches Control's top-left corner.
void DrawParentBackground(TControl* Control, TCanvas* Canvas) { CopyParentBackground(Control, TPoint{0, 0}, Canvas); }

// Canvas's origin matches Rect's top-left corner in Control's coordinates, so only Rect's part
// lines up.
void DrawParentBackgroundRect(TControl* Control, const TRect& Rect, TCanvas* Canvas) {
  CopyParentBackground(Control, TPoint{Rect.Left, Rect.Top}, Canvas);
}

// ---- Shared drawing helpers --------------------------------------------------------------------

namespace vlskinctrls_detail {

// Edges are exclusive: {0,0,10,10} and {10,0,20,10} touch but do not overlap.
bool RectsOverlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// True only for a non-null, non-empty picture and a non-empty R lying wholly inside it.
bool RectInsidePicture(const TRect& R, TBitmap* Picture) {
  return Picture && !Picture->Empty() && R.Width() > 0 && R.Height() > 0 && R.Left >= 0 && R.Top >= 0 &&
         R.Right <= Picture->Width() && R.Bottom <= Picture->Height();
}

// On true, Piece holds an unscaled copy of R at R's size. It returns false both when R is not
// inside the picture and when the bitmap could not be sized.
bool CopyPiece(TBitmap* Piece, TBitmap* Picture, const TRect& R) {
  if (!RectInsidePicture(R, Picture)) return false;
  PrepareBitmap(Piece, R.Width(), R.Height());
  if (Piece->Empty()) return false;
  Piece->Canvas()->CopyRect(TRect{0, 0, R.Width(), R.Height()}, Picture->Canvas(), R);
  return true;
}

// Builds a W-wide row from Piece, then a W x H result from that row. Nothing happens for an empty
// piece or a size that is not positive.
void TileOver(TBitmap* Dest, TBitmap* Piece, int W, int H) {
  if (!Piece || Piece->Empty() || W <= 0 || H <= 0) return;
  TBitmap row;
  ComposeSkinStripMiddle(0, 0, &row, Piece, TRect{0, 0, Piece->Width(), Piece->Height()}, W, 0, false);
  ComposeSkinStripVert(0, 0, Dest, &row, TRect{0, 0, W, row.Height()}, 0, H, false);
}

// vlstFull scales Piece to W x H. vlstHorz first scales it to H high at its own width, then widens
// that column to W through the strip routine. vlstVert scales it to a W-wide row, then extends the
// row to H.
void StretchOver(TBitmap* Dest, TBitmap* Piece, int W, int H, TvlStretchType Type) {
  if (!Piece || Piece->Empty() || W <= 0 || H <= 0) return;
  const int pw = Piece->Width(), ph = Piece->Height();
  switch (Type) {
    case TvlStretchType::vlstFull:
      PrepareBitmap(Dest, W, H);
      if (!Dest->Empty()) Dest->Canvas()->StretchDraw(TRect{0, 0, W, H}, Piece);
      return;
    case TvlStretchType::vlstHorz: {
      TBitmap column;
      PrepareBitmap(&column, pw, H);
      if (column.Empty()) return;
      column.Canvas()->StretchDraw(TRect{0, 0, pw, H}, Piece);
      ComposeSkinStripMiddle(0, 0, Dest, &column, TRect{0, 0, pw, H}, W, 0, false);
      return;
    }
    case TvlStretchType::vlstVert: {
      TBitmap row;
      PrepareBitmap(&row, W, ph);
      if (row.Empty()) return;
      row.Canvas()->StretchDraw(TRect{0, 0, W, ph}, Piece);
      ComposeSkinStripVert(0, 0, Dest, &row, TRect{0, 0, W, ph}, 0, H, false);
      return;
    }
  }
}

// R is copied out first so that transparency is applied to the piece alone. Nothing is drawn when
// R is not inside Picture.
void DrawPieceTransparent(TCanvas* C, TBitmap* Picture, const TRect& R, int X, int Y) {
  TBitmap piece;
  if (!CopyPiece(&piece, Picture, R)) return;
  piece.SetTransparent(true);
  C->Draw(X, Y, &piece);
}

// Picks a 1-based frame. Pressed under the pointer needs more than 2 frames, hot needs more than 3
// and disabled more than 1. Example: with 3 frames, a hot, unpressed, enabled glyph gets frame 1
// and a pressed, hot one gets frame 3.
int GlyphFrameNumber(bool ADown, bool AMouseIn, bool AEnabled, int NumGlyphs) {
  if (ADown && AMouseIn && NumGlyphs > 2) return 3;
  if (AMouseIn && NumGlyphs > 3) return 4;
  if (!AEnabled && NumGlyphs > 1) return 2;
  return 1;
}

// Paints B from R by ResizeMode: 0 copies R over all of B, 2 and 3 stretch around ClRect, and
// other modes leave B as it is. It returns ClRect grown by how much B exceeds R. Example: ClRect
// {5,5,45,15}, R 50x20 and B 80x20 give {5,5,75,15}.
TRect DrawFreeSizeFace(TBitmap* B, TBitmap* Picture, const TRect& R, int ResizeMode, const TRect& ClRect) {
  const int w = B->Width(), h = B->Height();
  if (RectInsidePicture(R, Picture) && !B->Empty()) {
    if (ResizeMode == 0) {
      B->Canvas()->CopyRect(TRect{0, 0, w, h}, Picture->Canvas(), R);
    } else if (ResizeMode == 2 || ResizeMode == 3) {
      ComposeStretchedSkinImage(B, Picture, R, ClRect, true);
    }
  }
  return TRect{ClRect.Left, ClRect.Top, ClRect.Right + w - R.Width(), ClRect.Bottom + h - R.Height()};
}

// Fills Glyph only when it is empty and Sender is an action whose image index falls within its
// image list. The glyph gets a fixed fill colour first, and the image is drawn over it.
bool GlyphFromActionImage(TBitmap* Glyph, TObject* Sender) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action || !Glyph->Empty()) return false;
  TCustomImageList* images = action->Images();
  if (!images || action->ImageIndex() < 0 || action->ImageIndex() >= images->Count()) return false;
  PrepareBitmap(Glyph, images->Width(), images->Height());
  if (Glyph->Empty()) return false;
  TCanvas* c = Glyph->Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(static_cast<TColor>(0xFF00FF));
  c->FillRect(TRect{0, 0, images->Width(), images->Height()});
  images->Draw(c, 0, 0, action->ImageIndex(), true);
  return true;
}

// ClicksDisabled is true only while focus moves, so the caller's click handling can tell what
// focusing sets off. It returns at once when the control is already focused, and otherwise whether
// it ended up focused.
bool FocusForPress(TWinControl* C, bool& ClicksDisabled) {
  if (C->Focused()) return true;
  ClicksDisabled = true;
  if (C->CanFocus()) C->SetFocus();
  ClicksDisabled = false;
  return C->Focused();
}

void DrawBuiltinFace(TCanvas* C, const TRect& R, TColor Frame, TColor Fill) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(Fill);
  C->FillRect(R);
  C->Brush()->SetColor(Frame);
  C->FrameRect(R);
}

// Sets the position in the scroll info first, then sends the scroll message as if the thumb had
// been released there. The message carries only the low 16 bits of Position.
void ScrollToThumbPosition(TWinControl* Window, int Kind, int Position, bool Redraw) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = Position;
  SetScrollInfo(Window->Handle(), Kind, &si, Redraw ? TRUE : FALSE);
  Window->Perform(Kind == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                  static_cast<WPARAM>(MAKELPARAM(SB_THUMBPOSITION, static_cast<WORD>(Position & 0xFFFF))), 0);
}

// Composes the element's picture area Image at B's full size. The corners and the client rect move
// by how much B is larger than the element's SkinRect.
void DrawButtonElementFace(TBitmap* B, TBitmap* Picture, const TvlDataSkinButtonControl& E, const TRect& Image) {
  const int dw = B->Width() - E.SkinRect.Width(), dh = B->Height() - E.SkinRect.Height();
  const auto g = TvlNinePartGeometry::Grown(E.LTPoint, E.RTPoint, E.LBPoint, E.RBPoint, E.ClRect, dw, dh);
  TBitmap face;
  ComposeSkinImage(g, &face, Picture, Image, B->Width(), B->Height(),
                   TvlStretchSides{E.LeftStretch, E.TopStretch, E.RightStretch, E.BottomStretch},
                   TvlClientFill{.Draw = true, .Stretch = E.StretchEffect, .Type = E.StretchType});
  if (!face.Empty()) B->Canvas()->Draw(0, 0, &face);
}

}  // namespace vlskinctrls_detail


// ---- TvlSkinControl ----------------------------------------------------------------------------

TvlSkinControl::TvlSkinControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TvlSkinControl::~TvlSkinControl() {
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr));
  ReplaceReference(FHintImageList, static_cast<TCustomImageList*>(nullptr));
}

// The skin is read again, and the control repainted, only when the new data is non-null and not
// empty.
void TvlSkinControl::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  if (FSD && !FSD->Empty) ChangeSkinData();
}

void TvlSkinControl::SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }

void TvlSkinControl::SetHintImageList(TCustomImageList* Value) { ReplaceReference(FHintImageList, Value); }

// Paint falls back to the built-in look while FIndex is -1.
void TvlSkinControl::GetSkinData() { FIndex = vlFindControlElement(FSD, FSkinDataName); }

void TvlSkinControl::CreateControlDefaultImage(TBitmap*) {}
void TvlSkinControl::CreateControlSkinImage(TBitmap*) {}

void TvlSkinControl::ChangeSkinData() {
  GetSkinData();
  Repaint();
}

// Drops the element index before the data changes; ChangeSkinData reads it again afterwards.
void TvlSkinControl::BeforeChangeSkinData() { FIndex = -1; }

// Clears a reference when its component is removed, so the pointer does not outlive the component.
void TvlSkinControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FHintImageList) FHintImageList = nullptr;
}

// Composes the whole face in an off-screen bitmap and draws it in one step. Because the erase
// handler does nothing, the window never shows a cleared background in between. The element index
// is read again on every paint.
void TvlSkinControl::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  if (b.Empty()) return;
  if (FIndex == -1 || !SkinLookAvailable())
    CreateControlDefaultImage(&b);
  else
    CreateControlSkinImage(&b);
  Canvas()->Draw(0, 0, &b);
}

void TvlSkinControl::WMPaint(TMessage& Message) {
  // FromWMPaint is true only while the base paint handling runs.
  FromWMPaint = true;
  TCustomControl::WMPaint(Message);
  FromWMPaint = false;
}

// A result of 1 reports the background as erased; Paint covers every pixel of the control.
void TvlSkinControl::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TvlSkinControl::Dispatch(TMessage& Message) {
  // The parent-moved notice ends here; it is not passed on to the base handling.
  if (Message.Msg == WM_vlParentMoved) {
    CheckParentBackground();
    return;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TvlSkinCustomControl ----------------------------------------------------------------------

namespace {

void SetDefaultFontValues(TFont* f) {
  f->SetName("Arial");
  f->SetStyle(TFontStyles{});
  f->SetHeight(14);
}

// The resize mode of an element's geometry (shared by both custom bases).
int ResizeModeOf(const TRect& SkinRect, TPoint RTPt, TPoint LBPt, TPoint RBPt) {
  // A null skin rect gives -1 (no geometry). RB set on both axes gives nine-part (1); otherwise RT
  // set gives a horizontal strip (2); otherwise LB set gives a vertical strip (3); otherwise fixed
  // (0). Example: RT (80,0) and RB (0,10) give 2.
  if (IsNullRect(SkinRect)) return -1;
  if (RBPt.X != 0 && RBPt.Y != 0) return 1;
  if (RTPt.X != 0 || RTPt.Y != 0) return 2;
  if (LBPt.X != 0 || LBPt.Y != 0) return 3;
  return 0;
}

// The size rules of both custom bases. Returns false when nothing may change.
template <typename C>
void CalcSizeOf(C& c, int& W, int& H) {
  // W and H stay as asked while the control is unskinned or has no geometry.
  if (c.ResizeMode == -1 || c.SkinIndex() == -1) return;
  const int SW = c.SkinRect.Width(), SH = c.SkinRect.Height();
  const int dW = W - SW, dH = H - SH;
  // Mode 0 pins the skin size, 1 grows the nine parts by dW x dH, 2 pins the height and moves the
  // right part by dW, and 3 pins the width and moves the bottom part by dH. Example, mode 2:
  // SkinRect 100x20 asked 150x30 gives H 20, RTPt.X 80 becomes 130, and NewClRect.Right grows by
  // 50.
  switch (c.ResizeMode) {
    case 0:
      W = SW;
      H = SH;
      c.NewClRect = c.ClRect;
      return;
    case 1: {
      const auto g = TvlNinePartGeometry::Grown(c.LTPt, c.RTPt, c.LBPt, c.RBPt, c.ClRect, dW, dH);
      c.NewLTPoint = g.NewLTPoint;
      c.NewRTPoint = g.NewRTPoint;
      c.NewLBPoint = g.NewLBPoint;
      c.NewRBPoint = g.NewRBPoint;
      c.NewClRect = g.NewClRect;
      return;
    }
    case 2:
      H = SH;
      c.NewLTPoint = c.LTPt;
      c.NewRTPoint = TPoint{c.RTPt.X + dW, c.RTPt.Y};
      c.NewClRect = c.ClRect;
      c.NewClRect.Right += dW;
      return;
    case 3:
      W = SW;
      c.NewLTPoint = c.LTPt;
      c.NewLBPoint = TPoint{c.LBPt.X, c.LBPt.Y + dH};
      c.NewClRect = c.ClRect;
      c.NewClRect.Bottom += dH;
      return;
    default: return;
  }
}

// Copies the nine-part geometry of an element into a custom base; false when the element is
// not a nine-part kind (the control then has no picture and a fixed size).
template <typename C>
bool CopyGeometry(C& c, TvlSkinData* SD, TvlDataSkinControl* element) {
  auto* d = dynamic_cast<TvlDataSkinCustomControl*>(element);
  if (!d) {
    c.ResizeMode = 0;
    c.Picture = nullptr;
    return false;
  }
  c.LTPt = d->LTPoint;
  c.RTPt = d->RTPoint;
  c.LBPt = d->LBPoint;
  c.RBPt = d->RBPoint;
  c.SkinRect = d->SkinRect;
  c.StretchEffect = d->StretchEffect;
  c.StretchType = d->StretchType;
  c.LeftStretch = d->LeftStretch;
  c.TopStretch = d->TopStretch;
  c.RightStretch = d->RightStretch;
  c.BottomStretch = d->BottomStretch;
  c.ClRect = d->ClRect;
  c.Picture = vlSkinPicture(SD, d->PictureIndex);
  // A rectangle outside the picture draws nothing: the control shows its built-in look.
  if (c.Picture && !IsNullRect(c.SkinRect) && !RectInsidePicture(c.SkinRect, c.Picture)) c.Picture = nullptr;
  // The mode is computed last, once SkinRect and the points it reads are in place.
  c.ResizeMode = c.GetResizeMode();
  return true;
}

// Draws rectangle R of P into B by the resize mode of c (B's size is set by the routine).
template <typename C>
void DrawByResizeMode(C& c, TBitmap* B, TBitmap* P, const TRect& R, bool composeNine) {
  // Nothing is drawn without a picture; B keeps whatever the caller put in it.
  if (!P) return;
  const int SW = c.SkinRect.Width(), SH = c.SkinRect.Height();
  switch (c.ResizeMode) {
    // CopyPiece sizes B to R, so mode 0 draws R unscaled.
    case 0: (void)CopyPiece(B, P, R); return;
    case 1:
      // Mode 1 composes only when composeNine is set. The windowed base passes false while
      // FForceBackground holds, because its Paint draws the borders and the client texture
      // separately.
      if (composeNine)
        ComposeSkinImage(TvlNinePartGeometry{c.LTPt, c.RTPt, c.LBPt, c.RBPt, c.ClRect, c.NewLTPoint, c.NewRTPoint,
                                             c.NewLBPoint, c.NewRBPoint, c.NewClRect},
                         B, P, R, c.Width(), c.Height(),
                         TvlStretchSides{c.LeftStretch, c.TopStretch, c.RightStretch, c.BottomStretch},
                         TvlClientFill{.Draw = true, .Stretch = c.StretchEffect, .Type = c.StretchType});
      return;
    case 2: ComposeSkinStrip(c.LTPt.X, SW - c.RTPt.X, B, P, R, c.Width(), c.Height(), c.StretchEffect); return;
    case 3: ComposeSkinStripVert(c.LTPt.Y, SH - c.LBPt.Y, B, P, R, c.Width(), c.Height(), c.StretchEffect); return;
    default: return;
  }
}

}  // namespace

TvlSkinCustomControl::TvlSkinCustomControl(TComponent* AOwner)
    : TvlSkinControl(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  SetDefaultFontValues(FDefaultFont.get());
  // OnChange calls back into this object; the destructor clears it before the font is freed.
  FDefaultFont->OnChange = [this](TObject*) { DefaultFontChanged(); };
}

TvlSkinCustomControl::~TvlSkinCustomControl() { FDefaultFont->OnChange = nullptr; }

// The repaint happens only while the control is unskinned (FIndex -1).
void TvlSkinCustomControl::DefaultFontChanged() {
  ApplyDefaultFont();
  if (FIndex == -1) Repaint();
}

// The width is always stored but is applied only while unskinned and positive; ChangeSkinData
// applies it again when the control falls back to the built-in look.
void TvlSkinCustomControl::SetDefaultWidth(int Value) {
  FDefaultWidth = Value;
  if (FIndex == -1 && Value > 0) SetWidth(Value);
}

void TvlSkinCustomControl::SetDefaultHeight(int Value) {
  FDefaultHeight = Value;
  if (FIndex == -1 && Value > 0) SetHeight(Value);
}

void TvlSkinCustomControl::SetDefaultFont(TFont* Value) {
  FDefaultFont->Assign(Value);
  ApplyDefaultFont();
}

int TvlSkinCustomControl::GetResizeMode() const { return ResizeModeOf(SkinRect, RTPt, LBPt, RBPt); }

// Besides the geometry, the windowed base takes the mask picture that shapes its window; an
// element that is not nine-part leaves the mask null.
void TvlSkinCustomControl::GetSkinData() {
  TvlSkinControl::GetSkinData();
  if (FIndex == -1) return;
  auto* element = vlControlElement(FSD, FIndex);
  if (CopyGeometry(*this, FSD, element)) MaskPicture = vlSkinPicture(FSD, element->MaskPictureIndex);
  else MaskPicture = nullptr;
}

void TvlSkinCustomControl::CalcSize(int& AWidth, int& AHeight) { CalcSizeOf(*this, AWidth, AHeight); }

// The skin is read first so CalcSize sees the current ResizeMode. The skin may override the
// requested size; for example, mode 0 keeps SkinRect's size whatever is asked.
void TvlSkinCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  GetSkinData();
  const bool changing = (AWidth != Width() || AHeight != Height()) && FIndex != -1;
  if (changing) {
    CalcSize(AWidth, AHeight);
    if (ResizeMode == 0) NewClRect = ClRect;
  }
  // Centring uses the height after CalcSize, so a height fixed by the skin is the one centred.
  ATop = vlCentredTop(this, ATop, AHeight);
  TvlSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (changing) {
    // The region is built from Width and Height, so it is set only after the new size is in place.
    SetControlRegion();
    Repaint();
  }
  // This runs on every call while skinned with stretching, so children that copy this control's
  // background refresh after any move or resize.
  if (FIndex != -1 && StretchEffect) NotifyParentMoved();
}

void TvlSkinCustomControl::ChangeSkinData() {
  GetSkinData();
  // With no element, the default size, the unshaped window and the built-in look come back.
  if (FIndex == -1) {
    if (FDefaultWidth > 0) SetWidth(FDefaultWidth);
    if (FDefaultHeight > 0) SetHeight(FDefaultHeight);
    SetControlRegion();
    Repaint();
    return;
  }
  int W = Width(), H = Height();
  CalcSize(W, H);
  bool resized = false;
  if (W != Width()) {
    SetWidth(W);
    resized = true;
  }
  if (H != Height()) {
    SetHeight(H);
    resized = true;
  }
  // SetWidth and SetHeight end in SetBounds, which sets the region and repaints when the size
  // changes; these calls cover the case where no size changed.
  if (!resized) {
    SetControlRegion();
    Repaint();
  }
}

void TvlSkinCustomControl::CreateWnd() {
  TvlSkinControl::CreateWnd();
  // A region asked for before the window existed is handed over now.
  FRgnSet = false;
  GetSkinData();
  SetControlRegion();
}

void TvlSkinCustomControl::SetControlRegion() {
  // Without a parent or a handle nothing can be set; CreateWnd calls this again once the window
  // exists.
  if (!Parent() || !HandleAllocated()) return;
  if (!MaskPicture || FIndex == -1) {
    if (FRgnSet) {
      // The window frees the region it was given.
      SetWindowRgn(Handle(), nullptr, TRUE);
      FRgnSet = false;
    }
    return;
  }
  CreateControlRegion();
}

void TvlSkinCustomControl::CreateControlRegion() {
  // CalcSize brings the New* geometry up to the current size before the region is built; the
  // adjusted w and h themselves are not used.
  int w = Width(), h = Height();
  CalcSize(w, h);
  const int SW = SkinRect.Width(), SH = SkinRect.Height();
  HRGN rgn = nullptr;
  switch (ResizeMode) {
    case 0: CreateRegionFromMask(rgn, MaskPicture); break;
    case 1: CreateSkinRegion(rgn, Geometry(), MaskPicture, Width(), Height()); break;
    // Mode 2 uses the top points in place of the bottom ones, with the right part moved by the
    // width gained; mode 3 likewise moves the bottom part by the height gained.
    case 2: {
      const TPoint p{RTPt.X + Width() - SW, RTPt.Y};
      CreateSkinRegion(rgn, TvlNinePartGeometry{LTPt, RTPt, LTPt, RTPt, ClRect, LTPt, p, LTPt, p, NewClRect},
                       MaskPicture, Width(), Height());
      break;
    }
    case 3: {
      const TPoint q{LBPt.X, LBPt.Y + Height() - SH};
      CreateSkinRegion(rgn, TvlNinePartGeometry{LTPt, LTPt, LBPt, LBPt, ClRect, LTPt, LTPt, q, q, NewClRect},
                       MaskPicture, Width(), Height());
      break;
    }
    default: break;  // no image, no shape
  }
  // The window takes the new region over and frees the one it had.
  if (rgn || FRgnSet) SetWindowRgn(Handle(), rgn, TRUE);
  // FRgnSet records whether the window now owns a region, so SetControlRegion knows to remove it
  // later. A null rgn with no earlier region makes no call at all.
  FRgnSet = rgn != nullptr;
}

// The built-in look is a plain button-face fill over the whole bitmap.
void TvlSkinCustomControl::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, B->Width(), B->Height()});
}

void TvlSkinCustomControl::CreateControlSkinImage(TBitmap* B) { CreateSkinImage(B, Picture, SkinRect); }

// Nine-part composing is skipped while FForceBackground holds; Paint then draws the parts itself.
void TvlSkinCustomControl::CreateSkinImage(TBitmap* B, TBitmap* P, const TRect& R) {
  DrawByResizeMode(*this, B, P, R, !FForceBackground);
}

// Maps R, given in skin coordinates, to where it lies on the control at its current size. A rect
// inside a corner moves with that corner, and one spanning two corners stretches. Example, mode 1,
// skin 100x40, control 160x40: a rect in the top-right corner moves 60 right, and one from the
// top-left to the top-right corner widens by 60.
void TvlSkinCustomControl::MapSkinRect(const TRect& R, TRect& R2) const {
  const int dW = Width() - SkinRect.Width(), dH = Height() - SkinRect.Height();
  const int SW = SkinRect.Width(), SH = SkinRect.Height();
  R2 = R;
  auto moved = [](TRect r, int dx, int dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; };
  switch (ResizeMode) {
    case 1: {
      const TRect LT{0, 0, LTPt.X, LTPt.Y}, RT{RTPt.X, 0, SW, RTPt.Y}, LB{0, LBPt.Y, LBPt.X, SH},
          RB{RBPt.X, RBPt.Y, SW, SH};
      if (IsRectInRect(R, LT)) return;
      if (IsRectInRect(R, RT)) {
        R2 = moved(R, dW, 0);
        return;
      }
      if (IsRectInRect(R, LB)) {
        R2 = moved(R, 0, dH);
        return;
      }
      if (IsRectInRect(R, RB)) {
        R2 = moved(R, dW, dH);
        return;
      }
      const TPoint tl{R.Left, R.Top}, br{R.Right, R.Bottom};
      if (IsPointInRect(LT, tl) && IsPointInRect(RB, br)) {
        R2.Right += dW;
        R2.Bottom += dH;
      } else if (IsPointInRect(LT, tl) && IsPointInRect(RT, br)) {
        R2.Right += dW;
      } else if (IsPointInRect(LB, tl) && IsPointInRect(RB, br)) {
        R2.Right += dW;
        R2 = moved(R2, 0, dH);
      } else if (IsPointInRect(LT, tl) && IsPointInRect(LB, br)) {
        R2.Bottom += dH;
      } else if (IsPointInRect(RT, tl) && IsPointInRect(RB, br)) {
        R2 = moved(R2, dW, 0);
        R2.Bottom += dH;
      }
      return;
    }
    // A rect reaching from the left part to the right part widens by dW, one starting at or past
    // RTPt.X moves by dW, and any other rect stays; mode 3 applies the same rule vertically.
    case 2:
      if (R.Left <= LTPt.X && R.Right >= RTPt.X)
        R2.Right += dW;
      else if (R.Left >= RTPt.X && R.Right > RTPt.X)
        R2 = moved(R, dW, 0);
      return;
    case 3:
      if (R.Top <= LTPt.Y && R.Bottom >= LBPt.Y)
        R2.Bottom += dH;
      else if (R.Top >= LBPt.Y && R.Bottom > LBPt.Y)
        R2 = moved(R, 0, dH);
      return;
    default: return;
  }
}

// Weak copies guard against a handler removing a child. Windowed children get the message through
// SendMessage while this control has a handle; the others get it through Perform.
void TvlSkinCustomControl::NotifyParentMoved() {
  std::vector<TWeak<TControl>> children;
  for (int i = 0; i < ControlCount(); ++i) children.emplace_back(Controls(i));
  for (auto& child : children) {
    TControl* c = child.Get();
    if (!c) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && HandleAllocated())
      SendMessage(w->Handle(), WM_vlParentMoved, 0, 0);
    else
      c->Perform(WM_vlParentMoved, 0, 0);
  }
}

// Takes the picture's client area (ClRect offset by SkinRect's origin), stretches or tiles it to
// Target's size and draws it at Target's top-left. Nothing is drawn when that area is outside the
// picture or Target is null.
void TvlSkinCustomControl::PaintClientTexture(const TRect& Target) {
  const TRect piece{SkinRect.Left + ClRect.Left, SkinRect.Top + ClRect.Top, SkinRect.Left + ClRect.Right,
                    SkinRect.Top + ClRect.Bottom};
  TBitmap source, texture;
  if (!CopyPiece(&source, Picture, piece) || IsNullRect(Target)) return;
  if (StretchEffect)
    StretchOver(&texture, &source, Target.Width(), Target.Height(), StretchType);
  else
    TileOver(&texture, &source, Target.Width(), Target.Height());
  if (!texture.Empty()) Canvas()->Draw(Target.Left, Target.Top, &texture);
}

// Only a skinned nine-part control with FForceBackground and a picture takes the split path:
// borders composed apart, the client texture clipped to NewClRect, then the four borders drawn
// over it. Every other case uses the base's whole-bitmap paint.
void TvlSkinCustomControl::Paint() {
  if (Width() < 1 || Height() < 1) return;
  GetSkinData();
  int w = Width(), h = Height();
  CalcSize(w, h);
  if (FIndex == -1 || !FForceBackground || ResizeMode != 1 || !Picture) {
    TvlSkinControl::Paint();
    return;
  }
  TBitmap left, top, right, bottom;
  ComposeSkinBorders(Geometry(), TvlBorderPieces{.Left = &left, .Top = &top, .Right = &right, .Bottom = &bottom},
                     Picture, SkinRect, Width(), Height(), Sides());
  if (!top.Empty()) CreateControlSkinImage(&top);
  // FDrawbackground decides whether the client texture is painted; without it only the borders are
  // drawn.
  if (FDrawbackground) {
    HDC dc = Canvas()->Handle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, NewClRect.Left, NewClRect.Top, NewClRect.Right, NewClRect.Bottom);
    PaintClientTexture(NewClRect);
    RestoreDC(dc, saved);
  }
  TCanvas* c = Canvas();
  if (!top.Empty()) c->Draw(0, 0, &top);
  // The side borders start below the top border, and the right one is aligned to the right edge.
  if (!left.Empty()) c->Draw(0, top.Height(), &left);
  if (!right.Empty()) c->Draw(Width() - right.Width(), top.Height(), &right);
  if (!bottom.Empty()) c->Draw(0, Height() - bottom.Height(), &bottom);
}

// ---- TvlGraphicSkinControl ---------------------------------------------------------------------

TvlGraphicSkinControl::TvlGraphicSkinControl(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csOpaque declares that the control covers its whole rectangle, so the parent need not paint
  // beneath it.
  SetControlStyle(TControlStyle(ControlStyle()).Include(TControlStyleFlag::csOpaque));
}

TvlGraphicSkinControl::~TvlGraphicSkinControl() {
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr));
  ReplaceReference(FHintImageList, static_cast<TCustomImageList*>(nullptr));
}

void TvlGraphicSkinControl::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  if (FSD && !FSD->Empty) ChangeSkinData();
}

void TvlGraphicSkinControl::SetHintImageList(TCustomImageList* Value) { ReplaceReference(FHintImageList, Value); }

// The windowless base reads the name from SkinDataName.
void TvlGraphicSkinControl::GetSkinData() { FIndex = vlFindControlElement(FSD, SkinDataName); }

void TvlGraphicSkinControl::ChangeSkinData() {
  GetSkinData();
  Repaint();
}

void TvlGraphicSkinControl::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FHintImageList) FHintImageList = nullptr;
}

void TvlGraphicSkinControl::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  if (b.Empty()) return;
  if (FIndex == -1 || !SkinLookAvailable())
    CreateControlDefaultImage(&b);
  else
    CreateControlSkinImage(&b);
  Canvas()->Draw(0, 0, &b);
}

// ---- TvlGraphicSkinCustomControl ---------------------------------------------------------------

TvlGraphicSkinCustomControl::TvlGraphicSkinCustomControl(TComponent* AOwner)
    : TvlGraphicSkinControl(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  SetDefaultFontValues(FDefaultFont.get());
  FDefaultFont->OnChange = [this](TObject*) {
    ApplyDefaultFont();
    if (FIndex == -1) Repaint();
  };
}

TvlGraphicSkinCustomControl::~TvlGraphicSkinCustomControl() { FDefaultFont->OnChange = nullptr; }

void TvlGraphicSkinCustomControl::SetDefaultWidth(int Value) {
  FDefaultWidth = Value;
  if (FIndex == -1 && Value > 0) SetWidth(Value);
}

void TvlGraphicSkinCustomControl::SetDefaultHeight(int Value) {
  FDefaultHeight = Value;
  if (FIndex == -1 && Value > 0) SetHeight(Value);
}

void TvlGraphicSkinCustomControl::SetDefaultFont(TFont* Value) {
  FDefaultFont->Assign(Value);
  ApplyDefaultFont();
}

int TvlGraphicSkinCustomControl::GetResizeMode() const { return ResizeModeOf(SkinRect, RTPt, LBPt, RBPt); }

void TvlGraphicSkinCustomControl::GetSkinData() {
  TvlGraphicSkinControl::GetSkinData();
  if (FIndex == -1) return;
  // The windowless base has no window to shape, so no mask picture is read.
  CopyGeometry(*this, FSD, vlControlElement(FSD, FIndex));
}

void TvlGraphicSkinCustomControl::CalcSize(int& AWidth, int& AHeight) { CalcSizeOf(*this, AWidth, AHeight); }

// Works like the windowed SetBounds, without the region and without the parent-moved notice.
void TvlGraphicSkinCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  GetSkinData();
  const bool changing = (AWidth != Width() || AHeight != Height()) && FIndex != -1;
  if (changing) {
    CalcSize(AWidth, AHeight);
    if (ResizeMode == 0) NewClRect = ClRect;
  }
  ATop = vlCentredTop(this, ATop, AHeight);
  TvlGraphicSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (changing) Repaint();
}

void TvlGraphicSkinCustomControl::ChangeSkinData() {
  GetSkinData();
  if (FIndex == -1) {
    if (FDefaultWidth > 0) SetWidth(FDefaultWidth);
    if (FDefaultHeight > 0) SetHeight(FDefaultHeight);
    Repaint();
    return;
  }
  int W = Width(), H = Height();
  CalcSize(W, H);
  // An unchanged size needs only a repaint; a changed one repaints through SetBounds.
  if (W == Width() && H == Height()) {
    Repaint();
    return;
  }
  if (W != Width()) SetWidth(W);
  if (H != Height()) SetHeight(H);
}

void TvlGraphicSkinCustomControl::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, B->Width(), B->Height()});
}

void TvlGraphicSkinCustomControl::CreateControlSkinImage(TBitmap* B) { CreateSkinImage(B, Picture, SkinRect); }

void TvlGraphicSkinCustomControl::CreateSkinImage(TBitmap* B, TBitmap* P, const TRect& R) {
  // Always composes the nine-part image, since this base has no split border paint.
  DrawByResizeMode(*this, B, P, R, true);
}
