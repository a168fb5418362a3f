// The caption text object of a skinned form and its quick buttons.
//
// The caption object (object-relative):
//
//   0          quick buttons                 TR (text area)                      width
//   +--[q][q]-----+---------------------------------------------------------------+
//   |  20 x 20    | [plate]  Caption text with light / shadow / glow / reflection |
//   +-------------+---------------------------------------------------------------+
//
// Quick buttons sit at the left, image width + 8 apart; the text area starts after the room of
// every quick button. The background is the caption's normal or hover image (or a frame of its
// activation animation, or a morph between the two), composed with fixed ends taken from the
// frame's corner points.

#include <algorithm>

#include "lib/forms/VelmoraCaption.h"
#include "lib/drawing/vlEffects.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/data/vlSkinData.h"
#include "lib/controls/vlSkinHint.h"
#include "lib/data/vlSkinLookup.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/controls/Timers.h"
#include "platform/windowing/Window.h"

// ---- Quick buttons ------------------------------------------------------------------------------

TvlQuickButtonItem::TvlQuickButtonItem(TCollection* Collection) : TCollectionItem(Collection) {}

// Each setter stores the value and calls Changed(false) for this one item, which reaches the
// collection's Update below and so repaints the form's frame.
void TvlQuickButtonItem::SetImageIndex(int Value) {
  FImageIndex = Value;
  Changed(false);
}

void TvlQuickButtonItem::SetEnabled(bool Value) {
  FEnabled = Value;
  Changed(false);
}

void TvlQuickButtonItem::SetVisible(bool Value) {
  FVisible = Value;
  Changed(false);
}

// A source that is not a quick button goes to the base Assign. Otherwise ItemRect, Active, Down
// and OnClick stay as they were, and one Changed call follows all four copies.
void TvlQuickButtonItem::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TvlQuickButtonItem*>(Source);
  if (!other) {
    TCollectionItem::Assign(Source);
    return;
  }
  FImageIndex = other->FImageIndex;
  Hint = other->Hint;
  FEnabled = other->FEnabled;
  FVisible = other->FVisible;
  Changed(false);
}

TvlQuickButtonItems::TvlQuickButtonItems(TvlActiveSkinObject::THost* AVMR)
    : TCollection(CollectionItemClass<TvlQuickButtonItem>()), FVMR(AVMR) {}

// The static_cast holds because the constructor registers TvlQuickButtonItem as the item class, so
// the collection makes only that kind.
TvlQuickButtonItem* TvlQuickButtonItems::Items(int Index) const {
  return static_cast<TvlQuickButtonItem*>(TCollection::Items(Index));
}

TvlQuickButtonItem* TvlQuickButtonItems::Add() { return static_cast<TvlQuickButtonItem*>(TCollection::Add()); }

// The host's component is reported as the collection's owner.
TPersistent* TvlQuickButtonItems::GetOwner() const { return FVMR->HostComponent(); }

// No repaint happens while the host component has any component state set, or before the form has
// a window. RDW_FRAME takes in the non-client area, where the caption and its buttons are drawn.
void TvlQuickButtonItems::Update(TCollectionItem*) {
  if (!FVMR->HostComponent()->ComponentState().Empty() || !FVMR->Form()->HandleAllocated()) return;
  // The frame repaints from the queue: an item being added is not whole yet.
  RedrawWindow(FVMR->Form()->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE);
}

// ---- The caption object -------------------------------------------------------------------------

TvlSkinCaptionObject::TvlSkinCaptionObject(TvlActiveSkinObject::THost* AParent, TvlDataSkinCaption* AData)
    : TvlActiveSkinObject(AParent, AData) {
  // Without skin data every field keeps its class default: 14-pixel font height, centred text,
  // null rects, and FrameCount 0, so there is no animation.
  if (!AData) return;
  FontName = AData->FontName;
  FontStyle = AData->FontStyle;
  FontHeight = AData->FontHeight;
  FontColor = AData->FontColor;
  ActiveFontColor = AData->ActiveFontColor;
  Alignment = AData->Alignment;
  TextRct = AData->TextRct;
  Shadow = AData->Shadow;
  ShadowColor = AData->ShadowColor;
  ActiveShadowColor = AData->ActiveShadowColor;
  Light = AData->Light;
  LightColor = AData->LightColor;
  ActiveLightColor = AData->ActiveLightColor;
  FrameRect = AData->FrameRect;
  ActiveFrameRect = AData->ActiveFrameRect;
  FrameLeftOffset = AData->FrameLeftOffset;
  FrameRightOffset = AData->FrameRightOffset;
  FrameTextRect = AData->FrameTextRect;
  StretchEffect = AData->StretchEffect;
  AnimateSkinRect = AData->AnimateSkinRect;
  FrameCount = AData->FrameCount;
  AnimateInterval = AData->AnimateInterval;
  InActiveAnimation = AData->InActiveAnimation;
  FullFrame = AData->FullFrame;
  VistaGlowEffect = AData->VistaGlowEffect;
  VistaGlowInActiveEffect = AData->VistaGlowInActiveEffect;
  GlowEffect = AData->GlowEffect;
  GlowInActiveEffect = AData->GlowInActiveEffect;
  GlowSize = AData->GlowSize;
  GlowColor = AData->GlowColor;
  GlowActiveColor = AData->GlowActiveColor;
  GlowOffset = AData->GlowOffset;
  ReflectionEffect = AData->ReflectionEffect;
  ReflectionColor = AData->ReflectionColor;
  ReflectionActiveColor = AData->ReflectionActiveColor;
  ReflectionOffset = AData->ReflectionOffset;
}

// All four must hold. A null AnimateSkinRect or a FrameCount of 0 is enough to turn the frame
// animation off, and Draw then falls to its other branches.
bool TvlSkinCaptionObject::EnableAnimation() const {
  return SkinInUse() && SD->EnableSkinEffects && !IsNullRect(AnimateSkinRect) && FrameCount > 0;
}

bool TvlSkinCaptionObject::HasQuickButtons() const {
  // Count includes hidden items, so a collection of hidden items with an image list still counts
  // as having quick buttons.
  return Parent->QuickButtons()->Count() > 0 && Parent->QuickImageList();
}

// The text's right edge stays as far from the object's right as it is from the skin's right:
// SkinRect 200 wide, TextRct.Right 180 and an object 500 wide give Right 480. Two quick buttons
// with 16-pixel images move Left by 2 * (16 + 8) = 48, hidden items included. A plate frame then
// moves Left and Top into the frame's text slot, and pulls Right in by the frame's width past that
// slot.
TRect TvlSkinCaptionObject::TextArea() const {
  TRect tr = TextRct;
  if (!IsNullRect(TextRct)) {
    tr.Right = ObjectRect.Width() - (SkinRect.Width() - TextRct.Right);
    if (HasQuickButtons()) tr.Left += Parent->QuickButtons()->Count() * (Parent->QuickImageList()->Width() + 8);
  }
  if (!IsNullRect(FrameRect)) {
    tr.Left += FrameTextRect.Left;
    tr.Top += FrameTextRect.Top;
    tr.Right += FrameTextRect.Right - FrameRect.Width();
  }
  return tr;
}

// The charset comes from the skin's interface texts when the skin has them, and otherwise from the
// host's default caption font.
void TvlSkinCaptionObject::PrepareFont(TCanvas* C, TColor Color) const {
  TFont* f = C->Font();
  f->SetName(FontName);
  f->SetStyle(FontStyle);
  f->SetHeight(FontHeight);
  f->SetColor(Color);
  if (SD && SD->ResourceStrData())
    f->SetCharset(SD->ResourceStrData()->CharSet);
  else
    f->SetCharset(Parent->DefCaptionFont()->Charset());
}

// A caption paint handler that returns true takes over all drawing, plate and effects included.
// The text is cut with an ellipsis to the text area's width before it is measured.
void TvlSkinCaptionObject::DrawCaptionText(TCanvas* C, int OX, int OY, bool A) {
  if (Parent->RunOnCaptionPaint(C, ObjectRect, A)) return;
  std::string text = Parent->DefaultCaptionText();
  const TRect tr = TextArea();
  if (text.empty() || IsNullRect(TextRct)) return;
  FitTextWithEllipsisW(C, text, tr.Width());
  const int tw = CalcTextWidth(C, text), th = CalcTextHeight(C, text);
  const int y = tr.Top + tr.Height() / 2 - th / 2 + OY;
  // The text is centred by default: an area of 40..440 and text 100 wide give x = 40 + 200 - 50 =
  // 190. Left and right alignment apply only when the collection has no quick buttons at all.
  int x = tr.Left + tr.Width() / 2 - tw / 2;
  if (Parent->QuickButtons()->Count() == 0) {
    if (Alignment == TAlignment::taLeftJustify) x = tr.Left;
    if (Alignment == TAlignment::taRightJustify) x = tr.Right - tw;
  }
  // TextArea is object-relative, so the origin OX, OY places the text on the target canvas.
  x += OX;
  // A clear brush and a transparent background leave the caption image under the text visible.
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(C->Handle(), TRANSPARENT);
  // The plate behind the text.
  if (!IsNullRect(FrameRect) && ActivePicture) {
    const TRect src = A && !IsNullRect(ActiveFrameRect) ? ActiveFrameRect : FrameRect;
    const int offset = Parent->SkinData()->ButtonsOffset;
    // A full frame spans the object less ButtonsOffset at each side. Otherwise the plate grows
    // with the text: FrameRect 60 wide, FrameTextRect 40 wide and text 100 wide give 60 + 100 - 40
    // = 120.
    const int w = FullFrame ? ObjectRect.Width() - 2 * offset : FrameRect.Width() + tw - FrameTextRect.Width();
    if (w > 0) {
      TBitmap plate;
      ComposeSkinStrip(FrameLeftOffset, FrameRightOffset, &plate, ActivePicture, src, w, FrameRect.Height(), false);
      // Shifting by FrameTextRect.Left and Top puts the text inside the plate's text slot.
      const int px = FullFrame ? OX + offset : x - FrameTextRect.Left;
      if (!plate.Empty()) C->Draw(px, y - FrameTextRect.Top, &plate);
    }
  }
  const UINT flags = Parent->Form()->DrawTextBiDiModeFlags(DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // DT_CALCRECT only measures: place returns the rect the text takes when its top-left is X, Y,
  // and draws nothing.
  const auto place = [&](int X, int Y) {
    TRect r{X, Y, X, Y};
    DrawTextWide(C, text, r, flags | DT_CALCRECT);
    return r;
  };
  const TColor colour = C->Font()->Color();
  // Draws one offset copy in colour c and then puts the font colour back, so the main text keeps
  // the caption colour.
  const auto copy = [&](int dx, TColor c) {
    C->Font()->SetColor(c);
    TRect r = place(x + dx, y + dx);
    DrawTextWide(C, text, r, flags);
    C->Font()->SetColor(colour);
  };
  // Light goes one pixel up-left and shadow one pixel down-right. Both are drawn before the main
  // text, so it lies over them.
  if (Light) copy(-1, A ? ActiveLightColor : LightColor);
  if (Shadow) copy(1, A ? ActiveShadowColor : ShadowColor);
  TRect r = place(x, y);
  // Only one effect draws the main text. Reflection comes first, then the Vista glow, then the
  // plain glow, which needs the Vista glow off. An inactive caption gets a glow only with its
  // InActive flag, and a Vista glow without that flag leaves plain text.
  if (ReflectionEffect)
    DrawReflectionText(C, r, text, flags, ReflectionOffset, A ? ReflectionActiveColor : ReflectionColor);
  else if (VistaGlowEffect && (A || VistaGlowInActiveEffect))
    DrawVistaGlowText(C, r, text, flags, A ? GlowActiveColor : GlowColor);
  else if (!VistaGlowEffect && GlowEffect && (A || GlowInActiveEffect))
    DrawGlowText(C, r, text, flags, GlowOffset, A ? GlowActiveColor : GlowColor, GlowSize);
  else
    DrawTextWide(C, text, r, flags);
}

// The bitmap is always sized to the object, so a missing source or null Src still leaves a sized
// but undrawn bitmap; a zero width or height leaves it empty.
void TvlSkinCaptionObject::CaptionImage(TBitmap* B, TBitmap* P, const TRect& Src) {
  const int w = ObjectRect.Width(), h = ObjectRect.Height();
  B->SetPixelFormat(TPixelFormat::pf32bit);
  B->SetSize(std::max(0, w), std::max(0, h));
  if (B->Empty() || !P || IsNullRect(Src)) return;
  // The fixed end widths come from the skin's top corner points, measured from SkinRect's sides:
  // SkinRect.Left 10 and LTPoint.X 40 give l = 30. The same widths serve every Src, hover rects
  // and animation frames included.
  const int l = std::max(0, SD->LTPoint.X - SkinRect.Left), r = std::max(0, SkinRect.Right - SD->RTPoint.X);
  // Without fixed ends, the whole source rect goes onto the bitmap in one CopyRect.
  if (l == 0 && r == 0) {
    B->Canvas()->CopyRect(TRect{0, 0, w, h}, P->Canvas(), Src);
    return;
  }
  TBitmap strip;
  ComposeSkinStrip(l, r, &strip, P, Src, w, h, StretchEffect);
  if (!strip.Empty()) B->Canvas()->CopyRect(TRect{0, 0, w, h}, strip.Canvas(), TRect{0, 0, strip.Width(), strip.Height()});
}

// Hover takes the active picture's hover rect. The normal look takes the active picture only when
// SkinRectInAPicture is set.
void TvlSkinCaptionObject::StateImage(TBitmap* B, bool Hover) {
  if (Hover)
    CaptionImage(B, ActivePicture, ActiveSkinRect);
  else
    CaptionImage(B, SkinRectInAPicture ? ActivePicture : Picture, SkinRect);
  if (B->Empty()) return;
  PrepareFont(B->Canvas(), Hover ? ActiveFontColor : FontColor);
  // The text at the image's own origin.
  const TRect kept = ObjectRect;
  // DrawCaptionText and the caption paint handler read ObjectRect, so it is moved to the origin
  // while drawing and restored afterwards.
  ObjectRect = TRect{0, 0, kept.Width(), kept.Height()};
  DrawCaptionText(B->Canvas(), 0, 0, Hover);
  ObjectRect = kept;
}

// Frames are stacked downwards when the strip is taller than SkinRect, and otherwise side by side;
// CurrentFrame counts from 1. A strip 400 wide with 4 frames gives frames 100 wide, and frame 2
// covers Left + 100 to Left + 200.
TRect TvlSkinCaptionObject::AnimationFrameRect() const {
  const TRect& a = AnimateSkinRect;
  // n is at least 1, so the division never takes a zero FrameCount.
  const int k = CurrentFrame, n = std::max(1, FrameCount);
  if (a.Height() > SkinRect.Height()) {
    const int h = a.Height() / n;
    return TRect{a.Left, a.Top + h * (k - 1), a.Right, a.Top + h * k};
  }
  const int w = a.Width() / n;
  return TRect{a.Left + w * (k - 1), a.Top, a.Left + w * k, a.Bottom};
}

void TvlSkinCaptionObject::DrawInActiveEffect(TBitmap* B) {
  // The effect applies only to an inactive caption when the skin asks for automatic inactive
  // images. It reads B's pixels and draws the result back over B.
  if (!SD->AutoRenderingInActiveImage || Active || B->Empty()) return;
  std::unique_ptr<TvlEffectBmp> e = TvlEffectBmp::CreateFromhWnd(B->Handle());
  if (!e) return;
  vlApplyInActiveEffect(e.get(), SD->InActiveEffect);
  e->Draw(B->Canvas()->Handle(), 0, 0);
}

void TvlSkinCaptionObject::DrawBitmap(TCanvas* C, TBitmap* B) {
  if (!B->Empty()) C->Draw(ObjectRect.Left, ObjectRect.Top, B);
}

// Draw picks one of four ways: a frame of the activation animation, a cross-fade between the
// normal and hover images, text alone on the canvas, or the whole image of the current state.
void TvlSkinCaptionObject::Draw(TCanvas* Cnvs, bool) {
  if (!SkinInUse()) return;
  PrepareFont(Cnvs, Active ? ActiveFontColor : FontColor);
  // A CurrentFrame outside 1..FrameCount means no animation is running, as after the last step
  // taken by the animation timer.
  if (EnableAnimation() && CurrentFrame >= 1 && CurrentFrame <= FrameCount) {
    // The text keeps the look of the state being left until the last frame.
    TBitmap b;
    CaptionImage(&b, ActivePicture, AnimationFrameRect());
    if (!b.Empty()) {
      PrepareFont(b.Canvas(), Active ? FontColor : ActiveFontColor);
      const TRect kept = ObjectRect;
      ObjectRect = TRect{0, 0, kept.Width(), kept.Height()};
      DrawCaptionText(b.Canvas(), 0, 0, !Active);
      ObjectRect = kept;
    }
    DrawBitmap(Cnvs, &b);
  } else if (EnableMorphing() && ((FMorphStep > 0 && !Active) || (FMorphStep < kMorphSteps && Active))) {
    TBitmap normal, hover;
    StateImage(&normal, false);
    StateImage(&hover, true);
    if (!normal.Empty() && !hover.Empty()) {
      std::unique_ptr<TvlEffectBmp> from = TvlEffectBmp::CreateFromhWnd(normal.Handle());
      std::unique_ptr<TvlEffectBmp> to = TvlEffectBmp::CreateFromhWnd(hover.Handle());
      if (from && to) {
        TBitmap blended;
        blended.SetPixelFormat(TPixelFormat::pf32bit);
        blended.SetSize(normal.Width(), normal.Height());
        // MorphKf sets how far the blend has gone from the normal image towards the hover image.
        vlDrawMorph(blended.Canvas(), 0, 0, &normal, &hover, MorphKf(), MorphKind);
        DrawInActiveEffect(&blended);
        DrawBitmap(Cnvs, &blended);
      }
    }
  } else if (IsNullRect(ActiveSkinRect) || (!Active && !EnableMorphing() && !StretchEffect && !EnableAnimation())) {
    DrawCaptionText(Cnvs, ObjectRect.Left, ObjectRect.Top, Active);
  } else {
    // Otherwise the full image of the current state is drawn, with the inactive effect when it
    // applies.
    TBitmap b;
    StateImage(&b, Active);
    DrawInActiveEffect(&b);
    DrawBitmap(Cnvs, &b);
  }
  // Last, so that no caption image covers them.
  DrawQuickButtons(Cnvs);
}

// ---- Quick buttons on the caption ---------------------------------------------------------------

void TvlSkinCaptionObject::DrawQuickButtons(TCanvas* C) {
  // Lays out and draws every visible item from ObjectRect's left, iw + 8 apart; hidden items take
  // no room. TestQuickButtons hits against the rects stored in ItemRect here, so hit testing
  // follows the last paint.
  if (!HasQuickButtons()) return;
  TvlQuickButtonItems* items = Parent->QuickButtons();
  TCustomImageList* images = Parent->QuickImageList();
  const int iw = images->Width(), ih = images->Height();
  int left = ObjectRect.Left;
  // Each button is ih + 4 high, centred, then raised 2 pixels: an object 30 high with images 16
  // high gives top = Top + 15 - 8 - 2 = Top + 5.
  const int top = ObjectRect.Top + ObjectRect.Height() / 2 - ih / 2 - 2;
  // The button face comes from a skin control element by these names. Without a matching button
  // face, only the images are drawn.
  const int index = vlFindControlElement(SD, {"officequickbutton", "resizetoolbutton"});
  auto* face = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(SD, index));
  TBitmap* facePicture = face ? vlSkinPicture(SD, face->PictureIndex) : nullptr;
  for (int i = 0; i < items->Count(); ++i) {
    TvlQuickButtonItem* item = items->Items(i);
    if (!item->Visible()) continue;
    item->ItemRect = TRect{left, top, left + iw + 4, top + ih + 4};
    left += iw + 8;
    const TRect& r = item->ItemRect;
    // Only a hovered item gets a face. A pressed one uses DownSkinRect when the skin has it, and a
    // missing hover rect falls back to the normal rect.
    if (item->Active && facePicture) {
      const TRect active = IsNullRect(face->ActiveSkinRect) ? face->SkinRect : face->ActiveSkinRect;
      const TRect src = item->Down && !IsNullRect(face->DownSkinRect) ? face->DownSkinRect : active;
      TBitmap b;
      b.SetPixelFormat(TPixelFormat::pf32bit);
      b.SetSize(r.Width(), r.Height());
      ComposeStretchedSkinImage(&b, facePicture, src, face->ClRect, true);
      if (!b.Empty()) C->Draw(r.Left, r.Top, &b);
    }
    // The image sits centred in the rect, which is 4 pixels larger, so it is 2 pixels in on each
    // side. The item's Enabled is passed on to the image list.
    images->Draw(C, r.Left + r.Width() / 2 - iw / 2, r.Top + r.Height() / 2 - ih / 2, item->ImageIndex(),
                 item->Enabled());
  }
}

// Hover picks the first enabled, visible item whose ItemRect holds the point, and every item's
// Active then follows that choice.
void TvlSkinCaptionObject::TestQuickButtons(int X, int Y) {
  TvlQuickButtonItems* items = Parent->QuickButtons();
  if (items->Count() == 0) return;
  // The previous index is kept so that a change can be seen after the search.
  OldActiveQuickButton = ActiveQuickButton;
  ActiveQuickButton = -1;
  for (int i = 0; i < items->Count(); ++i) {
    TvlQuickButtonItem* item = items->Items(i);
    if (item->Enabled() && item->Visible() && item->ItemRect.Contains(TPoint{X, Y})) {
      ActiveQuickButton = i;
      break;
    }
  }
  bool flipped = false;
  for (int i = 0; i < items->Count(); ++i) {
    TvlQuickButtonItem* item = items->Items(i);
    const bool active = i == ActiveQuickButton;
    // flipped also catches Active flags that change while the index stays the same, as when
    // MouseLeave has already set both indices to -1.
    flipped = flipped || item->Active != active;
    item->Active = active;
  }
  TCustomForm* form = Parent->Form();
  // SendMessage repaints the frame at once, before any hint is shown.
  if ((ActiveQuickButton != OldActiveQuickButton || flipped) && form->HandleAllocated())
    SendMessage(form->Handle(), WM_NCPAINT, 0, 0);
  TvlSkinHint* hint = Parent->SkinHint();
  // A hint shows only on moving onto a different button, and only when that button's hint text is
  // not empty.
  if (ActiveQuickButton != OldActiveQuickButton && ActiveQuickButton != -1 && hint && Parent->ShowsQuickButtonHints()) {
    const std::string& text = items->Items(ActiveQuickButton)->Hint;
    if (!text.empty()) hint->ActivateHint2(text);
  }
  // The hint goes away when a button lost its hover and no button took it.
  if (flipped && ActiveQuickButton == -1 && Parent->ShowsQuickButtonHints() && hint) hint->HideHint();
}

void TvlSkinCaptionObject::MouseEnter() {
  FMouseIn = true;
  Parent->FireObjectMouseEnter(IDName);
}

void TvlSkinCaptionObject::MouseLeave() {
  FMouseIn = false;
  // The leave handler may destroy this object, so alive is checked before anything else is
  // touched.
  TWeak<TvlActiveSkinObject> alive(this);
  Parent->FireObjectMouseLeave(IDName);
  if (!alive || !HasQuickButtons()) return;
  // Both indices go to -1 first, so any hover still set is seen through flipped alone, which
  // repaints the frame and may hide the hint.
  ActiveQuickButton = OldActiveQuickButton = -1;
  TestQuickButtons(-1, -1);
}

void TvlSkinCaptionObject::MouseMove(int X, int Y) {
  TWeak<TvlActiveSkinObject> alive(this);
  // The base handling runs first and may free this object, so the quick buttons are tested only
  // while alive holds.
  TvlActiveSkinObject::MouseMove(X, Y);
  if (alive && HasQuickButtons()) TestQuickButtons(X, Y);
}

void TvlSkinCaptionObject::MouseDown(int X, int Y, TMouseButton Button) {
  TWeak<TvlActiveSkinObject> alive(this);
  TvlActiveSkinObject::MouseDown(X, Y, Button);
  if (!alive || !HasQuickButtons()) return;
  TestQuickButtons(X, Y);
  // Pressing a button marks it Down and takes the hover from every other item. Any press on the
  // caption hides the quick button hint when such hints are shown.
  if (ActiveQuickButton != -1) {
    TvlQuickButtonItems* items = Parent->QuickButtons();
    for (int i = 0; i < items->Count(); ++i) {
      TvlQuickButtonItem* item = items->Items(i);
      item->Down = i == ActiveQuickButton;
      if (!item->Down) item->Active = false;
    }
    if (Parent->Form()->HandleAllocated()) SendMessage(Parent->Form()->Handle(), WM_NCPAINT, 0, 0);
  }
  if (Parent->ShowsQuickButtonHints() && Parent->SkinHint()) Parent->SkinHint()->HideHint();
}

void TvlSkinCaptionObject::MouseUp(int X, int Y, TMouseButton Button) {
  TWeak<TvlActiveSkinObject> alive(this);
  // Raised whether or not the pointer is inside.
  Parent->FireObjectMouseUp(IDName, X, Y, ObjectRect, Button);
  if (!alive || !HasQuickButtons()) return;
  // On release over an enabled, visible button, all items lose Down, the frame repaints, and the
  // OnClick of the button under the pointer runs with this object as Sender.
  TestQuickButtons(X, Y);
  if (ActiveQuickButton == -1) return;
  TvlQuickButtonItems* items = Parent->QuickButtons();
  for (int i = 0; i < items->Count(); ++i) items->Items(i)->Down = false;
  if (Parent->Form()->HandleAllocated()) SendMessage(Parent->Form()->Handle(), WM_NCPAINT, 0, 0);
  // The synchronous repaint can run code that frees this object, hence the second check.
  if (!alive) return;
  TvlQuickButtonItem* item = items->Items(ActiveQuickButton);
  if (item->OnClick) item->OnClick(this);
}
