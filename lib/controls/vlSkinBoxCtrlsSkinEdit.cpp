// The single-line skinned edit (TvlSkinCustomEdit): the frame in the non-client area, the edit
// button, the image buttons, the background of the text area and the hover and focus looks.
//
// The window's client area is the text area. The frame is painted on WM_NCPAINT; the text area
// is painted in one pass from WM_PAINT: the erase paints the background and the image buttons,
// then the edit window paints its text over them (transparently), so both reach the screen
// together.
//
//   window:  +--------------------------------------------+--------+
//            | frame (left, top, bottom: ClRect's margins) | button |
//            |   +------------------------------------+   |  (in   |
//            |   | [img] text area (client)     [img] |   | frame) |
//            |   +------------------------------------+   |        |
//            +--------------------------------------------+--------+

#include <algorithm>
#include <cstdint>

#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/data/vlDataSkinControls.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/data/vlSkinLookup.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

namespace {

// Hit codes of the image buttons, and of the edit button and the rest of the frame.
constexpr LRESULT kHitLeftImage = 104;
constexpr LRESULT kHitRightImage = 105;
constexpr LRESULT kHitEditButton = HTHSCROLL;
constexpr LRESULT kHitFrame = HTVSCROLL;

// The built-in edit button's faces (TColor: red in the low byte).
constexpr TColor kNavy = static_cast<TColor>(0x800000);

TPoint CursorPosition() {
  TPoint p{};
  GetCursorPos(&p);
  return p;
}

TPoint ScreenPointOf(LPARAM L) {
  return TPoint{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(L))),
                static_cast<short>(HIWORD(static_cast<std::uintptr_t>(L)))};
}

// Copies rectangle Src of Picture onto Dest at Target (stretched when the sizes differ); nothing
// when Src is empty or outside the picture.
void CopyPictureRect(TCanvas* Dest, TBitmap* Picture, const TRect& Src, const TRect& Target) {
  TBitmap piece;
  if (!CopyPiece(&piece, Picture, Src)) return;
  if (Src.Width() == Target.Width() && Src.Height() == Target.Height())
    Dest->Draw(Target.Left, Target.Top, &piece);
  else
    Dest->StretchDraw(Target, &piece);
}

// The built-in edit button: a framed face, and three dots so that it reads as "choose".
void DrawBuiltinEditButton(TCanvas* C, const TRect& R, bool Down, bool Hot) {
  const TColor frame = Down || Hot ? kNavy : clBtnShadow;
  const TColor fill = Down ? kBuiltinDownFill : (Hot ? kBuiltinHoverFill : clBtnFace);
  DrawBuiltinFace(C, R, frame, fill);
  const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  C->Brush()->SetColor(clBtnText);
  for (int i = -1; i <= 1; ++i) C->FillRect(TRect{cx + 4 * i - 1, cy, cx + 4 * i + 1, cy + 2});
}

}  // namespace

// ---- Construction and properties ------------------------------------------------------------------

TvlSkinCustomEdit::TvlSkinCustomEdit(TComponent* AOwner)
    : TvlCustomEdit(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  SetControlStyle(TControlStyle(ControlStyle()).Include(TControlStyleFlag::csOpaque));
  SetAutoSize(false);
  Font()->SetName("Arial");
  Font()->SetColor(clBlack);
  Font()->SetStyle(TFontStyles{});
  Font()->SetHeight(14);
  SetHeight(20);
  SetBorderStyle(TBorderStyle::bsNone);
  SetEditTransparent(true);
  FDefaultFont->Assign(Font());
  FDefaultFont->OnChange = [this](TObject*) { DefaultFontChanged(); };
}

TvlSkinCustomEdit::~TvlSkinCustomEdit() {
  FDefaultFont->OnChange = nullptr;
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr));
  ReplaceReference(FImages, static_cast<TCustomImageList*>(nullptr));
}

void TvlSkinCustomEdit::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  if (FSD && !FSD->Empty) ChangeSkinData();
}

void TvlSkinCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TvlCustomEdit::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FImages) FImages = nullptr;
}

void TvlSkinCustomEdit::Loaded() {
  TvlCustomEdit::Loaded();
  if (FSD && FSD->ResourceStrData()) Font()->SetCharset(FSD->ResourceStrData()->CharSet);
}

void TvlSkinCustomEdit::SetDefaultColor(TColor Value) {
  FDefaultColor = Value;
  if (!Skinned()) Invalidate();
}

void TvlSkinCustomEdit::SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }

void TvlSkinCustomEdit::DefaultFontChanged() {
  if (!Skinned()) Font()->Assign(FDefaultFont.get());
}

void TvlSkinCustomEdit::SetDefaultWidth(int Value) {
  FDefaultWidth = Value;
  if (!Skinned() && Value > 0) SetWidth(Value);
}

void TvlSkinCustomEdit::SetDefaultHeight(int Value) {
  FDefaultHeight = Value;
  if (!Skinned() && Value > 0 && FUseSkinFont)
    SetHeight(Value);
  else
    AdjustHeight();
}

void TvlSkinCustomEdit::SetButtonMode(bool Value) {
  FButtonMode = Value;
  if (!HandleAllocated()) return;
  // The frame widths change: the window's client area is asked for again.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RepaintFrame();
  Invalidate();
}

void TvlSkinCustomEdit::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  ReplaceReference(FImages, Value);
  if (!IsDestroying()) UpdateImageButtons(true);
}

void TvlSkinCustomEdit::SetLeftImageIndex(int Value) {
  FLeftImageIndex = Value;
  UpdateImageButtons(true);
  Invalidate();
}

void TvlSkinCustomEdit::SetRightImageIndex(int Value) {
  FRightImageIndex = Value;
  UpdateImageButtons(true);
  Invalidate();
}

// ---- The skin ---------------------------------------------------------------------------------------

void TvlSkinCustomEdit::GetSkinData() {
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  auto* e = dynamic_cast<TvlDataSkinEditControl*>(vlControlElement(FSD, FIndex));
  if (!e) return;  // another kind of element: the copies keep their values
  Picture = vlSkinPicture(FSD, e->PictureIndex);
  LOffset = e->LTPoint.X;
  ROffset = RectWidth(e->SkinRect) - e->RTPoint.X;
  ClRect = e->ClRect;
  SkinRect = e->SkinRect;
  ActiveSkinRect = IsNullRect(e->ActiveSkinRect) ? e->SkinRect : e->ActiveSkinRect;
  FontName = e->FontName;
  FontStyle = e->FontStyle;
  FontHeight = e->FontHeight;
  FontColor = e->FontColor;
  DisabledFontColor = e->DisabledFontColor;
  ActiveFontColor = e->ActiveFontColor;
  SkinButtonRect = e->ButtonRect;
  ActiveButtonRect = e->ActiveButtonRect;
  DownButtonRect = IsNullRect(e->DownButtonRect) ? e->ActiveButtonRect : e->DownButtonRect;
  UnEnabledButtonRect = e->UnEnabledButtonRect;
  StretchEffect = e->StretchEffect;
}

void TvlSkinCustomEdit::ApplyStateFontColor() {
  if (!Skinned())
    Font()->SetColor(FDefaultFont->Color());
  else
    Font()->SetColor(Focused() ? ActiveFontColor : FontColor);
}

void TvlSkinCustomEdit::ChangeSkinData() {
  GetSkinData();
  if (!Skinned()) {
    Font()->Assign(FDefaultFont.get());
    if (FDefaultWidth > 0) SetWidth(FDefaultWidth);
    if (FDefaultHeight > 0) SetHeight(FDefaultHeight);
  } else if (FUseSkinFont) {
    Font()->SetName(FontName);
    Font()->SetStyle(FontStyle);
    SetHeight(RectHeight(SkinRect));
    Font()->SetHeight(FontHeight);
    ApplyStateFontColor();
  } else {
    Font()->Assign(FDefaultFont.get());
    ApplyStateFontColor();
  }
  ApplySkinCharset(Font(), FSD, FDefaultFont.get());
  // The frame widths follow the element: the window's client area is asked for again (the
  // window itself, its text, selection and focus stay).
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ApplyStateFontColor();
  if (!FUseSkinFont) AdjustHeight();
  RepaintFrame();
  if (FImages) UpdateImageButtons(true);
  Invalidate();
}

// ---- Geometry --------------------------------------------------------------------------------------

void TvlSkinCustomEdit::CalcEditRects() {
  const int w = Width(), h = Height();
  if (!Skinned()) {
    if (FButtonMode) {
      FButtonRect = TRect{w - h, 0, w, h};
      FEditRect = TRect{2, 2, FButtonRect.Left - 2, h - 2};
    } else {
      FButtonRect = TRect{};
      FEditRect = TRect{2, 2, w - 2, h - 2};
    }
    return;
  }
  const int dw = w - RectWidth(SkinRect);
  FEditRect = ClRect;
  FEditRect.Right += dw;
  FButtonRect = SkinButtonRect;
  if (SkinButtonRect.Left >= RectWidth(SkinRect) - ROffset) {
    FButtonRect.Left += dw;
    FButtonRect.Right += dw;
  }
  if (!FUseSkinFont) {
    const int dh = h - RectHeight(SkinRect);
    FEditRect.Bottom += dh;
    FButtonRect.Bottom += dh;
  }
}

int TvlSkinCustomEdit::CalcEditHeight() {
  GetSkinData();
  int textHeight = 0;
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    textHeight = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  return textHeight + (Skinned() ? RectHeight(SkinRect) - RectHeight(ClRect) : 4);
}

void TvlSkinCustomEdit::AdjustHeight() { SetHeight(CalcEditHeight()); }

void TvlSkinCustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  GetSkinData();
  if ((AWidth != Width() || AHeight != Height()) && (Skinned() || !FUseSkinFont))
    AHeight = Skinned() && FUseSkinFont ? RectHeight(SkinRect) : CalcEditHeight();
  if (Align() != TAlign::alNone) ATop = vlCentredTop(this, ATop, AHeight);
  TvlCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
  Invalidate();
  RepaintFrame();
}

void TvlSkinCustomEdit::UpdateImageButtons(bool SetTextRect) {
  if (!FImages) {
    // No image buttons (any more): the text uses the whole client area.
    if (SetTextRect && HandleAllocated()) SendMessage(Handle(), EM_SETRECTNP, 0, 0);
    return;
  }
  LeftButton.R = TRect{};
  RightButton.R = TRect{};
  TRect r = ClientRect();
  const int iw = FImages->Width();
  if (FLeftImageIndex >= 0) {
    LeftButton.R = TRect{r.Left, r.Top, r.Left + iw, r.Bottom};
    r.Left += iw + 2;
  }
  if (FRightImageIndex >= 0) {
    RightButton.R = TRect{r.Right - iw, r.Top, r.Right, r.Bottom};
    r.Right -= iw + 2;
  }
  if (SetTextRect && HandleAllocated()) SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TvlSkinCustomEdit::CreateWnd() {
  TvlCustomEdit::CreateWnd();
  // The text rectangle keeps clear of the image buttons from the start.
  UpdateImageButtons(true);
}

void TvlSkinCustomEdit::CreateParams(TCreateParams& Params) {
  TvlCustomEdit::CreateParams(Params);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_TRANSPARENT);
  // The alignment style comes with the platform edit's own parameters (ES_LEFT, ES_RIGHT,
  // ES_CENTER from Alignment).
}

// ---- Painting ---------------------------------------------------------------------------------------

// The edit's painting steps: the frame bitmap (skinned, stretched or built in) with the edit
// button, the text area's background with the image buttons, and the text of a disabled edit.
// Each step reads the element copies and rectangles as the edit holds them.
class TvlSkinEditPainter {
 public:
  explicit TvlSkinEditPainter(TvlSkinCustomEdit& Edit) : e_(Edit) {}

  // Background, image buttons and text of the text area into DC (client coordinates).
  void PaintClient(HDC DC);
  void PaintDisabledText(HDC DC);
  // The frame into DC (window coordinates), the text area left out when ClipTextArea.
  void PaintFrame(HDC DC, bool ClipTextArea);
  // Looks the element up, lays the rectangles out and sizes B to the control; false for an
  // empty control.
  bool StartFrameBitmap(TBitmap& B);
  // The frame bitmap of the control's size for the present state.
  void DrawFrame(TCanvas* C);
  void DrawStretchedFrame(TCanvas* C);
  void DrawSkinButton(TCanvas* C, const TRect& R);

 private:
  void PaintEditBackground(TCanvas* C);
  void DrawImageButtons(TCanvas* C);
  void DrawSkinnedFrame(TCanvas* BC, int W, int H, bool Pressed);
  void DrawBuiltinFrame(TCanvas* BC, int W, int H, bool Pressed);

  TvlSkinCustomEdit& e_;
};

void TvlSkinEditPainter::PaintEditBackground(TCanvas* C) {
  const int w = RectWidth(e_.FEditRect), h = RectHeight(e_.FEditRect);
  if (w <= 0 || h <= 0) return;
  if (!e_.Skinned() || !e_.Picture) {
    C->Brush()->SetColor(e_.FDefaultColor);
    C->FillRect(TRect{0, 0, w, h});
    return;
  }
  const TRect& cl = e_.ClRect;
  const TRect state = e_.ActiveLook() ? e_.ActiveSkinRect : e_.SkinRect;
  const TRect source{state.Left + cl.Left, state.Top + cl.Top, state.Left + cl.Right, state.Top + cl.Bottom};
  TBitmap strip;
  ComposeSkinStrip(std::max(0, e_.LOffset - cl.Left), std::max(0, cl.Right + e_.ROffset - RectWidth(e_.SkinRect)),
                   &strip, e_.Picture, source, w, RectHeight(cl), e_.StretchEffect);
  if (e_.FUseSkinFont)
    C->Draw(0, 0, &strip);
  else
    C->StretchDraw(TRect{0, 0, w, h}, &strip);
}

void TvlSkinEditPainter::DrawImageButtons(TCanvas* C) {
  TCustomImageList* images = e_.FImages;
  if (!images) return;
  e_.UpdateImageButtons(false);
  const int count = images->Count(), ih = images->Height();
  auto valid = [count](int Index) { return Index >= 0 && Index < count; };
  auto draw = [&](const TvlCBButtonX& B, int Normal, int Hot, int Down) {
    if (!valid(Normal)) return;
    int index = Normal;
    if (B.Down && B.MouseIn && valid(Down))
      index = Down;
    else if (B.MouseIn && valid(Hot))
      index = Hot;
    const int y = std::max(B.R.Top, (B.R.Top + B.R.Bottom) / 2 - ih / 2);
    images->Draw(C, B.R.Left, y, index, e_.Enabled());
  };
  draw(e_.LeftButton, e_.FLeftImageIndex, e_.LeftImageHotIndex, e_.LeftImageDownIndex);
  draw(e_.RightButton, e_.FRightImageIndex, e_.RightImageHotIndex, e_.RightImageDownIndex);
}

void TvlSkinEditPainter::PaintDisabledText(HDC DC) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  TFont* f = canvas.Font();
  if (e_.Skinned() && e_.FUseSkinFont) {
    f->SetName(e_.FontName);
    f->SetHeight(e_.FontHeight);
    f->SetStyle(e_.FontStyle);
  } else {
    f->Assign(e_.FDefaultFont.get());
  }
  f->SetColor(e_.Skinned() ? e_.DisabledFontColor : clGrayText);
  ApplySkinCharset(f, e_.FSD, e_.FDefaultFont.get());
  // Where the edit window puts its text: its formatting rectangle (narrowed by image buttons).
  TRect r{};
  SendMessage(e_.Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  const std::string text = e_.Text();
  const int tw = canvas.TextWidth(text);
  int x = r.Left;
  if (e_.Alignment() == TAlignment::taRightJustify)
    x = r.Right - tw;
  else if (e_.Alignment() == TAlignment::taCenter)
    x = r.Left + r.Width() / 2 - tw / 2;
  canvas.Brush()->SetStyle(TBrushStyle::bsClear);
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, 0, 0, RectWidth(e_.FEditRect), RectHeight(e_.FEditRect));
  canvas.TextOut(x, r.Top, text);
  RestoreDC(DC, saved);
  canvas.SetHandle(nullptr);
}

void TvlSkinEditPainter::PaintClient(HDC DC) {
  e_.GetSkinData();
  e_.CalcEditRects();
  {
    TCanvas canvas;
    canvas.SetHandle(DC);
    PaintEditBackground(&canvas);
    DrawImageButtons(&canvas);
    canvas.SetHandle(nullptr);
  }
  // The text over it, painted by the edit window into the same context.
  e_.Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
}

void TvlSkinEditPainter::DrawSkinButton(TCanvas* C, const TRect& R) {
  TvlSkinData* sd = e_.FSD;
  const int index = vlFindControlElement(sd, {"editbutton", "resizebutton"});
  auto* b = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(sd, index));
  if (!b || R.Width() <= 0 || R.Height() <= 0) return;
  TBitmap* picture = vlSkinPicture(sd, b->PictureIndex);
  if (!picture) return;
  const TRect active = IsNullRect(b->ActiveSkinRect) ? b->SkinRect : b->ActiveSkinRect;
  const TRect down = IsNullRect(b->DownSkinRect) ? active : b->DownSkinRect;
  const TRect state = e_.FButtonDown && e_.FButtonActive ? down : (e_.FButtonActive ? active : b->SkinRect);
  const TvlNinePartGeometry g =
      TvlNinePartGeometry::Grown(b->LTPoint, b->RTPoint, b->LBPoint, b->RBPoint, b->ClRect,
                                 R.Width() - RectWidth(b->SkinRect), R.Height() - RectHeight(b->SkinRect));
  TBitmap face;
  ComposeSkinImage(g, &face, picture, state, R.Width(), R.Height(),
                   TvlStretchSides{b->LeftStretch, b->TopStretch, b->RightStretch, b->BottomStretch},
                   TvlClientFill{true, b->StretchEffect, b->StretchType});
  C->Draw(R.Left, R.Top, &face);
}

bool TvlSkinEditPainter::StartFrameBitmap(TBitmap& B) {
  if (e_.Width() <= 0 || e_.Height() <= 0) return false;
  e_.GetSkinData();
  e_.CalcEditRects();
  PrepareBitmap(&B, e_.Width(), e_.Height());
  return true;
}

// The built-in frame: a filled body framed twice, and the built-in edit button in button mode.
// (A skin element without a picture keeps its geometry with the built-in faces.)
void TvlSkinEditPainter::DrawBuiltinFrame(TCanvas* BC, int W, int H, bool Pressed) {
  const int bw = e_.FButtonMode ? e_.FButtonRect.Width() : 0;
  const TRect body{0, 0, W - bw, H};
  BC->Brush()->SetColor(e_.FDefaultColor);
  BC->FillRect(body);
  BC->Brush()->SetColor(clBtnShadow);
  BC->FrameRect(body);
  BC->Brush()->SetColor(clBtnFace);
  BC->FrameRect(TRect{1, 1, body.Right - 1, H - 1});
  if (e_.FButtonMode) DrawBuiltinEditButton(BC, e_.FButtonRect, Pressed, e_.FButtonActive);
}

// The element's strip for the state, with the hot, pressed or disabled button laid over the
// normal one (which is part of the strip).
void TvlSkinEditPainter::DrawSkinnedFrame(TCanvas* BC, int W, int H, bool Pressed) {
  TBitmap strip;
  ComposeSkinStrip(e_.LOffset, e_.ROffset, &strip, e_.Picture, e_.ActiveLook() ? e_.ActiveSkinRect : e_.SkinRect, W,
                   H, e_.StretchEffect);
  BC->Draw(0, 0, &strip);
  if (!e_.FButtonMode) return;
  TRect overlay{};
  if (!e_.Enabled() && !IsNullRect(e_.UnEnabledButtonRect))
    overlay = e_.UnEnabledButtonRect;
  else if (Pressed)
    overlay = e_.DownButtonRect;
  else if (e_.FButtonActive)
    overlay = e_.ActiveButtonRect;
  if (!IsNullRect(overlay)) CopyPictureRect(BC, e_.Picture, overlay, e_.FButtonRect);
}

void TvlSkinEditPainter::DrawFrame(TCanvas* C) {
  TBitmap b;
  if (!StartFrameBitmap(b)) return;
  const bool pressed = e_.FButtonDown && e_.FButtonActive;
  if (!e_.Skinned() || !e_.Picture)
    DrawBuiltinFrame(b.Canvas(), e_.Width(), e_.Height(), pressed);
  else
    DrawSkinnedFrame(b.Canvas(), e_.Width(), e_.Height(), pressed);
  C->Draw(0, 0, &b);
}

void TvlSkinEditPainter::DrawStretchedFrame(TCanvas* C) {
  TBitmap b;
  if (!StartFrameBitmap(b)) return;
  ComposeStretchedSkinImage(&b, e_.Picture, e_.ActiveLook() ? e_.ActiveSkinRect : e_.SkinRect, e_.ClRect, false);
  if (e_.FButtonMode) DrawSkinButton(b.Canvas(), e_.FButtonRect);
  C->Draw(0, 0, &b);
}

void TvlSkinEditPainter::PaintFrame(HDC DC, bool ClipTextArea) {
  e_.GetSkinData();
  e_.CalcEditRects();
  const int saved = SaveDC(DC);
  const TRect& text = e_.FEditRect;
  if (ClipTextArea) ExcludeClipRect(DC, text.Left, text.Top, text.Right, text.Bottom);
  TCanvas canvas;
  canvas.SetHandle(DC);
  if (e_.FUseSkinFont || !e_.Skinned() || !e_.Picture)
    DrawFrame(&canvas);
  else
    DrawStretchedFrame(&canvas);
  canvas.SetHandle(nullptr);
  RestoreDC(DC, saved);
}

void TvlSkinCustomEdit::Invalidate() {
  if (!Parent() || !HandleAllocated()) return;
  FStopDraw = false;
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void TvlSkinCustomEdit::RepaintFrame() {
  if (Parent() && HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 1, 0);
}

void TvlSkinCustomEdit::WMEraseBkgnd(TMessage& M) {
  TvlSkinEditPainter(*this).PaintClient(reinterpret_cast<HDC>(M.WParam));
  FStopDraw = true;
  FErasedInPaint = true;
  M.Result = 1;
}

void TvlSkinCustomEdit::WMPaint(TMessage& M) {
  if (M.WParam) {
    // A context to paint the text into (from the erase, or a print).
    if (Enabled())
      TvlCustomEdit::WMPaint(M);
    else
      TvlSkinEditPainter(*this).PaintDisabledText(reinterpret_cast<HDC>(M.WParam));
    return;
  }
  PAINTSTRUCT ps;
  if (FStopDraw) {
    // Background and text were painted by an erase already: only validate.
    FStopDraw = false;
    (void)BeginPaint(Handle(), &ps);
    EndPaint(Handle(), &ps);
    return;
  }
  FErasedInPaint = false;
  HDC dc = BeginPaint(Handle(), &ps);  // the frame (WM_NCPAINT) and the erase come from here
  if (dc && !FErasedInPaint) TvlSkinEditPainter(*this).PaintClient(dc);
  EndPaint(Handle(), &ps);
  FStopDraw = false;
}

void TvlSkinCustomEdit::PaintSkinTo(TCanvas* Canvas, int X, int Y, const std::string& AText) {
  TvlSkinEditPainter painter(*this);
  TBitmap b;
  if (!Canvas || !painter.StartFrameBitmap(b)) return;
  const int w = Width(), h = Height();
  TCanvas* bc = b.Canvas();
  if (!Skinned() || !Picture) {
    const bool active = FButtonActive, down = FButtonDown;
    FButtonActive = FButtonDown = false;  // the normal state
    painter.DrawFrame(bc);
    FButtonActive = active;
    FButtonDown = down;
  } else if (FUseSkinFont) {
    TBitmap strip;
    ComposeSkinStrip(LOffset, ROffset, &strip, Picture, SkinRect, w, h, StretchEffect);
    bc->Draw(0, 0, &strip);
  } else {
    ComposeStretchedSkinImage(&b, Picture, SkinRect, ClRect, true);
    if (FButtonMode) painter.DrawSkinButton(bc, FButtonRect);
  }
  TRect r = FEditRect;
  if (FImages) {
    if (FLeftImageIndex >= 0) r.Left += FImages->Width() + 2;
    if (FRightImageIndex >= 0) r.Right -= FImages->Width() + 2;
  }
  TFont* f = bc->Font();
  if (Skinned() && FUseSkinFont) {
    f->SetName(FontName);
    f->SetStyle(FontStyle);
    f->SetHeight(FontHeight);
    f->SetColor(FontColor);
  } else {
    f->Assign(FDefaultFont.get());
  }
  ApplySkinCharset(f, FSD, FDefaultFont.get());
  const int tw = bc->TextWidth(AText);
  int x = r.Left + 2;
  if (Alignment() == TAlignment::taRightJustify)
    x = r.Right - tw;
  else if (Alignment() == TAlignment::taCenter)
    x = r.Left + 2 + r.Width() / 2 - tw / 2;
  bc->Brush()->SetStyle(TBrushStyle::bsClear);
  const int saved = SaveDC(bc->Handle());
  IntersectClipRect(bc->Handle(), r.Left, r.Top, r.Right, r.Bottom);
  bc->TextOut(x, r.Top, AText);
  RestoreDC(bc->Handle(), saved);
  Canvas->Draw(X, Y, &b);
}

// ---- Messages ---------------------------------------------------------------------------------------

// The edit's non-client input: the frame widths, the hit zones of the image buttons, the edit
// button and the rest of the frame, and the hover, press and click of those buttons.
class TvlSkinEditFrameInput {
 public:
  explicit TvlSkinEditFrameInput(TvlSkinCustomEdit& Edit) : e_(Edit) {}

  void WMNCCalcSize(TMessage& M);
  void WMNCHitTest(TMessage& M);
  void WMNCMouseMove(TMessage& M);
  void WMNCLButtonDown(TMessage& M, bool Double);
  void WMNCLButtonUp(TMessage& M);
  void SetImageMouseIn(TvlCBButtonX& Button, bool Value);

 private:
  // Hit code of an image button at Screen, or 0 (the buttons' hover follows the pointer).
  LRESULT HitImageButton(TPoint Screen);
  // Hit code of the edit button or the frame at Screen in button mode, or 0.
  LRESULT HitButtonFrame(TPoint Screen);
  void SetButtonActive(bool Value);
  void Inherited(TMessage& M) { e_.TvlCustomEdit::WndProc(M); }

  TvlSkinCustomEdit& e_;
};

void TvlSkinEditFrameInput::WMNCCalcSize(TMessage& M) {
  e_.GetSkinData();
  TRect* r = M.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(M.LParam)->rgrc[0] : reinterpret_cast<TRect*>(M.LParam);
  if (!r) return;
  int left = 2, top = 2, right = 2, bottom = 2;
  if (e_.Skinned()) {
    left = e_.ClRect.Left;
    top = e_.ClRect.Top;
    right = RectWidth(e_.SkinRect) - e_.ClRect.Right;
    bottom = RectHeight(e_.SkinRect) - e_.ClRect.Bottom;
  } else if (e_.FButtonMode) {
    right += r->Height();
  }
  r->Left += left;
  r->Top += top;
  r->Right -= right;
  r->Bottom -= bottom;
  M.Result = 0;
}

void TvlSkinEditFrameInput::SetImageMouseIn(TvlCBButtonX& Button, bool Value) {
  if (Button.MouseIn == Value) return;
  Button.MouseIn = Value;
  e_.Invalidate();
}

LRESULT TvlSkinEditFrameInput::HitImageButton(TPoint Screen) {
  if (!e_.FImages) return 0;
  e_.UpdateImageButtons(false);
  const TPoint p = e_.ScreenToClient(Screen);
  if (e_.FLeftImageIndex >= 0 && e_.LeftButton.R.Contains(p)) {
    SetImageMouseIn(e_.LeftButton, true);
    return kHitLeftImage;
  }
  if (e_.FRightImageIndex >= 0 && e_.RightButton.R.Contains(p)) {
    SetImageMouseIn(e_.RightButton, true);
    return kHitRightImage;
  }
  SetImageMouseIn(e_.LeftButton, false);
  SetImageMouseIn(e_.RightButton, false);
  return 0;
}

LRESULT TvlSkinEditFrameInput::HitButtonFrame(TPoint Screen) {
  if (!e_.FButtonMode) return 0;
  e_.GetSkinData();
  // The rectangles are in window coordinates: the client point moves by the frame's widths.
  TPoint p = e_.ScreenToClient(Screen);
  p.X += e_.Skinned() ? e_.ClRect.Left : 2;
  p.Y += e_.Skinned() ? e_.ClRect.Top : 2;
  e_.CalcEditRects();
  if (e_.FButtonRect.Contains(p)) return kHitEditButton;
  if (!e_.FEditRect.Contains(p)) return kHitFrame;
  return 0;
}

void TvlSkinEditFrameInput::WMNCHitTest(TMessage& M) {
  const TPoint screen = ScreenPointOf(M.LParam);
  LRESULT hit = HitImageButton(screen);
  if (hit == 0) hit = HitButtonFrame(screen);
  if (hit != 0) {
    M.Result = hit;
    return;
  }
  Inherited(M);
}

void TvlSkinEditFrameInput::SetButtonActive(bool Value) {
  if (e_.FButtonActive == Value) return;
  e_.FButtonActive = Value;
  e_.RepaintFrame();
  e_.Invalidate();
}

void TvlSkinEditFrameInput::WMNCMouseMove(TMessage& M) {
  // The frame belongs to the edit: hover lasts until the pointer leaves the whole window, which
  // the frame's own leave notice reports.
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
  tme.hwndTrack = e_.Handle();
  TrackMouseEvent(&tme);
  if (!e_.FMouseIn) e_.Perform(CM_MOUSEENTER, 0, 0);
  if (!e_.FButtonMode) {
    Inherited(M);
    return;
  }
  const bool onButton = M.WParam == static_cast<WPARAM>(kHitEditButton);
  SetButtonActive(onButton);
  if (!onButton) Inherited(M);
}

void TvlSkinEditFrameInput::WMNCLButtonDown(TMessage& M, bool Double) {
  const auto hit = static_cast<LRESULT>(M.WParam);
  if (e_.FImages && (hit == kHitLeftImage || hit == kHitRightImage)) {
    (hit == kHitLeftImage ? e_.LeftButton : e_.RightButton).Down = true;
    if (!e_.Focused()) e_.SetFocus();
    if (Double)
      e_.Repaint();
    else
      e_.Invalidate();
    return;
  }
  if (e_.FButtonMode && hit == kHitEditButton) {
    e_.FButtonDown = true;
    e_.RepaintFrame();
    return;
  }
  if (Double)
    DefWindowProc(e_.Handle(), M.Msg, M.WParam, M.LParam);
  else
    Inherited(M);
}

void TvlSkinEditFrameInput::WMNCLButtonUp(TMessage& M) {
  const auto hit = static_cast<LRESULT>(M.WParam);
  if (e_.FImages && (hit == kHitLeftImage || hit == kHitRightImage)) {
    TvlCBButtonX& button = hit == kHitLeftImage ? e_.LeftButton : e_.RightButton;
    if (!button.Down) return;
    button.Down = false;
    e_.Invalidate();
    const TNotifyEvent event = hit == kHitLeftImage ? e_.OnLeftButtonClick : e_.OnRightButtonClick;
    if (event) event(&e_);
    return;
  }
  if (e_.FButtonMode && hit == kHitEditButton) {
    // A release over the button clicks it, pressed here or not.
    e_.FButtonDown = false;
    e_.RepaintFrame();
    if (!e_.Focused()) e_.SetFocus();
    const TNotifyEvent event = e_.OnButtonClick;
    if (event) event(&e_);
    return;
  }
  DefWindowProc(e_.Handle(), M.Msg, M.WParam, M.LParam);
}

void TvlSkinCustomEdit::WndProc(TMessage& M) {
  TvlSkinEditFrameInput frame(*this);
  switch (M.Msg) {
    case WM_NCCALCSIZE:
      frame.WMNCCalcSize(M);
      return;
    case WM_NCPAINT: {
      if (HDC dc = GetWindowDC(Handle())) {
        TvlSkinEditPainter(*this).PaintFrame(dc, true);
        ReleaseDC(Handle(), dc);
      }
      Invalidate();
      return;
    }
    case WM_NCHITTEST:
      frame.WMNCHitTest(M);
      return;
    case WM_NCMOUSEMOVE:
      frame.WMNCMouseMove(M);
      return;
    case WM_NCMOUSELEAVE:
      // The pointer left the frame: unless it went into the text area, it left the edit.
      if (WindowFromPoint(CursorPosition()) != Handle()) Perform(CM_MOUSELEAVE, 0, 0);
      return;
    case WM_NCLBUTTONDOWN:
      frame.WMNCLButtonDown(M, false);
      return;
    case WM_NCLBUTTONDBLCLK:
      frame.WMNCLButtonDown(M, true);
      return;
    case WM_NCLBUTTONUP:
      frame.WMNCLButtonUp(M);
      return;
    case WM_PRINTCLIENT:
      TvlSkinEditPainter(*this).PaintClient(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_vlPaintFrameToDC:
      if (M.WParam) {
        TvlSkinEditPainter(*this).PaintFrame(reinterpret_cast<HDC>(M.WParam), false);
        M.Result = vlPaintFrameToDCAnswer;
      }
      return;
    case WM_vlPaintFrameToDCEx:
      if (M.LParam != vlPaintFrameToDCExKey) break;
      if (M.WParam) TvlSkinEditPainter(*this).PaintFrame(reinterpret_cast<HDC>(M.WParam), true);
      M.Result = vlPaintFrameToDCExKey;
      return;
    default:
      break;
  }
  TvlCustomEdit::WndProc(M);
}

void TvlSkinCustomEdit::WMMouseMove(TMessage& M) {
  TvlCustomEdit::WMMouseMove(M);
  if (!FButtonMode || !FButtonActive) return;
  FButtonActive = false;
  RepaintFrame();
}

void TvlSkinCustomEdit::WMSize(TMessage& M) {
  TvlCustomEdit::WMSize(M);
  UpdateImageButtons(true);
  RepaintFrame();
}

void TvlSkinCustomEdit::WMSetFocus(TMessage& M) {
  TvlCustomEdit::WMSetFocus(M);
  FocusChanged(ActiveFontColor);
}

void TvlSkinCustomEdit::WMKillFocus(TMessage& M) {
  TvlCustomEdit::WMKillFocus(M);
  FocusChanged(FontColor);
}

void TvlSkinCustomEdit::FocusChanged(TColor TextColour) {
  RepaintFrame();
  Invalidate();
  // Under the pointer the edit keeps its active look either way.
  if (!FMouseIn && Skinned()) Font()->SetColor(TextColour);
  if (FImages) UpdateImageButtons(true);
}

void TvlSkinCustomEdit::CMMouseEnter(TMessage& M) {
  // The platform's enter (OnMouseEnter) comes when the pointer reaches the text area; the
  // frame's own moves bring it here with no sender.
  if (M.LParam) TvlCustomEdit::CMMouseEnter(M);
  if (FMouseIn) return;
  FMouseIn = true;
  GetSkinData();
  if (Focused() || !Skinned()) return;
  Font()->SetColor(ActiveFontColor);
  if (FImages) UpdateImageButtons(true);
  RepaintFrame();
  Invalidate();
}

void TvlSkinCustomEdit::CMMouseLeave(TMessage& M) {
  if (M.LParam) TvlCustomEdit::CMMouseLeave(M);
  // The pointer went from the text area onto the frame or an image button: still inside.
  if (M.LParam && HandleAllocated() && WindowFromPoint(CursorPosition()) == Handle()) return;
  if (!FMouseIn) return;
  FMouseIn = false;
  GetSkinData();
  if (!Focused() && Skinned()) {
    Font()->SetColor(FontColor);
    if (FImages) UpdateImageButtons(true);
    RepaintFrame();
    Invalidate();
  }
  if (FButtonDown || FButtonActive) {
    FButtonDown = false;
    FButtonActive = false;
    RepaintFrame();
    Invalidate();
  }
  if (FImages) {
    TvlSkinEditFrameInput frame(*this);
    frame.SetImageMouseIn(LeftButton, false);
    frame.SetImageMouseIn(RightButton, false);
  }
}

void TvlSkinCustomEdit::CMEnabledChanged(TMessage& M) {
  TvlCustomEdit::CMEnabledChanged(M);
  RepaintFrame();
  Invalidate();
}

void TvlSkinCustomEdit::CMFontChanged(TMessage& M) {
  TvlCustomEdit::CMFontChanged(M);
  if (FUseSkinFont) return;
  // The platform edit measures with Font at every paint: nothing to make anew, only the height.
  AdjustHeight();
}
