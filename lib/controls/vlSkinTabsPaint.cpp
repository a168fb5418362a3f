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
using namespace vlskintabs_detail;

namespace {

enum class TTurn { Left, Right, Flip };

// B turned a quarter counter-clockwise (Left: the bitmap's bottom faces right), clockwise
// (Right: its bottom faces left), or upside down (Flip).
void Turn(TBitmap* B, TTurn How) {
  if (B->Empty()) return;
  std::unique_ptr<TvlEffectBmp> src = TvlEffectBmp::CreateFromhWnd(B->Handle());
  if (!src) return;
  const bool flip = How == TTurn::Flip;
  TvlEffectBmp dst(flip ? src->Width : src->Height, flip ? src->Height : src->Width);
  if (How == TTurn::Left) src->Rotate90_1(&dst);
  else if (How == TTurn::Right) src->Rotate90_2(&dst);
  else src->FlipVert(&dst);
  PrepareBitmap(B, dst.Width, dst.Height);
  dst.Draw(B->Canvas()->Handle(), 0, 0);
}

// Image and text centred as a pair across Width, the image Offset pixels lower.
void DrawTabImageAndText(TCanvas* C, int Width, int Height, int Offset, bool Enabled, int ImageIndex,
                         TCustomImageList* Images, const std::string& Text) {
  TRect tr{0, 0, 0, 0};
  DrawTextWide(C, Text, tr, DT_CALCRECT | DT_SINGLELINE);
  const int tw = Text.empty() ? 0 : tr.Width() + 2;
  const int iw = Images->Width(), ih = Images->Height();
  const int x = Width / 2 - (tw + iw + 2) / 2;
  Images->Draw(C, x, Height / 2 + Offset - ih / 2, ImageIndex, Enabled);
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
    bc->Brush()->SetColor(Focused ? static_cast<TColor>(RGB(133, 147, 181)) : static_cast<TColor>(RGB(182, 189, 210)));
    bc->FillRect(all);
    bc->Brush()->SetColor(clNavy);
    bc->FrameRect(all);
  }
  bc->Font()->Assign(Font);
  ApplySkinCharset(bc->Font(), SD, Font);
}

}  // namespace

// ---- Painting ------------------------------------------------------------------------------------

// The page control's painting steps: the frame around the pages, the tab strip, every tab (face,
// caption, close button) drawn upright and turned into place. Made per paint over the control.
class TvlSkinTabPainter {
 public:
  explicit TvlSkinTabPainter(TvlSkinPageControl& Control) : pc_(Control) {}

  void PaintFrame(TCanvas* C);
  void PaintTabs(TCanvas* C);

 private:
  void FillTabStrip(TBitmap* Strip, const TRect& Area);
  void DrawTab(int Page, TRect R, bool Hot, bool Selected, TCanvas* C);
  // Steps of DrawTab: the face of a tab BW x BH (upright) into B, and its caption into BC.
  void PaintSkinnedTabFace(TBitmap* B, int BW, int BH, bool Hot, bool Selected);
  void DrawTabCaption(int Page, TCanvas* BC, TRect Text, int ImageOffset, bool Hot, bool Selected);
  void DrawCloseButton(TCanvas* C, TRect Q, int BW, int BH, TvlSkinCustomTabSheet* Page);

  TvlSkinPageControl& pc_;
};

void TvlSkinTabPainter::PaintFrame(TCanvas* C) {
  if (pc_.FHideBorder || pc_.Picture == nullptr) return;
  const TRect f = pc_.FrameRect();
  const int dw = f.Width() - RectWidth(pc_.SkinRect), dh = f.Height() - RectHeight(pc_.SkinRect);
  const TvlNinePartGeometry g =
      TvlNinePartGeometry::Grown(pc_.LTPoint, pc_.RTPoint, pc_.LBPoint, pc_.RBPoint, pc_.ClRect, dw, dh);
  TBitmap l, t, r, b;
  ComposeSkinBorders(g, TvlBorderPieces{&l, &t, &r, &b}, pc_.Picture, pc_.SkinRect, f.Width(), f.Height(),
                     TvlStretchSides{pc_.LeftStretch, pc_.TopStretch, pc_.RightStretch, pc_.BottomStretch});
  const HDC dc = C->Handle();
  if (!pc_.FHideTabs) {
    const TRect sel = pc_.FStrip.SelectedTabRect();
    if (!IsNullRect(sel)) ExcludeClipRect(dc, sel.Left, sel.Top, sel.Right, sel.Bottom);
  }
  C->Draw(f.Left, f.Top, &t);
  C->Draw(f.Left, f.Top + t.Height(), &l);
  C->Draw(f.Right - r.Width(), f.Top + t.Height(), &r);
  C->Draw(f.Left, f.Bottom - b.Height(), &b);
}

void TvlSkinTabPainter::PaintTabs(TCanvas* C) {
  if (pc_.FHideTabs || pc_.PageCount() == 0) return;
  const int count = VisibleTabCount(&pc_);
  auto itemRect = [this](int i) {
    TRect r = pc_.FStrip.ItemRect(i);
    if (i == 0 && !pc_.MultiLine()) ++r.Left;
    return r;
  };
  auto pageIndex = [this](int i) {
    TvlSkinCustomTabSheet* p = PageOfTab(&pc_, i);
    return p == nullptr ? -1 : p->PageIndex();
  };
  const int sel = pc_.TabIndex();
  if (pc_.FIndex < 0) {
    for (int i = 0; i < count; ++i)
      if (const TRect r = itemRect(i); !IsNullRect(r))
        DrawTab(pageIndex(i), r, i == pc_.FStrip.HotTabIndex(), i == sel, C);
    return;
  }
  pc_.GetSkinData();
  const TRect area = TabsArea(pc_.TabPosition(), pc_.FrameRect(), pc_.Width(), pc_.Height());
  if (IsNullRect(area)) return;
  TBitmap strip;
  FillTabStrip(&strip, area);
  for (int i = 0; i < count; ++i) {
    if (i == sel) continue;
    TRect r = itemRect(i);
    if (IsNullRect(r)) continue;
    r = TRect{r.Left - area.Left, r.Top - area.Top, r.Right - area.Left, r.Bottom - area.Top};
    DrawTab(pageIndex(i), r, i == pc_.FStrip.HotTabIndex(), false, strip.Canvas());
  }
  const HDC dc = C->Handle();
  const int saved = SaveDC(dc);
  const TRect selRect = pc_.FStrip.SelectedTabRect();
  if (!IsNullRect(selRect)) ExcludeClipRect(dc, selRect.Left, selRect.Top, selRect.Right, selRect.Bottom);
  C->Draw(area.Left, area.Top, &strip);
  RestoreDC(dc, saved);
  if (sel >= 0 && sel < count) {
    TRect r = itemRect(sel);
    if (IsNullRect(r)) return;
    const int d = RectHeight(pc_.TabRect) - RectHeight(pc_.ActiveTabRect);
    if (d != 0 && pc_.TabPosition() == TTabPosition::tpBottom) r = TRect{r.Left, r.Top + d, r.Right, r.Bottom + d};
    if (d != 0 && pc_.TabPosition() == TTabPosition::tpRight) r = TRect{r.Left + d, r.Top, r.Right + d, r.Bottom};
    DrawTab(pageIndex(sel), r, sel == pc_.FStrip.HotTabIndex(), true, C);
  }
}

// The strip behind the tabs (Area of the control): the parent's background when the tabs'
// background is transparent, else the skin's piece tiled (the button face without one).
void TvlSkinTabPainter::FillTabStrip(TBitmap* Strip, const TRect& Area) {
  PrepareBitmap(Strip, Area.Width(), Area.Height());
  if (pc_.FTabsBGTransparent) {
    TBitmap parent;
    PrepareBitmap(&parent, pc_.Width(), pc_.Height());
    DrawParentBackgroundRect(&pc_, TRect{0, 0, pc_.Width(), pc_.Height()}, parent.Canvas());
    Strip->Canvas()->CopyRect(TRect{0, 0, Area.Width(), Area.Height()}, parent.Canvas(), Area);
  } else {
    TRect bg = pc_.TabsBGRect;
    if (IsNullRect(bg))
      bg = TRect{pc_.SkinRect.Left + pc_.ClRect.Left, pc_.SkinRect.Top + pc_.ClRect.Top,
                 pc_.SkinRect.Left + pc_.ClRect.Right, pc_.SkinRect.Top + pc_.ClRect.Bottom};
    TBitmap piece, tiled;
    if (pc_.Picture != nullptr && CopyPiece(&piece, pc_.Picture, bg)) {
      TileOver(&tiled, &piece, Area.Width(), Area.Height());
      Strip->Canvas()->Draw(0, 0, &tiled);
    } else {
      Strip->Canvas()->Brush()->SetColor(clBtnFace);
      Strip->Canvas()->FillRect(TRect{0, 0, Area.Width(), Area.Height()});
    }
  }
}

void TvlSkinTabPainter::DrawTab(int Page, TRect R, bool Hot, bool Selected, TCanvas* C) {
  if (pc_.FHideTabs || Page < 0 || Page >= pc_.PageCount() || IsNullRect(R)) return;
  auto* page = dynamic_cast<TvlSkinCustomTabSheet*>(pc_.Pages(Page));
  const bool vertical = TabsVertical(&pc_);
  const TTabPosition pos = pc_.TabPosition();
  const bool skinned = pc_.FIndex >= 0 && pc_.Picture != nullptr;
  // The tab is painted upright (bw x bh) and turned into place at the end.
  const int bw = vertical ? R.Height() : R.Width(), bh = vertical ? R.Width() : R.Height();
  TBitmap b;
  if (!skinned)
    PaintPlainTabFace(&b, bw, bh, Hot, Selected, pc_.Focused(), pc_.Font(), pc_.FSD);
  else
    PaintSkinnedTabFace(&b, bw, bh, Hot, Selected);
  bool turnedNow = false;
  if (vertical && pc_.FTextInHorizontal) {
    Turn(&b, pos == TTabPosition::tpLeft ? TTurn::Left : TTurn::Right);
    turnedNow = true;
    if (skinned) {
      ApplyElementFont(b.Canvas()->Font(), pc_.FSD, pc_.FontName, pc_.FontStyle, pc_.FontHeight,
                       b.Canvas()->Font()->Color(), pc_.Font(), pc_.UseSkinFont);
    }
  }
  TCanvas* bc = b.Canvas();
  const int w = b.Width(), h = b.Height();
  TRect text{0, 0, w, h};
  int imageOffset = 0;
  if (skinned && RectHeight(pc_.TabRect) != RectHeight(pc_.ActiveTabRect) && !Selected) {
    imageOffset = (pos == TTabPosition::tpTop || pos == TTabPosition::tpLeft) ? 2 : -2;
    text.Top += imageOffset;
  }
  if (skinned && pc_.ShowFocus && pc_.Focused() && Selected) {
    bc->Brush()->SetColor(pc_.FSD != nullptr && pc_.FSD->SkinColors() != nullptr ? pc_.FSD->SkinColors()->FcBtnFace
                                                                                 : clBtnFace);
    DrawDottedFocusRect(bc, TRect{text.Left + pc_.FocusOffsetX, text.Top + pc_.FocusOffsetY,
                                  text.Right - pc_.FocusOffsetX, text.Bottom - pc_.FocusOffsetY});
  }
  bc->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTabCaption(Page, bc, text, imageOffset, Hot, Selected);
  if (pc_.FShowCloseButtons && page != nullptr) {
    if (!Hot) page->ButtonMouseIn = false;
    const int s = pc_.FStrip.CloseSize() + 2;
    const TRect q{text.Right - (skinned ? s + 3 : s), text.Top + imageOffset, w, text.Bottom};
    DrawCloseButton(bc, q, w, h, page);
    if (vertical && !turnedNow) {
      const TRect br = page->ButtonRect;
      page->ButtonRect = pos == TTabPosition::tpLeft ? TRect{br.Top, w - br.Right, br.Bottom, w - br.Left}
                                                     : TRect{h - br.Bottom, br.Left, h - br.Top, br.Right};
    }
  }
  if (vertical && !turnedNow) Turn(&b, pos == TTabPosition::tpLeft ? TTurn::Left : TTurn::Right);
  C->Draw(R.Left, R.Top, &b);
}

// With a skin: the state's piece stretched (a requested tab height) or laid out as a strip, the
// font in the state's colour; tabs at the bottom are flipped.
void TvlSkinTabPainter::PaintSkinnedTabFace(TBitmap* B, int BW, int BH, bool Hot, bool Selected) {
  const bool focused = pc_.Focused();
  TRect img;
  if (Hot && !Selected && !IsNullRect(pc_.MouseInTabRect))
    img = pc_.MouseInTabRect;
  else if (Selected && focused)
    img = pc_.FocusTabRect;
  else if (!Selected)
    img = pc_.TabRect;
  else
    img = pc_.ActiveTabRect;
  if (pc_.FStrip.RequestedTabHeight() > 0) {
    if (Selected) {
      if (RectHeight(pc_.ActiveTabRect) > RectHeight(pc_.TabRect))
        BH += RectHeight(pc_.ActiveTabRect) - RectHeight(pc_.TabRect);
      else if (focused && RectHeight(pc_.FocusTabRect) > RectHeight(pc_.TabRect))
        BH += RectHeight(pc_.FocusTabRect) - RectHeight(pc_.TabRect);
    }
    PrepareBitmap(B, BW, BH);
    const int e = RectHeight(pc_.TabRect) / 4;
    ComposeStretchedSkinImage(B, pc_.Picture, img,
                              TRect{pc_.TabLeftOffset, e, RectWidth(img) - pc_.TabRightOffset, RectHeight(img) - e},
                              true);
  } else {
    ComposeSkinStrip(pc_.TabLeftOffset, pc_.TabRightOffset, B, pc_.Picture, img, BW, BH, pc_.TabStretchEffect);
    if (B->Empty()) PrepareBitmap(B, BW, BH);
  }
  if (pc_.TabPosition() == TTabPosition::tpBottom) Turn(B, TTurn::Flip);
  TCanvas* bc = B->Canvas();
  const TColor color = (Hot && !Selected) ? pc_.MouseInFontColor
                       : (Selected && focused) ? pc_.FocusFontColor
                       : !Selected ? pc_.FontColor
                                   : pc_.ActiveFontColor;
  ApplyElementFont(bc->Font(), pc_.FSD, pc_.FontName, pc_.FontStyle, pc_.FontHeight, color, pc_.Font(),
                   pc_.UseSkinFont);
  bc->Font()->SetColor(color);
}

// The tab's caption (with its image), left of the close button's room: the owner's drawing,
// the extended layout, image and text centred, or the text alone.
void TvlSkinTabPainter::DrawTabCaption(int Page, TCanvas* BC, TRect Text, int ImageOffset, bool Hot, bool Selected) {
  const bool skinned = pc_.FIndex >= 0 && pc_.Picture != nullptr;
  TTabSheet* sheet = pc_.Pages(Page);
  TCustomImageList* images = pc_.FImages;
  const bool hasImage = images != nullptr && sheet->ImageIndex() >= 0 && sheet->ImageIndex() < images->Count();
  const int w = Text.Right, h = Text.Bottom;
  const int s = pc_.FShowCloseButtons ? pc_.FStrip.CloseSize() + 2 : 0;
  const std::string caption = sheet->Caption();
  if (pc_.OnDrawSkinTab) {
    pc_.OnDrawSkinTab(Page, TRect{0, 0, w, h}, Selected, Hot, BC);
  } else if (hasImage || pc_.FTabExtendedDraw) {
    if (pc_.FTabExtendedDraw)
      DrawImageAndText(BC, TRect{Text.Left, Text.Top, Text.Right - s, Text.Bottom}, pc_.FTabMargin, pc_.FTabSpacing,
                       pc_.FTabLayout, caption, sheet->ImageIndex(), images, false, sheet->Enabled(), false, 0);
    else
      DrawTabImageAndText(BC, w - s, h, ImageOffset, sheet->Enabled(), sheet->ImageIndex(), images, caption);
  } else {
    TRect t{Text.Left, Text.Top, Text.Right - (skinned ? s + 3 : s), Text.Bottom};
    if (s == 0 && skinned) t.Right = Text.Right;
    DrawTextWide(BC, caption, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void TvlSkinTabPainter::DrawCloseButton(TCanvas* C, TRect Q, int, int, TvlSkinCustomTabSheet* Page) {
  const bool hot = Page->ButtonMouseIn, pressed = Page->ButtonMouseDown;
  const int centre = (Q.Top + Q.Bottom) / 2;
  if (pc_.FIndex < 0 || pc_.Picture == nullptr) {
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
  if (IsNullRect(pc_.CloseButtonRect)) {
    // The skin's small tool button stands in; without one (or without its picture) nothing.
    const int idx = vlFindControlElement(pc_.FSD, "resizetoolbutton");
    auto* e = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(pc_.FSD, idx));
    TBitmap* pic = e == nullptr ? nullptr : vlSkinPicture(pc_.FSD, e->PictureIndex);
    if (pic == nullptr) {
      Page->ButtonRect = TRect{};
      return;
    }
    TRect img = e->SkinRect;
    if (pressed && hot && !IsNullRect(e->DownSkinRect))
      img = e->DownSkinRect;
    else if (hot && !IsNullRect(e->ActiveSkinRect))
      img = e->ActiveSkinRect;
    TBitmap face;
    PrepareBitmap(&face, pc_.FStrip.CloseSize(), pc_.FStrip.CloseSize());
    ComposeStretchedSkinImage(&face, pic, img, e->ClRect, true);
    const TColor glyph = pressed && hot ? e->DownFontColor : hot ? e->ActiveFontColor : e->FontColor;
    DrawCloseGlyph(face.Canvas(), face.Width() / 2 - 5, face.Height() / 2 - 5, glyph);
    const int top = centre - face.Height() / 2;
    C->Draw(Q.Left, top, &face);
    Page->ButtonRect = TRect{Q.Left, top, Q.Left + face.Width(), top + face.Height()};
    return;
  }
  const TRect img = pressed && hot ? pc_.CloseButtonDownRect : hot ? pc_.ClosebuttonActiveRect : pc_.CloseButtonRect;
  TBitmap piece;
  if (!CopyPiece(&piece, pc_.Picture, img)) {
    Page->ButtonRect = TRect{};
    return;
  }
  const int top = centre - piece.Height() / 2;
  if (pc_.ButtonTransparent) {
    piece.SetTransparentMode(TTransparentMode::tmFixed);
    piece.SetTransparentColor(pc_.ButtonTransparentColor);
    piece.SetTransparent(true);
  }
  C->Draw(Q.Left, top, &piece);
  Page->ButtonRect = TRect{Q.Left, top, Q.Left + piece.Width(), top + piece.Height()};
}

// ---- Whole control -------------------------------------------------------------------------------

void TvlSkinPageControl::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  TCanvas* C = Canvas();
  const HDC dc = C->Handle();
  const int saved = SaveDC(dc);
  if (FIndex < 0) {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(ClientRect());
    if (!FHideBorder) {
      const TRect p = PagesRect();
      C->Brush()->SetColor(clBtnShadow);
      C->FrameRect(TRect{p.Left - 1, p.Top - 1, p.Right + 1, p.Bottom + 1});
    }
  } else {
    TvlSkinTabPainter(*this).PaintFrame(C);
  }
  RestoreDC(dc, saved);
  TvlSkinTabPainter(*this).PaintTabs(C);
}

// ---- Hot tracking and closing ----------------------------------------------------------------------

void TvlSkinPageControl::MouseMove(TShiftState Shift, int X, int Y) {
  TPageControl::MouseMove(Shift, X, Y);
  FStrip.TrackTab(FStrip.ItemX(X), Y);
}

void TvlSkinPageControl::CMMouseLeave(TMessage& Message) {
  TPageControl::CMMouseLeave(Message);
  const int remembered = FStrip.HotTabIndex();
  FStrip.TrackTab(-1, -1);
  if (remembered >= 0 && remembered != TabIndex()) Invalidate();
}

void TvlSkinPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft && !FHideTabs) {
    // Coordinates arrive with the tabs offset taken away; the item rectangles carry it.
    const int x = FStrip.ItemX(X);
    if (!FStrip.Shifted()) FStrip.TrackTab(x, Y);
    // A press on a close button does not change the page.
    if (FShowCloseButtons && FStrip.PressCloseButton(x, Y)) return;
  }
  TPageControl::MouseDown(Button, Shift, X, Y);
}

void TvlSkinPageControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPageControl::MouseUp(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || FHideTabs) return;
  const int x = FStrip.ItemX(X);
  if (!FStrip.Shifted()) FStrip.TrackTab(x, Y);
  if (FShowCloseButtons) FStrip.ReleaseCloseButton(x, Y);
}
