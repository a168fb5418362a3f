// The layered outer border of a skinned form and its four windows.

#include "lib/forms/VelmoraLayer.h"

#include <algorithm>

#include "lib/drawing/vlEffects.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/data/vlSkinData.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windowing/Input.h"
#include "platform/controls/Timers.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

constexpr UINT kFadeInterval = 6;  // more than 5 ms between fade steps

// A 32-bit copy of Picture with Mask's grey levels as alpha.
std::unique_ptr<TvlBitmap> AlphaSource(TBitmap* Picture, TBitmap* Mask) {
  auto source = std::make_unique<TvlBitmap>();
  // The returned bitmap is a new copy owned by the caller. The mask is copied into a local
  // TvlBitmap that lives only for this call.
  source->Assign(Picture);
  TvlBitmap mask;
  mask.Assign(Mask);
  SetAlphaFromMask(source.get(), &mask);
  source->CheckingAlphaBlend();
  return source;
}

std::unique_ptr<TvlBitmap> NewImage(int W, int H) {
  // A non-positive size gives nullptr; callers take that to mean the side has no image, and no
  // window or a hidden one.
  if (W <= 0 || H <= 0) return nullptr;
  auto b = std::make_unique<TvlBitmap>();
  b->SetSize(W, H);
  return b;
}

bool IsEmptyRect(const TRect& R) { return R.Width() <= 0 || R.Height() <= 0; }

}  // namespace

// ---- The border ---------------------------------------------------------------------------------

TvlFormLayerBorder::TvlFormLayerBorder(TComponent* AOwner, THost& AHost) : TComponent(AOwner), FHost(AHost) {
  // The timer is owned by this component and stays off until ShowWithFormAnimation starts a fade.
  FFadeTimer = new TTimer(this);
  FFadeTimer->SetEnabled(false);
  FFadeTimer->SetInterval(kFadeInterval);
  FFadeTimer->OnTimer = [this](TObject*) { FadeStep(); };
}

TvlFormLayerBorder::~TvlFormLayerBorder() = default;

TvlBitmap* TvlFormLayerBorder::Source() const {
  // The inactive picture is used only while the form is inactive and an inactive source was built;
  // otherwise the active one is used.
  if (!FActive && FSourceInActiveBitMap) return FSourceInActiveBitMap.get();
  return FSourceBitmap.get();
}

void TvlFormLayerBorder::InitFrame(TvlSkinData* ASkinData, TCustomForm* AForm) {
  FForm = AForm;
  FSD = ASkinData;
  // FData is cleared first, so any early return leaves the border disabled and Show, SetBounds and
  // the alpha setters do nothing.
  FData = nullptr;
  // A PictureIndex of -1 means the skin has no layer frame.
  if (!ASkinData || ASkinData->Empty || !ASkinData->LayerFrame || ASkinData->LayerFrame->PictureIndex == -1) return;
  TvlDataSkinLayerFrame* d = ASkinData->LayerFrame.get();
  // Picture numbers that name no picture mean no border (and no inactive picture).
  TBitmap* picture = vlSkinPicture(ASkinData, d->PictureIndex);
  TBitmap* mask = vlSkinPicture(ASkinData, d->MaskPictureIndex);
  if (!picture || !mask) return;
  FData = d;
  FCurrentAlphaBlendValue = d->AlphaBlendValue;
  FCurrentInActiveAlphaBlendValue = d->InActiveAlphaBlendValue;
  FSourceBitmap = AlphaSource(picture, mask);
  // Clearing the old inactive source first keeps a skin without an inactive picture from
  // inheriting the previous skin's one.
  FSourceInActiveBitMap.reset();
  TBitmap* inactive = vlSkinPicture(ASkinData, d->InActivePictureIndex);
  TBitmap* inactiveMask = vlSkinPicture(ASkinData, d->InActiveMaskPictureIndex);
  if (inactive && inactiveMask) FSourceInActiveBitMap = AlphaSource(inactive, inactiveMask);
  // The sizes are the gaps between BorderRect and ClRect. For example, BorderRect.Left 2 and
  // ClRect.Left 10 give LeftSize 8. HitZone uses these as the grab bands.
  if (IsEmptyRect(d->BorderRect)) {
    LeftSize = TopSize = RightSize = BottomSize = 0;
  } else {
    LeftSize = d->ClRect.Left - d->BorderRect.Left;
    TopSize = d->ClRect.Top - d->BorderRect.Top;
    RightSize = d->BorderRect.Right - d->ClRect.Right;
    BottomSize = d->BorderRect.Bottom - d->ClRect.Bottom;
  }
}

TRect TvlFormLayerBorder::FrameBounds(int L, int T, int W, int H) const {
  if (!FData || !FSourceBitmap) return TRect{};
  const TRect& c = FData->ClRect;
  // The form's top-left sits at ClRect's top-left inside the picture. With ClRect {10,20,90,80} in
  // a 100x100 picture and a 400x300 form at (500,300), the result is {490,280,910,620}.
  const int x = L - c.Left, y = T - c.Top;
  return TRect{x, y, x + W + FSourceBitmap->Width() - c.Width(), y + H + FSourceBitmap->Height() - c.Height()};
}

void TvlFormLayerBorder::BuildImages(int W, int H) {
  // Old images are always freed first, so without data or a source the border ends up with no
  // images.
  FreeImages();
  TvlBitmap* s = Source();
  if (!FData || !s || s->Empty()) return;
  const int ws = s->Width(), hs = s->Height();
  const TPoint lt = FData->LTPoint, rt = FData->RTPoint, lb = FData->LBPoint, rb = FData->RBPoint;
  const TRect& cl = FData->ClRect;
  // th is the taller of the two top corners, and bh runs from the higher bottom corner to the
  // picture's bottom. With hs 100, lb.Y 85 and rb.Y 90, bh is 15.
  const int th = std::max(lt.Y, rt.Y), bh = hs - std::min(lb.Y, rb.Y);
  const auto copy = [s](TvlBitmap* D, const TRect& To, const TRect& From) {
    // Empty rectangles are skipped, so a zero-width corner adds nothing instead of reaching
    // StretchBitmap.
    if (!IsEmptyRect(To) && !IsEmptyRect(From)) StretchBitmap(D, To, TRect{}, From, s);
  };
  if ((TopImage = NewImage(W, th))) {
    // The left corner is copied one-to-one, the right corner is pinned to the image's right edge,
    // and the middle is stretched between them. With ws 100, rt.X 80 and W 400, the right corner
    // fills 380..400.
    copy(TopImage.get(), TRect{0, 0, lt.X, th}, TRect{0, 0, lt.X, th});
    copy(TopImage.get(), TRect{W + rt.X - ws, 0, W, th}, TRect{rt.X, 0, ws, th});
    copy(TopImage.get(), TRect{lt.X, 0, W + rt.X - ws, th}, TRect{lt.X, 0, rt.X, th});
  }
  if ((BottomImage = NewImage(W, bh))) {
    // top is the first source row of the bottom piece.
    const int top = hs - bh;
    copy(BottomImage.get(), TRect{0, 0, lb.X, bh}, TRect{0, top, lb.X, hs});
    copy(BottomImage.get(), TRect{W + rb.X - ws, 0, W, bh}, TRect{rb.X, top, ws, hs});
    copy(BottomImage.get(), TRect{lb.X, 0, W + rb.X - ws, bh}, TRect{lb.X, top, rb.X, hs});
  }
  // sideHeight is the gap between the top and bottom images on the frame, and pieceHeight is the
  // picture's middle band. With sideHeight 250 and pieceHeight 100, the tiles are 100, 100 and 50
  // rows high.
  const int sideHeight = H - th - bh, pieceHeight = hs - bh - th;
  const auto side = [&](std::unique_ptr<TvlBitmap>& Image, int Left, int Width) {
    if (sideHeight <= 0 || pieceHeight <= 0 || !(Image = NewImage(Width, sideHeight))) return;
    // The side piece tiled downward, the last tile cut at the bottom.
    for (int y = 0; y < sideHeight; y += pieceHeight) {
      const int h = std::min(pieceHeight, sideHeight - y);
      copy(Image.get(), TRect{0, y, Width, y + h}, TRect{Left, th, Left + Width, th + h});
    }
  };
  // The left side is cl.Left wide and the right side is ws - cl.Right wide; both take their rows
  // from th downward in the picture.
  side(LeftImage, 0, cl.Left);
  side(RightImage, cl.Right, ws - cl.Right);
  for (TvlBitmap* b : {TopImage.get(), BottomImage.get(), LeftImage.get(), RightImage.get()})
    if (b) b->CheckingAlphaBlend();
}

void TvlFormLayerBorder::FreeImages() {
  LeftImage.reset();
  TopImage.reset();
  RightImage.reset();
  BottomImage.reset();
}

void TvlFormLayerBorder::FreeWindows() {
  for (TvlFormLayerWindow** w : {&LeftBorder, &TopBorder, &RightBorder, &BottomBorder}) {
    // Each pointer is nulled after deletion, so Window, GiveImages and PlaceWindows see no window
    // for that side.
    delete *w;
    *w = nullptr;
  }
}

TvlFormLayerWindow* TvlFormLayerBorder::Window(TvlFormLayerBorderType Type) const {
  switch (Type) {
    case TvlFormLayerBorderType::vlflLeft: return LeftBorder;
    case TvlFormLayerBorderType::vlflTop: return TopBorder;
    case TvlFormLayerBorderType::vlflRight: return RightBorder;
    case TvlFormLayerBorderType::vlflBottom: return BottomBorder;
  }
  return nullptr;
}

void TvlFormLayerBorder::GiveImages() {
  // The value is clamped before the byte cast so that an out-of-range alpha cannot wrap around.
  const auto alpha = static_cast<BYTE>(std::clamp(CurrentAlpha(), 0, 255));
  const std::pair<TvlFormLayerWindow*, TvlBitmap*> sides[] = {
      {TopBorder, TopImage.get()}, {BottomBorder, BottomImage.get()}, {LeftBorder, LeftImage.get()},
      {RightBorder, RightImage.get()}};
  for (const auto& [w, image] : sides)
    if (w && image) UpdateLayeredBitmap(image, alpha, w->Handle());
}

void TvlFormLayerBorder::PlaceWindows(int X, int Y, int W, int H, bool Show) {
  // A missing top image makes the side windows start at Y itself.
  const int th = TopImage ? TopImage->Height() : 0, bh = BottomImage ? BottomImage->Height() : 0;
  const int rw = RightImage ? RightImage->Width() : 0;
  const struct {
    TvlFormLayerWindow* Window;
    TvlBitmap* Image;
    TPoint At;
  } sides[] = {{TopBorder, TopImage.get(), {X, Y}},
               {BottomBorder, BottomImage.get(), {X, Y + H - bh}},
               {LeftBorder, LeftImage.get(), {X, Y + th}},
               {RightBorder, RightImage.get(), {X + W - rw, Y + th}}};
  // Just beneath the form, so the form's own pixels stay on top.
  HWND below = FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr;
  for (const auto& s : sides) {
    if (!s.Window) continue;
    // SWP_NOSIZE is set because a window's size comes from the layered bitmap given in GiveImages.
    // Without a form handle, the z-order is left alone.
    UINT flags = SWP_NOSIZE | SWP_NOACTIVATE | (below ? 0 : SWP_NOZORDER);
    if (!s.Image)
      flags |= SWP_HIDEWINDOW;  // a side too short for its image
    else if (Show)
      flags |= SWP_SHOWWINDOW;
    SetWindowPos(s.Window->Handle(), below, s.At.X, s.At.Y, 0, 0, flags);
  }
}

void TvlFormLayerBorder::Show(int X, int Y, int AWidth, int AHeight) {
  if (!FData) return;
  FWidth = AWidth;
  FHeight = AHeight;
  FVisible = true;
  // Images come first because a window is created only for a side that has an image. GiveImages
  // runs before PlaceWindows so the windows have content when they are shown.
  BuildImages(AWidth, AHeight);
  // Every Show destroys the old windows and creates new ones.
  FreeWindows();
  const std::pair<TvlFormLayerWindow**, TvlFormLayerBorderType> sides[] = {
      {&LeftBorder, TvlFormLayerBorderType::vlflLeft},
      {&TopBorder, TvlFormLayerBorderType::vlflTop},
      {&RightBorder, TvlFormLayerBorderType::vlflRight},
      {&BottomBorder, TvlFormLayerBorderType::vlflBottom}};
  const TvlBitmap* images[] = {LeftImage.get(), TopImage.get(), RightImage.get(), BottomImage.get()};
  // sides and images list the borders in the same order (left, top, right, bottom), so index i
  // pairs them.
  for (std::size_t i = 0; i < 4; ++i)
    if (images[i]) *sides[i].first = CreateForm<TvlFormLayerWindow>(this, FForm, sides[i].second);
  GiveImages();
  PlaceWindows(X, Y, AWidth, AHeight, true);
}

void TvlFormLayerBorder::Hide() {
  // Stopping the timer ends any fade that is still running.
  FFadeTimer->SetEnabled(false);
  FVisible = false;
  FreeImages();
  FreeWindows();
}

void TvlFormLayerBorder::SetBounds(int X, int Y, int AWidth, int AHeight) {
  // Only the images are rebuilt here, and the existing windows are reused; a side that had no
  // window at Show keeps none.
  if (!FData || !FVisible) return;
  FWidth = AWidth;
  FHeight = AHeight;
  BuildImages(AWidth, AHeight);
  GiveImages();
  PlaceWindows(X, Y, AWidth, AHeight, true);
}

void TvlFormLayerBorder::ShowWithForm() {
  if (!FForm) return;
  const TRect r = FrameBounds(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
  // FrameBounds gives an empty rectangle without data, but Show returns early in that case anyway.
  Show(r.Left, r.Top, r.Width(), r.Height());
}

void TvlFormLayerBorder::SetBoundsWithForm() {
  if (FForm) SetBoundsWithForm3(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
}

void TvlFormLayerBorder::SetBoundsWithForm2(int AW, int AH) {
  if (FForm) SetBoundsWithForm3(FForm->Left(), FForm->Top(), AW, AH);
}

void TvlFormLayerBorder::SetBoundsWithForm3(int ALeft, int ATop, int AW, int AH) {
  const TRect r = FrameBounds(ALeft, ATop, AW, AH);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TvlFormLayerBorder::MoveWithForm() {
  if (FForm) MoveWithForm2(FForm->Left(), FForm->Top());
}

void TvlFormLayerBorder::MoveWithForm2(int ALeft, int ATop) {
  if (!FVisible || !FForm) return;
  const TRect r = FrameBounds(ALeft, ATop, FForm->Width(), FForm->Height());
  // Show is false, so windows are only moved: hidden sides stay hidden, and sides without an image
  // are hidden again.
  PlaceWindows(r.Left, r.Top, r.Width(), r.Height(), false);
}

void TvlFormLayerBorder::SetAlphaBlend() {
  if (FData && FVisible) GiveImages();
}

void TvlFormLayerBorder::SetAlphaBlend2() {
  SetAlphaBlend();
  if (!FData || !FVisible || !FForm) return;
  const TRect r = FrameBounds(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
  // After the images are re-sent, the windows are placed again and shown.
  PlaceWindows(r.Left, r.Top, r.Width(), r.Height(), true);
}

void TvlFormLayerBorder::CheckFormAlpha(int AFormAlpha, bool AUpdate) {
  if (!FData) return;
  // Both alphas are scaled by the form's alpha. A skin value of 200 with a form alpha of 128 gives
  // 200*128/255 ≈ 100.4, which rounds to 100.
  const double k = AFormAlpha / 255.0;
  FCurrentAlphaBlendValue = vlutils_detail::RoundEven(FData->AlphaBlendValue * k);
  FCurrentInActiveAlphaBlendValue = vlutils_detail::RoundEven(FData->InActiveAlphaBlendValue * k);
  if (AUpdate) SetAlphaBlend();
}

void TvlFormLayerBorder::SetActive(bool AValue, bool AUpdate) {
  // The state is stored even while hidden, so the next Show or SetActive call picks the matching
  // picture through Source.
  FActive = AValue;
  if (FVisible && AUpdate) SetAlphaBlend2();
}

void TvlFormLayerBorder::ShowWithFormAnimation() {
  if (!FData) return;
  // The skin's current alpha becomes the target, and the fade starts again from 0.
  FFadeTarget = FCurrentAlphaBlendValue;
  FCurrentAlphaBlendValue = 0;
  ShowWithForm();
  // The first step at once, the rest on the clock; nothing waits for the fade.
  FadeStep();
  // The timer is needed only when the first step did not already reach the target.
  if (FCurrentAlphaBlendValue < FFadeTarget) FFadeTimer->SetEnabled(true);
}

void TvlFormLayerBorder::FadeStep() {
  // Each step is a fifteenth of the target, and at least 1. A target of 200 gives steps of 13,
  // which reach 195 after 15 steps; the 16th step is capped at 200.
  const int step = std::max(1, FFadeTarget / 15);
  FCurrentAlphaBlendValue = std::min(FFadeTarget, FCurrentAlphaBlendValue + step);
  SetAlphaBlend();
  if (FCurrentAlphaBlendValue >= FFadeTarget) FFadeTimer->SetEnabled(false);
}

void TvlFormLayerBorder::Draw(TCanvas* Canvas, int X, int Y, int AWidth, int AHeight) {
  // The images are rebuilt at the requested size and drawn at the same offsets PlaceWindows uses.
  // Windows that are already shown keep the bitmaps they were given.
  BuildImages(AWidth, AHeight);
  const int th = TopImage ? TopImage->Height() : 0, bh = BottomImage ? BottomImage->Height() : 0;
  const int rw = RightImage ? RightImage->Width() : 0;
  if (TopImage) TopImage->Draw(Canvas, X, Y);
  if (BottomImage) BottomImage->Draw(Canvas, X, Y + AHeight - bh);
  if (LeftImage) LeftImage->Draw(Canvas, X, Y + th);
  if (RightImage) RightImage->Draw(Canvas, X + AWidth - rw, Y + th);
}

// ---- The border windows ---------------------------------------------------------------------------

TvlFormLayerWindow::TvlFormLayerWindow(TvlFormLayerBorder* ALayerBorder, TCustomForm* AForm,
                                       TvlFormLayerBorderType AType)
    : TForm(ALayerBorder), BorderType(AType), FForm(AForm), FLayerBorder(ALayerBorder) {
  SetBorderStyle(TFormBorderStyle::bsNone);
  // The border follows the form's stay-on-top style so that it is not left behind the form's
  // layer.
  if (AForm && AForm->FormStyle() == TFormStyle::fsStayOnTop) SetFormStyle(TFormStyle::fsStayOnTop);
}

void TvlFormLayerWindow::CreateParams(TCreateParams& P) {
  TForm::CreateParams(P);
  // The border windows are layered for per-pixel alpha, kept off the taskbar as tool windows, and
  // never take activation.
  P.ExStyle |= WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  // Without a grab border the mouse passes through to what lies beneath.
  TvlDataSkinLayerFrame* d = FLayerBorder->Data();
  if (!d || IsEmptyRect(d->BorderRect)) P.ExStyle |= WS_EX_TRANSPARENT;
}

bool TvlFormLayerWindow::Resizable() const {
  // Whether dragging the border resizes the form is decided by the host.
  return FLayerBorder->Host().ResizableFromBorder();
}

TvlFormLayerBorderHit TvlFormLayerWindow::HitZone(TPoint P) const {
  using H = TvlFormLayerBorderHit;
  const TvlFormLayerBorder& b = *FLayerBorder;
  // P is in screen coordinates, as every caller passes GetCursorPos, and it is compared with the
  // form's Left and Top.
  const int l = FForm->Left(), t = FForm->Top(), w = FForm->Width(), h = FForm->Height();
  // sideZone handles parts of the top or bottom window that lie beside the form rather than above
  // or below it.
  const auto sideZone = [&] {
    if (P.X >= l - b.LeftSize && P.X < l) return H::vlflhLeft;
    if (P.X > l + w && P.X <= l + w + b.RightSize) return H::vlflhRight;
    return H::vlflhNone;
  };
  switch (BorderType) {
    // The left window only checks the outer bound, so any point from the band's outer edge inward
    // counts as left.
    case TvlFormLayerBorderType::vlflLeft: return P.X >= l - b.LeftSize ? H::vlflhLeft : H::vlflhNone;
    case TvlFormLayerBorderType::vlflRight: return P.X <= l + w + b.RightSize ? H::vlflhRight : H::vlflhNone;
    case TvlFormLayerBorderType::vlflTop:
      // The corner zones reach 3 pixels into the form. With l 100, t 50, LeftSize 8 and TopSize 8,
      // the top-left zone is {92,42,103,53}.
      if (TRect{l - b.LeftSize, t - b.TopSize, l + 3, t + 3}.Contains(P)) return H::vlflhTopLeft;
      if (TRect{l, t - b.TopSize, l + w, t}.Contains(P)) return H::vlflhTop;
      if (TRect{l + w - 3, t - b.TopSize, l + w + b.RightSize, t + 3}.Contains(P)) return H::vlflhTopRight;
      return P.Y >= t ? sideZone() : H::vlflhNone;
    case TvlFormLayerBorderType::vlflBottom:
      if (TRect{l - b.LeftSize, t + h - 3, l + 3, t + h + b.BottomSize}.Contains(P)) return H::vlflhBottomLeft;
      if (TRect{l, t + h, l + w, t + h + b.BottomSize}.Contains(P)) return H::vlflhBottom;
      if (TRect{l + w - 3, t + h - 3, l + w + b.RightSize, t + h + b.BottomSize}.Contains(P))
        return H::vlflhBottomRight;
      return P.Y < t + h ? sideZone() : H::vlflhNone;
  }
  return H::vlflhNone;
}

void TvlFormLayerWindow::WndProc(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    // The layer window never activates. A click on a hit zone shows the inactive form instead, and
    // default processing is skipped.
    M.Result = MA_NOACTIVATE;
    TvlDataSkinLayerFrame* d = FLayerBorder->Data();
    if (d && d->HitTestEnable) {
      TPoint p;
      GetCursorPos(&p);
      FHitMode = HitZone(p);
      if (FHitMode != TvlFormLayerBorderHit::vlflhNone && !FForm->Active()) FForm->Show();
    }
    return;
  }
  TForm::WndProc(M);
}

void TvlFormLayerWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  TvlDataSkinLayerFrame* d = FLayerBorder->Data();
  if (!d || !d->HitTestEnable || !Resizable()) return;
  TPoint p;
  GetCursorPos(&p);
  // A drag starts only when the press is on a zone. Both stored positions begin at the press
  // point, so the first move is measured from there.
  FDown = HitZone(p) != TvlFormLayerBorderHit::vlflhNone;
  MousePos1 = MousePos2 = p;
}

void TvlFormLayerWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseUp(Button, Shift, X, Y);
  // The resizing flag is cleared on every release, whatever the settings.
  FLayerBorder->SetResizingForm(false);
  TvlDataSkinLayerFrame* d = FLayerBorder->Data();
  if (d && d->HitTestEnable && Resizable()) FDown = false;
}

void TvlFormLayerWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TForm::MouseMove(Shift, X, Y);
  TvlDataSkinLayerFrame* d = FLayerBorder->Data();
  if (!d || !d->HitTestEnable) return;
  if (!Resizable()) {
    SetCursor(crDefault);
    return;
  }
  GetCursorPos(&MousePos2);
  // While not dragging, each move updates the hit mode and the cursor for the zone under the
  // mouse.
  if (!FDown) {
    FLayerBorder->SetResizingForm(false);
    FHitMode = HitZone(MousePos2);
    using H = TvlFormLayerBorderHit;
    switch (FHitMode) {
      case H::vlflhNone: SetCursor(crDefault); break;
      case H::vlflhLeft:
      case H::vlflhRight: SetCursor(crSizeWE); break;
      case H::vlflhTop:
      case H::vlflhBottom: SetCursor(crSizeNS); break;
      case H::vlflhTopLeft:
      case H::vlflhBottomRight: SetCursor(crSizeNWSE); break;
      case H::vlflhTopRight:
      case H::vlflhBottomLeft: SetCursor(crSizeNESW); break;
    }
  } else {
    DragTo(MousePos2);
  }
  // MousePos1 follows the mouse so that DragTo always gets the change since the previous move.
  MousePos1 = MousePos2;
}

void TvlFormLayerWindow::DragTo(TPoint Screen) {
  using H = TvlFormLayerBorderHit;
  TvlFormLayerBorder::THost& v = FLayerBorder->Host();
  FLayerBorder->SetResizingForm(true);
  const int dx = Screen.X - MousePos1.X, dy = Screen.Y - MousePos1.Y;
  const bool left = FHitMode == H::vlflhLeft || FHitMode == H::vlflhTopLeft || FHitMode == H::vlflhBottomLeft;
  const bool right = FHitMode == H::vlflhRight || FHitMode == H::vlflhTopRight || FHitMode == H::vlflhBottomRight;
  const bool top = FHitMode == H::vlflhTop || FHitMode == H::vlflhTopLeft || FHitMode == H::vlflhTopRight;
  const bool bottom = FHitMode == H::vlflhBottom || FHitMode == H::vlflhBottomLeft || FHitMode == H::vlflhBottomRight;
  // Movement along an axis the zone does not resize is ignored; if nothing is left, there is
  // nothing to do.
  if (((left || right) ? dx : 0) == 0 && ((top || bottom) ? dy : 0) == 0) return;
  const int l = FForm->Left(), t = FForm->Top(), w = FForm->Width(), h = FForm->Height();
  // The maximum is raised to the minimum when it is smaller, so std::clamp always gets a valid
  // range.
  const auto width = [&](int W) { return std::clamp(W, v.GetMinWidth(), std::max(v.GetMinWidth(), v.GetMaxWidth())); };
  const auto height = [&](int Hh) {
    return std::clamp(Hh, v.GetMinHeight(), std::max(v.GetMinHeight(), v.GetMaxHeight()));
  };
  int nl = l, nt = t, nw = w, nh = h;
  if (left) {
    // The left edge moves only when the right one can stay where it is.
    if (width(w - dx) == w - dx) {
      nw = w - dx;
      nl = l + dx;
    }
  } else if (right) {
    // Growing from the right keeps the left edge, so the width is simply clamped.
    nw = width(w + dx);
  }
  if (top) {
    if (height(h - dy) == h - dy) {
      nh = h - dy;
      nt = t + dy;
    }
  } else if (bottom) {
    nh = height(h + dy);
  }
  // SetBounds is skipped when neither size changed.
  if (nw == w && nh == h) return;
  FForm->SetBounds(nl, nt, nw, nh);
}
