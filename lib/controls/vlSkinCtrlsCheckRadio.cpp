// The skinned check and radio box (TvlSkinCheckRadioBox).

#include "lib/controls/vlSkinCtrlsCheckRadio.h"

#include <algorithm>

#include "lib/drawing/vlEffects.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/controls/ActnList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/DispatchGuard.h"

using namespace vlskinctrls_detail;

namespace {

// Picture R brightened halfway toward white (the grayed look made from a checked picture).
void BrightenedPiece(TBitmap* Piece, TBitmap* Picture, const TRect& R) {
  // When the piece cannot be copied, Piece is left as it was; DrawCheckPicture then bails out on
  // an empty piece.
  if (!CopyPiece(Piece, Picture, R)) return;
  // The effect works on the piece's own pixels, brightens them by 0.5 and draws the result back
  // over the same bitmap at 0,0, so Piece ends up holding the brightened picture.
  auto effect = TvlEffectBmp::CreateFromhWnd(Piece->Handle());
  effect->ChangeBrightness(0.5);
  effect->Draw(Piece->Canvas()->Handle(), 0, 0);
}

}  // namespace

TvlSkinCheckRadioBox::TvlSkinCheckRadioBox(TComponent* AOwner)
    : TvlSkinCustomControl(AOwner), FMorph([this] { MorphTick(); }) {
  // Clicks come from the box's own mouse and key handling.
  SetControlStyle(TControlStyle(ControlStyle()).Exclude(TControlStyleFlag::csClickEvents));
  SetTabStop(false);
  SetBounds(Left(), Top(), 150, 25);
  FSkinDataName = "checkbox";
}

TvlSkinCheckRadioBox::~TvlSkinCheckRadioBox() {
  // The fade is stopped first so that no further tick reaches MorphTick while the box is being
  // torn down.
  FMorph.Stop();
  ReplaceReference(FImages, static_cast<TCustomImageList*>(nullptr));
}

// The fade runs only when the element asks for it and the skin data is loaded, not empty and has
// its effects on; a flat box has Morphing cleared in GetSkinData and so never fades.
bool TvlSkinCheckRadioBox::EnableMorphing() const { return Morphing && FSD && !FSD->Empty && FSD->EnableSkinEffects; }
// Focus counts only while the box may take it, so a non-focusable box never shows the focused look
// or focus rectangle.
bool TvlSkinCheckRadioBox::IsFocused() const { return Focused() && FCanFocused; }
bool TvlSkinCheckRadioBox::Skinned() const { return FIndex != -1 && Picture != nullptr; }

TvlSkinCheckRadioBox::Face TvlSkinCheckRadioBox::CurrentFace() const {
  // Hover comes from the mouse alone; Paint adds the focus to the hover look of the skinned style
  // itself.
  return Face{FChecked, FState == TCheckBoxState::cbGrayed, FMouseIn, IsFocused()};
}

// ---- Properties --------------------------------------------------------------------------------

void TvlSkinCheckRadioBox::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  // Only the flat style draws wrapped text (PlaceFlatCaption); the skinned style always draws one
  // line, so it needs no repaint.
  if (FFlat) Repaint();
}

void TvlSkinCheckRadioBox::SetAllowGrayed(bool Value) {
  FAllowGrayed = Value;
  Repaint();
}

void TvlSkinCheckRadioBox::SetState(TCheckBoxState Value) {
  // Grayed and unchecked both leave Checked false. Unlike SetChecked there is no group handling,
  // and OnClick fires even when the state is unchanged.
  FState = Value;
  FChecked = Value == TCheckBoxState::cbChecked;
  Repaint();
  if (OnClick) OnClick(this);
}

void TvlSkinCheckRadioBox::SetImages(TCustomImageList* Value) {
  ReplaceReference(FImages, Value);
  Repaint();
}

void TvlSkinCheckRadioBox::SetImageIndex(int Value) {
  FImageIndex = Value;
  Repaint();
}

void TvlSkinCheckRadioBox::SetFlat(bool Value) {
  FFlat = Value;
  Repaint();
}

void TvlSkinCheckRadioBox::SetCanFocused(bool Value) {
  FCanFocused = Value;
  SetTabStop(Value);
}

void TvlSkinCheckRadioBox::SetRadio(bool Value) {
  FRadio = Value;
  Repaint();
}

void TvlSkinCheckRadioBox::SetChecked(bool Value) {
  // Also written by the program's own code outside any dispatch; the group's boxes and OnClick
  // may free this box meanwhile.
  TDispatchGuard guard(this);
  FChecked = Value;
  // Unchecking a grayed box keeps it grayed; only a checked state drops to unchecked.
  if (Value)
    FState = TCheckBoxState::cbChecked;
  else if (FState == TCheckBoxState::cbChecked)
    FState = TCheckBoxState::cbUnchecked;
  Repaint();
  if (FChecked && GroupIndex != 0 && Parent()) {
    // Only siblings: each group box holds its own group.
    std::vector<TWeak<TControl>> siblings;
    // The siblings are snapshotted as weak references because each recursive SetChecked may run
    // OnClick, which can free or reorder controls; a freed sibling then reads as nullptr.
    for (int i = 0; i < Parent()->ControlCount(); ++i) siblings.emplace_back(Parent()->Controls(i));
    for (auto& s : siblings) {
      auto* box = dynamic_cast<TvlSkinCheckRadioBox*>(s.Get());
      // Only checked members are written, so each unchecked radio box clicks nothing, while an
      // unchecked check box in the group still fires its OnClick.
      if (box && box != this && box->GroupIndex == GroupIndex && box->FChecked) box->SetChecked(false);
    }
  }
  // The value is not compared with the old one: every write of a check box clicks, and so does
  // every write that checks a radio box.
  if (OnClick && (!FRadio || FChecked)) OnClick(this);
}

void TvlSkinCheckRadioBox::Toggle() {
  // A radio box cannot be unchecked by toggling. A grayed check box has Checked false, so toggling
  // checks it.
  if (!FRadio)
    SetChecked(!FChecked);
  else if (!FChecked)
    SetChecked(true);
}

void TvlSkinCheckRadioBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  // Dropping the pointer when the list is freed keeps later paints from drawing a destroyed image
  // list.
  if (Operation == TOperation::opRemove && AComponent == FImages) FImages = nullptr;
}

void TvlSkinCheckRadioBox::ActionChange(TObject* Sender, bool CheckDefaults) {
  TvlSkinCustomControl::ActionChange(Sender, CheckDefaults);
  // With CheckDefaults, the action's Checked is taken only while the box is not already checked.
  if (auto* action = dynamic_cast<TCustomAction*>(Sender); action && (!CheckDefaults || !FChecked))
    SetChecked(action->Checked());
}

// ---- Skin --------------------------------------------------------------------------------------

void TvlSkinCheckRadioBox::GetSkinData() {
  TvlSkinCustomControl::GetSkinData();
  // A missing element, or an element of another kind, copies nothing, and the fields keep whatever
  // the last lookup left.
  auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinCheckRadioControl*>(vlControlElement(FSD, FIndex));
  if (!d) return;
  FontName = d->FontName;
  FontColor = d->FontColor;
  ActiveFontColor = d->ActiveFontColor;
  FrameFontColor = d->FrameFontColor;
  UnEnabledFontColor = d->UnEnabledFontColor;
  FontStyle = d->FontStyle;
  FontHeight = d->FontHeight;
  // Empty state rectangles fall back to the normal ones: hover to the element's image, and
  // disabled and hover check pictures to the normal check pictures.
  ActiveSkinRect = IsNullRect(d->ActiveSkinRect) ? SkinRect : d->ActiveSkinRect;
  CheckImageArea = d->CheckImageArea;
  TextArea = d->TextArea;
  CheckImageRect = d->CheckImageRect;
  UnCheckImageRect = d->UnCheckImageRect;
  ActiveCheckImageRect = IsNullRect(d->ActiveCheckImageRect) ? CheckImageRect : d->ActiveCheckImageRect;
  ActiveUnCheckImageRect = IsNullRect(d->ActiveUnCheckImageRect) ? UnCheckImageRect : d->ActiveUnCheckImageRect;
  UnEnabledCheckImageRect = IsNullRect(d->UnEnabledCheckImageRect) ? CheckImageRect : d->UnEnabledCheckImageRect;
  UnEnabledUnCheckImageRect =
      IsNullRect(d->UnEnabledUnCheckImageRect) ? UnCheckImageRect : d->UnEnabledUnCheckImageRect;
  Morphing = d->Morphing;
  MorphKind = d->MorphKind;
  // The grayed pictures get no fallback here; DrawCheckPicture brightens the checked picture when
  // GrayedCheckImageRect is empty.
  GrayedCheckImageRect = d->GrayedCheckImageRect;
  ActiveGrayedCheckImageRect = d->ActiveGrayedCheckImageRect;
  if (FFlat) {
    // The flat style has no fade and no window region.
    Morphing = false;
    MaskPicture = nullptr;
  }
}

void TvlSkinCheckRadioBox::CalcSize(int& AWidth, int& AHeight) {
  // A flat box keeps whatever size it is given, and NewTextArea and CIRect are not updated.
  if (FFlat) return;
  TvlSkinCustomControl::CalcSize(AWidth, AHeight);
  if (FIndex == -1) return;
  // dW is how far the control is wider than the element's picture; e.g. SkinRect width 100 and
  // AWidth 150 give dW 50, so the text area grows by 50.
  const int dW = AWidth - SkinRect.Width();
  NewTextArea = TextArea;
  NewTextArea.Right += dW;
  TRect area = CheckImageArea;
  if (TextArea.Right < CheckImageArea.Right) {
    // The check picture sits right of the text.
    area.Left += dW;
    area.Right += dW;
  }
  const int pw = CheckImageRect.Width(), ph = CheckImageRect.Height();
  // The check picture is centred in its area: an area at Left 2 and 16 wide with a 13-wide picture
  // gives left = 2 + 8 - 6 = 4, so CIRect spans 4..17.
  const int left = area.Left + area.Width() / 2 - pw / 2, top = area.Top + area.Height() / 2 - ph / 2;
  CIRect = TRect{left, top, left + pw, top + ph};
}

void TvlSkinCheckRadioBox::ChangeSkinData() {
  if (!FFlat) {
    // Only the skinned style goes through the base, which may resize the box to the new element.
    TvlSkinCustomControl::ChangeSkinData();
    return;
  }
  // A flat box keeps its size.
  GetSkinData();
  Repaint();
}

void TvlSkinCheckRadioBox::CheckParentBackground() {
  // Only the flat style draws its parent's background, so only it must repaint when that
  // background changes.
  if (FFlat) Repaint();
}

// ---- Painting ----------------------------------------------------------------------------------

void TvlSkinCheckRadioBox::DrawCheckPicture(TCanvas* C, int X, int Y, const Face& F) {
  TRect source;
  bool brighten = false;
  if (F.Grayed) {
    // For a grayed box the fallback is the checked picture of the current state (disabled, hover
    // or normal), which is then brightened.
    const TRect checked = !Enabled() ? UnEnabledCheckImageRect : (F.Hover ? ActiveCheckImageRect : CheckImageRect);
    if (IsNullRect(GrayedCheckImageRect)) {
      source = checked;
      brighten = true;
    } else {
      // The hover grayed picture is used only when the box is enabled and the element defines it;
      // a disabled grayed box falls to GrayedCheckImageRect.
      source = F.Hover && Enabled() && !IsNullRect(ActiveGrayedCheckImageRect) ? ActiveGrayedCheckImageRect
                                                                                : GrayedCheckImageRect;
    }
  } else if (!Enabled()) {
    source = F.Checked ? UnEnabledCheckImageRect : UnEnabledUnCheckImageRect;
  } else if (F.Hover) {
    source = F.Checked ? ActiveCheckImageRect : ActiveUnCheckImageRect;
  } else {
    source = F.Checked ? CheckImageRect : UnCheckImageRect;
  }
  TBitmap piece;
  if (brighten)
    BrightenedPiece(&piece, Picture, source);
  else if (!CopyPiece(&piece, Picture, source))
    return;
  if (piece.Empty()) return;
  // Transparent drawing lets the element's background show around the check picture.
  piece.SetTransparent(true);
  C->Draw(X, Y, &piece);
}

void TvlSkinCheckRadioBox::DrawBuiltinMark(TCanvas* C, const Face& F, bool ShowGrayed) {
  const int h = Height() / 2;
  // A 14-pixel box centred vertically: with Height 25, h is 12 and the box spans 3,5..17,19.
  const TRect box{3, h - 7, 17, h + 7};
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(F.Hover ? clNavy : clBtnShadow);
  C->FrameRect(box);
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  // The grayed mark is drawn only for check boxes and only when the caller asks; a radio box shows
  // its check state instead.
  if (ShowGrayed && F.Grayed && !FRadio) {
    DrawCheckGlyph(C, 7, h - 4, clGrayText);
  } else if (F.Checked) {
    const TColor mark = Enabled() ? clBlack : clBtnShadow;
    if (FRadio)
      DrawRadioDot(C, 7, h - 3, mark);
    else
      DrawCheckGlyph(C, 7, h - 4, mark);
  }
}

void TvlSkinCheckRadioBox::PlaceFlatCaption(TCanvas* C, int X0, int Gap, bool FocusRect) {
  const int w = Width(), h = Height();
  // An image is drawn only for an index inside the list; any other index lays out the caption
  // alone from X0.
  const bool image = FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
  const int iw = image ? FImages->Width() : 0, ih = image ? FImages->Height() : 0;
  const std::string& text = Caption();
  // The image leads, the caption follows it (wrapped or not).
  const int left = image ? X0 + iw + Gap : X0;
  TRect r{left, 0, w, h};
  if (FWordWrap) {
    DrawTextWide(C, text, r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    // The wrapped text is measured first and then centred vertically, clamped at 0 so a tall text
    // starts at the top; the single-line top may go negative and be clipped.
    const int th = r.Height(), top = std::max(0, h / 2 - th / 2);
    r = TRect{left, top, left + r.Width(), top + th};
  } else {
    DrawTextWide(C, text, r, DT_CALCRECT | DT_SINGLELINE);
    const int th = r.Height(), top = h / 2 - th / 2;
    r = TRect{left, top, left + r.Width(), top + th};
  }
  // The caption stops 2 pixels short of the right edge, which also bounds the focus rectangle.
  r.Right = std::min(r.Right, w - 2);
  if (image) FImages->Draw(C, X0, h / 2 - ih / 2, FImageIndex, Enabled());
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  if (FWordWrap) {
    TRect t = r;
    DrawTextWide(C, text, t, DT_EXPANDTABS | DT_WORDBREAK);
  } else {
    DrawTextVCenter(C, text, r);
  }
  if (!FocusRect) return;
  // The focus rectangle surrounds the caption, or the image when there is no caption.
  if (!text.empty())
    DrawDottedFocusRect(C, TRect{r.Left - 2, r.Top - 1, r.Right + 3, r.Bottom + 1});
  else if (image)
    DrawDottedFocusRect(C, TRect{X0 - 1, h / 2 - ih / 2 - 1, X0 + iw + 1, h / 2 - ih / 2 + ih + 1});
}

void TvlSkinCheckRadioBox::PaintFlat(TBitmap* B, const Face& F) {
  TCanvas* c = B->Canvas();
  if (Skinned()) {
    // The check picture sits 3 pixels from the left and is centred vertically; the caption starts
    // 7 pixels after it.
    DrawCheckPicture(c, 3, Height() / 2 - CheckImageRect.Height() / 2, F);
    TColor colour = !Enabled() ? UnEnabledFontColor : FrameFontColor;
    if (!UseSkinFontColor) colour = FDefaultFont->Color();
    ApplyElementFont(c->Font(), FSD, FontName, FontStyle, FontHeight, colour, FDefaultFont.get(), FUseSkinFont);
    PlaceFlatCaption(c, CheckImageRect.Width() + 7, 8, F.FocusRect);
    return;
  }
  c->Font()->Assign(FDefaultFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  // Without a skin, the caption starts at 22, clear of the 14-pixel built-in box drawn afterwards.
  PlaceFlatCaption(c, 22, 5, F.FocusRect);
  DrawBuiltinMark(c, F, true);
}

void TvlSkinCheckRadioBox::PaintSkinState(TBitmap* B, const TRect& R, const Face& F, bool HoverText) {
  // When the state image cannot be made, the bitmap stays empty and nothing is drawn on it.
  CreateSkinImage(B, Picture, R);
  if (B->Empty()) return;
  TCanvas* c = B->Canvas();
  // The check picture is centred within CIRect's height by CheckImageRect's height.
  DrawCheckPicture(c, CIRect.Left, CIRect.Top + CIRect.Height() / 2 - CheckImageRect.Height() / 2, F);
  const TColor colour = !Enabled() ? UnEnabledFontColor : (HoverText ? ActiveFontColor : FontColor);
  ApplyElementFont(c->Font(), FSD, FontName, FontStyle, FontHeight, colour, FDefaultFont.get(), FUseSkinFont);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTextVCenter(c, Caption(), NewTextArea);
}

void TvlSkinCheckRadioBox::Paint() {
  // Skin data is re-read on every paint, so a change to Flat or to the skin shows on the next
  // repaint.
  GetSkinData();
  if (Width() < 1 || Height() < 1) return;
  TBitmap b;
  if (FFlat) {
    PrepareBitmap(&b, Width(), Height());
    if (b.Empty()) return;
    // The flat style is drawn off-screen over its parent's background and copied in one step to
    // avoid flicker.
    DrawParentBackground(this, b.Canvas());
    PaintFlat(&b, CurrentFace());
    Canvas()->Draw(0, 0, &b);
    return;
  }
  if (!Skinned() || ResizeMode == -1) {
    TvlSkinCustomControl::Paint();
    return;
  }
  int w = Width(), h = Height();
  // Only NewTextArea and CIRect are wanted here, for the current width; w and h are discarded.
  CalcSize(w, h);
  PrepareBitmap(&b, Width(), Height());
  Face face = CurrentFace();
  // Mid-fade, both the normal and the hover look are painted in full and blended by the fade's
  // factor.
  if (EnableMorphing() && FMorph.Between()) {
    TBitmap hover;
    PrepareBitmap(&hover, Width(), Height());
    face.Hover = false;
    PaintSkinState(&b, SkinRect, face, false);
    face.Hover = true;
    PaintSkinState(&hover, ActiveSkinRect, face, true);
    vlDrawMorph(Canvas(), 0, 0, &b, &hover, FMorph.Kf(), MorphKind);
    return;
  }
  // A fade about to start or end shows the look it stands at.
  const bool hoverLook = EnableMorphing() && FMorph.Running() ? FMorph.AtHover() : FMouseIn || IsFocused();
  face.Hover = hoverLook;
  PaintSkinState(&b, hoverLook ? ActiveSkinRect : SkinRect, face, hoverLook);
  Canvas()->Draw(0, 0, &b);
}

void TvlSkinCheckRadioBox::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  const TRect r{0, 0, B->Width(), B->Height()};
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  if (IsFocused() || FMouseIn) {
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
  }
  c->Font()->Assign(FDefaultFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  // The caption starts at 19, just right of the built-in box that ends at 17.
  DrawTextVCenter(c, Caption(), TRect{19, 0, Width(), Height()});
  DrawBuiltinMark(c, CurrentFace(), true);
}

void TvlSkinCheckRadioBox::PaintSkinTo(TCanvas* C, int X, int Y, bool AChecked) {
  if (!C || Width() < 1 || Height() < 1) return;
  GetSkinData();
  Face face = CurrentFace();
  // The box is drawn with the given check state rather than its own, without a focus rectangle;
  // the skinned path also drops the hover look.
  face.Checked = AChecked;
  face.FocusRect = false;
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  if (b.Empty()) return;
  if (FFlat) {
    DrawParentBackground(this, b.Canvas());
    if (!Skinned()) face.Grayed = false;  // the built-in mark shows the check state only
    PaintFlat(&b, face);
  } else if (Skinned() && ResizeMode != -1) {
    int w = Width(), h = Height();
    CalcSize(w, h);
    face.Hover = false;
    PaintSkinState(&b, SkinRect, face, false);
  } else {
    // Without a usable skin and not flat, nothing is drawn.
    return;
  }
  C->Draw(X, Y, &b);
}

void TvlSkinCheckRadioBox::WMEraseBkgnd(TMessage& Message) {
  // Returning 1 stops the default erase; when the erase does not come from a paint, the non-flat
  // look is painted straight into the given DC.
  if (!FromWMPaint && !FFlat && Message.WParam) PaintWindow(reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 1;
}

// ---- Hover fade --------------------------------------------------------------------------------

void TvlSkinCheckRadioBox::StartHoverEffect() {
  if (EnableMorphing() && FIndex != -1)
    FMorph.Start();
  else
    Repaint();
}

void TvlSkinCheckRadioBox::MorphTick() {
  // Follow moves the fade toward hover while the mouse is in or the box is focused; the box
  // repaints only when Follow reports a change.
  if (FMorph.Follow(FIndex != -1 && EnableMorphing(), FMouseIn || IsFocused())) Repaint();
}

// ---- Mouse, keys and messages ------------------------------------------------------------------

void TvlSkinCheckRadioBox::CMMouseEnter(TMessage& Message) {
  TvlSkinCustomControl::CMMouseEnter(Message);
  FMouseIn = true;
  StartHoverEffect();
}

void TvlSkinCheckRadioBox::CMMouseLeave(TMessage& Message) {
  TvlSkinCustomControl::CMMouseLeave(Message);
  FMouseIn = false;
  StartHoverEffect();
}

void TvlSkinCheckRadioBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press also puts the box into the hover look when no mouse-enter has been seen yet.
  if (!FMouseIn) {
    FMouseIn = true;
    StartHoverEffect();
  }
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TvlSkinCheckRadioBox::ClickToggle() {
  // With AllowGrayed a check box cycles unchecked, grayed, checked: from grayed, Toggle sees
  // Checked false and checks it.
  if (!FRadio && FAllowGrayed && FState == TCheckBoxState::cbUnchecked) {
    // Unchecked, grayed, checked, unchecked: grayed leaves Checked false.
    FState = TCheckBoxState::cbGrayed;
    Repaint();
    if (OnClick) OnClick(this);
    return;
  }
  Toggle();
}

void TvlSkinCheckRadioBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
  // The box toggles only when the left button is released inside the client area with the mouse
  // still counted in.
  if (Button == TMouseButton::mbLeft && FMouseIn && ClientRect().Contains(TPoint{X, Y})) ClickToggle();
}

void TvlSkinCheckRadioBox::WndProc(TMessage& Message) {
  // A box that may not take the focus passes every message through untouched.
  if (FCanFocused) {
    switch (Message.Msg) {
      case WM_KEYUP:
        // Space toggles on key release and only while the box is focused.
        if (Message.WParam == VK_SPACE && IsFocused()) Toggle();
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!FocusForPress(this, FClicksDisabled)) return;  // no focus, no press
        break;
      case CN_COMMAND:
        if (FClicksDisabled) return;
        break;
      default: break;
    }
  }
  TvlSkinCustomControl::WndProc(Message);
}

void TvlSkinCheckRadioBox::Dispatch(TMessage& Message) {
  TvlSkinCustomControl::Dispatch(Message);
  // The flat style shows its parent: a move changes what lies below.
  if (Message.Msg == WM_MOVE && FFlat) Invalidate();
}

void TvlSkinCheckRadioBox::CMDialogChar(TMessage& Message) {
  // The accelerator focuses and toggles only a box that may take the focus; Result 1 marks the key
  // handled.
  if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus() && FCanFocused) {
    SetFocus();
    Toggle();
    Message.Result = 1;
    return;
  }
  TvlSkinCustomControl::CMDialogChar(Message);
}

void TvlSkinCheckRadioBox::WMSetFocus(TMessage& Message) {
  TvlSkinCustomControl::WMSetFocus(Message);
  if (!FCanFocused) return;
  // The flat style shows the focus only as a dotted rectangle, so it just invalidates; the skinned
  // style fades, since the focus counts as hover.
  if (FFlat)
    Invalidate();
  else
    StartHoverEffect();
}

void TvlSkinCheckRadioBox::WMKillFocus(TMessage& Message) {
  TvlSkinCustomControl::WMKillFocus(Message);
  if (!FCanFocused) return;
  if (FFlat)
    Invalidate();
  else
    StartHoverEffect();
}

void TvlSkinCheckRadioBox::CMEnabledChanged(TMessage& Message) {
  TvlSkinCustomControl::CMEnabledChanged(Message);
  // The fade is reset to the normal side, and the hover is cleared whether or not the box fades.
  if (EnableMorphing()) {
    FMorph.Stop();
    FMorph.SetHover(false);
  }
  FMouseIn = false;
  Repaint();
}

void TvlSkinCheckRadioBox::CMTextChanged(TMessage& Message) {
  TvlSkinCustomControl::CMTextChanged(Message);
  Repaint();
}
