// The skinned page control's painting (frame, tab strip, tabs, close buttons), its hot
// tracking and the closing of pages by their close buttons.

#include <algorithm>
#include <memory>

#include "lib/data/vlDataSkinControls.h"
#include "lib/drawing/vlEffects.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/controls/vlSkinTabs.h"
#include "lib/controls/vlSkinTabStrip.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

namespace {

// Paints a skinned page control and handles its hot tracking and close buttons. Paint draws either
// a plain face with a shadow frame or the skin's nine-part frame, and then PaintTabs draws the
// tabs. In the skinned case, the unselected tabs go into an off-screen strip over the tab
// background, that strip is copied with the selected tab's rectangle clipped out, and the selected
// tab is drawn last, directly on the canvas. Each tab is painted upright into its own bitmap by
// DrawTab, then turned into place for vertical strips. DrawCloseButton records each page's
// ButtonRect relative to its tab, and PointOnCloseButton, TrackTab and the press and release
// handlers hit-test against that. The hot tab index and the per-page ButtonMouseIn and
// ButtonMouseDown flags are the state that these handlers share with painting.
enum class TTurn { Left, Right, Flip };

// B turned a quarter counter-clockwise (Left: the bitmap's bottom faces right), clockwise
// (Right: its bottom faces left), or upside down (Flip).
void Turn(TBitmap* B, TTurn How) {
  if (B->Empty()) return;
  std::unique_ptr<TvlEffectBmp> src = TvlEffectBmp::CreateFromhWnd(B->Handle());
  if (!src) return;
  const bool flip = How == TTurn::Flip;
  // Quarter turns swap the sides, so an 80x20 tab becomes 20x80; a flip keeps the size.
  TvlEffectBmp dst(flip ? src->Width : src->Height, flip ? src->Height : src->Width);
  if (How == TTurn::Left) src->Rotate90_1(&dst);
  else if (How == TTurn::Right) src->Rotate90_2(&dst);
  else src->FlipVert(&dst);
  // B is resized to the turned size before the turned pixels are copied back into it.
  PrepareBitmap(B, dst.Width, dst.Height);
  dst.Draw(B->Canvas()->Handle(), 0, 0);
}

// Image and text centred as a pair across Width, the image Offset pixels lower.
void DrawTabImageAndText(TCanvas* C, int Width, int Height, int Offset, bool Enabled, int ImageIndex,
                         TCustomImageList* Images, const std::string& Text) {
  TRect tr{0, 0, 0, 0};
  DrawTextWide(C, Text, tr, DT_CALCRECT | DT_SINGLELINE);
  // The 2 pixels add a gap after the text; an empty caption takes no width at all.
  const int tw = Text.empty() ? 0 : tr.Width() + 2;
  const int iw = Images->Width(), ih = Images->Height();
  // The image, a 2-pixel gap and the text are centred as one run. For example, Width 100, a
  // 40-pixel text (tw 42) and a 16-pixel image give x = 50 - 60/2 = 20, so the image sits at
  // 20..36 and the text starts at 38.
  const int x = Width / 2 - (tw + iw + 2) / 2;
  Images->Draw(C, x, Height / 2 + Offset - ih / 2, ImageIndex, Enabled);
  // The text box is centred vertically with the same Offset as the image, so both move together.
  TRect t{x + iw + 2, Height / 2 + Offset - tr.Height() / 2, 0, 0};
  t.Right = t.Left + tr.Width();
  t.Bottom = t.Top + tr.Height();
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTextWide(C, Text, t, DT_CENTER | DT_SINGLELINE);
}

// The band of a control Width x Height beside its frame F where the tabs at Position sit.
TRect TabsArea(TTabPosition Position, const TRect& F, int Width, int Height) {
  switch (Position) {
    case TTabPosition::tpTop: return TRect{0, 0, Width, F.Top};
    case TTabPosition::tpBottom: return TRect{0, F.Bottom, Width, Height};
    case TTabPosition::tpLeft: return TRect{0, 0, F.Left, Height};
    case TTabPosition::tpRight: return TRect{F.Right, 0, Width, Height};
  }
  // Any other position yields an empty rectangle, which PaintTabs treats as nothing to draw.
  return TRect{};
}

// Without a skin: a flat face, hot and selected tabs tinted, the selected one framed in navy.
void PaintPlainTabFace(TBitmap* B, int BW, int BH, bool Hot, bool Selected, bool Focused, TFont* Font,
                       TvlSkinData* SD) {
  PrepareBitmap(B, BW, BH);
  TCanvas* bc = B->Canvas();
  const TRect all{0, 0, BW, BH};
  if (Hot && !Selected) {
    bc->Brush()->SetColor(static_cast<TColor>(RGB(182, 189, 210)));
    bc->FillRect(all);
  } else if (!Selected) {
    bc->Brush()->SetColor(clBtnFace);
    bc->FillRect(all);
  } else {
    // The selected tab is darker while the control has focus; otherwise it gets the same tint as a
    // hot tab.
    bc->Brush()->SetColor(Focused ? static_cast<TColor>(RGB(133, 147, 181)) : static_cast<TColor>(RGB(182, 189, 210)));
    bc->FillRect(all);
    bc->Brush()->SetColor(clNavy);
    bc->FrameRect(all);
  }
  bc->Font()->Assign(Font);
  // The control's font is copied first, and the skin data may then change its charset.
  ApplySkinCharset(bc->Font(), SD, Font);
}

}  // namespace

// ---- Painting ------------------------------------------------------------------------------------

TRect TvlSkinPageControl::SelectedTabRect() const {
  const int sel = TabIndex();
  // An empty rectangle comes back when there is no valid selection, no visible tab or no active
  // page, and callers skip clipping then.
  if (sel < 0 || sel >= PageCount() || FStrip.VisibleTabCount() == 0 || ActivePage() == nullptr) return {};
  TRect r = FStrip.ItemRect(sel);
  // The selected tab grows toward the frame by the extra height of the active piece. For example,
  // an active height of 24 against 20 gives 4, so a top tab's bottom moves 4 pixels down over the
  // frame. A shorter active piece makes this negative and shrinks the tab.
  const int grow = RectHeight(ActiveTabRect) - RectHeight(TabRect);
  switch (TabPosition()) {
    case TTabPosition::tpTop: r.Bottom += grow; break;
    case TTabPosition::tpBottom: r.Top -= grow; break;
    case TTabPosition::tpLeft: r.Right += grow; break;
    case TTabPosition::tpRight: r.Left -= grow; break;
  }
  return r;
}

void TvlSkinPageControl::PaintSkinFrame(TCanvas* C) {
  if (FHideBorder || Picture == nullptr) return;
  const TRect f = FrameRect();
  // These are how far the frame outgrows the skin's source rectangle; the nine-part corners stay
  // fixed and the sides absorb this growth.
  const int dw = f.Width() - RectWidth(SkinRect), dh = f.Height() - RectHeight(SkinRect);
  const TvlNinePartGeometry g = TvlNinePartGeometry::Grown(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, dw, dh);
  TBitmap l, t, r, b;
  ComposeSkinBorders(g, TvlBorderPieces{&l, &t, &r, &b}, Picture, SkinRect, f.Width(), f.Height(),
                     TvlStretchSides{LeftStretch, TopStretch, RightStretch, BottomStretch});
  const HDC dc = C->Handle();
  if (!FHideTabs) {
    const TRect sel = SelectedTabRect();
    // The selected tab is clipped out so that the border is not drawn where that tab, painted
    // later, overlaps the frame. Paint restores the clip afterwards.
    if (!IsNullRect(sel)) ExcludeClipRect(dc, sel.Left, sel.Top, sel.Right, sel.Bottom);
  }
  C->Draw(f.Left, f.Top, &t);
  // The side pieces start below the top piece, so the corners come only from the top and bottom
  // pieces.
  C->Draw(f.Left, f.Top + t.Height(), &l);
  C->Draw(f.Right - r.Width(), f.Top + t.Height(), &r);
  C->Draw(f.Left, f.Bottom - b.Height(), &b);
}

void TvlSkinPageControl::PaintTabs(TCanvas* C) {
  if (FHideTabs || PageCount() == 0) return;
  const int count = FStrip.VisibleTabCount();
  auto itemRect = [this](int i) {
    TRect r = FStrip.ItemRect(i);
    // In single-line mode the first tab is moved one pixel right, off the control's edge.
    if (i == 0 && !MultiLine()) ++r.Left;
    return r;
  };
  auto pageIndex = [this](int i) {
    TvlSkinCustomTabSheet* p = PageOfTab(i);
    // A tab without a skinned sheet maps to -1, which DrawTab rejects.
    return p == nullptr ? -1 : p->PageIndex();
  };
  const int sel = TabIndex();
  // Without a skin, every tab is drawn straight onto the canvas in strip order, with no off-screen
  // strip.
  if (FIndex < 0) {
    for (int i = 0; i < count; ++i)
      if (const TRect r = itemRect(i); !IsNullRect(r))
        DrawTab(pageIndex(i), r, i == FActiveTabIndex, i == sel, C);
    return;
  }
  GetSkinData();
  const TRect area = TabsArea(TabPosition(), FrameRect(), Width(), Height());
  if (IsNullRect(area)) return;
  TBitmap strip;
  FillTabStrip(&strip, area);
  for (int i = 0; i < count; ++i) {
    if (i == sel) continue;
    TRect r = itemRect(i);
    if (IsNullRect(r)) continue;
    // The unselected tabs are drawn into the strip bitmap, so their rectangles are moved from
    // control coordinates to the strip's own origin.
    r = TRect{r.Left - area.Left, r.Top - area.Top, r.Right - area.Left, r.Bottom - area.Top};
    DrawTab(pageIndex(i), r, i == FActiveTabIndex, false, strip.Canvas());
  }
  const HDC dc = C->Handle();
  const int saved = SaveDC(dc);
  const TRect selRect = SelectedTabRect();
  // The copy of the strip leaves the selected tab's enlarged rectangle untouched. The save and
  // restore limit this clip to the strip copy alone.
  if (!IsNullRect(selRect)) ExcludeClipRect(dc, selRect.Left, selRect.Top, selRect.Right, selRect.Bottom);
  C->Draw(area.Left, area.Top, &strip);
  RestoreDC(dc, saved);
  // The selected tab is drawn last and directly on the canvas, so it lies over both the frame and
  // its neighbours.
  if (sel >= 0 && sel < count) {
    TRect r = itemRect(sel);
    if (IsNullRect(r)) return;
    // For bottom and right tabs, a taller active piece must grow away from the frame side. With
    // heights of 20 and 24, d is -4, which moves the tab 4 pixels up or left so that its outer
    // edge stays in line with the strip.
    const int d = RectHeight(TabRect) - RectHeight(ActiveTabRect);
    if (d != 0 && TabPosition() == TTabPosition::tpBottom) r = TRect{r.Left, r.Top + d, r.Right, r.Bottom + d};
    if (d != 0 && TabPosition() == TTabPosition::tpRight) r = TRect{r.Left + d, r.Top, r.Right + d, r.Bottom};
    DrawTab(pageIndex(sel), r, sel == FActiveTabIndex, true, C);
  }
}

// The strip behind the tabs (Area of the control): the parent's background when the tabs'
// background is transparent, else the skin's piece tiled (the button face without one).
void TvlSkinPageControl::FillTabStrip(TBitmap* Strip, const TRect& Area) {
  PrepareBitmap(Strip, Area.Width(), Area.Height());
  if (FTabsBGTransparent) {
    TBitmap parent;
    PrepareBitmap(&parent, Width(), Height());
    // The parent's background is rendered for the whole control and only the Area part is copied,
    // so coordinates in the parent's drawing match the control's.
    DrawParentBackgroundRect(this, TRect{0, 0, Width(), Height()}, parent.Canvas());
    Strip->Canvas()->CopyRect(TRect{0, 0, Area.Width(), Area.Height()}, parent.Canvas(), Area);
  } else {
    TRect bg = TabsBGRect;
    // With no tab-background piece, the skin's client area, offset into SkinRect, is tiled
    // instead.
    if (IsNullRect(bg))
      bg = TRect{SkinRect.Left + ClRect.Left, SkinRect.Top + ClRect.Top,
                 SkinRect.Left + ClRect.Right, SkinRect.Top + ClRect.Bottom};
    TBitmap piece, tiled;
    if (Picture != nullptr && CopyPiece(&piece, Picture, bg)) {
      TileOver(&tiled, &piece, Area.Width(), Area.Height());
      Strip->Canvas()->Draw(0, 0, &tiled);
    } else {
      Strip->Canvas()->Brush()->SetColor(clBtnFace);
      Strip->Canvas()->FillRect(TRect{0, 0, Area.Width(), Area.Height()});
    }
  }
}

void TvlSkinPageControl::DrawTab(int Page, TRect R, bool Hot, bool Selected, TCanvas* C) {
  // Tabs that are hidden, page indices out of range and empty rectangles draw nothing.
  if (FHideTabs || Page < 0 || Page >= PageCount() || IsNullRect(R)) return;
  // The page is null when the sheet is not a skinned sheet, and then no close button is drawn.
  auto* page = dynamic_cast<TvlSkinCustomTabSheet*>(Pages(Page));
  const bool vertical = FStrip.Vertical();
  const TTabPosition pos = TabPosition();
  const bool skinned = FIndex >= 0 && Picture != nullptr;
  // The tab is painted upright (bw x bh) and turned into place at the end.
  const int bw = vertical ? R.Height() : R.Width(), bh = vertical ? R.Width() : R.Height();
  TBitmap b;
  if (!skinned)
    PaintPlainTabFace(&b, bw, bh, Hot, Selected, Focused(), Font(), FSD);
  else
    PaintSkinnedTabFace(&b, bw, bh, Hot, Selected);
  bool turnedNow = false;
  // With horizontal text, the bitmap is turned before the caption, so the caption is written
  // upright on the already turned face. The skinned font is then applied again to the turned
  // bitmap's canvas.
  if (vertical && FTextInHorizontal) {
    Turn(&b, pos == TTabPosition::tpLeft ? TTurn::Left : TTurn::Right);
    turnedNow = true;
    if (skinned) {
      ApplyElementFont(b.Canvas()->Font(), FSD, FontName, FontStyle, FontHeight,
                       b.Canvas()->Font()->Color(), Font(), UseSkinFont);
    }
  }
  TCanvas* bc = b.Canvas();
  const int w = b.Width(), h = b.Height();
  TRect text{0, 0, w, h};
  int imageOffset = 0;
  // When the normal and active pieces differ in height, unselected tabs move their content 2
  // pixels: down or right for top and left tabs, up or left for bottom and right tabs.
  if (skinned && RectHeight(TabRect) != RectHeight(ActiveTabRect) && !Selected) {
    imageOffset = (pos == TTabPosition::tpTop || pos == TTabPosition::tpLeft) ? 2 : -2;
    text.Top += imageOffset;
  }
  if (skinned && ShowFocus && Focused() && Selected) {
    // The focus rectangle is drawn with the brush set to the skin's button face colour, or to the
    // system colour when the skin data or its colours are missing. It is inset by the focus
    // offsets.
    bc->Brush()->SetColor(FSD != nullptr && FSD->SkinColors() != nullptr ? FSD->SkinColors()->FcBtnFace
                                                                         : clBtnFace);
    DrawDottedFocusRect(bc, TRect{text.Left + FocusOffsetX, text.Top + FocusOffsetY,
                                  text.Right - FocusOffsetX, text.Bottom - FocusOffsetY});
  }
  bc->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTabCaption(Page, bc, text, imageOffset, Hot, Selected);
  if (FShowCloseButtons && page != nullptr) {
    // A button stays highlighted only on the hot tab; the flag of every other tab is dropped as it
    // repaints.
    if (!Hot) page->ButtonMouseIn = false;
    const int s = FStrip.CloseSize() + 2;
    // The close button's room is taken from the right end, 3 pixels wider when skinned.
    // DrawCloseButton sets the page's ButtonRect within this bitmap.
    const TRect q{text.Right - (skinned ? s + 3 : s), text.Top + imageOffset, w, text.Bottom};
    DrawCloseButton(bc, q, page);
    if (vertical && !turnedNow) {
      const TRect br = page->ButtonRect;
      // The bitmap is turned after this point, so ButtonRect is mapped into the turned
      // coordinates: (x, y) becomes (y, w - x) for left tabs and (h - y, x) for right tabs. For
      // example, with w 90 a button at {70,5,84,19} becomes {5,6,19,20}.
      page->ButtonRect = pos == TTabPosition::tpLeft ? TRect{br.Top, w - br.Right, br.Bottom, w - br.Left}
                                                     : TRect{h - br.Bottom, br.Left, h - br.Top, br.Right};
    }
  }
  if (vertical && !turnedNow) Turn(&b, pos == TTabPosition::tpLeft ? TTurn::Left : TTurn::Right);
  C->Draw(R.Left, R.Top, &b);
}

// With a skin: the state's piece stretched (a requested tab height) or laid out as a strip, the
// font in the state's colour; tabs at the bottom are flipped.
void TvlSkinPageControl::PaintSkinnedTabFace(TBitmap* B, int BW, int BH, bool Hot, bool Selected) {
  const bool focused = Focused();
  TRect img;
  // The state's piece is chosen in this order: hot and unselected uses the mouse-over piece if the
  // skin has one; selected and focused uses the focus piece; unselected uses the normal piece;
  // otherwise the active piece is used.
  if (Hot && !Selected && !IsNullRect(MouseInTabRect))
    img = MouseInTabRect;
  else if (Selected && focused)
    img = FocusTabRect;
  else if (!Selected)
    img = TabRect;
  else
    img = ActiveTabRect;
  if (FStrip.RequestedTabHeight() > 0) {
    // A selected tab is made taller by the active piece's extra height, or by the focus piece's
    // extra height when only that one is taller.
    if (Selected) {
      if (RectHeight(ActiveTabRect) > RectHeight(TabRect))
        BH += RectHeight(ActiveTabRect) - RectHeight(TabRect);
      else if (focused && RectHeight(FocusTabRect) > RectHeight(TabRect))
        BH += RectHeight(FocusTabRect) - RectHeight(TabRect);
    }
    PrepareBitmap(B, BW, BH);
    // A quarter of the normal tab height at the top and bottom, plus the left and right offsets,
    // stay unstretched. For example, a height of 20 keeps 5 rows at each end.
    const int e = RectHeight(TabRect) / 4;
    ComposeStretchedSkinImage(B, Picture, img,
                              TRect{TabLeftOffset, e, RectWidth(img) - TabRightOffset, RectHeight(img) - e},
                              true);
  } else {
    ComposeSkinStrip(TabLeftOffset, TabRightOffset, B, Picture, img, BW, BH, TabStretchEffect);
    // When the strip composition produces nothing, a blank face of the right size is still made,
    // so the later steps have a bitmap to draw on.
    if (B->Empty()) PrepareBitmap(B, BW, BH);
  }
  if (TabPosition() == TTabPosition::tpBottom) Turn(B, TTurn::Flip);
  TCanvas* bc = B->Canvas();
  const TColor color = (Hot && !Selected) ? MouseInFontColor
                       : (Selected && focused) ? FocusFontColor
                       : !Selected ? FontColor
                                   : ActiveFontColor;
  ApplyElementFont(bc->Font(), FSD, FontName, FontStyle, FontHeight, color, Font(), UseSkinFont);
  // The colour is set again after the element font, so the state's colour always wins.
  bc->Font()->SetColor(color);
}

// The tab's caption (with its image), left of the close button's room: the owner's drawing,
// the extended layout, image and text centred, or the text alone.
void TvlSkinPageControl::DrawTabCaption(int Page, TCanvas* BC, TRect Text, int ImageOffset, bool Hot, bool Selected) {
  const bool skinned = FIndex >= 0 && Picture != nullptr;
  TTabSheet* sheet = Pages(Page);
  TCustomImageList* images = FImages;
  // The image is used only when its index lies inside the image list.
  const bool hasImage = images != nullptr && sheet->ImageIndex() >= 0 && sheet->ImageIndex() < images->Count();
  // Text always starts at x 0, so its right and bottom edges are the bitmap's width and height.
  const int w = Text.Right, h = Text.Bottom;
  const int s = FShowCloseButtons ? FStrip.CloseSize() + 2 : 0;
  const std::string caption = sheet->Caption();
  if (OnDrawSkinTab) {
    // The owner's handler gets the whole bitmap, including the close button's room.
    OnDrawSkinTab(Page, TRect{0, 0, w, h}, Selected, Hot, BC);
  } else if (hasImage || FTabExtendedDraw) {
    if (FTabExtendedDraw)
      DrawImageAndText(BC, TRect{Text.Left, Text.Top, Text.Right - s, Text.Bottom}, FTabMargin, FTabSpacing,
                       FTabLayout, caption, sheet->ImageIndex(), images, false, sheet->Enabled(), false, 0);
    else
      DrawTabImageAndText(BC, w - s, h, ImageOffset, sheet->Enabled(), sheet->ImageIndex(), images, caption);
  } else {
    TRect t{Text.Left, Text.Top, Text.Right - (skinned ? s + 3 : s), Text.Bottom};
    // Without close buttons, s is 0, and a skinned tab would otherwise still lose 3 pixels; here
    // it keeps its full width.
    if (s == 0 && skinned) t.Right = Text.Right;
    DrawTextWide(BC, caption, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void TvlSkinPageControl::DrawCloseButton(TCanvas* C, TRect Q, TvlSkinCustomTabSheet* Page) {
  const bool hot = Page->ButtonMouseIn, pressed = Page->ButtonMouseDown;
  const int centre = (Q.Top + Q.Bottom) / 2;
  // Without a skin, a 14x14 box is centred vertically at Q's left edge. It is filled only when
  // hot, navy while pressed, and the glyph turns white on it.
  if (FIndex < 0 || Picture == nullptr) {
    const TRect box{Q.Left, centre - 7, Q.Left + 14, centre + 7};
    if (hot) {
      C->Brush()->SetStyle(TBrushStyle::bsSolid);
      C->Brush()->SetColor(pressed ? clNavy : static_cast<TColor>(RGB(133, 147, 181)));
      C->FillRect(box);
    }
    DrawCloseGlyph(C, box.Left + 2, box.Top + 2, hot ? clWhite : clBlack);
    Page->ButtonRect = box;
    return;
  }
  // The skin has no close-button piece of its own.
  if (IsNullRect(CloseButtonRect)) {
    // The skin's small tool button stands in; without one (or without its picture) nothing.
    const int idx = vlFindControlElement(FSD, "resizetoolbutton");
    auto* e = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(FSD, idx));
    TBitmap* pic = e == nullptr ? nullptr : vlSkinPicture(FSD, e->PictureIndex);
    if (pic == nullptr) {
      // An empty ButtonRect makes PointOnCloseButton miss, so the tab has no working close button.
      Page->ButtonRect = TRect{};
      return;
    }
    TRect img = e->SkinRect;
    // The down piece needs both pressed and hot. Each state falls back to the normal piece when
    // the skin leaves it empty.
    if (pressed && hot && !IsNullRect(e->DownSkinRect))
      img = e->DownSkinRect;
    else if (hot && !IsNullRect(e->ActiveSkinRect))
      img = e->ActiveSkinRect;
    TBitmap face;
    PrepareBitmap(&face, FStrip.CloseSize(), FStrip.CloseSize());
    ComposeStretchedSkinImage(&face, pic, img, e->ClRect, true);
    const TColor glyph = pressed && hot ? e->DownFontColor : hot ? e->ActiveFontColor : e->FontColor;
    DrawCloseGlyph(face.Canvas(), face.Width() / 2 - 5, face.Height() / 2 - 5, glyph);
    const int top = centre - face.Height() / 2;
    C->Draw(Q.Left, top, &face);
    Page->ButtonRect = TRect{Q.Left, top, Q.Left + face.Width(), top + face.Height()};
    return;
  }
  // The skin's own close pieces are drawn at their natural size and centred vertically, not
  // stretched.
  const TRect img = pressed && hot ? CloseButtonDownRect : hot ? ClosebuttonActiveRect : CloseButtonRect;
  TBitmap piece;
  if (!CopyPiece(&piece, Picture, img)) {
    Page->ButtonRect = TRect{};
    return;
  }
  const int top = centre - piece.Height() / 2;
  if (ButtonTransparent) {
    piece.SetTransparentMode(TTransparentMode::tmFixed);
    piece.SetTransparentColor(ButtonTransparentColor);
    piece.SetTransparent(true);
  }
  C->Draw(Q.Left, top, &piece);
  Page->ButtonRect = TRect{Q.Left, top, Q.Left + piece.Width(), top + piece.Height()};
}

// ---- Whole control -------------------------------------------------------------------------------

void TvlSkinPageControl::Paint() {
  // A control with no area paints nothing.
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  TCanvas* C = Canvas();
  const HDC dc = C->Handle();
  // The save and restore undo the clip that the frame painting excludes, before the tabs paint.
  const int saved = SaveDC(dc);
  if (FIndex < 0) {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(ClientRect());
    if (!FHideBorder) {
      const TRect p = PagesRect();
      C->Brush()->SetColor(clBtnShadow);
      // The shadow frame lies one pixel outside the pages rectangle.
      C->FrameRect(TRect{p.Left - 1, p.Top - 1, p.Right + 1, p.Bottom + 1});
    }
  } else {
    PaintSkinFrame(C);
  }
  RestoreDC(dc, saved);
  PaintTabs(C);
}

// ---- Hot tracking and closing ----------------------------------------------------------------------

void TvlSkinPageControl::MouseMove(TShiftState Shift, int X, int Y) {
  TPageControl::MouseMove(Shift, X, Y);
  TrackTab(ItemX(X), Y);
}

void TvlSkinPageControl::CMMouseLeave(TMessage& Message) {
  TPageControl::CMMouseLeave(Message);
  // TrackTab clears the hot index, so it is remembered first. Leaving a tab other than the
  // selected one forces a repaint.
  const int remembered = FActiveTabIndex;
  TrackTab(-1, -1);
  if (remembered >= 0 && remembered != TabIndex()) Invalidate();
}

void TvlSkinPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft && !FHideTabs) {
    // Coordinates arrive with the tabs offset taken away; the item rectangles carry it.
    const int x = ItemX(X);
    // No hot tracking is done while TabsShifted reports true.
    if (!TabsShifted()) TrackTab(x, Y);
    // A press on a close button does not change the page.
    if (FShowCloseButtons && PressCloseButton(x, Y)) return;
  }
  TPageControl::MouseDown(Button, Shift, X, Y);
}

void TvlSkinPageControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The base handler runs first; the hover state is then updated and any pressed close button is
  // released.
  TPageControl::MouseUp(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || FHideTabs) return;
  const int x = ItemX(X);
  if (!TabsShifted()) TrackTab(x, Y);
  if (FShowCloseButtons) ReleaseCloseButton(x, Y);
}

bool TvlSkinPageControl::PointOnCloseButton(int X, int Y) const {
  // Only the hot tab's button is tested.
  if (!FShowCloseButtons || FActiveTabIndex < 0) return false;
  TvlSkinCustomTabSheet* page = PageOfTab(FActiveTabIndex);
  if (page == nullptr || IsNullRect(page->ButtonRect)) return false;
  const TRect item = FStrip.ItemRect(FActiveTabIndex);
  const TRect b = page->ButtonRect;
  // ButtonRect is relative to the tab's item rectangle and is made absolute here. For example, an
  // item at {100,0,180,24} with a button at {62,5,76,19} tests {162,5,176,19}.
  return TRect{item.Left + b.Left, item.Top + b.Top, item.Left + b.Right, item.Top + b.Bottom}.Contains(TPoint{X, Y});
}

void TvlSkinPageControl::TrackTab(int X, int Y) {
  if (FHideTabs) return;
  // The previous hot tab is kept so that its repaint and button reset can follow.
  FOldActiveTabIndex = FActiveTabIndex;
  FOldActiveTab = FActiveTab;
  FActiveTabIndex = -1;
  FActiveTab = -1;
  const int count = FStrip.VisibleTabCount();
  // The first visible tab containing the point becomes hot; a point of (-1, -1) leaves no hot tab.
  for (int i = 0; i < count; ++i)
    if (FStrip.ItemRect(i).Contains(TPoint{X, Y})) {
      FActiveTabIndex = i;
      TvlSkinCustomTabSheet* p = PageOfTab(i);
      FActiveTab = p == nullptr ? -1 : p->PageIndex();
      break;
    }
  const int selected = TabIndex();
  if (FActiveTabIndex != FOldActiveTabIndex) {
    // A tab that stops being hot loses its button states, unless it is the selected tab.
    if (FOldActiveTabIndex >= 0 && FOldActiveTabIndex != selected)
      if (TvlSkinCustomTabSheet* old = PageOfTab(FOldActiveTabIndex); old != nullptr) {
        old->ButtonMouseIn = false;
        old->ButtonMouseDown = false;
      }
    // A repaint is needed only when an unselected tab gains or loses the hot state, because the
    // selected tab looks the same either way.
    if ((FOldActiveTabIndex >= 0 && FOldActiveTabIndex != selected) ||
        (FActiveTabIndex >= 0 && FActiveTabIndex != selected))
      Invalidate();
  }
  if (!FShowCloseButtons || FActiveTabIndex < 0) return;
  TvlSkinCustomTabSheet* p = PageOfTab(FActiveTabIndex);
  if (p == nullptr) return;
  const bool on = PointOnCloseButton(X, Y);
  // The button's hover is repainted only when it changes, so moving within the button does not
  // repaint.
  if (on && !p->ButtonMouseIn) {
    p->ButtonMouseIn = true;
    Invalidate();
  } else if (!on && (p->ButtonMouseIn || p->ButtonMouseDown)) {
    p->ButtonMouseIn = false;
    p->ButtonMouseDown = false;
    Invalidate();
  }
}

bool TvlSkinPageControl::PressCloseButton(int X, int Y) {
  if (FActiveTabIndex < 0) return false;
  TvlSkinCustomTabSheet* p = PageOfTab(FActiveTabIndex);
  if (p == nullptr) return false;
  const bool on = PointOnCloseButton(X, Y);
  // Both flags follow the hit. A true result makes MouseDown skip the base handler, so the page is
  // not switched.
  p->ButtonMouseIn = on;
  p->ButtonMouseDown = on;
  if (on) Invalidate();
  return on;
}

void TvlSkinPageControl::ClearCloseButtons() {
  for (int i = 0; i < PageCount(); ++i)
    if (auto* s = dynamic_cast<TvlSkinCustomTabSheet*>(Pages(i)); s != nullptr) {
      s->ButtonMouseIn = false;
      s->ButtonMouseDown = false;
    }
}

void TvlSkinPageControl::ReleaseCloseButton(int X, int Y) {
  // The release is checked against the hot tab, which MouseUp updated just before.
  TvlSkinCustomTabSheet* p = FActiveTabIndex < 0 ? nullptr : PageOfTab(FActiveTabIndex);
  if (p == nullptr) {
    // Released away from every tab: no close button stays pressed.
    ClearCloseButtons();
    Invalidate();
    return;
  }
  const bool wasDown = p->ButtonMouseDown;
  const bool on = PointOnCloseButton(X, Y);
  p->ButtonMouseIn = on;
  p->ButtonMouseDown = false;
  Invalidate();
  // A page closes only when the press began on its button and the release also lands on it.
  if (!on || !wasDown) return;
  // The page is made active first, because CloseActivePage acts only on the active page.
  if (p != ActivePage()) SetActivePage(p);
  CloseActivePage();
}

void TvlSkinPageControl::CloseActivePage() {
  auto* page = dynamic_cast<TvlSkinCustomTabSheet*>(ActivePage());
  if (page == nullptr) return;
  // A page is no owner or parent of the page control: OnClose may free it.
  TWeak<TControl> alive(page);
  bool canClose = true;
  if (OnClose) OnClose(page, canClose);
  if (!canClose) {
    if (alive) {
      TPoint p{};
      GetCursorPos(&p);
      // After a veto, the button stays hot while the cursor is still over this control's window.
      // When the cursor is elsewhere, or the control has no window, its states are cleared.
      if (!HandleAllocated() || WindowFromPoint(p) != Handle()) {
        page->ButtonMouseIn = false;
        page->ButtonMouseDown = false;
        Invalidate();
      }
    }
    return;
  }
  if (!alive) return;
  // The tab's position is read before the tab is hidden, so the next page can be picked from it.
  const int place = page->TabIndex();
  page->ButtonMouseIn = false;
  page->ButtonMouseDown = false;
  page->SetTabVisible(false);
  if (FFreeOnClose) delete page;
  // Tab indices shift once a tab goes, so both the current and the previous hot-tracking state are
  // reset.
  FActiveTabIndex = FOldActiveTabIndex = -1;
  FActiveTab = FOldActiveTab = -1;
  // The tab that took the closed one's place (or the last one) shows next.
  if (ActivePage() == nullptr && FStrip.VisibleTabCount() > 0) {
    // The tab now at the old position is shown, or the last tab when the closed one was last. For
    // example, closing tab 3 of 4 leaves 3 tabs, and min(3, 2) picks tab 2.
    TvlSkinCustomTabSheet* next = PageOfTab(std::min(place, FStrip.VisibleTabCount() - 1));
    if (next != nullptr) SetActivePage(next);
  }
  Invalidate();
  if (OnAfterClose) OnAfterClose(this);
}
