// The panel family: TvlSkinPanel, TvlSkinPaintPanel, TvlSkinGroupBox.

#include <algorithm>

#include "lib/controls/vlSkinCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

namespace {

// A 1-pixel frame: TopLeft on the top and left edges, BottomRight on the others.
void Frame3D(TCanvas* C, const TRect& R, TColor TopLeft, TColor BottomRight) {
  // Zero-size or inverted rectangles draw nothing. The path starts at the bottom-left corner, goes
  // up the left edge and along the top in TopLeft, then down the right edge and back along the
  // bottom in BottomRight. The last line runs to R.Left - 1, so the bottom row reaches the left
  // column.
  if (R.Width() <= 0 || R.Height() <= 0) return;
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(TopLeft);
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right - 1, R.Top);
  C->Pen()->SetColor(BottomRight);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Left - 1, R.Bottom - 1);
}

// Insets every edge by d with no clamping, so {0,0,10,10} with d = 1 gives {1,1,9,9}, and a d over
// half the size gives an inverted rectangle.
TRect Shrunk(TRect R, int d) { return TRect{R.Left + d, R.Top + d, R.Right - d, R.Bottom - d}; }

}  // namespace

// ---- TvlSkinPanel ------------------------------------------------------------------------------

TvlSkinPanel::TvlSkinPanel(TComponent* AOwner) : TvlSkinCustomControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  TControlStyle style = ControlStyle();
  for (auto flag : {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                    TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption, TControlStyleFlag::csOpaque,
                    TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csReplicatable})
    style.Include(flag);
  SetControlStyle(style);
  // The skinned Paint uses this to choose the texture path over the base paint when StretchEffect
  // is on; TvlSkinPaintPanel and some group-box elements clear it.
  FForceBackground = true;
  // Keeps the current position and gives the panel a default 150 by 150 size.
  SetBounds(Left(), Top(), 150, 150);
  // Stays empty until CalcSize fills it from the skin element.
  NewClRect = TRect{};
  FSkinDataName = "panel";
}

// Releases the caption image list through the same ReplaceReference call the setter uses.
TvlSkinPanel::~TvlSkinPanel() { ReplaceReference(FCaptionImageList, static_cast<TCustomImageList*>(nullptr)); }

void TvlSkinPanel::CreateParams(TCreateParams& Params) {
  TvlSkinCustomControl::CreateParams(Params);
  // Without these class styles a resize does not invalidate the whole window, so SetBounds
  // repaints only in the default look.
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

// Used by the setters whose values feed AdjustClientRect, so child controls are laid out again
// against the new client area.
void TvlSkinPanel::RepaintAndRealign() {
  Repaint();
  Realign();
}

void TvlSkinPanel::SetRibbonStyle(bool Value) {
  if (FRibbonStyle == Value) return;
  FRibbonStyle = Value;
  Repaint();
}

void TvlSkinPanel::SetImagePosition(TvlImagePosition Value) {
  if (FImagePosition == Value) return;
  FImagePosition = Value;
  Repaint();
}

void TvlSkinPanel::SetTransparentMode(bool Value) {
  if (FTransparentMode == Value) return;
  FTransparentMode = Value;
  Repaint();
  // Uses the same NotifyParentMoved call as the WM_MOVE handler, skipped while the component is
  // loading.
  if (!Loading()) NotifyParentMoved();
}

void TvlSkinPanel::SetCaptionImageList(TCustomImageList* Value) { ReplaceReference(FCaptionImageList, Value); }

void TvlSkinPanel::SetCaptionImageIndex(int Value) {
  if (FCaptionImageIndex == Value) return;
  FCaptionImageIndex = Value;
  Repaint();
}

void TvlSkinPanel::SetCheckedMode(bool Value) {
  // No equality check here, so every call repaints.
  FCheckedMode = Value;
  Repaint();
}

// No equality check: OnChecked fires even when the value is unchanged. Direct child controls
// follow the check state only when both FAutoEnabledControls and FCheckedMode are set.
void TvlSkinPanel::SetChecked(bool Value) {
  FChecked = Value;
  if (FCheckedMode) Repaint();
  if (FAutoEnabledControls && FCheckedMode)
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(FChecked);
  if (OnChecked) OnChecked(this);
}

void TvlSkinPanel::SetDefaultAlignment(TAlignment Value) {
  // The guard on FIndex == -1 means these default-look settings repaint only when no skin element
  // is found.
  FDefaultAlignment = Value;
  if (FIndex == -1 && FCaptionMode) Repaint();
}

void TvlSkinPanel::SetDefaultCaptionHeight(int Value) {
  FDefaultCaptionHeight = Value;
  if (FIndex == -1 && FCaptionMode) RepaintAndRealign();
}

void TvlSkinPanel::SetBorderStyle(TvlSkinBorderStyle Value) {
  FBorderStyle = Value;
  // Only the default look draws FBorderStyle and insets the client rectangle by it, so skinned
  // panels skip the realign.
  if (FIndex == -1) RepaintAndRealign();
}

void TvlSkinPanel::SetCaptionMode(bool Value) {
  FCaptionMode = Value;
  RepaintAndRealign();
}

void TvlSkinPanel::SetRollUpMode(bool Value) {
  FRollUpMode = Value;
  if (FIndex == -1 && FCaptionMode) Repaint();
}

void TvlSkinPanel::SetGlyph(TBitmap* Value) {
  FGlyph->Assign(Value);
  Repaint();
}

void TvlSkinPanel::SetNumGlyphs(int Value) {
  // Kept at 1 or 2: 0 becomes 1 and 3 becomes 2. CaptionImageSize divides the glyph width by this
  // value, so it is never zero.
  FNumGlyphs = std::clamp(Value, 1, 2);
  Repaint();
}

void TvlSkinPanel::SetSpacing(int Value) {
  FSpacing = Value;
  Repaint();
}

void TvlSkinPanel::SetRollUpState(bool Value) {
  if (Value == FRollUpState) return;
  TSizeConstraints* c = Constraints();
  // With roll-up mode off, a request only restores the constraints saved by this panel and clears
  // the state. It does not resize the panel or fire OnChangeRollUpState.
  if (!FRollUpMode) {
    // Only constraints this panel saved itself go back.
    if (FConstraintsSaved) {
      c->SetMaxWidth(FCMaxWidth);
      c->SetMinWidth(FCMinWidth);
      c->SetMaxHeight(FCMaxHeight);
      c->SetMinHeight(FCMinHeight);
      FConstraintsSaved = false;
    }
    FRollUpState = false;
    return;
  }
  if (Value) {
    // The size limits would stop the panel at its minimum height: set aside while rolled up.
    FCMaxWidth = c->MaxWidth();
    FCMinWidth = c->MinWidth();
    FCMaxHeight = c->MaxHeight();
    FCMinHeight = c->MinHeight();
    FConstraintsSaved = true;
    // Zero means no limit, so the collapse to caption height is not blocked.
    c->SetMaxWidth(0);
    c->SetMinWidth(0);
    c->SetMaxHeight(0);
    c->SetMinHeight(0);
  }
  // The state is set before DoRollUp resizes the panel.
  FRollUpState = Value;
  DoRollUp(Value);
  // Constraints come back only after DoRollUp has restored the full height, so the unrolled height
  // is not clipped by limits meant for it.
  if (!Value && FConstraintsSaved) {
    c->SetMaxWidth(FCMaxWidth);
    c->SetMinWidth(FCMinWidth);
    c->SetMaxHeight(FCMaxHeight);
    c->SetMinHeight(FCMinHeight);
    FConstraintsSaved = false;
  }
  if (OnChangeRollUpState) OnChangeRollUpState(this);
}

void TvlSkinPanel::DoRollUp(bool ARollUp) {
  // While this flag is set, CanAutoSize refuses auto-sizing, so the height set here is not
  // overridden. FRealHeight == -1 means not rolled up, which makes repeated rolls or unrolls
  // no-ops.
  FInChangingRollUp = true;
  if (ARollUp && FRealHeight == -1) {
    FRealHeight = Height();
    DisableAlign();
    // Alignment is paused and the children are hidden until the matching unroll branch shows them
    // again and calls EnableAlign.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Hide();
    // Fresh skin data comes first so FIndex and the element rectangles are current before
    // CalcSize.
    GetSkinData();
    if (FIndex != -1) {
      int w = Width(), h = Height();
      CalcSize(w, h);
      // Keeps only the non-client part: a 150-pixel panel whose mapped client rectangle is 120
      // high rolls up to 30. Without an element it keeps the default caption plus one pixel.
      SetHeight(std::max(0, Height() - NewClRect.Height()));
    } else {
      SetHeight(FDefaultCaptionHeight + 1);
    }
  } else if (!ARollUp && FRealHeight != -1) {
    SetHeight(FRealHeight);
    FRealHeight = -1;
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Show();
    EnableAlign();
  }
  FInChangingRollUp = false;
}

void TvlSkinPanel::ChangeSkinData() {
  TvlSkinCustomControl::ChangeSkinData();
  // When the skin changes while the panel is rolled up, only the rolled height is recomputed, from
  // the new element's own SkinRect and ClRect. FRealHeight keeps the height to unroll to.
  if (FRollUpState && FRealHeight != -1) {
    // The caption height of the new skin; the unrolled height stays.
    GetSkinData();
    FInChangingRollUp = true;
    if (FIndex != -1)
      SetHeight(std::max(0, SkinRect.Height() - ClRect.Height()));
    else
      SetHeight(FDefaultCaptionHeight + 1);
    FInChangingRollUp = false;
  } else {
    // A new skin can change the client rectangle, so children are realigned.
    Realign();
  }
}

bool TvlSkinPanel::CanAutoSize(int& NewWidth, int& NewHeight) {
  // Refuses auto-sizing only during a roll-up change and only when AutoSize is on; otherwise the
  // base class decides.
  if (FRollUpMode && FInChangingRollUp && AutoSize()) return false;
  return TvlSkinCustomControl::CanAutoSize(NewWidth, NewHeight);
}

void TvlSkinPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TvlSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FIndex == -1) Repaint();
}

void TvlSkinPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  // Drops the pointer when the image list is freed, so CaptionImageSize and DrawCaptionImage never
  // reach a destroyed list.
  if (Operation == TOperation::opRemove && AComponent == FCaptionImageList) FCaptionImageList = nullptr;
}

void TvlSkinPanel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOVE:
      // The base class handles the move first. A transparent panel then redraws, because its
      // background is copied from the parent at the new position.
      TvlSkinCustomControl::Dispatch(Message);
      if (FTransparentMode) {
        Repaint();
        NotifyParentMoved();
      }
      return;
    // This message is not passed to the base class; opaque panels ignore it.
    case WM_vlParentMoved:
      // Nested transparent panels follow their ancestors.
      if (FTransparentMode) {
        Repaint();
        NotifyParentMoved();
      }
      return;
    default: TvlSkinCustomControl::Dispatch(Message);
  }
}

void TvlSkinPanel::CMEnabledChanged(TMessage& Message) {
  TvlSkinCustomControl::CMEnabledChanged(Message);
  // The disabled look changes the glyph frame and image-list drawing, so the panel repaints.
  Repaint();
}

void TvlSkinPanel::CMTextChanged(TMessage&) {
  // The base class is not called. A text change repaints only when a caption is shown.
  if (FCaptionMode) Repaint();
}

void TvlSkinPanel::GetSkinData() {
  TvlSkinCustomControl::GetSkinData();
  // Reset on every read, so a picture index survives only when the element is a panel element and
  // its picture resolves.
  BGPictureIndex = -1;
  if (FIndex == -1) return;
  auto* d = dynamic_cast<TvlDataSkinPanelControl*>(vlControlElement(FSD, FIndex));
  if (!d) return;
  CaptionRect = d->CaptionRect;
  Alignment = d->Alignment;
  FontName = d->FontName;
  FontColor = d->FontColor;
  FontStyle = d->FontStyle;
  FontHeight = d->FontHeight;
  // An index naming no skin picture becomes -1, so Paint can use the picture without a null check.
  BGPictureIndex = vlSkinPicture(FSD, d->BGPictureIndex) ? d->BGPictureIndex : -1;
  CheckImageRect = d->CheckImageRect;
  UnCheckImageRect = d->UnCheckImageRect;
  MarkFrameRect = d->MarkFrameRect;
  FrameTextRect = d->FrameTextRect;
  FrameLeftOffset = d->FrameLeftOffset;
  FrameRightOffset = d->FrameRightOffset;
}

TRect TvlSkinPanel::GetSkinClientRect() {
  // Gives the panel's whole area run through AdjustClientRect, i.e. the area children and
  // OnPanelPaint get.
  TRect r{0, 0, Width(), Height()};
  AdjustClientRect(r);
  return r;
}

void TvlSkinPanel::AdjustClientRect(TRect& Rect) {
  TvlSkinCustomControl::AdjustClientRect(Rect);
  GetSkinData();
  if (FIndex == -1 || !SkinLookAvailable()) {
    // Default look example: 150 by 150 with a border and a 20-pixel caption gives {1,1,149,149},
    // then {1,21,149,149}. A ribbon-style caption takes its height from the bottom instead.
    if (FBorderStyle != TvlSkinBorderStyle::bvNone) Rect = Shrunk(Rect, 1);
    if (FCaptionMode) {
      if (FRibbonStyle)
        Rect.Bottom -= FDefaultCaptionHeight;
      else
        Rect.Top += FDefaultCaptionHeight;
    }
    return;
  }
  // With a background picture, or a borderless captionless element at ResizeMode 1, the base
  // client rectangle is kept because the whole panel is texture.
  if (BGPictureIndex != -1 ||
      (FBorderStyle == TvlSkinBorderStyle::bvNone && !FCaptionMode && ResizeMode == 1))
    return;
  int w = Width(), h = Height();
  CalcSize(w, h);
  // Otherwise the client area is the element's client rectangle mapped to the current size by
  // CalcSize.
  Rect = NewClRect;
}

void TvlSkinPanel::PaintskinTo(TCanvas* C, int X, int Y) {
  // Renders the panel into an outside canvas at (X, Y) through an offscreen bitmap; WMEraseBkgnd
  // uses it to fill the erase DC.
  if (!C || Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  if (b.Empty()) return;
  if (FIndex == -1 || !SkinLookAvailable())
    CreateControlDefaultImage(&b);
  else
    CreateControlSkinImage(&b);
  C->Draw(X, Y, &b);
}

void TvlSkinPanel::PaintTexture(TBitmap* P, const TRect& Source, const TRect& Over) {
  TBitmap piece, texture;
  // Nothing is drawn when the source piece cannot be copied or the target is a null rectangle.
  // Otherwise the piece is stretched or tiled to Over's size.
  if (!CopyPiece(&piece, P, Source) || IsNullRect(Over)) return;
  if (StretchEffect)
    StretchOver(&texture, &piece, Over.Width(), Over.Height(), StretchType);
  else
    TileOver(&texture, &piece, Over.Width(), Over.Height());
  if (!texture.Empty()) Canvas()->Draw(Over.Left, Over.Top, &texture);
}

void TvlSkinPanel::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  int w = Width(), h = Height();
  CalcSize(w, h);
  const bool skinned = FIndex != -1 && SkinLookAvailable();
  // Transparency applies only with a skin element. The default look ignores FTransparentMode here.
  if (FTransparentMode && skinned) {
    PaintTransparent();
    return;
  }
  // Without FForceBackground, a stretching element falls back to the base paint.
  if (!skinned || (!FForceBackground && StretchEffect)) {
    TvlSkinCustomControl::Paint();
    return;
  }
  const TRect whole{0, 0, Width(), Height()};
  // A borderless, captionless element at ResizeMode 1 takes its client part from the skin picture,
  // offset by SkinRect, and spreads it over the whole panel.
  if (FBorderStyle == TvlSkinBorderStyle::bvNone && ResizeMode == 1 && !FCaptionMode && FForceBackground) {
    const TRect client{SkinRect.Left + ClRect.Left, SkinRect.Top + ClRect.Top, SkinRect.Left + ClRect.Right,
                       SkinRect.Top + ClRect.Bottom};
    PaintTexture(Picture, client, whole);
    return;
  }
  if (BGPictureIndex != -1) {
    TBitmap* p = vlSkinPicture(FSD, BGPictureIndex);
    const TRect source{0, 0, p->Width(), p->Height()};
    // Full stretch fills the panel with the skin's button face, then puts the picture only in the
    // mapped client rectangle. Other modes cover the whole panel.
    if (StretchEffect && StretchType == TvlStretchType::vlstFull) {
      Canvas()->Brush()->SetColor(FSD->SkinColors()->FcBtnFace);
      Canvas()->FillRect(whole);
      PaintTexture(p, source, NewClRect);
    } else {
      PaintTexture(p, source, whole);
    }
    return;
  }
  TvlSkinCustomControl::Paint();
}

void TvlSkinPanel::SetupCaptionFont(TCanvas* C) {
  ApplyElementFont(C->Font(), FSD, FontName, FontStyle, FontHeight, FontColor, FDefaultFont.get(), FUseSkinFont);
}

TSize TvlSkinPanel::CaptionImageSize() const {
  // The glyph comes before the image list; a 32-wide glyph with two frames gives a 16-wide image.
  if (!FGlyph->Empty()) return TSize{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  // The image list counts only with an index inside its range; otherwise the size is {0,0} and no
  // image is drawn.
  if (FCaptionImageList && FCaptionImageIndex >= 0 && FCaptionImageIndex < FCaptionImageList->Count())
    return TSize{FCaptionImageList->Width(), FCaptionImageList->Height()};
  return TSize{0, 0};
}

void TvlSkinPanel::DrawCaptionImage(TCanvas* C, int X, int Y) {
  if (!FGlyph->Empty()) {
    // The second frame is used only when the panel is disabled and the glyph has two frames.
    DrawGlyphFrame(C, X, Y, FGlyph.get(), FNumGlyphs, !Enabled() && FNumGlyphs == 2 ? 2 : 1);
    return;
  }
  // Past the glyph check a positive width can only come from the range-checked image list.
  if (CaptionImageSize().cx > 0) FCaptionImageList->Draw(C, X, Y, FCaptionImageIndex, Enabled());
}

// Paints the parent's background into an offscreen bitmap, draws the outline and caption over it
// in the skin's shadow colour, then copies the result in one Draw.
void TvlSkinPanel::PaintTransparent() {
  const int W = Width(), H = Height();
  TBitmap b;
  PrepareBitmap(&b, W, H);
  if (b.Empty()) return;
  TCanvas* c = b.Canvas();
  DrawParentBackground(this, c);
  const TColor shadow = FSD->SkinColors()->FcBtnShadow;
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(shadow);
  if (!FCaptionMode) {
    if (FBorderStyle != TvlSkinBorderStyle::bvNone) c->Rectangle(0, 0, W, H);
    DoPanelPaint(c);
    Canvas()->Draw(0, 0, &b);
    return;
  }
  SetupCaptionFont(c);
  const std::string caption = Caption();
  // An empty caption is measured as a space, so the caption strip keeps a text line's height.
  const int TH = CalcTextHeight(c, caption.empty() ? std::string(" ") : caption);
  int x = 5;
  // Recomputed here each paint; MouseUp hit-tests the caption with this rectangle.
  NewCaptionRect = TRect{5, 0, W, TH + 5};
  const int CH = NewCaptionRect.Height();
  if (FCheckedMode) {
    const TRect& check = FChecked ? CheckImageRect : UnCheckImageRect;
    DrawPieceTransparent(c, Picture, check, 5, CH / 2 - check.Height() / 2);
    // The caption text starts 10 pixels past the check image's width: 5 before it and 5 after it.
    x = check.Width() + 10;
  }
  const TSize image = CaptionImageSize();
  const int ix = x, iy = CH / 2 - image.cy / 2;
  if (image.cx > 0) x += image.cx + 2;
  const TRect TR{x, 0, W, TH + 5};
  // The caption takes the colour of the skin's plain labels.
  TColor textColor = FSD->SkinColors()->FcBtnText;
  if (auto* label = dynamic_cast<TvlDataSkinStdLabelControl*>(
          vlControlElement(FSD, vlFindControlElement(FSD, "stdlabel"))))
    textColor = label->FontColor;
  c->Font()->SetColor(textColor);
  DrawTextVCenter(c, caption, TR);
  const int TW = caption.empty() ? 0 : CalcTextWidth(c, caption);
  DrawCaptionImage(c, ix, iy);
  c->Pen()->SetColor(shadow);
  // The line through the caption starts 3 pixels after the text, or 12 when the roll-up arrow sits
  // there.
  int lineStart = TR.Left + TW + 3;
  if (FRollUpMode) {
    // Arrow direction 4 (down) while rolled up and 3 (up) otherwise, the same codes FArrowType
    // uses.
    DrawArrowGlyph(c, TRect{TR.Left + TW + 3, TR.Top, TR.Left + TW + 10, TR.Bottom}, textColor, FRollUpState ? 4 : 3);
    lineStart = TR.Left + TW + 12;
    c->Pen()->SetColor(shadow);
  }
  // All lines run at the caption strip's middle, e.g. y = 9 for a 13-pixel text (CH = 18). A
  // 4-pixel stub goes left of the text, then the right, bottom and left edges close the box back
  // up to that middle.
  c->MoveTo(lineStart, CH / 2);
  c->LineTo(W, CH / 2);
  c->MoveTo(0, CH / 2);
  c->LineTo(4, CH / 2);
  c->MoveTo(W - 1, CH / 2);
  c->LineTo(W - 1, H - 1);
  c->LineTo(0, H - 1);
  c->LineTo(0, CH / 2);
  DoPanelPaint(c);
  Canvas()->Draw(0, 0, &b);
}

void TvlSkinPanel::CreateControlSkinImage(TBitmap* B) {
  // Same borderless, captionless, ResizeMode 1 case as Paint, but without stretch, the client
  // piece is tiled over the whole image.
  if (FBorderStyle == TvlSkinBorderStyle::bvNone && ResizeMode == 1 && !FCaptionMode && !StretchEffect) {
    const TRect client{SkinRect.Left + ClRect.Left, SkinRect.Top + ClRect.Top, SkinRect.Left + ClRect.Right,
                       SkinRect.Top + ClRect.Bottom};
    TBitmap piece;
    if (CopyPiece(&piece, Picture, client)) TileOver(B, &piece, B->Width(), B->Height());
    return;
  }
  TvlSkinCustomControl::CreateControlSkinImage(B);
  // Transparent mode computes its own caption rectangle in PaintTransparent. Otherwise ResizeMode
  // below 1 uses the element's fixed rectangle and other modes map it to the current size.
  if (!FTransparentMode) {
    if (ResizeMode < 1)
      NewCaptionRect = CaptionRect;
    else
      MapSkinRect(CaptionRect, NewCaptionRect);
  }
  const std::string caption = Caption();
  // No caption, a null caption rectangle or an empty image draws nothing more.
  if (caption.empty() || IsNullRect(CaptionRect) || B->Empty()) return;
  DrawCaption(B->Canvas(), caption);
}

// The caption in NewCaptionRect: the check mark, the image beside the text as aligned, the
// roll-up arrow and the skin's frame behind the text.
void TvlSkinPanel::DrawCaption(TCanvas* c, const std::string& caption) {
  TRect R = NewCaptionRect;
  // Reserves 12 pixels on the right: the 10-pixel arrow drawn at R.Right plus a gap.
  if (FRollUpMode) R.Right -= 12;
  if (FCheckedMode) {
    const TRect& check = FChecked ? CheckImageRect : UnCheckImageRect;
    DrawPieceTransparent(c, Picture, check, R.Left, R.Top + R.Height() / 2 - check.Height() / 2);
    R.Left += check.Width() + 2;
  }
  SetupCaptionFont(c);
  const int TH = CalcTextHeight(c, caption), TW = CalcTextWidth(c, caption);
  const TSize image = CaptionImageSize();
  // The combined text and image width is used for alignment. Centering a 40-wide block in R
  // {10..110} gives TX = 10 + 50 - 20 = 40.
  const int CW = TW + (image.cx > 0 ? image.cx + FSpacing : 0);
  const int TY = R.Top + R.Height() / 2 - TH / 2;
  int TX = R.Left;
  if (Alignment == TAlignment::taRightJustify) TX = R.Right - CW;
  if (Alignment == TAlignment::taCenter) TX = R.Left + R.Width() / 2 - CW / 2;
  int ix = TX;
  const int iy = R.Top + R.Height() / 2 - image.cy / 2;
  if (image.cx > 0) {
    if (FImagePosition == TvlImagePosition::vlipLeft) {
      ix = R.Left + 2;
      TX = R.Left + image.cx + FSpacing + 2;
      if (Alignment == TAlignment::taRightJustify) TX = R.Right - TW;
      if (Alignment == TAlignment::taCenter) TX = R.Left + R.Width() / 2 - TW / 2;
      TX = std::max(TX, ix + image.cx + FSpacing);
    } else {
      TX += image.cx + FSpacing;
    }
  }
  if (FRollUpMode) {
    const TRect A{R.Right, R.Top, R.Right + 10, R.Bottom};
    TBitmap mark;
    if (!IsNullRect(MarkFrameRect) && CopyPiece(&mark, Picture, MarkFrameRect))
      c->StretchDraw(TRect{A.Left, A.Top, A.Left + mark.Width(), CaptionRect.Top + mark.Height()}, &mark);
    DrawArrowGlyph(c, A, FontColor, FRollUpState ? 4 : 3);
  }
  // The frame strip is drawn before the text and may move TX and ix onto its text area.
  if (!IsNullRect(FrameRect)) DrawCaptionFrame(c, TW, TX, ix);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetColor(FontColor);
  // TextRect clips the caption to R, which is already narrowed for the check mark and arrow.
  c->TextRect(R, TX, TY, caption);
  if (image.cx > 0) DrawCaptionImage(c, ix, iy);
}

// The skin's frame strip behind a caption TW wide; the text and image positions TX and IX move
// onto the frame's text area.
void TvlSkinPanel::DrawCaptionFrame(TCanvas* c, int TW, int& TX, int& ix) {
  // D is the frame's width outside its text area, so the strip is D + TW wide. A 40-wide frame
  // with a 20-wide text area and TW = 50 gives a 70-pixel strip.
  const int D = FrameRect.Width() - FrameTextRect.Width();
  TBitmap strip;
  ComposeSkinStrip(FrameLeftOffset, FrameRightOffset, &strip, Picture, FrameRect, D + TW, FrameRect.Height(), false);
  int sx = TX;
  switch (Alignment) {
    case TAlignment::taLeftJustify: TX += FrameTextRect.Left; break;
    case TAlignment::taRightJustify:
      // Right alignment moves the strip, text and image left by D, so the strip ends where the
      // text had ended.
      sx = TX - D;
      TX = TX - D + FrameTextRect.Left;
      ix -= D;
      break;
    case TAlignment::taCenter:
      // Centering puts the strip FrameTextRect.Left + 2 pixels left of the text and moves the text
      // 2 pixels left.
      sx = TX - FrameTextRect.Left - 2;
      ix -= FrameTextRect.Left;
      TX -= 2;
      break;
  }
  if (!strip.Empty()) c->Draw(sx, NewCaptionRect.Top, &strip);
}

void TvlSkinPanel::CreateControlDefaultImage(TBitmap* B) {
  TvlSkinCustomControl::CreateControlDefaultImage(B);
  const int W = B->Width(), H = B->Height();
  TCanvas* c = B->Canvas();
  const TRect R{0, 0, W, H};
  switch (FBorderStyle) {
    case TvlSkinBorderStyle::bvFrame: Frame3D(c, R, clBtnShadow, clBtnShadow); break;
    case TvlSkinBorderStyle::bvRaised: Frame3D(c, R, clBtnHighlight, clBtnShadow); break;
    case TvlSkinBorderStyle::bvLowered: Frame3D(c, R, clBtnShadow, clBtnHighlight); break;
    case TvlSkinBorderStyle::bvNone: break;
  }
  if (!FCaptionMode) return;
  const int DCH = FDefaultCaptionHeight;
  TRect CB;
  // With a raised, lowered or no border, the caption bar sits one pixel inside as a sunken outer
  // and raised inner frame. With bvFrame it is flush with the edges.
  if (FBorderStyle != TvlSkinBorderStyle::bvFrame) {
    CB = FRibbonStyle ? TRect{1, H - DCH - 1, W - 1, H - 1} : TRect{1, 1, W - 1, DCH};
    Frame3D(c, CB, clBtnShadow, clBtnHighlight);
    Frame3D(c, Shrunk(CB, 1), clBtnHighlight, clBtnShadow);
  } else {
    CB = FRibbonStyle ? TRect{0, H - DCH, W, H} : TRect{0, 0, W, DCH};
    Frame3D(c, CB, clBtnShadow, clBtnShadow);
    Frame3D(c, Shrunk(CB, 1), clBtnHighlight, clBtnFace);
  }
  // Moves inside the two bar frames. 20 pixels are then reserved for the check box and 10 for the
  // arrow.
  CB = Shrunk(CB, 2);
  if (FCheckedMode) CB.Left += 20;
  if (FRollUpMode) CB.Right -= 10;
  c->Font()->Assign(FDefaultFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  const std::string caption = Caption();
  // An empty caption measures 0 by 0, so only the image and check box affect the layout.
  const int TH = caption.empty() ? 0 : CalcTextHeight(c, caption), TW = caption.empty() ? 0 : CalcTextWidth(c, caption);
  const TSize image = CaptionImageSize();
  const int CW = TW + (image.cx > 0 ? image.cx + FSpacing : 0);
  const int TY = CB.Top + CB.Height() / 2 - TH / 2;
  int TX = CB.Left + 2;
  if (FDefaultAlignment == TAlignment::taRightJustify) TX = CB.Right - CW;
  if (FDefaultAlignment == TAlignment::taCenter) TX = CB.Left + 2 + CB.Width() / 2 - CW / 2;
  if (FCheckedMode) {
    // A 14-pixel box at x = 5, centred vertically (7 is half its height), filled with the window
    // colour.
    const int bx = 5, by = CB.Top + CB.Height() / 2 - 7;
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clWindow);
    c->FillRect(TRect{bx, by, bx + 14, by + 14});
    Frame3D(c, TRect{bx, by, bx + 14, by + 14}, clBtnShadow, clBtnShadow);
    if (FChecked) DrawCheckGlyph(c, bx + 3, by + 2, clBtnText);
  }
  const int ix = TX, iy = CB.Top + CB.Height() / 2 - image.cy / 2;
  if (image.cx > 0) TX += image.cx + FSpacing;
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetColor(FDefaultFont->Color());
  if (!caption.empty()) c->TextRect(CB, TX, TY, caption);
  if (image.cx > 0) DrawCaptionImage(c, ix, iy);
  if (FRollUpMode) DrawArrowGlyph(c, TRect{CB.Right, CB.Top, CB.Right + 10, CB.Bottom}, clBtnText, FRollUpState ? 4 : 3);
}

void TvlSkinPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only left releases in caption mode with roll-up or check mode do anything here. A hit toggles
  // both modes when both are on, and the base MouseUp still runs afterwards.
  if (Button == TMouseButton::mbLeft && FCaptionMode && (FRollUpMode || FCheckedMode)) {
    GetSkinData();
    const TPoint p{X, Y};
    // The skinned look hit-tests the caption rectangle from the last paint. The default look
    // hit-tests the top bar {1,1,Width-1,FDefaultCaptionHeight}.
    const bool hit = FIndex != -1 && SkinLookAvailable()
                         ? IsPointInRect(NewCaptionRect, p)
                         : IsPointInRect(TRect{1, 1, Width() - 1, FDefaultCaptionHeight}, p);
    if (hit) {
      if (FCheckedMode) SetChecked(!FChecked);
      if (FRollUpMode) SetRollUpState(!FRollUpState);
    }
  }
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- TvlSkinPaintPanel -------------------------------------------------------------------------

TvlSkinPaintPanel::TvlSkinPaintPanel(TComponent* AOwner) : TvlSkinPanel(AOwner) { FForceBackground = false; }

void TvlSkinPaintPanel::DoPanelPaint(TCanvas* Canvas) {
  // PaintTransparent calls this hook, so the event also draws into the offscreen bitmap there,
  // with the adjusted client rectangle.
  if (OnPanelPaint) OnPanelPaint(Canvas, GetSkinClientRect());
}

void TvlSkinPaintPanel::CreateControlDefaultImage(TBitmap* B) {
  TvlSkinPanel::CreateControlDefaultImage(B);
  // The event draws onto the finished image bitmap, so its output is copied to the screen with the
  // rest of the panel.
  if (OnPanelPaint) OnPanelPaint(B->Canvas(), GetSkinClientRect());
}

void TvlSkinPaintPanel::CreateControlSkinImage(TBitmap* B) {
  TvlSkinPanel::CreateControlSkinImage(B);
  if (OnPanelPaint) OnPanelPaint(B->Canvas(), GetSkinClientRect());
}

void TvlSkinPaintPanel::WMEraseBkgnd(TMessage& Message) {
  // Reports the background as erased. Nothing is drawn during WM_PAINT or without a DC; otherwise
  // the skin is painted into the erase DC.
  Message.Result = 1;
  if (FromWMPaint || !Message.WParam) return;
  TCanvas c;
  c.SetHandle(reinterpret_cast<HDC>(Message.WParam));
  PaintskinTo(&c, 0, 0);
  // Detaches the DC so the temporary canvas gives back a handle it does not own.
  c.SetHandle(nullptr);
}

// ---- TvlSkinGroupBox ---------------------------------------------------------------------------

TvlSkinGroupBox::TvlSkinGroupBox(TComponent* AOwner) : TvlSkinPanel(AOwner) {
  FSkinDataName = "groupbox";
  // Group boxes start with a caption shown.
  SetCaptionMode(true);
}

void TvlSkinGroupBox::GetSkinData() {
  // The panel's read runs first, so ClRect and CaptionRect hold the current element's values.
  // Nothing here sets FForceBackground back to true once it is cleared.
  TvlSkinPanel::GetSkinData();
  // A caption below the client part cannot sit in the top border strip.
  if (FIndex != -1 && ClRect.Bottom < CaptionRect.Top) FForceBackground = false;
}
