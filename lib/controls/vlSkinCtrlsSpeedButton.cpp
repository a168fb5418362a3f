// The skinned windowless tool button (TvlSkinSpeedButton).

#include <algorithm>

#include "lib/drawing/vlEffects.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/ImageList.h"
#include "lib/menus/vlSkinMenusImages.h"

using namespace vlskinctrls_detail;

TvlSkinSpeedButton::TvlSkinSpeedButton(TComponent* AOwner)
    : TvlGraphicSkinCustomControl(AOwner), TvlButtonBehaviour(this) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque,
                                TControlStyleFlag::csDoubleClicks});
  SkinDataName = "toolbutton";
  SetBounds(Left(), Top(), 25, 25);
}

// Both references are cleared through the same helper the setters use, so the image list and the
// images menu are let go before the button is destroyed.
TvlSkinSpeedButton::~TvlSkinSpeedButton() {
  ReplaceReference(FButtonImages, static_cast<TCustomImageList*>(nullptr));
  ReplaceReference(FSkinImagesMenu, static_cast<TvlSkinImagesMenu*>(nullptr));
}

// ---- Predicates --------------------------------------------------------------------------------

bool TvlSkinSpeedButton::EffectsEnabled() const { return FSD && !FSD->Empty && FSD->EnableSkinEffects; }
// Fading between the normal and hover faces needs the skin's morphing flag and skin effects, which
// in turn need skin data that is present and not empty.
bool TvlSkinSpeedButton::Fades() const { return Look.Morphing && EffectsEnabled(); }
// Any TvlSkinSpeedButton, derived classes included, counts as the same kind; any other behaviour
// owner, or nullptr, gives false.
bool TvlSkinSpeedButton::SameKind(const TvlButtonBehaviour* Other) const {
  return dynamic_cast<const TvlSkinSpeedButton*>(Other) != nullptr;
}
// Frame animation needs a button that is not flat, a skin element, skin effects and an animation
// strip rectangle in the skin.
bool TvlSkinSpeedButton::AnimationAllowed() const {
  return !FFlat && FIndex != -1 && EffectsEnabled() && !IsNullRect(Look.AnimateSkinRect);
}

// ---- Properties --------------------------------------------------------------------------------

void TvlSkinSpeedButton::SetImageList(TCustomImageList* Value) { ReplaceReference(FButtonImages, Value); }

// The index is always stored, but only a button on a TvlButtonImageSource parent repaints at once;
// a button using its own image list shows the new index at its next paint.
void TvlSkinSpeedButton::SetImageIndex(int Value) {
  FImageIndex = Value;
  if (dynamic_cast<TvlButtonImageSource*>(Parent())) Repaint();
}

// Transparency has no field of its own: it is the absence of csOpaque, which the constructor sets,
// so a new button is opaque.
bool TvlSkinSpeedButton::Transparent() const { return !ControlStyle().Contains(TControlStyleFlag::csOpaque); }

void TvlSkinSpeedButton::SetTransparent(bool Value) {
  TControlStyle style = ControlStyle();
  if (Value)
    style.Exclude(TControlStyleFlag::csOpaque);
  else
    style.Include(TControlStyleFlag::csOpaque);
  SetControlStyle(style);
  Repaint();
}

// Flat and transparent are tied together, so SetFlat overrides any earlier SetTransparent call.
void TvlSkinSpeedButton::SetFlat(bool Value) {
  FFlat = Value;
  SetTransparent(Value);
  Repaint();
}

// When both widths are set, toggling the caption resizes the button, for example to 60 with the
// caption and 25 without; if either width is 0 it only repaints.
void TvlSkinSpeedButton::SetShowCaption(bool Value) {
  if (Value == FShowCaption) return;
  FShowCaption = Value;
  if (WidthWithCaption > 0 && WidthWithoutCaption > 0)
    SetWidth(Value ? WidthWithCaption : WidthWithoutCaption);
  else
    Repaint();
}

void TvlSkinSpeedButton::SetSkinImagesMenu(TvlSkinImagesMenu* Value) {
  ReplaceReference(FSkinImagesMenu, Value);
  if (FSkinImagesMenu) {
    // The menu may outlive the button: its handler checks that the button is still there.
    TWeak<TvlSkinSpeedButton> self(this);
    // The handler captures a weak reference rather than this, so a change in a menu that outlives
    // the button does nothing.
    FSkinImagesMenu->OnInternalChange = [self](TObject*) {
      if (self) self->Repaint();
    };
  }
  Repaint();
}

// The menu's selected item replaces the glyph and images only while UseImagesMenuImage is set.
const TvlImagesMenuItem* TvlSkinSpeedButton::ShownMenuItem() const {
  return FSkinImagesMenu && UseImagesMenuImage ? FSkinImagesMenu->SelectedItem() : nullptr;
}

void TvlSkinSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TvlGraphicSkinCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Each pointer is cleared when its component is removed, so later paints do not reach a
  // destroyed list or menu.
  if (AComponent == FButtonImages) FButtonImages = nullptr;
  if (AComponent == FSkinImagesMenu) FSkinImagesMenu = nullptr;
}

// ButtonClick goes straight to the base Click, so the override below, which calls ButtonClick,
// does not recurse.
void TvlSkinSpeedButton::ButtonClick() { TvlGraphicSkinCustomControl::Click(); }

void TvlSkinSpeedButton::Click() { ButtonClick(); }

void TvlSkinSpeedButton::RefreshButton() { ResetLook(EffectsEnabled()); }

// ---- Skin --------------------------------------------------------------------------------------

void TvlSkinSpeedButton::GetSkinData() {
  TvlGraphicSkinCustomControl::GetSkinData();
  // A button element at FIndex has its whole look copied, including the hover, down, disabled,
  // animation and menu marker rectangles.
  if (auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(FSD, FIndex))) {
    Look.CopyFrom(*d);
    // A skin without a flat marker uses the normal marker for flat buttons.
    if (IsNullRect(d->MenuMarkerFlatRect)) Look.MenuMarkerFlatRect = Look.MenuMarkerRect;
    // A transparent button has nothing to fade.
    if (Transparent()) Look.Morphing = false;
  }
  // While a frame animation runs, the current frame's rectangle replaces the hover face going
  // forward or the normal face going back, so Paint picks frames up without knowing about the
  // animation; frame 0 or a frame past FrameCount leaves both faces as copied.
  const int frame = FAnimation.CurrentFrame();
  if (EffectsEnabled() && FAnimation.Running() && frame > 0 && frame <= Look.FrameCount) {
    const TRect r = vlAnimationFrameRect(Look.AnimateSkinRect, SkinRect, Look.FrameCount, frame);
    if (FAnimation.Forward())
      Look.ActiveSkinRect = r;
    else
      SkinRect = r;
  }
  // Without a skin element there is no hover face.
  if (FIndex == -1) Look.ActiveSkinRect = TRect{};
}

void TvlSkinSpeedButton::CalcSize(int& AWidth, int& AHeight) {
  // With the skin's size or ResizeMode 1 the base computes the size; otherwise only the content
  // rectangle stretches with the button.
  if (UseSkinSize || ResizeMode == 1) {
    TvlGraphicSkinCustomControl::CalcSize(AWidth, AHeight);
    return;
  }
  if (FIndex == -1) return;
  // For example, ClRect {4,4,21,21} in a 25 x 25 skin face on a 40 x 30 button gives NewClRect
  // {4,4,36,26}.
  NewClRect = TRect{ClRect.Left, ClRect.Top, ClRect.Right + AWidth - SkinRect.Width(),
                    ClRect.Bottom + AHeight - SkinRect.Height()};
}

void TvlSkinSpeedButton::ChangeSkinData() {
  // Running frames and fades refer to the old skin's rectangles, so both stop before the new skin
  // data is read.
  FAnimation.Stop();
  FMorph.Stop();
  TvlGraphicSkinCustomControl::ChangeSkinData();
  // A button still under the mouse goes straight to its hover state instead of fading in again.
  if (Fades() && FIndex != -1 && FMouseIn && !Transparent()) FMorph.SetHover(true);
}

// ---- Painting ----------------------------------------------------------------------------------

void TvlSkinSpeedButton::DrawContent(TCanvas* C, const TRect& R, bool Pressed, bool ADown, bool AMouseIn) {
  const std::string text = FShowCaption ? Caption() : std::string();
  // Content is chosen in this order: the menu item, then the parent bar's image lists (only when
  // there is no glyph), then the button's own list with a valid index, and finally the glyph.
  if (const TvlImagesMenuItem* item = ShownMenuItem()) {
    DrawImageAndText(C, R, Margin(), Spacing(), Layout(), UseImagesMenuCaption ? item->Caption : text,
                     item->ImageIndex, FSkinImagesMenu->Images(), Pressed, Enabled(), false, 0);
    return;
  }
  if (Glyph()->Empty()) {
    if (auto* bar = dynamic_cast<TvlButtonImageSource*>(Parent())) {
      // The bar's images: disabled ones for a disabled button, hot ones under the mouse or when
      // down, else the plain ones. An index outside the list leaves the text alone.
      TCustomImageList* list = bar->ButtonImages();
      bool drawnEnabled = Enabled();
      if (!Enabled() && bar->ButtonDisabledImages()) {
        list = bar->ButtonDisabledImages();
        // Disabled images already look disabled, so they are drawn as enabled to avoid dimming
        // them twice.
        drawnEnabled = true;
      } else if ((AMouseIn || ADown) && bar->ButtonHotImages()) {
        list = bar->ButtonHotImages();
      }
      DrawImageAndText(C, R, Margin(), Spacing(), Layout(), text, FImageIndex, list, Pressed, drawnEnabled, false, 0);
      return;
    }
    if (FButtonImages && FImageIndex >= 0 && FImageIndex < FButtonImages->Count()) {
      DrawImageAndText(C, R, Margin(), Spacing(), Layout(), text, FImageIndex, FButtonImages, Pressed, Enabled(), false,
                       0);
      return;
    }
  }
  // When the glyph is empty and no image applies, this still draws the caption text.
  DrawGlyphAndText(C, R, Margin(), Spacing(), Layout(), text, Glyph(), NumGlyphs(),
                   GlyphFrameNumber(ADown, AMouseIn, Enabled(), NumGlyphs()), Pressed, false, 0);
}

void TvlSkinSpeedButton::DrawButtonContent(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) {
  TRect content;
  // With free sizing the face is built piecewise and returns its own content rectangle; otherwise
  // the content rectangle is the NewClRect computed by CalcSize, which must therefore run first.
  if (!UseSkinSize && ResizeMode != 1) {
    content = DrawFreeSizeFace(B, Picture, R, ResizeMode, ClRect);
  } else {
    CreateSkinImage(B, Picture, R);
    content = NewClRect;
  }
  if (B->Empty()) return;
  TCanvas* c = B->Canvas();
  ApplyElementFont(c->Font(), FSD, Look.FontName, Look.FontStyle, Look.FontHeight,
                   Look.TextColour(Enabled(), UseSkinFontColor, FDefaultFont->Color(), ADown, AMouseIn),
                   FDefaultFont.get(), FUseSkinFont);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  bool drawDefault = true;
  // OnPaint can clear drawDefault to replace the default content; the content is drawn pressed
  // only while the button is down and the mouse is over it.
  if (OnPaint) OnPaint(this, c, content, ADown, AMouseIn, drawDefault);
  if (drawDefault) DrawContent(c, content, ADown && AMouseIn, ADown, AMouseIn);
}

void TvlSkinSpeedButton::PaintTransparentContent() {
  // At rest a transparent button draws only its content, straight on the parent's surface.
  TCanvas* c = Canvas();
  TRect r;
  if (FIndex != -1) {
    int w = Width(), h = Height();
    // CalcSize gives the content rectangle for the current size.
    CalcSize(w, h);
    r = NewClRect;
    // The font colour comes from the skin's shadow colour when the button is disabled, from the
    // skin's text colour when UseSkinFontColor is set, and otherwise from the default font.
    TColor colour = FDefaultFont->Color();
    if (!Enabled())
      colour = FSD->SkinColors()->FcBtnShadow;
    else if (UseSkinFontColor)
      colour = FSD->SkinColors()->FcBtnText;
    ApplyElementFont(c->Font(), FSD, Look.FontName, Look.FontStyle, Look.FontHeight, colour, FDefaultFont.get(),
                     FUseSkinFont);
  } else {
    r = ClientRect();
    c->Font()->Assign(FDefaultFont.get());
    ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
    if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  }
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  bool drawDefault = true;
  if (OnPaint) OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
  // The content is drawn unpressed and without hover, although OnPaint still receives the real
  // down and hover state.
  if (drawDefault) DrawContent(c, r, false, false, false);
}

void TvlSkinSpeedButton::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  // A grouped button that stays down keeps its pressed face with the mouse away; an ungrouped
  // button shows it only while the pointer is over it.
  const bool pressedLook = FDown && (FMouseIn || FGroupIndex != 0);
  // Without a skin face, only a transparent button at rest skips the base paint and draws just its
  // content.
  if (FIndex == -1 || !SkinLookAvailable()) {
    if (pressedLook || FMouseIn || !Transparent())
      TvlGraphicSkinCustomControl::Paint();
    else
      PaintTransparentContent();
    return;
  }
  int w = Width(), h = Height();
  CalcSize(w, h);
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  if (b.Empty()) return;
  // In the middle of a fade, the normal and hover faces are rendered into two bitmaps and blended
  // by the fade's current factor.
  if (Fades() && FMorph.Between() && !Transparent()) {
    TBitmap hover;
    PrepareBitmap(&hover, Width(), Height());
    DrawButtonContent(&b, SkinRect, false, false);
    DrawButtonContent(&hover, Look.ActiveSkinRect, false, true);
    vlDrawMorph(Canvas(), 0, 0, &b, &hover, FMorph.Kf(), Look.MorphKind);
    return;
  }
  // The pressed face takes precedence over a fade, hover, transparency and the disabled face, in
  // that order.
  if (pressedLook) {
    DrawButtonContent(&b, Look.DownSkinRect, true, true);
  } else if (Fades() && !Transparent() && FMorph.Running()) {
    // A fade about to start or end shows the look it stands at.
    const bool hover = FMorph.AtHover();
    DrawButtonContent(&b, hover ? Look.ActiveSkinRect : SkinRect, false, hover);
  } else if (FMouseIn || (Fades() && FMorph.AtHover())) {
    DrawButtonContent(&b, Look.ActiveSkinRect, false, true);
  } else if (Transparent()) {
    PaintTransparentContent();
    return;
  } else {
    // The disabled face is used only when the skin provides one; otherwise the normal face is
    // drawn.
    const bool disabledImage = !Enabled() && !IsNullRect(Look.DisabledSkinRect);
    DrawButtonContent(&b, disabledImage ? Look.DisabledSkinRect : SkinRect, false, false);
  }
  Canvas()->Draw(0, 0, &b);
}

void TvlSkinSpeedButton::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  const TRect r{0, 0, B->Width(), B->Height()};
  const bool downLook = FDown && (FMouseIn || FGroupIndex != 0);
  // The built-in faces are navy-framed when down or hovered, shadow-framed at rest, and a plain
  // fill when flat.
  if (downLook) {
    DrawBuiltinFace(c, r, clNavy, kBuiltinDownFill);
  } else if (FMouseIn) {
    DrawBuiltinFace(c, r, clNavy, kBuiltinHoverFill);
  } else if (!FFlat) {
    DrawBuiltinFace(c, r, clBtnShadow, clBtnFace);
  } else {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
  }
  c->Font()->Assign(FDefaultFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  bool drawDefault = true;
  if (OnPaint) OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
  if (!drawDefault) return;
  // Images are drawn pressed when down under the mouse, the glyph when the down look is drawn.
  const bool image = ShownMenuItem() != nullptr ||
                     (Glyph()->Empty() && (dynamic_cast<TvlButtonImageSource*>(Parent()) ||
                                           (FButtonImages && FImageIndex >= 0 && FImageIndex < FButtonImages->Count())));
  // For example, a grouped button that is down with the mouse away has downLook true, so its glyph
  // is drawn pressed but an image is not.
  DrawContent(c, r, image ? (FDown && FMouseIn) : downLook, FDown, FMouseIn);
}

void TvlSkinSpeedButton::DrawMenuMarker(TCanvas* C, const TRect& R, bool AActive, bool ADown, bool AFlat) {
  // The marker's state is chosen in this order: down, active, flat, then normal.
  const TRect source = ADown      ? Look.MenuMarkerDownRect
                       : AActive  ? Look.MenuMarkerActiveRect
                       : AFlat    ? Look.MenuMarkerFlatRect
                                  : Look.MenuMarkerRect;
  TBitmap marker;
  if (!C || !CopyPiece(&marker, Picture, source)) return;
  marker.SetTransparentMode(TTransparentMode::tmFixed);
  marker.SetTransparentColor(Look.MenuMarkerTransparentColor);
  marker.SetTransparent(true);
  // The marker is centred with integer halves, so a 5-pixel marker in a 10-pixel-wide rectangle
  // sits 3 pixels from its left edge.
  C->Draw(R.Left + R.Width() / 2 - marker.Width() / 2, R.Top + R.Height() / 2 - marker.Height() / 2, &marker);
}

// ---- Hover -------------------------------------------------------------------------------------

void TvlSkinSpeedButton::HoverChanged(bool Entered) {
  // The frame animation and the fade run independently; buttons that do not fade, have no skin
  // element or are transparent simply repaint.
  if (AnimationAllowed()) FAnimation.Start(Entered, Look.FrameCount, Look.AnimateInterval);
  if (!Fades() || FIndex == -1 || Transparent())
    Repaint();
  else
    FMorph.Start();
}

void TvlSkinSpeedButton::CMMouseEnter(TMessage& Message) {
  TvlGraphicSkinCustomControl::CMMouseEnter(Message);
  if (!Enabled()) return;
  FMouseIn = true;
  // A grouped button that is down keeps its face, so hovering does not change it.
  if (FGroupIndex == 0 || !FDown) {
    if (FDown) {
      // Held while coming back over the button.
      if (Fades()) FMorph.SetHover(true);
      Repaint();
    } else {
      HoverChanged(true);
    }
  }
  // An ungrouped button still held when the pointer returns resumes repeating.
  if (FDown && RepeatMode && FGroupIndex == 0) StartRepeating();
}

void TvlSkinSpeedButton::CMMouseLeave(TMessage& Message) {
  TvlGraphicSkinCustomControl::CMMouseLeave(Message);
  if (!Enabled()) return;
  FMouseIn = false;
  if (FGroupIndex == 0 || !FDown) HoverChanged(false);
  // Repeating pauses while the pointer is away from a held ungrouped button.
  if (FDown && RepeatMode && FRepeater.Running() && FGroupIndex == 0) FRepeater.Stop();
}

// ---- Mouse and messages ------------------------------------------------------------------------

void TvlSkinSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlGraphicSkinCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  // Frame animation substitutes the face rectangles while it runs, so it is stopped here to let
  // the pressed face show.
  if (AnimationAllowed()) FAnimation.Stop();
  PressLeft();
}

void TvlSkinSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlGraphicSkinCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft) ReleaseLeft();
}

void TvlSkinSpeedButton::CMDialogChar(TMessage& Message) {
  // The accelerator clicks the button only when it is enabled, visible and its parent is showing;
  // a Result of 1 marks the key as handled, and any other key goes to the base.
  if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && Enabled() && Visible() && Parent() &&
      Parent()->Showing()) {
    ButtonClick();
    Message.Result = 1;
    return;
  }
  TvlGraphicSkinCustomControl::CMDialogChar(Message);
}

void TvlSkinSpeedButton::CMEnabledChanged(TMessage& Message) {
  TvlGraphicSkinCustomControl::CMEnabledChanged(Message);
  EnabledChanged();
}

void TvlSkinSpeedButton::CMTextChanged(TMessage& Message) {
  TvlGraphicSkinCustomControl::CMTextChanged(Message);
  Repaint();
}

void TvlSkinSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TvlGraphicSkinCustomControl::ActionChange(Sender, CheckDefaults);
  // The button repaints only when a glyph was taken from the action's image.
  if (GlyphFromActionImage(Glyph(), Sender)) Repaint();
}
