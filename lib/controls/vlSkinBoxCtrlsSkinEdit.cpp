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
// The edit button and the frame reuse the two scroll-bar hit codes. WndProc passes a hit code back
// to WMNCMouseMove, WMNCLButtonDown and WMNCLButtonUp in WParam, and those handlers compare it
// against these constants, so all four values must stay distinct.
constexpr LRESULT kHitEditButton = HTHSCROLL;
constexpr LRESULT kHitFrame = HTVSCROLL;

// The built-in edit button's faces (TColor: red in the low byte).
constexpr TColor kNavy = static_cast<TColor>(0x800000);

// Returns the pointer in screen coordinates. If GetCursorPos fails, the zero-initialised point is
// returned.
TPoint CursorPosition() {
  TPoint p{};
  GetCursorPos(&p);
  return p;
}

// WM_NCHITTEST packs x in the low word and y in the high word. Casting each word through short
// keeps negative screen coordinates, so a low word of 0xFFFF gives x = -1 rather than 65535.
TPoint ScreenPointOf(LPARAM L) {
  return TPoint{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(L))),
                static_cast<short>(HIWORD(static_cast<std::uintptr_t>(L)))};
}

// Copies rectangle Src of Picture onto Dest at Target (stretched when the sizes differ); nothing
// when Src is empty or outside the picture.
void CopyPictureRect(TCanvas* Dest, TBitmap* Picture, const TRect& Src, const TRect& Target) {
  TBitmap piece;
  if (!CopyPiece(&piece, Picture, Src)) return;
  // Equal sizes use a plain draw. Otherwise the piece is stretched: a 16x16 source into a 16x20
  // target is stretched vertically only.
  if (Src.Width() == Target.Width() && Src.Height() == Target.Height())
    Dest->Draw(Target.Left, Target.Top, &piece);
  else
    Dest->StretchDraw(Target, &piece);
}

// The built-in edit button: a framed face, and three dots so that it reads as "choose".
void DrawBuiltinEditButton(TCanvas* C, const TRect& R, bool Down, bool Hot) {
  // Both hover and press get the navy frame. Only a press changes the fill to the down colour;
  // hover alone uses the hover fill.
  const TColor frame = Down || Hot ? kNavy : clBtnShadow;
  const TColor fill = Down ? kBuiltinDownFill : (Hot ? kBuiltinHoverFill : clBtnFace);
  DrawBuiltinFace(C, R, frame, fill);
  // Three 2x2 dots, 4 pixels apart, centred on the face. For a centre of (10,10) they start at x
  // 5, 9 and 13 and cover y 10 to 11.
  const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  C->Brush()->SetColor(clBtnText);
  for (int i = -1; i <= 1; ++i) C->FillRect(TRect{cx + 4 * i - 1, cy, cx + 4 * i + 1, cy + 2});
}

}  // namespace

// ---- Construction and properties ------------------------------------------------------------------

TvlSkinCustomEdit::TvlSkinCustomEdit(TComponent* AOwner)
    : TvlCustomEdit(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  // These are the look while no skin applies: a borderless edit, 20 pixels high, with a 14-pixel
  // Arial font, whose text is drawn transparently over the background painted on erase.
  SetControlStyle(TControlStyle(ControlStyle()).Include(TControlStyleFlag::csOpaque));
  SetAutoSize(false);
  Font()->SetName("Arial");
  Font()->SetColor(clBlack);
  Font()->SetStyle(TFontStyles{});
  Font()->SetHeight(14);
  SetHeight(20);
  SetBorderStyle(TBorderStyle::bsNone);
  SetEditTransparent(true);
  // FDefaultFont is copied from Font before its change handler is attached, so this copy does not
  // call DefaultFontChanged.
  FDefaultFont->Assign(Font());
  FDefaultFont->OnChange = [this](TObject*) { DefaultFontChanged(); };
}

TvlSkinCustomEdit::~TvlSkinCustomEdit() {
  // The handler is cleared first, so no later change to FDefaultFont calls DefaultFontChanged
  // during teardown. Then both component references are released.
  FDefaultFont->OnChange = nullptr;
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr));
  ReplaceReference(FImages, static_cast<TCustomImageList*>(nullptr));
}

void TvlSkinCustomEdit::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  // The skin is applied only when the new data is present and not empty. Null or empty data is
  // only stored, and the current look stays until ChangeSkinData runs again.
  if (FSD && !FSD->Empty) ChangeSkinData();
}

void TvlSkinCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TvlCustomEdit::Notification(AComponent, Operation);
  // Only removals matter. A removed skin data or image list is forgotten, so that painting and hit
  // testing stop using it.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FImages) FImages = nullptr;
}

void TvlSkinCustomEdit::Loaded() {
  TvlCustomEdit::Loaded();
  // After loading, the font takes the charset of the skin's resource strings, if the skin has
  // them.
  if (FSD && FSD->ResourceStrData()) Font()->SetCharset(FSD->ResourceStrData()->CharSet);
}

void TvlSkinCustomEdit::SetDefaultColor(TColor Value) {
  FDefaultColor = Value;
  // Under a skin the default colour is not shown, so a repaint is needed only for the unskinned
  // look.
  if (!Skinned()) Invalidate();
}

void TvlSkinCustomEdit::SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }

void TvlSkinCustomEdit::DefaultFontChanged() {
  // Changes to the default font reach Font only while unskinned. A skinned edit picks them up on
  // its next ChangeSkinData, and only when it does not use the skin font.
  if (!Skinned()) Font()->Assign(FDefaultFont.get());
}

void TvlSkinCustomEdit::SetDefaultWidth(int Value) {
  FDefaultWidth = Value;
  // A zero or negative width is stored but does not resize the edit.
  if (!Skinned() && Value > 0) SetWidth(Value);
}

void TvlSkinCustomEdit::SetDefaultHeight(int Value) {
  FDefaultHeight = Value;
  // The value is applied directly only when unskinned with FUseSkinFont set. In every other case
  // the height is recomputed from the font by AdjustHeight, and the value is ignored.
  if (!Skinned() && Value > 0 && FUseSkinFont)
    SetHeight(Value);
  else
    AdjustHeight();
}

void TvlSkinCustomEdit::SetButtonMode(bool Value) {
  FButtonMode = Value;
  // Without a window the flag is only stored. The frame is measured through WM_NCCALCSIZE when the
  // window is created.
  if (!HandleAllocated()) return;
  // The frame widths change: the window's client area is asked for again.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RepaintFrame();
  Invalidate();
}

void TvlSkinCustomEdit::SetImages(TCustomImageList* Value) {
  // Assigning the same list again does nothing. During destruction the text rectangle is left
  // alone.
  if (FImages == Value) return;
  ReplaceReference(FImages, Value);
  if (!IsDestroying()) UpdateImageButtons(true);
}

void TvlSkinCustomEdit::SetLeftImageIndex(int Value) {
  // A negative index hides that button. UpdateImageButtons then reserves or frees its width in the
  // text rectangle.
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
  // Looks up the element named by FSkinDataName and copies its geometry, fonts and button
  // rectangles into the members used by layout and painting. LOffset and ROffset are the widths of
  // the unstretched ends; with a 100-wide SkinRect and RTPoint.X of 90, ROffset is 10. An empty
  // active or down rectangle falls back to the normal or active one, so a skin without those
  // states still paints. Most painting and geometry paths call this first.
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
  // Unskinned, the text colour follows the default font. Skinned, it is the active colour while
  // focused and the normal colour otherwise; hover is set separately in CMMouseEnter and
  // CMMouseLeave.
  if (!Skinned())
    Font()->SetColor(FDefaultFont->Color());
  else
    Font()->SetColor(Focused() ? ActiveFontColor : FontColor);
}

// Re-reads the element, then handles three cases. With no skin, it uses the default font and the
// default size wherever that size is positive. With a skin using its own font, the height comes
// from SkinRect, so a 22-high element makes a 22-high edit. With a skin using the default font, it
// keeps the default font.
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
  // With the default font, the height follows the text metrics instead of the element.
  if (!FUseSkinFont) AdjustHeight();
  RepaintFrame();
  // The image buttons are laid out again for the new client area.
  if (FImages) UpdateImageButtons(true);
  Invalidate();
}

// ---- Geometry --------------------------------------------------------------------------------------

void TvlSkinCustomEdit::CalcEditRects() {
  // Computes, in window coordinates, FEditRect (the text area) and FButtonRect (the edit button).
  // Unskinned, the frame is 2 pixels wide and, in button mode, the button is a square as wide as
  // the edit is high on the right. For example, a 120x20 edit gets button {100,0,120,20} and text
  // {2,2,98,18}.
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
  // The element is stretched horizontally by dw. The text area widens by dw, and a button lying in
  // the right unstretched end moves with the right edge. For example, with SkinRect 100 wide,
  // ROffset 20 and the button at Left 85, a 150-wide edit gives dw 50, and the button moves to
  // Left 135.
  const int dw = w - RectWidth(SkinRect);
  FEditRect = ClRect;
  FEditRect.Right += dw;
  FButtonRect = SkinButtonRect;
  if (SkinButtonRect.Left >= RectWidth(SkinRect) - ROffset) {
    FButtonRect.Left += dw;
    FButtonRect.Right += dw;
  }
  // With the skin font the height equals the element's height, so only the default-font case
  // stretches the rectangles vertically.
  if (!FUseSkinFont) {
    const int dh = h - RectHeight(SkinRect);
    FEditRect.Bottom += dh;
    FButtonRect.Bottom += dh;
  }
}

// The height is the font's text height plus the vertical frame. Skinned, the frame is the
// element's height minus its client height; unskinned, it is 4. For example, tmHeight 16 with a
// 24-high element whose ClRect is 18 high gives 22. If no screen context is obtained, the text
// height counts as 0.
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
  // A size change is overridden with the height the look needs. Under a skin font that is the
  // element's height; otherwise it is CalcEditHeight. Only when unskinned with FUseSkinFont set
  // does the requested height stay. The width is never altered here.
  if ((AWidth != Width() || AHeight != Height()) && (Skinned() || !FUseSkinFont))
    AHeight = Skinned() && FUseSkinFont ? RectHeight(SkinRect) : CalcEditHeight();
  // When aligned, the top is passed through vlCentredTop together with the final height.
  if (Align() != TAlign::alNone) ATop = vlCentredTop(this, ATop, AHeight);
  TvlCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
  Invalidate();
  RepaintFrame();
}

// Places the image buttons at the ends of the client area, each as wide as the list's images and
// as high as the client. With SetTextRect it sends the remaining rectangle as the text rectangle
// through EM_SETRECTNP, which does not redraw. Each shown button also takes a 2-pixel gap: a
// client 200 wide with 16-pixel images and both buttons leaves text from x 18 to 182.
void TvlSkinCustomEdit::UpdateImageButtons(bool SetTextRect) {
  if (!FImages) {
    // No image buttons (any more): the text uses the whole client area.
    if (SetTextRect && HandleAllocated()) SendMessage(Handle(), EM_SETRECTNP, 0, 0);
    return;
  }
  // Both rectangles are reset first, so a button with a negative index keeps an empty rectangle.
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
  // The erase handler paints this window's own background, so the extended transparent style that
  // the base parameters may carry is removed.
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_TRANSPARENT);
  // The alignment style comes with the platform edit's own parameters (ES_LEFT, ES_RIGHT,
  // ES_CENTER from Alignment).
}

// ---- Painting ---------------------------------------------------------------------------------------

void TvlSkinCustomEdit::PaintEditBackground(TCanvas* C) {
  // The DC here has its origin at the client area, so only FEditRect's size is used, not its
  // position. Unskinned or without a picture, the background is a solid fill of FDefaultColor.
  const int w = RectWidth(FEditRect), h = RectHeight(FEditRect);
  if (w <= 0 || h <= 0) return;
  if (!Skinned() || !Picture) {
    C->Brush()->SetColor(FDefaultColor);
    C->FillRect(TRect{0, 0, w, h});
    return;
  }
  const TRect& cl = ClRect;
  const TRect state = ActiveLook() ? ActiveSkinRect : SkinRect;
  // The source is ClRect placed inside the state's rectangle in the picture. The fixed ends are
  // the parts of LOffset and ROffset that fall inside ClRect: LOffset 6 with ClRect.Left 4 leaves
  // 2 fixed pixels, while LOffset 3 leaves 0.
  const TRect source{state.Left + cl.Left, state.Top + cl.Top, state.Left + cl.Right, state.Top + cl.Bottom};
  TBitmap strip;
  ComposeSkinStrip(std::max(0, LOffset - cl.Left), std::max(0, cl.Right + ROffset - RectWidth(SkinRect)),
                   &strip, Picture, source, w, RectHeight(cl), StretchEffect);
  // The strip is built at the element's client height. With the default font the edit may be
  // taller or shorter than that, so the strip is stretched to the real height.
  if (FUseSkinFont)
    C->Draw(0, 0, &strip);
  else
    C->StretchDraw(TRect{0, 0, w, h}, &strip);
}

void TvlSkinCustomEdit::DrawImageButtons(TCanvas* C) {
  TCustomImageList* images = FImages;
  if (!images) return;
  // The rectangles are recomputed without touching the text rectangle, since this runs during
  // painting.
  UpdateImageButtons(false);
  const int count = images->Count(), ih = images->Height();
  auto valid = [count](int Index) { return Index >= 0 && Index < count; };
  auto draw = [&](const TvlCBButtonX& B, int Normal, int Hot, int Down) {
    // A button is drawn only when its normal index is valid. The down image needs both the press
    // and the pointer still on the button; otherwise hover is tried, then normal. An invalid hot
    // or down index falls back.
    if (!valid(Normal)) return;
    int index = Normal;
    if (B.Down && B.MouseIn && valid(Down))
      index = Down;
    else if (B.MouseIn && valid(Hot))
      index = Hot;
    // Images are centred vertically but never placed above the top. A 20-high client with 16-high
    // images gives y = 10 - 8 = 2.
    const int y = std::max(B.R.Top, (B.R.Top + B.R.Bottom) / 2 - ih / 2);
    images->Draw(C, B.R.Left, y, index, Enabled());
  };
  draw(LeftButton, FLeftImageIndex, LeftImageHotIndex, LeftImageDownIndex);
  draw(RightButton, FRightImageIndex, RightImageHotIndex, RightImageDownIndex);
}

// Used instead of the edit's own painting while disabled. It draws the text in the font the
// control would use, coloured with the skin's disabled colour, or the system grey text colour when
// unskinned.
void TvlSkinCustomEdit::PaintDisabledText(HDC DC) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  TFont* f = canvas.Font();
  if (Skinned() && FUseSkinFont) {
    f->SetName(FontName);
    f->SetHeight(FontHeight);
    f->SetStyle(FontStyle);
  } else {
    f->Assign(FDefaultFont.get());
  }
  f->SetColor(Skinned() ? DisabledFontColor : clGrayText);
  ApplySkinCharset(f, FSD, FDefaultFont.get());
  // Where the edit window puts its text: its formatting rectangle (narrowed by image buttons).
  TRect r{};
  SendMessage(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  const std::string text = Text();
  const int tw = canvas.TextWidth(text);
  int x = r.Left;
  // Right-justified text ends at the rectangle's right edge. Centred text in a rectangle from 0 to
  // 100, 40 pixels wide, starts at x 30.
  if (Alignment() == TAlignment::taRightJustify)
    x = r.Right - tw;
  else if (Alignment() == TAlignment::taCenter)
    x = r.Left + r.Width() / 2 - tw / 2;
  canvas.Brush()->SetStyle(TBrushStyle::bsClear);
  // The clip covers the text area at the client origin. It is saved and restored, so the caller's
  // context comes back unchanged.
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, 0, 0, RectWidth(FEditRect), RectHeight(FEditRect));
  canvas.TextOut(x, r.Top, text);
  RestoreDC(DC, saved);
  canvas.SetHandle(nullptr);
}

// The background and image buttons go first. Then the edit paints its text over them through
// WM_PAINT with the DC in WParam, which WMPaint sends either to the base painting or to
// PaintDisabledText.
void TvlSkinCustomEdit::PaintClient(HDC DC) {
  GetSkinData();
  CalcEditRects();
  {
    TCanvas canvas;
    canvas.SetHandle(DC);
    PaintEditBackground(&canvas);
    DrawImageButtons(&canvas);
    // The caller's DC is detached from the canvas before the edit draws into it.
    canvas.SetHandle(nullptr);
  }
  // The text over it, painted by the edit window into the same context.
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
}

// Draws the edit button from the skin element found under "editbutton" or "resizebutton", composed
// in nine parts to fit R. The face follows FButtonActive and FButtonDown. Nothing is drawn without
// the element, its picture, or a positive size.
void TvlSkinCustomEdit::DrawSkinButton(TCanvas* C, const TRect& R) {
  TvlSkinData* sd = FSD;
  const int index = vlFindControlElement(sd, {"editbutton", "resizebutton"});
  auto* b = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(sd, index));
  if (!b || R.Width() <= 0 || R.Height() <= 0) return;
  TBitmap* picture = vlSkinPicture(sd, b->PictureIndex);
  if (!picture) return;
  const TRect active = IsNullRect(b->ActiveSkinRect) ? b->SkinRect : b->ActiveSkinRect;
  const TRect down = IsNullRect(b->DownSkinRect) ? active : b->DownSkinRect;
  const TRect state = FButtonDown && FButtonActive ? down : (FButtonActive ? active : b->SkinRect);
  // The nine parts grow by the difference between R and the element: a 16x16 element drawn into
  // 20x22 grows by 4 and 6.
  const TvlNinePartGeometry g =
      TvlNinePartGeometry::Grown(b->LTPoint, b->RTPoint, b->LBPoint, b->RBPoint, b->ClRect,
                                 R.Width() - RectWidth(b->SkinRect), R.Height() - RectHeight(b->SkinRect));
  TBitmap face;
  ComposeSkinImage(g, &face, picture, state, R.Width(), R.Height(),
                   TvlStretchSides{b->LeftStretch, b->TopStretch, b->RightStretch, b->BottomStretch},
                   TvlClientFill{true, b->StretchEffect, b->StretchType});
  C->Draw(R.Left, R.Top, &face);
}

// Refreshes the skin copies and rectangles, then sizes B to the whole window. It returns false for
// a zero-sized window, and callers then draw nothing.
bool TvlSkinCustomEdit::StartFrameBitmap(TBitmap& B) {
  if (Width() <= 0 || Height() <= 0) return false;
  GetSkinData();
  CalcEditRects();
  PrepareBitmap(&B, Width(), Height());
  return true;
}

// The built-in frame: a filled body framed twice, and the built-in edit button in button mode.
// (A skin element without a picture keeps its geometry with the built-in faces.)
void TvlSkinCustomEdit::DrawBuiltinFrame(TCanvas* BC, int W, int H, bool Pressed) {
  // The body excludes the button's width, so in button mode the square button sits beside the two
  // frame lines, not inside them.
  const int bw = FButtonMode ? FButtonRect.Width() : 0;
  const TRect body{0, 0, W - bw, H};
  BC->Brush()->SetColor(FDefaultColor);
  BC->FillRect(body);
  BC->Brush()->SetColor(clBtnShadow);
  BC->FrameRect(body);
  BC->Brush()->SetColor(clBtnFace);
  BC->FrameRect(TRect{1, 1, body.Right - 1, H - 1});
  if (FButtonMode) DrawBuiltinEditButton(BC, FButtonRect, Pressed, FButtonActive);
}

// The element's strip for the state, with the hot, pressed or disabled button laid over the
// normal one (which is part of the strip).
void TvlSkinCustomEdit::DrawSkinnedFrame(TCanvas* BC, int W, int H, bool Pressed) {
  TBitmap strip;
  ComposeSkinStrip(LOffset, ROffset, &strip, Picture, ActiveLook() ? ActiveSkinRect : SkinRect, W, H, StretchEffect);
  BC->Draw(0, 0, &strip);
  if (!FButtonMode) return;
  TRect overlay{};
  // Disabled takes precedence over pressed, and pressed over hover. A disabled edit whose skin has
  // no disabled rectangle still shows the pressed or hot face. In the normal state nothing is laid
  // over the strip.
  if (!Enabled() && !IsNullRect(UnEnabledButtonRect))
    overlay = UnEnabledButtonRect;
  else if (Pressed)
    overlay = DownButtonRect;
  else if (FButtonActive)
    overlay = ActiveButtonRect;
  if (!IsNullRect(overlay)) CopyPictureRect(BC, Picture, overlay, FButtonRect);
}

void TvlSkinCustomEdit::DrawFrame(TCanvas* C) {
  TBitmap b;
  if (!StartFrameBitmap(b)) return;
  // A pressed face needs the pointer still on the button, not just a press that started there.
  const bool pressed = FButtonDown && FButtonActive;
  // The whole window is composed in an offscreen bitmap and copied to the target in a single draw.
  if (!Skinned() || !Picture)
    DrawBuiltinFrame(b.Canvas(), Width(), Height(), pressed);
  else
    DrawSkinnedFrame(b.Canvas(), Width(), Height(), pressed);
  C->Draw(0, 0, &b);
}

// Used when skinned with a picture and the default font. The element is stretched around ClRect in
// both directions, because the height may differ from the element's height.
void TvlSkinCustomEdit::DrawStretchedFrame(TCanvas* C) {
  TBitmap b;
  if (!StartFrameBitmap(b)) return;
  ComposeStretchedSkinImage(&b, Picture, ActiveLook() ? ActiveSkinRect : SkinRect, ClRect, false);
  if (FButtonMode) DrawSkinButton(b.Canvas(), FButtonRect);
  C->Draw(0, 0, &b);
}

void TvlSkinCustomEdit::PaintFrame(HDC DC, bool ClipTextArea) {
  GetSkinData();
  CalcEditRects();
  const int saved = SaveDC(DC);
  const TRect& text = FEditRect;
  // With ClipTextArea set, the text area is excluded, so painting the frame does not overdraw the
  // text. The paint-to-DC request passes false to get an image of the whole window.
  if (ClipTextArea) ExcludeClipRect(DC, text.Left, text.Top, text.Right, text.Bottom);
  TCanvas canvas;
  canvas.SetHandle(DC);
  // Under the skin font, without a skin, or without a picture, the frame keeps its fixed-height
  // drawing. Otherwise it uses the two-way stretch.
  if (FUseSkinFont || !Skinned() || !Picture)
    DrawFrame(&canvas);
  else
    DrawStretchedFrame(&canvas);
  canvas.SetHandle(nullptr);
  RestoreDC(DC, saved);
}

// Clears FStopDraw, so the next WM_PAINT paints instead of only validating. It asks for an erase,
// so WMEraseBkgnd paints the background and the text in one pass. Without a parent or a window,
// nothing happens.
void TvlSkinCustomEdit::Invalidate() {
  if (!Parent() || !HandleAllocated()) return;
  FStopDraw = false;
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void TvlSkinCustomEdit::RepaintFrame() {
  // WParam 1 asks for the whole frame. WndProc paints the frame and then invalidates the client as
  // well.
  if (Parent() && HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 1, 0);
}

// The erase does the whole client paint: background, images and text. FStopDraw makes the
// following WM_PAINT only validate. FErasedInPaint tells a WM_PAINT whose BeginPaint triggered
// this erase not to paint again. A result of 1 marks the background as erased.
void TvlSkinCustomEdit::WMEraseBkgnd(TMessage& M) {
  PaintClient(reinterpret_cast<HDC>(M.WParam));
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
      PaintDisabledText(reinterpret_cast<HDC>(M.WParam));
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
  // The flag is cleared before BeginPaint. If BeginPaint sends an erase, WMEraseBkgnd sets the
  // flag, and the client is not painted twice.
  FErasedInPaint = false;
  HDC dc = BeginPaint(Handle(), &ps);  // the frame (WM_NCPAINT) and the erase come from here
  if (dc && !FErasedInPaint) PaintClient(dc);
  EndPaint(Handle(), &ps);
  // The erase inside BeginPaint set FStopDraw. Clearing it keeps the next WM_PAINT from being
  // skipped.
  FStopDraw = false;
}

// Renders an image of the edit in its normal state, showing AText instead of the window's text,
// onto Canvas at X, Y. Hover and press are cleared only for the built-in frame, and restored
// afterwards. A null canvas or a zero size draws nothing.
void TvlSkinCustomEdit::PaintSkinTo(TCanvas* Canvas, int X, int Y, const std::string& AText) {
  TBitmap b;
  if (!Canvas || !StartFrameBitmap(b)) return;
  const int w = Width(), h = Height();
  TCanvas* bc = b.Canvas();
  if (!Skinned() || !Picture) {
    const bool active = FButtonActive, down = FButtonDown;
    FButtonActive = FButtonDown = false;  // the normal state
    DrawFrame(bc);
    FButtonActive = active;
    FButtonDown = down;
  } else if (FUseSkinFont) {
    TBitmap strip;
    ComposeSkinStrip(LOffset, ROffset, &strip, Picture, SkinRect, w, h, StretchEffect);
    bc->Draw(0, 0, &strip);
  } else {
    ComposeStretchedSkinImage(&b, Picture, SkinRect, ClRect, true);
    if (FButtonMode) DrawSkinButton(bc, FButtonRect);
  }
  // The text area is narrowed for shown image buttons the same way UpdateImageButtons does it, but
  // the images themselves are not drawn.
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
  // Left and centred text start 2 pixels in. In a rectangle from 0 to 100, text 40 wide and
  // centred starts at x = 2 + 50 - 20 = 32.
  int x = r.Left + 2;
  if (Alignment() == TAlignment::taRightJustify)
    x = r.Right - tw;
  else if (Alignment() == TAlignment::taCenter)
    x = r.Left + 2 + r.Width() / 2 - tw / 2;
  bc->Brush()->SetStyle(TBrushStyle::bsClear);
  const int saved = SaveDC(bc->Handle());
  // The bitmap has its origin at the window's corner, so the clip uses FEditRect's position as
  // well as its size.
  IntersectClipRect(bc->Handle(), r.Left, r.Top, r.Right, r.Bottom);
  bc->TextOut(x, r.Top, AText);
  RestoreDC(bc->Handle(), saved);
  Canvas->Draw(X, Y, &b);
}

// ---- Messages ---------------------------------------------------------------------------------------

void TvlSkinCustomEdit::WMNCCalcSize(TMessage& M) {
  // Shrinks the proposed window rectangle to the text area. Unskinned, it takes 2 pixels on each
  // side, plus, in button mode, a square as wide as the window is high on the right. Skinned, it
  // takes the element's margins around ClRect: SkinRect 100x24 with ClRect {4,3,96,21} gives 4, 3,
  // 4 and 3. With WParam set, the first rectangle of NCCALCSIZE_PARAMS is the one used. A result
  // of 0 keeps the default client placement.
  GetSkinData();
  TRect* r = M.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(M.LParam)->rgrc[0] : reinterpret_cast<TRect*>(M.LParam);
  if (!r) return;
  int left = 2, top = 2, right = 2, bottom = 2;
  if (Skinned()) {
    left = ClRect.Left;
    top = ClRect.Top;
    right = RectWidth(SkinRect) - ClRect.Right;
    bottom = RectHeight(SkinRect) - ClRect.Bottom;
  } else if (FButtonMode) {
    right += r->Height();
  }
  r->Left += left;
  r->Top += top;
  r->Right -= right;
  r->Bottom -= bottom;
  M.Result = 0;
}

void TvlSkinCustomEdit::SetImageMouseIn(TvlCBButtonX& Button, bool Value) {
  // Repaints only on a real change, so repeated hit tests do not invalidate again and again.
  if (Button.MouseIn == Value) return;
  Button.MouseIn = Value;
  Invalidate();
}

// Returns the image-button hit code for a screen point, and updates the hover flags as a side
// effect; a point on neither button clears both. The rectangles are in client coordinates,
// matching ScreenToClient.
LRESULT TvlSkinCustomEdit::HitImageButton(TPoint Screen) {
  if (!FImages) return 0;
  UpdateImageButtons(false);
  const TPoint p = ScreenToClient(Screen);
  if (FLeftImageIndex >= 0 && LeftButton.R.Contains(p)) {
    SetImageMouseIn(LeftButton, true);
    return kHitLeftImage;
  }
  if (FRightImageIndex >= 0 && RightButton.R.Contains(p)) {
    SetImageMouseIn(RightButton, true);
    return kHitRightImage;
  }
  SetImageMouseIn(LeftButton, false);
  SetImageMouseIn(RightButton, false);
  return 0;
}

// Works only in button mode. It returns the edit button's code, the frame code for any point
// outside the text area, or 0 inside the text area, leaving that to the base class. Unskinned, the
// client point (0,0) becomes (2,2), the text area's corner.
LRESULT TvlSkinCustomEdit::HitButtonFrame(TPoint Screen) {
  if (!FButtonMode) return 0;
  GetSkinData();
  // The rectangles are in window coordinates: the client point moves by the frame's widths.
  TPoint p = ScreenToClient(Screen);
  p.X += Skinned() ? ClRect.Left : 2;
  p.Y += Skinned() ? ClRect.Top : 2;
  CalcEditRects();
  if (FButtonRect.Contains(p)) return kHitEditButton;
  if (!FEditRect.Contains(p)) return kHitFrame;
  return 0;
}

void TvlSkinCustomEdit::WMNCHitTest(TMessage& M) {
  const TPoint screen = ScreenPointOf(M.LParam);
  // The image buttons are tested before the edit button and the frame. Any other point goes to the
  // base handling.
  LRESULT hit = HitImageButton(screen);
  if (hit == 0) hit = HitButtonFrame(screen);
  if (hit != 0) {
    M.Result = hit;
    return;
  }
  TvlCustomEdit::WndProc(M);
}

void TvlSkinCustomEdit::SetButtonActive(bool Value) {
  // Acts only on a real change, then repaints the frame for the hot or normal face.
  if (FButtonActive == Value) return;
  FButtonActive = Value;
  RepaintFrame();
  Invalidate();
}

void TvlSkinCustomEdit::WMNCMouseMove(TMessage& M) {
  // The frame belongs to the edit: hover lasts until the pointer leaves the whole window, which
  // the frame's own leave notice reports.
  TRACKMOUSEEVENT tme;
  // TME_NONCLIENT makes the leave notice arrive as WM_NCMOUSELEAVE, which WndProc handles.
  // Tracking is requested again on each move.
  tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
  tme.hwndTrack = Handle();
  TrackMouseEvent(&tme);
  // The first move over the frame raises the enter with LParam 0, which CMMouseEnter treats as
  // coming from the frame.
  if (!FMouseIn) Perform(CM_MOUSEENTER, 0, 0);
  if (!FButtonMode) {
    TvlCustomEdit::WndProc(M);
    return;
  }
  // The hit code arrives in WParam. Over the button the base handling is skipped; anywhere else it
  // runs, and the button loses its hot face.
  const bool onButton = M.WParam == static_cast<WPARAM>(kHitEditButton);
  SetButtonActive(onButton);
  if (!onButton) TvlCustomEdit::WndProc(M);
}

void TvlSkinCustomEdit::WMNCLButtonDown(TMessage& M, bool Double) {
  const auto hit = static_cast<LRESULT>(M.WParam);
  // A press on an image button marks it down, focuses the edit and repaints, at once for a
  // double-click. The click itself fires on release.
  if (FImages && (hit == kHitLeftImage || hit == kHitRightImage)) {
    (hit == kHitLeftImage ? LeftButton : RightButton).Down = true;
    if (!Focused()) SetFocus();
    if (Double)
      Repaint();
    else
      Invalidate();
    return;
  }
  if (FButtonMode && hit == kHitEditButton) {
    FButtonDown = true;
    RepaintFrame();
    return;
  }
  // Other presses on the frame go to the default procedure for a double-click and to the base
  // class for a single click.
  if (Double)
    DefWindowProc(Handle(), M.Msg, M.WParam, M.LParam);
  else
    TvlCustomEdit::WndProc(M);
}

void TvlSkinCustomEdit::WMNCLButtonUp(TMessage& M) {
  const auto hit = static_cast<LRESULT>(M.WParam);
  if (FImages && (hit == kHitLeftImage || hit == kHitRightImage)) {
    TvlCBButtonX& button = hit == kHitLeftImage ? LeftButton : RightButton;
    // An image button clicks only if the press began on it. The event is read into a local before
    // it is called.
    if (!button.Down) return;
    button.Down = false;
    Invalidate();
    const TNotifyEvent event = hit == kHitLeftImage ? OnLeftButtonClick : OnRightButtonClick;
    if (event) event(this);
    return;
  }
  if (FButtonMode && hit == kHitEditButton) {
    // A release over the button clicks it, pressed here or not.
    FButtonDown = false;
    RepaintFrame();
    if (!Focused()) SetFocus();
    const TNotifyEvent event = OnButtonClick;
    if (event) event(this);
    return;
  }
  // Releases elsewhere on the frame go straight to the default procedure, bypassing the base
  // class.
  DefWindowProc(Handle(), M.Msg, M.WParam, M.LParam);
}

// The non-client messages are handled here. WM_vlPaintFrameToDCEx is answered only when LParam
// carries the key; otherwise it falls through to the base class.
void TvlSkinCustomEdit::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_NCCALCSIZE:
      WMNCCalcSize(M);
      return;
    case WM_NCPAINT: {
      // The window DC has its origin at the window's corner, which matches FEditRect's window
      // coordinates. The text area is excluded, then invalidated, so it is repainted through the
      // erase.
      if (HDC dc = GetWindowDC(Handle())) {
        PaintFrame(dc, true);
        ReleaseDC(Handle(), dc);
      }
      Invalidate();
      return;
    }
    case WM_NCHITTEST:
      WMNCHitTest(M);
      return;
    case WM_NCMOUSEMOVE:
      WMNCMouseMove(M);
      return;
    case WM_NCMOUSELEAVE:
      // The pointer left the frame: unless it went into the text area, it left the edit.
      if (WindowFromPoint(CursorPosition()) != Handle()) Perform(CM_MOUSELEAVE, 0, 0);
      return;
    case WM_NCLBUTTONDOWN:
      WMNCLButtonDown(M, false);
      return;
    case WM_NCLBUTTONDBLCLK:
      WMNCLButtonDown(M, true);
      return;
    case WM_NCLBUTTONUP:
      WMNCLButtonUp(M);
      return;
    case WM_PRINTCLIENT:
      // WM_PRINTCLIENT gets the background, the images and the text drawn into the given DC.
      PaintClient(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_vlPaintFrameToDC:
      // The answer is set only when a DC was given. The text area is not excluded, so the whole
      // window image is drawn.
      if (M.WParam) {
        PaintFrame(reinterpret_cast<HDC>(M.WParam), false);
        M.Result = vlPaintFrameToDCAnswer;
      }
      return;
    case WM_vlPaintFrameToDCEx:
      if (M.LParam != vlPaintFrameToDCExKey) break;
      if (M.WParam) PaintFrame(reinterpret_cast<HDC>(M.WParam), true);
      M.Result = vlPaintFrameToDCExKey;
      return;
    default:
      break;
  }
  TvlCustomEdit::WndProc(M);
}

void TvlSkinCustomEdit::WMMouseMove(TMessage& M) {
  TvlCustomEdit::WMMouseMove(M);
  // A move inside the client means the pointer has left the edit button, so only its hot face is
  // dropped; FButtonDown stays.
  if (!FButtonMode || !FButtonActive) return;
  FButtonActive = false;
  RepaintFrame();
}

void TvlSkinCustomEdit::WMSize(TMessage& M) {
  TvlCustomEdit::WMSize(M);
  // After a resize, the image buttons and the text rectangle follow the new client area, and the
  // frame is redrawn.
  UpdateImageButtons(true);
  RepaintFrame();
}

void TvlSkinCustomEdit::WMSetFocus(TMessage& M) {
  TvlCustomEdit::WMSetFocus(M);
  // Focus gained takes the active text colour, and focus lost (below) the normal one.
  FocusChanged(ActiveFontColor);
}

void TvlSkinCustomEdit::WMKillFocus(TMessage& M) {
  TvlCustomEdit::WMKillFocus(M);
  FocusChanged(FontColor);
}

void TvlSkinCustomEdit::FocusChanged(TColor TextColour) {
  // Repaints both the frame and the text area for the focus look. The colour is set only when
  // skinned, so an unskinned edit keeps its default font colour.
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
  // The state is entered once, so repeated enters from frame moves stop here. A focused edit
  // already has the active look, and an unskinned edit has none to show.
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
  // Leaving restores the normal colour unless the edit is focused. It drops any hot or pressed
  // edit button, so a press dragged off the window is not left drawn down, and it clears the
  // image-button hover.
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
    SetImageMouseIn(LeftButton, false);
    SetImageMouseIn(RightButton, false);
  }
}

void TvlSkinCustomEdit::CMEnabledChanged(TMessage& M) {
  // Enabling or disabling changes the button face and the way the text is painted, so both the
  // frame and the text area are repainted.
  TvlCustomEdit::CMEnabledChanged(M);
  RepaintFrame();
  Invalidate();
}

void TvlSkinCustomEdit::CMFontChanged(TMessage& M) {
  TvlCustomEdit::CMFontChanged(M);
  // With the skin font the height follows the element, so a font change does not resize the edit.
  if (FUseSkinFont) return;
  // The platform edit measures with Font at every paint: nothing to make anew, only the height.
  AdjustHeight();
}
