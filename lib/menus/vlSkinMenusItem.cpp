// The rows of an open popup level: hover state, hover effects and drawing, in the skin's
// menu-item look or the built-in one; the menu glyphs and the close-message test.
//
// A skinned row (W wide, the height of the description's SkinRect):
//
//   0  ImageRct         TextRct.Left                       T.Right-16   T.Right   W
//   +--[image]----------+ caption ............ shortcut ----+ arrow ----+--------+
//
// T is TextRct with its right edge moved by the row's growth over the description's SkinRect;
// the ends ItemLO and ItemRO of the background strip keep their size.

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/drawing/vlEffects.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/data/vlSkinLookup.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Timers.h"

namespace {

// The built-in hover and pressed looks.
constexpr TColor kHoverFill = static_cast<TColor>(RGB(182, 189, 210));
// The submenu wait and the morph step of a row.
constexpr UINT kMorphInterval = 20;
// With five steps FMorphKf runs 0, 0.2, 0.4, 0.6, 0.8, 1.0, so a full change from the normal look
// to the hover look takes five morph ticks.
constexpr int kMorphSteps = 5;

using vlskinctrls_detail::PrepareBitmap;

// Text drawn straight on the context leaves the background as it is. (The canvas selects its
// brush only for its own drawing, so the mode is set on the context too.)
void ClearTextBackground(TCanvas* C) {
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(C->Handle(), TRANSPARENT);
}

// Leaves the brush solid, so text drawn after a Fill needs ClearTextBackground again (see the
// header branch of DefaultDraw).
void Fill(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

// The caption of a header row without its framing dashes.
std::string HeaderText(const std::string& Caption) {
  // Drops the first and last character, e.g. "-Tools-" gives "Tools"; a caption shorter than two
  // characters gives an empty string.
  return Caption.size() >= 2 ? Caption.substr(1, Caption.size() - 2) : std::string();
}

// The glyphs of the items the form skinner names at run time (system and tray menus).
struct NamedGlyph {
  const char* Name;
  void (*Draw)(TCanvas*, int, int, TColor);
};
// DrawNamedGlyph compares the item's Name with each entry in order and draws the first match; the
// close and restore glyphs each serve two names.
constexpr std::array<NamedGlyph, 8> kNamedGlyphs{{{"VMR_CLOSE", DrawCloseGlyph},
                                                  {"TRAY_VMR_CLOSE", DrawCloseGlyph},
                                                  {"VMR_MINITEM", DrawMinimizeGlyph},
                                                  {"VMR_MAXITEM", DrawMaximizeGlyph},
                                                  {"VMR_RESTORE", DrawRestoreGlyph},
                                                  {"TRAY_VMR_RESTORE", DrawRestoreGlyph},
                                                  {"VMR_ROLLUP", DrawRollUpGlyph},
                                                  {"VMR_MINTOTRAY", DrawTrayGlyph}}};

}  // namespace

// ---- Glyphs and the close-message test ----------------------------------------------------------

void DrawMenuCheckGlyph(TCanvas* Canvas, int X, int Y, TColor Color) {
  Canvas->Pen()->SetColor(Color);
  Canvas->Pen()->SetWidth(1);
  // Three polylines, each one pixel higher than the last, make a tick three pixels thick; at X=0,
  // Y=0 the first runs (0,5), (2,7), (7,2).
  for (int i = 0; i < 3; ++i) Canvas->Polyline({{X, Y + 5 - i}, {X + 2, Y + 7 - i}, {X + 7, Y + 2 - i}});
}

void DrawMenuArrowGlyph(TCanvas* Canvas, int X, int Y, TColor Color) {
  Canvas->Pen()->SetColor(Color);
  Canvas->Pen()->SetWidth(1);
  // Column i runs from Y+i down to Y+7-i, so the columns shrink from 7 pixels to 1 and form a
  // triangle four pixels wide pointing right.
  for (int i = 0; i < 4; ++i) {
    Canvas->MoveTo(X + i, Y + i);
    Canvas->LineTo(X + i, Y + 7 - i);
  }
}

void DrawMenuRadioGlyph(TCanvas* Canvas, int X, int Y, TColor Color) {
  Canvas->Pen()->SetColor(Color);
  Canvas->Pen()->SetWidth(1);
  Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->Brush()->SetColor(Color);
  // Pen and brush share the colour, so the 6 by 6 circle is filled solid.
  Canvas->Ellipse(X, Y, X + 6, Y + 6);
}

// True for moves, sizes, activation and focus changes, cancel-mode, mouse activation and any
// button press in the client or non-client area, and for parent notifications; every other message
// gives false.
bool IsMenuCloseMessage(UINT Msg) {
  switch (Msg) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_MOUSEACTIVATE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_PARENTNOTIFY: return true;
    default: return false;
  }
}

// ---- A row --------------------------------------------------------------------------------------

TvlSkinMenuItem::TvlSkinMenuItem(TvlSkinPopupWindow* AParent, TMenuItem* AMenuItem, TvlDataSkinMenuItem* AData)
    : Parent(AParent), MI(AData), FMenuItem(AMenuItem) {
  // The level hands a description over only when its picture exists.
  if (MI) ActivePicture = vlSkinPicture(AParent->SD, MI->ActivePictureIndex);
  // Without the picture MI is cleared, so Draw, EnableMorphing and EnableAnimation all take their
  // built-in or effect-free paths; CreateItemImage and the other MI readers are reached only
  // through Draw with MI set.
  if (!ActivePicture) MI = nullptr;
}

bool TvlSkinMenuItem::IsSeparator() const {
  TMenuItem* m = MenuItem();
  return m && m->Caption() == cLineCaption;
}

bool TvlSkinMenuItem::IsHeader() const {
  TMenuItem* m = MenuItem();
  // Only a disabled row counts as a header; an enabled "-Tools-" is drawn as an ordinary caption.
  if (!m || m->Enabled()) return false;
  const std::string& c = m->Caption();
  return !c.empty() && c.front() == '-' && c.back() == '-' && c != cLineCaption;
}

bool TvlSkinMenuItem::Selectable() const {
  TMenuItem* m = MenuItem();
  // Disabled rows, headers among them, and separators are skipped by hover and by the arrow keys.
  return m && m->Enabled() && !IsSeparator();
}

bool TvlSkinMenuItem::EnableMorphing() const {
  TvlSkinData* sd = Parent->SD;
  // Morphing needs the row's own flag plus a non-empty skin with effects switched on.
  return MI && MI->Morphing && sd && !sd->Empty && sd->EnableSkinEffects;
}

bool TvlSkinMenuItem::EnableAnimation() const {
  TvlSkinData* sd = Parent->SD;
  // Animation needs a frame strip (non-null AnimateSkinRect) with at least one frame, and the same
  // skin conditions as morphing.
  return MI && !IsNullRect(MI->AnimateSkinRect) && MI->FrameCount > 0 && sd && !sd->Empty && sd->EnableSkinEffects;
}

bool TvlSkinMenuItem::CanMorphing() {
  // A row scrolled out of view drops its hover and pressed state and restarts from step 0, so it
  // no longer keeps the morph timer running and shows the normal look when scrolled back in.
  if (!FVisible) {
    if (FMorphStep != 0) {
      Active = Down = false;
      FMorphStep = 0;
      FMorphKf = 0;
    }
    return false;
  }
  const bool on = Active || Down;
  // True while a lit row can still climb toward kMorphSteps or an unlit row can still fall toward
  // 0; a lit row at step 5 gives false, which lets MorphTimerProc stop the timer.
  return (on && FMorphStep < kMorphSteps) || (!on && FMorphStep > 0);
}

void TvlSkinMenuItem::DoMorphing() {
  // Whole steps, so the climb and the fall take the same number of ticks.
  FMorphStep = std::clamp(FMorphStep + ((Active || Down) ? 1 : -1), 0, kMorphSteps);
  // The blend weight handed to vlDrawMorph, e.g. step 3 gives 0.6.
  FMorphKf = static_cast<double>(FMorphStep) / kMorphSteps;
  Parent->DrawItemNow(this);
}

void TvlSkinMenuItem::RedrawItem() {
  if (EnableAnimation()) {
    // An AnimateInterval of zero or below becomes 1 ms.
    Parent->MorphTimer->SetInterval(static_cast<UINT>(std::max(1, MI->AnimateInterval)));
    // A hovered row, or any row whose description animates while inactive, lets the timer step the
    // frames; otherwise the row jumps to frame 0, which Draw shows as the plain image.
    if (MI->InActiveAnimation || Active) {
      Parent->MorphTimer->SetEnabled(true);
      return;
    }
    CurrentFrame = 0;
    Parent->DrawItemNow(this);
  } else if (EnableMorphing()) {
    Parent->MorphTimer->SetInterval(kMorphInterval);
    // MorphTimerProc steps every morphing row of the level on each tick until none can move.
    Parent->MorphTimer->SetEnabled(true);
  } else {
    Parent->DrawItemNow(this);
  }
}

void TvlSkinMenuItem::MouseEnter(bool Kb) {
  Active = true;
  // The hover animation starts again from its first frame.
  if (EnableAnimation()) CurrentFrame = 0;
  // A sibling still shown pressed (its submenu was open) loses the pressed look when the pointer
  // or keyboard moves to this row.
  for (const auto& other : Parent->ItemList) {
    if (other.get() == this || !other->Down) continue;
    other->Down = false;
    other->RedrawItem();
  }
  TvlSkinMenu* chain = Parent->ParentMenu();
  // The level's hint is written only when it differs.
  if (TMenuItem* m = MenuItem(); m && Parent->Hint != m->Hint()) Parent->Hint = m->Hint();
  // A row still waiting from the keyboard highlight is only repainted on a pointer entry; the
  // chain is not asked to activate it.
  if (WaitCommand && !Kb) {
    RedrawItem();
  } else if (!Down) {
    RedrawItem();
    if (chain) chain->ActivateItem(Parent, this, Kb, false);
  } else if (chain) {
    // The row's submenu is open: a deeper chain below it folds back to that submenu.
    const int below = chain->IndexOfPopup(Parent) + 1;
    // Two or more levels below this one mean the row's submenu has submenus of its own; e.g.
    // levels 0 to 3 with this row on level 1 give below 2, and level 2 collapses level 3.
    if (chain->LevelCount() - below >= 2) chain->Level(below)->CollapseLevel();
  }
}

void TvlSkinMenuItem::MouseLeave() {
  Active = false;
  // One past the last frame: with inactive animation the timer then counts down, replaying the
  // frames backward to 0; otherwise RedrawItem resets it to 0 at once.
  if (EnableAnimation()) CurrentFrame = MI->FrameCount + 1;
  WaitCommand = false;
  if (!Down) RedrawItem();
  // If the chain's submenu wait was for this row, its timer is stopped and the waiting row
  // cleared.
  if (TvlSkinMenu* chain = Parent->ParentMenu(); chain && chain->WItem == this) {
    chain->WaitTimer->SetEnabled(false);
    chain->WItem = nullptr;
  }
}

void TvlSkinMenuItem::MouseDown(int, int) {
  WaitCommand = false;
  TMenuItem* m = MenuItem();
  // An already pressed, missing or disabled item ignores the press.
  if (Down || !m || !m->Enabled()) return;
  if (TvlSkinMenu* chain = Parent->ParentMenu()) chain->ActivateItem(Parent, this, false, true);
}

// ---- Drawing ------------------------------------------------------------------------------------

UINT TvlSkinMenuItem::BiDi(UINT Flags) const {
  TvlSkinMenu* chain = Parent->ParentMenu();
  TCustomForm* form = chain ? chain->Form() : nullptr;
  // Without a chain or form the flags are used unchanged.
  return form ? form->DrawTextBiDiModeFlags(Flags) : Flags;
}

void TvlSkinMenuItem::ApplyFont(TFont* F, bool SkinFont) const {
  // The row's description goes to the chain only for the skin font; with a null description the
  // chain chooses the font alone.
  if (TvlSkinMenu* chain = Parent->ParentMenu()) chain->ApplyItemFont(F, SkinFont ? MI : nullptr);
}

TSize TvlSkinMenuItem::ImageSize() const {
  TMenuItem* m = MenuItem();
  if (!m) return {0, 0};
  TCustomImageList* il = Parent->ImgL;
  // An image-list entry wins over the item's bitmap; an index outside the list falls through to
  // the bitmap.
  if (il && m->ImageIndex() >= 0 && m->ImageIndex() < il->Count()) return {il->Width(), il->Height()};
  if (m->HasBitmap() && !m->Bitmap()->Empty()) return {m->Bitmap()->Width(), m->Bitmap()->Height()};
  return {0, 0};
}

void TvlSkinMenuItem::DrawImage(TCanvas* C, int X, int Y) {
  TMenuItem* m = MenuItem();
  TCustomImageList* il = Parent->ImgL;
  // Same order as ImageSize; the item's enabled state is passed to the image list's Draw.
  if (il && m->ImageIndex() >= 0 && m->ImageIndex() < il->Count())
    il->Draw(C, X, Y, m->ImageIndex(), m->Enabled());
  else
    C->Draw(X, Y, m->Bitmap());
}

bool TvlSkinMenuItem::DrawNamedGlyph(TCanvas* C, TPoint P, TColor Color) {
  TMenuItem* m = MenuItem();
  for (const NamedGlyph& g : kNamedGlyphs)
    if (m->Name() == g.Name) {
      g.Draw(C, P.X, P.Y, Color);
      return true;
    }
  return false;
}

TRect TvlSkinMenuItem::GetAnimationFrameRect() const {
  const TRect& a = MI->AnimateSkinRect;
  // Frames are numbered from 1; n is at least 1 so the division below never divides by zero.
  const int k = CurrentFrame, n = std::max(1, MI->FrameCount);
  // A strip taller than a row holds the frames stacked: with rows 20 high, AnimateSkinRect
  // 0,0,100,60 and 3 frames, frame 2 is rows 20 to 40; otherwise side by side, e.g. 300 wide with
  // 3 frames gives frame 2 at x 100 to 200.
  if (RectHeight(MI->SkinRect) < RectHeight(a)) {
    const int h = RectHeight(a) / n;
    return TRect{a.Left, a.Top + h * (k - 1), a.Right, a.Top + h * k};
  }
  const int w = RectWidth(a) / n;
  return TRect{a.Left + w * (k - 1), a.Top, a.Left + w * k, a.Bottom};
}

void TvlSkinMenuItem::DrawSkinGlyph(TCanvas* C, const TRect& R, const TRect& Normal, const TRect& Hot, bool Sel) {
  // The hot image is used only when the row is selected and the skin has one.
  const TRect src = Sel && !IsNullRect(Hot) ? Hot : Normal;
  if (IsNullRect(src)) return;
  TBitmap glyph;
  PrepareBitmap(&glyph, RectWidth(src), RectHeight(src));
  if (glyph.Empty()) return;
  glyph.Canvas()->CopyRect(TRect{0, 0, glyph.Width(), glyph.Height()}, ActivePicture->Canvas(), src);
  glyph.SetTransparent(true);
  // Centred in R, but never starting left of or above R when the glyph is larger than R.
  const int x = std::max(R.Left, R.Left + (RectWidth(R) - glyph.Width()) / 2);
  const int y = std::max(R.Top, R.Top + (RectHeight(R) - glyph.Height()) / 2);
  C->Draw(x, y, &glyph);
}

void TvlSkinMenuItem::DrawHeaderItem(TCanvas* C, const TRect& R, const std::string& Text) {
  TvlSkinData* sd = Parent->SD;
  // Headers need the skin frame and skin data; without them nothing is drawn over the background.
  if (!Parent->PW || !sd) return;
  const int index = vlFindControlElement(sd, {"menuheader", "label"});
  auto* label = dynamic_cast<TvlDataSkinLabelControl*>(vlControlElement(sd, index));
  TBitmap* picture = label ? vlSkinPicture(sd, label->PictureIndex) : nullptr;
  if (!picture) return;
  TBitmap strip;
  const TRect& s = label->SkinRect;
  // A strip as wide as the row and as high as the label, keeping the label's ends left of
  // LTPoint.X and right of RTPoint.X at their size.
  ComposeSkinStrip(label->LTPoint.X, RectWidth(s) - label->RTPoint.X, &strip, picture, s, RectWidth(R),
                   RectHeight(s), label->StretchEffect);
  if (strip.Empty()) return;
  TCanvas* sc = strip.Canvas();
  sc->Font()->SetName(label->FontName);
  sc->Font()->SetHeight(label->FontHeight);
  sc->Font()->SetStyle(label->FontStyle);
  sc->Font()->SetColor(label->FontColor);
  sc->Font()->SetCharset(C->Font()->Charset());
  ClearTextBackground(sc);
  // The label's client rect with its right edge moved by the strip's growth: skin width 100,
  // ClRect.Right 90 and a strip 250 wide give a right edge of 240.
  TRect t{label->ClRect.Left, label->ClRect.Top, strip.Width() + label->ClRect.Right - RectWidth(s), strip.Height()};
  DrawTextWide(sc, HeaderText(Text), t, BiDi(DT_CENTER | DT_VCENTER));
  C->Draw(R.Left, R.Top + (RectHeight(R) - strip.Height()) / 2, &strip);
}

void TvlSkinMenuItem::DrawCaptionLine(TCanvas* C, const TRect& Area, int Left, int Right) {
  TMenuItem* m = MenuItem();
  // The caption from Left, centred vertically in Area; the shortcut ends at Right.
  TRect cap{Left, 0, Right, 0};
  // DT_CALCRECT only measures: it sets the rect to the text's size from Left, which gives the
  // height for centring.
  DrawTextWide(C, m->Caption(), cap, DT_CALCRECT);
  const int h = RectHeight(cap);
  cap.Top = Area.Top + (RectHeight(Area) - h) / 2;
  cap.Bottom = cap.Top + h;
  // Two pixels of slack so the measured text is not clipped when drawn.
  cap.Right += 2;
  DrawTextWide(C, m->Caption(), cap, BiDi(DT_CENTER | DT_VCENTER));
  if (m->ShortCut() == scNone) return;
  const std::string text = ShortCutToText(m->ShortCut());
  // The shortcut is right-aligned so it ends at Right, on the caption's line.
  TRect r{Right - CalcTextWidth(C, text), cap.Top, Right, cap.Bottom};
  DrawTextWide(C, text, r, BiDi(DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX));
}

void TvlSkinMenuItem::CreateItemImage(TBitmap* B, bool Sel, const TRect& FrameRect) {
  TMenuItem* m = MenuItem();
  const int w = RectWidth(ObjectRect);
  PaintItemBackground(B, Sel, FrameRect);
  if (B->Empty() || !m) return;
  TCanvas* c = B->Canvas();
  // 3. Glyph column and text area.
  int g = Parent->ImgL ? Parent->GlyphWidth : 16;
  if (!IsNullRect(MI->ImageRct)) g = 0;
  TRect t = MI->TextRct;
  // The text area grows with the row: SkinRect 120 wide, TextRct.Right 110 and a row 200 wide give
  // t.Right 190.
  t.Right = w + MI->TextRct.Right - RectWidth(MI->SkinRect);
  // 4. Font.
  TvlSkinMenu* chain = Parent->ParentMenu();
  // With no chain the skin font is used.
  ApplyFont(c->Font(), !chain || chain->FUseSkinFont);
  TColor color = Sel ? MI->ActiveFontColor : (m->Enabled() ? MI->FontColor : MI->UnEnabledFontColor);
  c->Font()->SetColor(color);
  ClearTextBackground(c);
  // 5. The application draws the row itself.
  if (m->OnDrawItem) {
    // The handler gets the painted background, font and colour and the text area, and draws
    // everything else itself.
    m->OnDrawItem(this, c, t, Sel);
    return;
  }
  // 6. Headers.
  if (IsHeader()) {
    // A header covers the full row rather than the text area.
    DrawHeaderItem(c, TRect{0, 0, w, B->Height()}, m->Caption());
    return;
  }
  // 7. Caption, 8. shortcut, 9. submenu arrow.
  DrawCaptionLine(c, t, t.Left + g, t.Right - 16);
  const int midY = t.Top + RectHeight(t) / 2;
  if (m->Count() > 0) {
    if (IsNullRect(MI->ArrowImageRect))
      DrawMenuArrowGlyph(c, t.Right - 7, midY - 4, color);
    else
      DrawSkinGlyph(c, TRect{t.Right - RectWidth(MI->ArrowImageRect) - 5, t.Top, t.Right, t.Bottom},
                    MI->ArrowImageRect, MI->ActiveArrowImageRect, Sel);
  }
  // 10. Glyph colour.
  if (MI->UseImageColor) color = Sel ? MI->ActiveImageColor : MI->ImageColor;
  // Drawn last, over the caption's area left of the text.
  DrawItemMark(c, t, color, Sel);
}

// Steps 1 and 2 of CreateItemImage: the row's background into B, RectWidth(ObjectRect) wide.
void TvlSkinMenuItem::PaintItemBackground(TBitmap* B, bool Sel, const TRect& FrameRect) {
  const int w = RectWidth(ObjectRect);
  // 1. Source and stretch; an empty hover image falls back to the normal one.
  TRect src = Sel && !IsNullRect(MI->ActiveSkinRect) ? MI->ActiveSkinRect : MI->SkinRect;
  bool stretch = Sel ? MI->StretchEffect : MI->InActiveStretchEffect;
  if (!IsNullRect(FrameRect)) {
    src = FrameRect;
    // Frame images of the animation stretch even unselected when only the hover look is set to
    // stretch.
    if (!Sel && !MI->InActiveStretchEffect && MI->StretchEffect) stretch = true;
  }
  // 2. Background.
  if (!Sel && MI->InActiveTransparent && Parent->FPaintBuffer && !Parent->FPaintBuffer->Empty()) {
    PrepareBitmap(B, w, RectHeight(ObjectRect));
    if (!B->Empty())
      B->Canvas()->CopyRect(TRect{0, 0, w, B->Height()}, Parent->FPaintBuffer->Canvas(), ObjectRect);
  } else {
    // The ends ItemLO and ItemRO keep their size; only the middle is stretched or tiled as stretch
    // says.
    ComposeSkinStrip(MI->ItemLO, MI->ItemRO, B, ActivePicture, src, w, RectHeight(src), stretch);
  }
}

// The item's image at X, Y, framed in Color when the item is ticked.
void TvlSkinMenuItem::DrawImageFramedWhenTicked(TCanvas* c, int x, int y, TSize image, TColor color) {
  // A one-pixel outline just outside the image; the clear brush keeps the image area untouched.
  if (MenuItem()->Checked()) {
    c->Pen()->SetColor(color);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Rectangle(x - 1, y - 1, x + image.cx + 1, y + image.cy + 1);
  }
  DrawImage(c, x, y);
}

// Steps 11 and 12 of CreateItemImage: left of the text area T, the item's image (framed when
// ticked) or else its named glyph, or the radio or check mark of a ticked item.
void TvlSkinMenuItem::DrawItemMark(TCanvas* c, const TRect& t, TColor color, bool Sel) {
  TMenuItem* m = MenuItem();
  const int midY = t.Top + RectHeight(t) / 2;
  // 11. Image, framed when ticked.
  const TSize image = ImageSize();
  const bool imageRect = !IsNullRect(MI->ImageRct);
  if (image.cx > 0 && image.cy > 0) {
    const TRect& ir = MI->ImageRct;
    // Centred in ImageRct when the skin has one, else 2 pixels into the text area and centred
    // vertically.
    const int x = imageRect ? ir.Left + (RectWidth(ir) - image.cx) / 2 : t.Left + 2;
    const int y = imageRect ? ir.Top + (RectHeight(ir) - image.cy) / 2 : t.Top + (RectHeight(t) - image.cy) / 2;
    DrawImageFramedWhenTicked(c, x, y, image, color);
    return;
  }
  // 12. Glyphs.
  const TRect& ir = MI->ImageRct;
  // Glyphs are about 8 by 8, so 4 is subtracted to centre them on the point.
  const TPoint p = imageRect ? TPoint{ir.Left + RectWidth(ir) / 2 - 4, ir.Top + RectHeight(ir) / 2 - 4}
                             : TPoint{t.Left + 2, midY - 4};
  // A named glyph is drawn whether or not the item is ticked; an unticked row without a named
  // glyph gets no mark.
  if (DrawNamedGlyph(c, p, color) || !m->Checked()) return;
  // Without ImageRct the skin glyph is centred in a 14-pixel column at the start of the
  // description's text rect.
  const TRect glyphRect = imageRect ? ir : TRect{MI->TextRct.Left + 2, MI->TextRct.Top, MI->TextRct.Left + 16,
                                                 MI->TextRct.Bottom};
  if (m->RadioItem()) {
    if (IsNullRect(MI->RadioImageRect))
      DrawMenuRadioGlyph(c, p.X, p.Y + 1, color);
    else
      DrawSkinGlyph(c, glyphRect, MI->RadioImageRect, MI->ActiveRadioImageRect, Sel);
  } else if (IsNullRect(MI->CheckImageRect)) {
    DrawMenuCheckGlyph(c, p.X, p.Y, color);
  } else {
    DrawSkinGlyph(c, glyphRect, MI->CheckImageRect, MI->ActiveCheckImageRect, Sel);
  }
}

void TvlSkinMenuItem::Draw(TCanvas* Cnvs) {
  // Rows scrolled out of view, or whose item is gone, are not drawn.
  if (!FVisible || !MenuItem()) return;
  if (!MI) {
    // No description (or no picture for it): the built-in look.
    DefaultDraw(Cnvs);
    return;
  }
  TBitmap row;
  if (IsSeparator()) {
    // Separators take the divider strip, its ends DividerLO and DividerRO kept at their size.
    ComposeSkinStrip(MI->DividerLO, MI->DividerRO, &row, ActivePicture, MI->DividerRect, RectWidth(ObjectRect),
                     RectHeight(MI->DividerRect), MI->DividerStretchEffect);
  } else {
    const bool sel = Active || Down;
    // Only frames 1 to FrameCount come from the strip; 0 and FrameCount+1 fall through to the
    // plain images.
    if (EnableAnimation() && CurrentFrame > 0 && CurrentFrame <= MI->FrameCount) {
      CreateItemImage(&row, sel, GetAnimationFrameRect());
    } else if (EnableMorphing() && (sel || FMorphStep != 0) && !(sel && FMorphStep == kMorphSteps)) {
      // A blend of the two looks at the morph position.
      TBitmap inactive, active;
      CreateItemImage(&inactive, false, TRect{});
      CreateItemImage(&active, true, TRect{});
      // The blend goes straight onto the target canvas, so the row bitmap below is left empty.
      vlDrawMorph(Cnvs, ObjectRect.Left, ObjectRect.Top, &inactive, &active, FMorphKf, MI->MorphKind);
      return;
    } else {
      CreateItemImage(&row, sel, TRect{});
    }
  }
  if (!row.Empty()) Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &row);
}

void TvlSkinMenuItem::DefaultDraw(TCanvas* Cnvs) {
  TMenuItem* m = MenuItem();
  const int w = RectWidth(ObjectRect), h = RectHeight(ObjectRect);
  TBitmap b;
  PrepareBitmap(&b, w, h);
  if (b.Empty() || !m) return;
  TCanvas* c = b.Canvas();
  // 1. Glyph column and font.
  const int g = Parent->ImgL ? Parent->GlyphWidth : 19;
  ApplyFont(c->Font(), false);
  // 2. Background.
  const bool sel = (Active || Down) && !IsSeparator();
  TColor color = clWindowText;
  if (sel) {
    // A one-pixel navy border around the hover fill.
    Fill(c, TRect{0, 0, w, h}, clNavy);
    Fill(c, TRect{1, 1, w - 1, h - 1}, kHoverFill);
  } else {
    Fill(c, TRect{0, 0, g, h}, clBtnFace);
    Fill(c, TRect{g, 0, w, h}, clWindow);
    if (!m->Enabled()) color = clBtnShadow;
  }
  c->Font()->SetColor(color);
  ClearTextBackground(c);
  // Content sits 2 pixels inside the row on every side.
  const TRect q{2, 2, w - 2, h - 2};
  const int midY = q.Top + RectHeight(q) / 2;
  if (IsSeparator()) {
    // 3. Separator.
    c->Pen()->SetColor(clBtnShadow);
    // The line starts at the column's edge, half way down the row.
    c->MoveTo(g, h / 2);
    c->LineTo(w, h / 2);
  } else if (m->OnDrawItem) {
    m->OnDrawItem(this, c, q, sel);
  } else if (IsHeader()) {
    // 5. Header.
    Fill(c, TRect{0, 0, w, h}, clBtnShadow);
    c->Font()->SetColor(clBtnHighlight);
    // Fill left the brush solid, so the clear background is set again before the text.
    ClearTextBackground(c);
    TRect r = q;
    DrawTextWide(c, HeaderText(m->Caption()), r, BiDi(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  } else {
    // 6. Caption, shortcut, submenu arrow.
    DrawCaptionLine(c, q, q.Left + g, q.Right - 19);
    if (m->Count() > 0) DrawMenuArrowGlyph(c, q.Right - 7, midY - 4, color);
    // 7. Image or glyph.
    const TSize image = ImageSize();
    if (image.cx > 0 && image.cy > 0) {
      DrawImageFramedWhenTicked(c, q.Left + 2, q.Top + (RectHeight(q) - image.cy) / 2, image, color);
    } else if (!DrawNamedGlyph(c, TPoint{q.Left + 2, midY - 4}, color) && m->Checked()) {
      if (m->RadioItem())
        DrawMenuRadioGlyph(c, q.Left + 3, midY - 4, color);
      else
        DrawMenuCheckGlyph(c, q.Left + 3, midY - 4, color);
    }
  }
  // The row is composed off screen and copied in one step.
  Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}
