// The skinned push button (TvlSkinButton).

#include <algorithm>

#include "lib/drawing/vlEffects.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/controls/DispatchGuard.h"

using namespace vlskinctrls_detail;

// ---- TvlSkinButton -----------------------------------------------------------------------------

TvlSkinButton::TvlSkinButton(TComponent* AOwner) : TvlSkinCustomControl(AOwner), TvlButtonBehaviour(this) {
  FLayerManager = new TvlLayerManager(this);
  // The button clicks from its own mouse and key handling; the platform's click dispatch on
  // mouse-up stays out of it.
  SetControlStyle(TControlStyle(ControlStyle()).Exclude(TControlStyleFlag::csClickEvents));
  SetTabStop(true);
  // The default size is 75 by 25 pixels, and the current position is kept.
  SetBounds(Left(), Top(), 75, 25);
  // This names the skin element the control looks up. When no element is found, FIndex stays -1
  // and Paint falls back to the base control's look.
  FSkinDataName = "button";
}

TvlSkinButton::~TvlSkinButton() {
  // The image list reference is released the same way SetImageList replaces it, so nothing
  // outlives the button.
  ReplaceReference(FImageList, static_cast<TCustomImageList*>(nullptr));
}

// ---- Predicates --------------------------------------------------------------------------------

bool TvlSkinButton::EffectsEnabled() const { return FSD && !FSD->Empty && FSD->EnableSkinEffects; }
// The hover cross-fade needs both the skin's Morphing flag and skin effects. Every fade path
// checks this first.
bool TvlSkinButton::Fades() const { return Look.Morphing && EffectsEnabled(); }
bool TvlSkinButton::SameKind(const TvlButtonBehaviour* Other) const {
  // Any TvlSkinButton counts, subclasses included, because the test is a dynamic_cast and not an
  // exact type match.
  return dynamic_cast<const TvlSkinButton*>(Other) != nullptr;
}
bool TvlSkinButton::AnimationAllowed() const {
  // Frame animation needs a skin element, skin effects and a non-null AnimateSkinRect. GetSkinData
  // clears that rect when there is no element.
  return FIndex != -1 && EffectsEnabled() && !IsNullRect(Look.AnimateSkinRect);
}
// Focus counts only while FCanFocused is set, so a button that cannot take focus never shows a
// focused look even if the window has focus.
bool TvlSkinButton::IsFocused() const { return Focused() && FCanFocused; }

bool TvlSkinButton::ShowsPressed() const {
  // The pressed look needs FDown plus one of three things: the mouse is over the button, it is
  // focused with no mouse button held (space held down), or it is a group button. A group button
  // stays pressed wherever the mouse is. Example: an ungrouped button held with the mouse and
  // dragged off has FMouseIn false and FMouseDown true, so it shows unpressed.
  return FDown && (FMouseIn || (IsFocused() && !FMouseDown) || FGroupIndex != 0);
}

bool TvlSkinButton::HoverChangesLook() const {
  // A group button changes on hover only while it is up. An ungrouped button changes only when it
  // is unfocused or down; a focused, up button already shows its hover or focus look.
  return (FGroupIndex != 0 && !FDown) || (FGroupIndex == 0 && (!IsFocused() || FDown));
}

// ---- Properties --------------------------------------------------------------------------------

void TvlSkinButton::SetImageList(TCustomImageList* Value) { ReplaceReference(FImageList, Value); }

void TvlSkinButton::SetImageIndex(int Value) {
  // Setting the same index again does not repaint.
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Repaint();
}

void TvlSkinButton::SetDefault(bool Value) {
  FDefault = Value;
  // FDefault is always stored. The form is asked to re-evaluate only when a window exists and the
  // button can take focus.
  if (!HandleAllocated() || !FCanFocused) return;
  // Every button of the form works out again which one Enter clicks.
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TvlSkinButton::SetCanFocused(bool Value) {
  FCanFocused = Value;
  // Tab stop follows the focus flag, so a button that cannot take focus is also skipped by Tab.
  SetTabStop(Value);
}

void TvlSkinButton::SetGroupIndex(int Value) {
  FGroupIndex = Value;
  // Any nonzero group makes the button unfocusable. Setting the group back to 0 does not restore
  // FCanFocused.
  if (Value != 0) SetCanFocused(false);
}

void TvlSkinButton::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  // The image list and layer manager are cleared when they are removed, so later code finds null
  // and not a freed object.
  if (Operation == TOperation::opRemove && AComponent == FImageList) FImageList = nullptr;
  if (Operation == TOperation::opRemove && AComponent == FLayerManager) FLayerManager = nullptr;
}

// ---- Click -------------------------------------------------------------------------------------

void TvlSkinButton::ButtonClick() {
  // Also the program's own click, outside any dispatch: the form's modal result may end and free
  // it before OnClick runs.
  TDispatchGuard guard(this);
  // Only a focusable button hands its ModalResult to the form. Group buttons, which SetGroupIndex
  // makes unfocusable, never close a modal form.
  if (FCanFocused)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  // The button's own OnClick runs in place of the linked action; without one the action runs.
  TvlSkinCustomControl::Click();
}

// A programmatic Click goes through the same guard and modal-result path as a user click.
void TvlSkinButton::Click() { ButtonClick(); }

void TvlSkinButton::RefreshButton() { ResetLook(EffectsEnabled()); }

// ---- Skin --------------------------------------------------------------------------------------

void TvlSkinButton::GetSkinData() {
  // The base call fills FIndex, SkinRect, Picture and the other shared skin fields that everything
  // below reads.
  TvlSkinCustomControl::GetSkinData();
  if (FIndex == -1) {
    // Clearing the animation rect makes AnimationAllowed false until an element is found again.
    Look.AnimateSkinRect = TRect{};
    return;
  }
  // If the element is not button data, Look and the glow settings keep their previous values.
  if (auto* d = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(FSD, FIndex))) {
    // A freely sized button has no window region.
    if (!UseSkinSize) MaskPicture = nullptr;
    Look.CopyFrom(*d);
    // These glow picture indexes and offsets are read only by ShowLayer.
    GlowLayerPictureIndex = d->GlowLayerPictureIndex;
    GlowLayerMaskPictureIndex = d->GlowLayerMaskPictureIndex;
    GlowLayerOffsetLeft = d->GlowLayerOffsetLeft;
    GlowLayerOffsetRight = d->GlowLayerOffsetRight;
    GlowLayerOffsetTop = d->GlowLayerOffsetTop;
    GlowLayerOffsetBottom = d->GlowLayerOffsetBottom;
    GlowLayerShowOffsetX = d->GlowLayerShowOffsetX;
    GlowLayerShowOffsetY = d->GlowLayerShowOffsetY;
    GlowLayerAlphaBlendValue = d->GlowLayerAlphaBlendValue;
  }
  // A running frame animation shows its frame in place of the hover image (forward) or the
  // normal one (backward).
  const int frame = FAnimation.CurrentFrame();
  // Frames run from 1 to FrameCount. Frame 0, or a frame past the count, leaves the plain rects as
  // they are.
  if (EffectsEnabled() && FAnimation.Running() && frame > 0 && frame <= Look.FrameCount) {
    const TRect r = vlAnimationFrameRect(Look.AnimateSkinRect, SkinRect, Look.FrameCount, frame);
    if (FAnimation.Forward())
      Look.ActiveSkinRect = r;
    else
      SkinRect = r;
  }
}

void TvlSkinButton::CalcSize(int& AWidth, int& AHeight) {
  // Skin-sized buttons and ResizeMode 1 are handled by the base. Otherwise the text rect grows by
  // the size difference. Example: SkinRect width 60, AWidth 100 and ClRect.Right 55 give
  // NewClRect.Right 95.
  if (UseSkinSize || ResizeMode == 1) {
    TvlSkinCustomControl::CalcSize(AWidth, AHeight);
    return;
  }
  // Without an element, NewClRect is left as it was.
  if (FIndex == -1) return;
  NewClRect = TRect{ClRect.Left, ClRect.Top, ClRect.Right + AWidth - SkinRect.Width(),
                    ClRect.Bottom + AHeight - SkinRect.Height()};
}

void TvlSkinButton::BeforeChangeSkinData() {
  TvlSkinCustomControl::BeforeChangeSkinData();
  // A visible glow is hidden before the skin data changes, because it was built from the old
  // skin's pictures.
  if (FLayerManager && FLayerManager->IsVisible) FLayerManager->Hide();
}

void TvlSkinButton::ChangeSkinData() {
  // Stopping both effects and clearing hover makes the new skin start from its normal look. Hover
  // is set again below if the button is focused or under the mouse.
  FMorph.Stop();
  FAnimation.Stop();
  FMorph.SetHover(false);
  TvlSkinCustomControl::ChangeSkinData();
  // SetHover(true) jumps straight to the hover end without fading.
  if (Fades() && FIndex != -1 && (IsFocused() || FMouseIn)) FMorph.SetHover(true);
  // The glow of the new skin shows under the mouse.
  if (FMouseIn) PostToSelf(WM_vlButtonGlowShow);
}

// ---- Painting ----------------------------------------------------------------------------------

void TvlSkinButton::Paint() {
  // Skin data is reloaded on every paint so that the current animation frame's rect replaces the
  // hover or normal rect.
  GetSkinData();
  if (FIndex == -1 || !SkinLookAvailable()) {
    TvlSkinCustomControl::Paint();
    return;
  }
  // A zero-sized button draws nothing.
  if (Width() < 1 || Height() < 1) return;
  int w = Width(), h = Height();
  // CalcSize is called here for the NewClRect it sets, which DrawButtonContent uses as the text
  // rect. The w and h it adjusts are not used afterwards.
  CalcSize(w, h);
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  // If the bitmap could not be prepared, nothing is drawn.
  if (b.Empty()) return;
  // In the middle of a fade, both the normal and the hover look are rendered and blended with
  // weight Kf. vlDrawMorph draws directly to the canvas, so the code returns before the final
  // Draw.
  if (Fades() && FMorph.Between() && Enabled()) {
    TBitmap hover;
    PrepareBitmap(&hover, Width(), Height());
    DrawButtonContent(&b, SkinRect, false, false);
    DrawButtonContent(&hover, Look.ActiveSkinRect, false, true);
    vlDrawMorph(Canvas(), 0, 0, &b, &hover, FMorph.Kf(), Look.MorphKind);
    return;
  }
  // The looks are chosen in this order: a fade at its start or end, then disabled (only if the
  // skin has a disabled rect), pressed, focused (only if a focused rect exists and no frame
  // animation is running), hover, and finally normal.
  if (Fades() && Enabled() && FMorph.Running() && !ShowsPressed()) {
    // A fade about to start or end shows the look it stands at.
    const bool hover = FMorph.AtHover();
    DrawButtonContent(&b, hover ? Look.ActiveSkinRect : SkinRect, false, hover);
  } else if (!Enabled() && !IsNullRect(Look.DisabledSkinRect))
    DrawButtonContent(&b, Look.DisabledSkinRect, false, false);
  else if (ShowsPressed())
    DrawButtonContent(&b, Look.DownSkinRect, true, true);
  else if (IsFocused() && !IsNullRect(Look.FocusedSkinRect) && !FAnimation.Running())
    DrawButtonContent(&b, Look.FocusedSkinRect, false, true);
  else if (IsFocused() || FMouseIn || (Fades() && FMorph.AtHover()))
    DrawButtonContent(&b, Look.ActiveSkinRect, false, true);
  else
    DrawButtonContent(&b, SkinRect, false, false);
  // The finished bitmap is drawn to the canvas in a single step.
  Canvas()->Draw(0, 0, &b);
}

namespace {

// Caption and glyph or image of a button state, laid out in R.
void DrawImageOrGlyph(TCanvas* C, const TRect& R, TCustomImageList* Images, int ImageIndex, TBitmap* Glyph,
                      int NumGlyphs, int GlyphNumber, int Margin, int Spacing, TvlButtonLayout Layout,
                      const std::string& Caption, bool Pressed, bool Enabled) {
  // The image list is used only when the index lies inside it. Otherwise the glyph is drawn, so an
  // index of -1 means glyph.
  if (Images && ImageIndex >= 0 && ImageIndex < Images->Count())
    DrawImageAndText(C, R, Margin, Spacing, Layout, Caption, ImageIndex, Images, Pressed, Enabled, false, 0);
  else
    DrawGlyphAndText(C, R, Margin, Spacing, Layout, Caption, Glyph, NumGlyphs, GlyphNumber, Pressed, false, 0);
}

}  // namespace

void TvlSkinButton::DrawButtonContent(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) {
  TRect text;
  // A skin-sized or ResizeMode 1 face is copied straight from the picture, with NewClRect as the
  // text area. Any other mode stretches the face and returns the text rect it lays out.
  if (UseSkinSize || ResizeMode == 1) {
    CreateSkinImage(B, Picture, R);
    text = NewClRect;
  } else {
    text = DrawFreeSizeFace(B, Picture, R, ResizeMode, ClRect);
  }
  // If the face could not be built, no text is drawn on it.
  if (B->Empty()) return;
  TCanvas* c = B->Canvas();
  // The text colour depends on the enabled, pressed and hover state.
  ApplyElementFont(c->Font(), FSD, Look.FontName, Look.FontStyle, Look.FontHeight,
                   Look.TextColour(Enabled(), UseSkinFontColor, FDefaultFont->Color(), ADown, AMouseIn),
                   FDefaultFont.get(), FUseSkinFont);
  // The focus rectangle is drawn on the skin's button-face colour, around the text rect.
  if (Look.ShowFocus && Focused()) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FSD->SkinColors()->FcBtnFace);
    DrawDottedFocusRect(c, text);
  }
  // A clear brush lets the caption draw over the skinned face.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  bool drawDefault = true;
  // OnPaint can set drawDefault to false, and then it replaces the caption and glyph drawing
  // completely.
  if (OnPaint) OnPaint(this, c, text, ADown, AMouseIn, drawDefault);
  if (!drawDefault) return;
  // The glyph and text shift as pressed only when the button is both down and under the mouse.
  DrawImageOrGlyph(c, text, FImageList, FImageIndex, Glyph(), NumGlyphs(),
                   GlyphFrameNumber(ADown, AMouseIn, Enabled(), NumGlyphs()), Margin(), Spacing(), Layout(), Caption(),
                   ADown && AMouseIn, Enabled());
}

void TvlSkinButton::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  const TRect r{0, 0, B->Width(), B->Height()};
  // The built-in face uses the same press test as the skinned one, and a focused button gets the
  // hover fill.
  const bool pressed = ShowsPressed();
  if (pressed)
    DrawBuiltinFace(c, r, clNavy, kBuiltinDownFill);
  else if (FMouseIn || IsFocused())
    DrawBuiltinFace(c, r, clNavy, kBuiltinHoverFill);
  else
    DrawBuiltinFace(c, r, clBtnShadow, clBtnFace);
  // The built-in look takes the default font and only the skin's charset, not the skin element's
  // font.
  c->Font()->Assign(FDefaultFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  bool drawDefault = true;
  // OnPaint receives the raw FDown and FMouseIn values here, not the ShowsPressed result.
  if (OnPaint) OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
  if (!drawDefault) return;
  // Image-list drawing shifts as pressed only when the button is down with the mouse over it.
  // Glyph drawing follows ShowsPressed instead.
  const bool imageList = FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count();
  DrawImageOrGlyph(c, r, FImageList, FImageIndex, Glyph(), NumGlyphs(),
                   GlyphFrameNumber(FDown, FMouseIn, Enabled(), NumGlyphs()), Margin(), Spacing(), Layout(), Caption(),
                   imageList ? (FDown && FMouseIn) : pressed, Enabled());
}

void TvlSkinButton::WMEraseBkgnd(TMessage& Message) {
  // Outside a paint (a copy of the button is wanted) the whole button goes into the context.
  if (!FromWMPaint && Message.WParam) PaintWindow(reinterpret_cast<HDC>(Message.WParam));
  // Reporting the background as erased prevents a flash, since Paint covers the whole button.
  Message.Result = 1;
}

// ---- Hover fade and frame animation ------------------------------------------------------------

bool TvlSkinButton::StartFade() {
  // This returns true only when a fade was started. A false result tells the callers to repaint
  // themselves.
  if (!Fades() || FIndex == -1) return false;
  // Step 0 is the normal end and kSteps is the hover end. Which one is the target depends on
  // WantsHover.
  if (FMorph.Step() == (WantsHover() ? TvlHoverMorph::kSteps : 0)) {
    // Already at the end it would fade to (the default button at its hover look taking or giving
    // up the focus): the new look shows now, not on a tick that only ends the fade.
    FMorph.Stop();
    return false;
  }
  FMorph.Start();
  return true;
}

void TvlSkinButton::StartHoverEffect() {
  // When no fade runs, the new look has to be painted at once.
  if (!StartFade()) Repaint();
}

void TvlSkinButton::StartAnimation(bool Forward) {
  // The frame count and interval come from the skin element.
  if (!AnimationAllowed()) return;
  FAnimation.Start(Forward, Look.FrameCount, Look.AnimateInterval);
}

// ---- Glow frame --------------------------------------------------------------------------------

void TvlSkinButton::PostToSelf(UINT Msg) {
  // Glow changes are posted, not done inline, so they run after the current mouse or skin message
  // has finished. Without a window nothing is posted.
  if (HandleAllocated()) PostMessage(Handle(), Msg, 0, 0);
}

bool TvlSkinButton::GlowAvailable() const {
  // The glow needs a layer manager, a non-empty skin, Windows 2000 or later, glow frames enabled
  // by the skin or by AlwaysShowLayeredFrame, and a glow picture.
  return FLayerManager && FSD && !FSD->Empty && IsWin2000OrLater() &&
         (FSD->ShowButtonGlowFrames || AlwaysShowLayeredFrame) && GlowLayerPictureIndex != -1;
}

void TvlSkinButton::ShowLayer() {
  if (!GlowAvailable() || FIndex == -1) return;
  // The glow is shown topmost only when the parent form stays on top, so it does not float above
  // other windows.
  if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
    FLayerManager->TopMostMode = form->FormStyle() == TFormStyle::fsStayOnTop;
  TBitmap* image = vlSkinPicture(FSD, GlowLayerPictureIndex);
  TBitmap* mask = vlSkinPicture(FSD, GlowLayerMaskPictureIndex);
  // Both the glow picture and its mask are needed. If either is missing, no glow is shown.
  if (!image || !mask) return;
  // dW and dH are how much larger the button is than its skin image. The glow grows by the same
  // amount.
  const int dW = Width() - SkinRect.Width(), dH = Height() - SkinRect.Height();
  TBitmap wideImage, wideMask;
  auto widen = [&](TBitmap* source, TBitmap* target) {
    const TRect all{0, 0, source->Width(), source->Height()};
    if (ResizeMode == 2) {
      // ResizeMode 2 widens the glow as a horizontal strip between its left and right offsets and
      // keeps the picture's height.
      ComposeSkinStrip(GlowLayerOffsetLeft, GlowLayerOffsetRight, target, source, all, source->Width() + dW,
                       source->Height(), true);
    } else {
      // Other modes stretch the glow in both directions, keeping the borders given by the four
      // offsets.
      PrepareBitmap(target, source->Width() + dW, source->Height() + dH);
      if (target->Empty()) return;
      const TRect centre{GlowLayerOffsetLeft, GlowLayerOffsetTop, source->Width() - GlowLayerOffsetRight,
                         source->Height() - GlowLayerOffsetBottom};
      ComposeStretchedSkinImage(target, source, all, centre, true);
    }
  };
  // ResizeMode 0 uses the glow pictures unchanged. ResizeMode 1, or 2 with UseSkinSize, widens
  // them. Every other combination shows no glow.
  if (ResizeMode == 0) {
    // As it is.
  } else if ((ResizeMode == 2 && UseSkinSize) || ResizeMode == 1) {
    widen(image, &wideImage);
    widen(mask, &wideMask);
    // If widening failed, no glow is shown.
    if (wideImage.Empty() || wideMask.Empty()) return;
    image = &wideImage;
    mask = &wideMask;
  } else {
    return;
  }
  const TPoint at = ClientToScreen(TPoint{0, 0});
  // The glow is placed at the button's screen position, shifted up and left by the skin's show
  // offsets.
  FLayerManager->Show(at.X - GlowLayerShowOffsetX, at.Y - GlowLayerShowOffsetY, image, mask,
                      GlowLayerAlphaBlendValue);
}

void TvlSkinButton::HideLayer() {
  // A glow shown before the skin or its settings changed goes too.
  if (FLayerManager && FLayerManager->IsVisible) FLayerManager->Hide();
}

// ---- Messages ----------------------------------------------------------------------------------

void TvlSkinButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // These are the messages posted by PostToSelf. They are handled here and go no further.
    case WM_vlButtonGlowShow: ShowLayer(); return;
    case WM_vlButtonGlowHide: HideLayer(); return;
    default: TvlSkinCustomControl::Dispatch(Message); return;
  }
}

void TvlSkinButton::WndProc(TMessage& Message) {
  // Key and click filtering applies only to focusable buttons. Other buttons pass every message to
  // the base.
  if (FCanFocused) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
        // Enter needs nothing here: the dialog-key pass clicks the active button once.
        if (Message.WParam == VK_SPACE && FSpaceSupport) {
          // The animation is stopped so the pressed look shows at once.
          FAnimation.Stop();
          SetDown(true);
          // In repeat mode the button clicks when space is pressed, and again when it is released.
          if (RepeatMode) ButtonClick();
        }
        break;
      case WM_KEYUP:
        if (Message.WParam == VK_SPACE) {
          // Releasing space lifts the button and clicks it.
          SetDown(false);
          ButtonClick();
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!FocusForPress(this, FClicksDisabled)) return;  // no focus, no press
        break;
      case CN_COMMAND:
        // While clicks are disabled, command notifications are dropped.
        if (FClicksDisabled) return;
        break;
      default: break;
    }
  }
  TvlSkinCustomControl::WndProc(Message);
}

void TvlSkinButton::CreateWnd() {
  TvlSkinCustomControl::CreateWnd();
  // Until the first focus change, Enter clicks the default button.
  FActive = FDefault;
}

void TvlSkinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
  // Only the left button presses the button. The base still sees every button.
  if (Button != TMouseButton::mbLeft) return;
  FAnimation.Stop();
  PressLeft();
}

void TvlSkinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The release is handled before the base MouseUp. The base runs only while the window exists and
  // is visible.
  if (Button == TMouseButton::mbLeft) ReleaseLeft();
  if (HandleAllocated() && Visible()) TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TvlSkinButton::CMMouseEnter(TMessage& Message) {
  TvlSkinCustomControl::CMMouseEnter(Message);
  // FMouseIn is set before the look test because ShowsPressed and Paint read it.
  FMouseIn = true;
  if (HoverChangesLook()) {
    if (FDown) {
      // A button held down while the mouse returns snaps to hover without fading, and it repaints
      // pressed.
      if (Fades()) FMorph.SetHover(true);
      Repaint();
    } else {
      StartAnimation(true);
      StartHoverEffect();
    }
  }
  // Returning to an ungrouped button held in repeat mode starts the auto-repeat again.
  if (FDown && RepeatMode && FGroupIndex == 0) StartRepeating();
  // The glow request is posted on every enter, whether or not the look changed.
  PostToSelf(WM_vlButtonGlowShow);
}

void TvlSkinButton::CMMouseLeave(TMessage& Message) {
  TvlSkinCustomControl::CMMouseLeave(Message);
  // The highlighted default button keeps its hover look.
  if (!(FCanFocused && FDefault && FActive && !Focused())) FMouseIn = false;
  if (HoverChangesLook()) {
    // The frame animation runs backward, toward the normal look.
    StartAnimation(false);
    StartHoverEffect();
  }
  // Leaving a held repeat button stops the repeating. Coming back restarts it (see CMMouseEnter).
  if (FDown && RepeatMode && FRepeater.Running() && FGroupIndex == 0) FRepeater.Stop();
  PostToSelf(WM_vlButtonGlowHide);
}

void TvlSkinButton::CMDialogKey(TMessage& Message) {
  const WORD key = static_cast<WORD>(Message.WParam);
  const TShiftState shift = KeyboardStateToShiftState();
  const bool noShift = !shift.Contains(TShiftStateFlag::ssShift) && !shift.Contains(TShiftStateFlag::ssCtrl) &&
                       !shift.Contains(TShiftStateFlag::ssAlt);
  // Enter clicks the active button if it is enabled. Escape clicks a Cancel button only with no
  // Shift, Ctrl or Alt held and only if it can take focus.
  if ((key == VK_RETURN && FActive && Enabled()) || (key == VK_ESCAPE && Cancel && FCanFocused && noShift && CanFocus())) {
    ButtonClick();
    // A nonzero result marks the key as used, so the base and the form do not act on it too.
    Message.Result = 1;
    return;
  }
  TvlSkinCustomControl::CMDialogKey(Message);
}

void TvlSkinButton::CMDialogChar(TMessage& Message) {
  // An accelerator key focuses the button and then clicks it.
  if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus() && FCanFocused) {
    SetFocus();
    ButtonClick();
    Message.Result = 1;
    return;
  }
  TvlSkinCustomControl::CMDialogChar(Message);
}

void TvlSkinButton::CMFocusChanged(TMessage& Message) {
  // LParam carries the control that now has focus.
  auto* sender = reinterpret_cast<TWinControl*>(Message.LParam);
  auto* button = dynamic_cast<TvlSkinButton*>(sender);
  // The active button is the focused button, if the focused control is a button. Otherwise it is
  // the default button. Example: focus on an edit makes the default button active; focus on
  // another button makes it inactive.
  FActive = button ? button == this : FDefault;
  if (FCanFocused && FDefault) {
    // The default button drops its hover look when another button takes focus.
    if (button && button != this && FMouseIn) {
      FMouseIn = false;
      StartHoverEffect();
    } else if (!button && !FMouseIn) {
      // The default button shows its hover look while the focus is on a control that is not
      // a button.
      if (Fades()) FMorph.SetHover(true);
      FMouseIn = true;
      StartHoverEffect();
    }
  }
  TvlSkinCustomControl::CMFocusChanged(Message);
}

void TvlSkinButton::WMSetFocus(TMessage& Message) {
  TvlSkinCustomControl::WMSetFocus(Message);
  if (!FCanFocused) return;
  // Gaining focus plays the forward animation and the fade, just like a mouse enter.
  StartAnimation(true);
  StartHoverEffect();
}

void TvlSkinButton::WMKillFocus(TMessage& Message) {
  // Losing focus stops any key repeat.
  if (RepeatMode) FRepeater.Stop();
  // An ungrouped button held by keyboard or mouse comes back up. Group buttons stay down.
  if (FGroupIndex == 0 && FDown) FDown = false;
  TvlSkinCustomControl::WMKillFocus(Message);
  if (!FCanFocused) return;
  StartAnimation(false);
  // Without a fade, the button is invalidated and repainted later, not immediately.
  if (!StartFade()) Invalidate();
}

void TvlSkinButton::CMEnabledChanged(TMessage& Message) {
  TvlSkinCustomControl::CMEnabledChanged(Message);
  // The button state reacts after the base has updated Enabled.
  EnabledChanged();
}

void TvlSkinButton::CMTextChanged(TMessage& Message) {
  TvlSkinCustomControl::CMTextChanged(Message);
  Repaint();
}

void TvlSkinButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TvlSkinCustomControl::ActionChange(Sender, CheckDefaults);
  // This repaints only when the action supplied a new glyph.
  if (GlyphFromActionImage(Glyph(), Sender)) Repaint();
}
