// The skinned list box's painting: the inner list's items in the built-in, skin-strip and
// stretched looks with images and tab stops, its background, and the owner's caption band with
// its three buttons.

#include <algorithm>
#include <cctype>
#include <vector>

#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"

using namespace vlskinctrls_detail;

namespace {

// Arrow directions of DrawArrowGlyph.
constexpr int kArrowUp = 3, kArrowDown = 4;

// The skin's client picture tiled over (x, y, w, h) of C.
void DrawTiledBackground(TCanvas* C, TvlSkinCustomListBox* Owner, int X, int Y, int W, int H) {
  // The tile is the element's client part, located in Picture by adding ClRect to the SkinRect
  // origin; for example, SkinRect.Left 10 with ClRect.Left 4 and ClRect.Right 40 gives picture
  // columns 14 to 50.
  const TRect tile{Owner->SkinRect.Left + Owner->ClRect.Left, Owner->SkinRect.Top + Owner->ClRect.Top,
                   Owner->SkinRect.Left + Owner->ClRect.Right, Owner->SkinRect.Top + Owner->ClRect.Bottom};
  TBitmap piece, tiled;
  if (!CopyPiece(&piece, Owner->Picture, tile)) {
    // An element without a client picture: the plain window colour.
    C->Brush()->SetStyle(TBrushStyle::bsSolid);
    C->Brush()->SetColor(clWindow);
    C->FillRect(TRect{X, Y, X + W, Y + H});
    return;
  }
  // The piece is repeated to cover exactly W x H, then drawn at (X, Y); if the tiled bitmap comes
  // out empty, nothing is drawn and the area keeps what it had.
  TileOver(&tiled, &piece, W, H);
  if (!tiled.Empty()) C->Draw(X, Y, &tiled);
}

}  // namespace

// ---- Item painting -----------------------------------------------------------------------------

TOwnerDrawState TvlListBox::GetItemState(int Index) const {
  // Only the ItemIndex row can carry odFocused, and only while the list has the focus; any other
  // row is reported selected only by the multi-select check below.
  if (Index == ItemIndex())
    return Focused() ? TOwnerDrawState{TOwnerDrawStateFlag::odSelected, TOwnerDrawStateFlag::odFocused}
                     : TOwnerDrawState{TOwnerDrawStateFlag::odSelected};
  // SelCount below 1 skips Selected() entirely, so in a list without multiple selection only the
  // ItemIndex row ever counts as selected.
  if (SelCount() >= 1 && Selected(Index)) return TOwnerDrawState{TOwnerDrawStateFlag::odSelected};
  return TOwnerDrawState{};
}

void TvlListBox::WMPaint(TMessage& Message) {
  // All of the list's painting goes through PaintWindow, so rows come from PaintItem and the space
  // below them from the owner's background.
  PaintNative(Message, [this](HDC dc) { PaintWindow(dc); });
}

void TvlListBox::WMEraseBkgnd(TMessage& Message) {
  // The background is painted only for a real DC and a non-empty size. Result is still 1 in every
  // case, so the default erase never fills the window before PaintWindow draws.
  if (Width() > 0 && Height() > 0 && Message.WParam) PaintBackground(reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 1;
}

void TvlListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // Owner-draw requests use the same PaintItem as WMPaint, so both paths give an identical row.
  PaintItem(Canvas()->Handle(), Index, Rect, State);
}

void TvlListBox::PaintBackground(HDC DC) {
  TvlSkinCustomListBox* owner = SkinListBox;
  TCanvas c;
  c.SetHandle(DC);
  // Skin data is refreshed before SkinIndex is tested, so a skin change takes effect on the next
  // erase.
  if (owner) owner->GetSkinData();
  if (!owner || owner->SkinIndex() == -1) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(clWindow);
    c.FillRect(TRect{0, 0, Width(), Height()});
  } else {
    DrawTiledBackground(&c, owner, 0, 0, Width(), Height());
  }
  // The handle is detached so the temporary canvas lets go of the borrowed DC without touching it.
  c.SetHandle(nullptr);
}

void TvlListBox::PaintWindow(HDC DC) {
  if (Width() <= 0 || Height() <= 0) return;
  // The DC's state is saved and restored around all row painting, so objects selected while
  // painting don't stay in the caller's DC.
  const int saved = SaveDC(DC);
  const int count = Items()->Count();
  // Rows that fit are counted with a divisor of at least 1. With Height 100 and ItemHeight 18,
  // rows is 5, and TopIndex..TopIndex+5 paints six rows, so the partly visible bottom row is
  // painted too. An empty list gives last -1: no row is painted and the whole height is filled
  // below.
  const int rows = Height() / std::max(1, ItemHeight());
  if (Columns() <= 0) {
    const int last = std::min(TopIndex() + rows, count - 1);
    // bottom ends at the last painted row's bottom edge (0 if none was painted), which is where
    // the fill below starts.
    int bottom = 0;
    for (int i = TopIndex(); i <= last; ++i) {
      const TRect r = ItemRect(i);
      PaintItem(DC, i, r, GetItemState(i));
      bottom = r.Bottom;
    }
    if (bottom < Height()) {
      TCanvas c;
      c.SetHandle(DC);
      // The same plain-or-tiled choice as PaintBackground, applied only to the strip below the
      // rows.
      if (SkinListBox) SkinListBox->GetSkinData();
      if (!SkinListBox || SkinListBox->SkinIndex() == -1) {
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.Brush()->SetColor(clWindow);
        c.FillRect(TRect{0, bottom, Width(), Height()});
      } else {
        DrawTiledBackground(&c, SkinListBox, 0, bottom, Width(), Height() - bottom);
      }
      c.SetHandle(nullptr);
    }
  } else {
    // In multi-column mode rows * Columns items from TopIndex are painted; this branch fills no
    // background between or below them.
    const int last = std::min(TopIndex() + rows * Columns(), count - 1);
    for (int i = TopIndex(); i <= last; ++i) PaintItem(DC, i, ItemRect(i), GetItemState(i));
  }
  RestoreDC(DC, saved);
}

namespace {

// What the three looks share: the owner's images and the text, in TR of the item bitmap.
void DrawImagesAndText(TCanvas* C, TvlSkinCustomListBox* Owner, TvlListBox* List, int Index, const TRect& TR) {
  const std::string& text = List->Items()->Strings(Index);
  int offset = 0;
  if (TCustomImageList* images = Owner->Images()) {
    // A non-negative ImageIndex shows the same image on every row; otherwise the row's own index
    // picks it. With ImageIndex -1, row 3 shows image 3, and only if the list has at least four
    // images.
    const int number = Owner->ImageIndex() >= 0 ? Owner->ImageIndex() : Index;
    if (number < images->Count())
      images->Draw(C, TR.Left - List->HorizontalExtentValue(), TR.Top + TR.Height() / 2 - images->Height() / 2,
                   number, true);
    // The text is offset by image width + 2 even when this row's image number is out of range, so
    // text lines up across all rows.
    offset = images->Width() + 2;
  }
  TStrings* tabs = Owner->TabWidths();
  // Tab stops apply only to single-column lists.
  if (tabs->Count() > 0 && Owner->Columns() == 0) {
    // Tabbed text does not follow horizontal scrolling.
    DrawTabbedTextIn(C, text, TRect{TR.Left + offset, TR.Top, TR.Right, TR.Bottom}, tabs);
    return;
  }
  if (Owner->HorizontalExtent()) {
    // With a horizontal extent the whole text is drawn and moved left by the scroll value; the
    // clipping of the bitmap cuts the rest.
    DrawTextAtLeftOffset(C, text, TR, offset - List->HorizontalExtentValue());
    return;
  }
  // Without a horizontal bar nothing shows the rest of a long row: it ends in an ellipsis at the
  // right edge instead of being cut (the text starts 2 px in and keeps 2 px clear on the right).
  std::string shown = text;
  // Example: TR 120 wide and a 16 px image give offset 18 and room 120 - 18 - 4 = 98; room is
  // never negative.
  const int room = std::max(0, TR.Width() - offset - 4);
  // Only a copy is shortened, so the list's own string stays as it was.
  if (C->TextWidth(shown) > room) FitTextWithEllipsis(C, shown, room);
  DrawTextAtLeftOffset(C, shown, TR, offset);
}

// The font of the skinned looks: the element's or DefaultFont, the charset by the rule.
void SkinItemFont(TFont* F, TvlSkinCustomListBox* Owner, TColor Colour) {
  ApplyElementFont(F, Owner->SkinData(), Owner->FontName, Owner->FontStyle, Owner->FontHeight, Colour,
                   Owner->DefaultFont(), Owner->UseSkinFont());
}


// The looks of one row, painted into B (W x H for the row's rectangle); false when there is
// nothing to show. TR is the row's text area.
struct TListRow {
  TvlListBox* list;
  TvlSkinCustomListBox* owner;
  // A valid index into the list's items; PaintItem checks the range before any row is built.
  int Index;
  // The width and height of the row's rectangle in the list.
  int w, h;
  bool selected, focused;
  TOwnerDrawState State;
};

// Without a skin: the system colours, a focus rectangle on the focused row.
bool PaintPlainRow(TBitmap* b, const TListRow& row) {
  // The row's fields are unpacked as copies; nothing written here reaches the caller's TListRow.
  auto [list, owner, Index, w, h, selected, focused, State] = row;
  PrepareBitmap(b, w, h);
  // PrepareBitmap can leave an empty bitmap (for example for a zero-sized row); false then stops
  // PaintItem from blitting.
  if (b->Empty()) return false;
  TCanvas* c = b->Canvas();
  c->Font()->Assign(owner->Font());
  // The owner's font is used with the skin's charset rule applied on top, so even the unskinned
  // look follows the skin's charset.
  ApplySkinCharset(c->Font(), owner->SkinData(), owner->DefaultFont());
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  // Selected rows use the system highlight pair; other rows use the window colour and the owner's
  // font colour.
  c->Brush()->SetColor(selected ? clHighlight : clWindow);
  c->Font()->SetColor(selected ? clHighlightText : owner->Font()->Color());
  c->FillRect(TRect{0, 0, w, h});
  // The text area is inset 2 px on each side of the row.
  TRect tr = TRect{2, 0, w - 2, h};
  if (owner->OnDrawItem) {
    // An OnDrawItem handler replaces only the images and text; the fill above and the focus
    // rectangle below are still drawn.
    owner->OnDrawItem(c, Index, w, h, tr, State);
  } else {
    // A clear brush keeps text output from painting its own background over the fill.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    DrawImagesAndText(c, owner, list, Index, tr);
  }
  // The focus rectangle is drawn last, over anything the handler drew.
  if (focused) c->DrawFocusRect(TRect{0, 0, w, h});
  return true;
}

// A strip of the skin's own item height.
bool PaintSkinStripRow(TBitmap* b, const TListRow& row) {
  auto [list, owner, Index, w, h, selected, focused, State] = row;
  // Source choice: focused and selected use FocusItemRect; selected only uses ActiveItemRect; a
  // focused unselected row keeps SItemRect with the owner's stretch setting; a plain row keeps
  // SItemRect and never stretches.
  TRect source = owner->SItemRect;
  bool stretch = owner->StretchEffect;
  if (focused && selected)
    source = owner->FocusItemRect;
  else if (selected)
    source = owner->ActiveItemRect;
  else if (!focused)
    stretch = false;
  // The strip is as tall as the skin's item (SItemRect.Height()), not the row, so b's height can
  // differ from h; PaintItem blits b at its own size.
  ComposeSkinStrip(owner->ItemLeftOffset, owner->ItemRightOffset, b, owner->Picture, source, w,
                   owner->SItemRect.Height(), stretch);
  if (b->Empty()) return false;
  TCanvas* c = b->Canvas();
  // A focused but unselected row gets its dotted rectangle here, before any text, whether or not
  // OnDrawItem is set.
  if (focused && !selected) DrawDottedFocusRect(c, TRect{0, 0, b->Width(), b->Height()});
  TRect tr = owner->ItemTextRect;
  // The text area widens by as much as the row is wider than the skin item: with SItemRect width
  // 100, ItemTextRect.Right 90 and w 160, Right becomes 150.
  tr.Right += w - owner->SItemRect.Width();
  // The colour follows the same cases as the source: a focused unselected row uses FontColor,
  // focused and selected uses FocusFontColor, selected uses ActiveFontColor, and the rest use
  // FontColor.
  const TColor colour =
      focused && !selected ? owner->FontColor
                           : (focused ? owner->FocusFontColor : (selected ? owner->ActiveFontColor : owner->FontColor));
  SkinItemFont(c->Font(), owner, colour);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  if (owner->OnDrawItem) {
    owner->OnDrawItem(c, Index, w, b->Height(), tr, State);
  } else {
    // With ShowFocus, a focused row also gets the dotted rectangle after the background and before
    // the text, but only when no OnDrawItem handler draws the row.
    if (focused && owner->ShowFocus) DrawDottedFocusRect(c, TRect{0, 0, b->Width(), b->Height()});
    DrawImagesAndText(c, owner, list, Index, tr);
  }
  return true;
}

// The item picture stretched to the list's item height.
bool PaintStretchedRow(TBitmap* b, const TListRow& row) {
  auto [list, owner, Index, w, h, selected, focused, State] = row;
  // The stretched look paints at the row's own size, unlike the strip look.
  PrepareBitmap(b, w, h);
  if (b->Empty()) return false;
  // Here any focused row takes FocusItemRect whether or not it is selected.
  const TRect source = focused ? owner->FocusItemRect : (selected ? owner->ActiveItemRect : owner->SItemRect);
  // ComposeStretchedSkinImage gets the item's text rectangle shrunk by 1 px on every side.
  const TRect client{owner->ItemTextRect.Left + 1, owner->ItemTextRect.Top + 1, owner->ItemTextRect.Right - 1,
                     owner->ItemTextRect.Bottom - 1};
  ComposeStretchedSkinImage(b, owner->Picture, source, client, true);
  TCanvas* c = b->Canvas();
  TRect tr = owner->ItemTextRect;
  // The text area grows in both directions with the row: SItemRect 100x20, ItemTextRect
  // {4,2,96,18} and a 160x30 row give {4,2,156,28}.
  tr.Right += w - owner->SItemRect.Width();
  tr.Bottom += h - owner->SItemRect.Height();
  SkinItemFont(c->Font(), owner,
               focused ? owner->FocusFontColor : (selected ? owner->ActiveFontColor : owner->FontColor));
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  if (owner->OnDrawItem) {
    owner->OnDrawItem(c, Index, w, owner->SItemRect.Height(), tr, State);
  } else {
    if (focused && owner->ShowFocus) DrawDottedFocusRect(c, TRect{0, 0, w, h});
    DrawImagesAndText(c, owner, list, Index, tr);
  }
  return true;
}

}  // namespace

void TvlListBox::PaintItem(HDC DC, int Index, const TRect& Rect, TOwnerDrawState State) {
  TvlSkinCustomListBox* owner = SkinListBox;
  // Without an owner, with an index out of range or with an empty rectangle, nothing is painted
  // and the area keeps its old pixels.
  if (!owner || Index < 0 || Index >= Items()->Count() || IsNullRect(Rect)) return;
  const TListRow row{this, owner, Index, Rect.Width(), Rect.Height(), State.Contains(TOwnerDrawStateFlag::odSelected),
                     State.Contains(TOwnerDrawStateFlag::odFocused), State};
  TBitmap b;
  bool painted = false;
  // Look choice: SkinIndex -1 uses the system colours; a skinned element without Picture paints
  // nothing; UseSkinItemHeight picks the skin-height strip; anything else is stretched to the row.
  if (owner->SkinIndex() == -1)
    painted = PaintPlainRow(&b, row);
  else if (!owner->Picture)
    painted = false;
  else if (owner->UseSkinItemHeight)
    painted = PaintSkinStripRow(&b, row);
  else
    painted = PaintStretchedRow(&b, row);
  // The blit uses the bitmap's size, so a strip shorter than Rect leaves the rest of Rect
  // untouched.
  if (painted) BitBlt(DC, Rect.Left, Rect.Top, b.Width(), b.Height(), b.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ---- Caption band ------------------------------------------------------------------------------

int TvlSkinCustomListBox::CaptionWidth(TCanvas* C) const {
  int w = C->TextWidth(Caption());
  // The glyph holds FNumGlyphs frames side by side, and one frame plus the spacing is added: a 48
  // px glyph with 3 frames and spacing 4 adds 20.
  if (!FGlyph->Empty()) w += FGlyph->Width() / std::max(1, FNumGlyphs) + FSpacing;
  return w;
}

void TvlSkinCustomListBox::DrawCaption(TCanvas* C, const TRect& R, int X, int Y) {
  const int frames = std::max(1, FNumGlyphs);
  int glyphX = X;
  // The text starts after one glyph frame and the spacing, while the glyph stays at the original
  // X.
  if (!FGlyph->Empty()) X += FGlyph->Width() / frames + FSpacing;
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->TextRect(R, X, Y, Caption());
  // The glyph is centred vertically in R and lifted 1 px in the built-in look (FIndex -1). A
  // disabled control with exactly two frames shows frame 2; every other case shows frame 1.
  if (!FGlyph->Empty())
    DrawGlyphFrame(C, glyphX, R.Top + R.Height() / 2 - FGlyph->Height() / 2 - (FIndex == -1 ? 1 : 0), FGlyph.get(),
                   frames, !Enabled() && frames == 2 ? 2 : 1);
}

void TvlSkinCustomListBox::CreateControlDefaultImage(TBitmap* B) {
  TvlSkinCustomControl::CreateControlDefaultImage(B);
  TCanvas* c = B->Canvas();
  const int w = B->Width();
  // The button side is the caption height minus 3, capped at 17: a height of 21 gives 17, and a
  // height of 15 gives 12.
  const int a = std::min(FDefaultCaptionHeight - 3, 17);
  if (FCaptionMode && FShowCaptionButtons) {
    // The buttons are laid right to left from 2 px inside the edge: with w 200 and a 17, up is
    // 181..198, down 164..181 and check 147..164, all from y 2 to 18.
    Buttons[kUpButton].R = TRect{w - a - 2, 2, w - 2, a + 1};
    Buttons[kDownButton].R = TRect{Buttons[kUpButton].R.Left - a, 2, Buttons[kUpButton].R.Left, a + 1};
    Buttons[kCheckButton].R = TRect{Buttons[kDownButton].R.Left - a, 2, Buttons[kDownButton].R.Left, a + 1};
  }
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(TRect{0, 0, w, B->Height()});
  if (!FCaptionMode) return;
  // With buttons shown, the caption text stops 3 * a + 3 px from the right edge so it never runs
  // under the three buttons.
  const TRect tr = FShowCaptionButtons ? TRect{3, 2, w - 3 * a - 3, FDefaultCaptionHeight - 2}
                                       : TRect{3, 2, w - 2, FDefaultCaptionHeight - 2};
  c->Font()->Assign(FDefaultCaptionFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultCaptionFont.get());
  const int wc = CaptionWidth(c);
  int x = tr.Left;
  if (FAlignment == TAlignment::taRightJustify) x = tr.Right - wc;
  if (FAlignment == TAlignment::taCenter) x = tr.Left + tr.Width() / 2 - wc / 2;
  // The text is centred in the band above its bottom line, using the height of "Wg" as the line
  // height.
  const int y = (FDefaultCaptionHeight - 2) / 2 - c->TextHeight("Wg") / 2;
  DrawCaption(c, tr, x, y);
  c->Pen()->SetColor(clBtnShadow);
  // The separator runs along the last row of the caption band, inside the 1 px frame.
  c->MoveTo(1, FDefaultCaptionHeight - 1);
  c->LineTo(w - 1, FDefaultCaptionHeight - 1);
  if (FShowCaptionButtons)
    for (int i = 0; i < 3; ++i) DrawButton(c, i);
}

void TvlSkinCustomListBox::MoveButtonRect(TRect& R, int dx, int dy) const {
  // A button in the top row is shifted only if it lies right of RTPt.X. A button below LTPt.Y
  // first moves down by dy and is then tested against RBPt.X. Example: dx 50, R.Left 120 and
  // RTPt.X 100 move the button to 170.
  int x = RTPt.X;
  if (R.Top > LTPt.Y) {
    R = TRect{R.Left, R.Top + dy, R.Right, R.Bottom + dy};
    x = RBPt.X;
  }
  if (R.Left > x) R = TRect{R.Left + dx, R.Top, R.Right + dx, R.Bottom};
}

void TvlSkinCustomListBox::CreateControlSkinImage(TBitmap* B) {
  TvlSkinCustomControl::CreateControlSkinImage(B);
  if (B->Empty()) return;
  TCanvas* c = B->Canvas();
  // dx and dy are how much the control is larger than the skin element it is drawn from.
  const int dx = Width() - SkinRect.Width(), dy = Height() - SkinRect.Height();
  // The skin has buttons but they are hidden, so their place is covered by the skin's
  // disabled-buttons picture or, failing that, by stretching the caption band over it.
  if (!FShowCaptionButtons && !IsNullRect(UpButtonRect)) {
    const TRect area{ButtonsArea.Left + dx, ButtonsArea.Top, ButtonsArea.Right + dx, ButtonsArea.Bottom};
    if (RectInsidePicture(DisabledButtonsRect, Picture)) {
      c->CopyRect(area, Picture->Canvas(), DisabledButtonsRect);
    } else {
      // The caption band stretched over the buttons.
      const TRect band{NewLTPoint.X, 0, NewRTPoint.X, NewClRect.Top - 1};
      if (!IsNullRect(band)) {
        TBitmap copy;
        PrepareBitmap(&copy, band.Width(), band.Height());
        if (!copy.Empty()) {
          copy.Canvas()->CopyRect(TRect{0, 0, band.Width(), band.Height()}, c, band);
          // The band copy is stretched from NewLTPoint.X to the shifted up button's right edge,
          // which is the rightmost button, so the whole button area is covered.
          c->StretchDraw(TRect{NewLTPoint.X, 0, UpButtonRect.Right + dx, NewClRect.Top - 1}, &copy);
        }
      }
    }
  }
  if (!FCaptionMode) return;
  NewCaptionRect = CaptionRect;
  if (FShowCaptionButtons) {
    // The caption grows with the width only when it reaches into the right corner; otherwise it
    // keeps the skin's size.
    if (CaptionRect.Right >= RTPt.X) NewCaptionRect.Right += dx;
    const TRect* places[] = {&UpButtonRect, &DownButtonRect, &CheckButtonRect};
    for (int i = 0; i < 3; ++i) {
      TRect r = *places[i];
      MoveButtonRect(r, dx, dy);
      // Buttons[].R holds control coordinates after the shift; TestActiveButton hit-tests and
      // DrawButton paints with them.
      Buttons[static_cast<std::size_t>(i)].R = r;
    }
  } else {
    // Without buttons, the caption keeps on the right the same margin it has on the left: Width
    // 200 and CaptionRect.Left 6 give Right 194.
    NewCaptionRect.Right = Width() - CaptionRect.Left;
    // Empty button rectangles make every later hit test miss and DrawButton return at once.
    for (auto& b : Buttons) b.R = TRect{};
  }
  if (!IsNullRect(CaptionRect)) {
    c->Font()->SetName(CaptionFontName);
    c->Font()->SetHeight(CaptionFontHeight);
    c->Font()->SetColor(CaptionFontColor);
    c->Font()->SetStyle(CaptionFontStyle);
    ApplySkinCharset(c->Font(), FSD, FDefaultCaptionFont.get());
    const int wc = CaptionWidth(c);
    const TRect& r = NewCaptionRect;
    // The skinned caption keeps 2 px from the side it is aligned to.
    int x = r.Left + 2;
    if (FAlignment == TAlignment::taRightJustify) x = r.Right - wc - 2;
    if (FAlignment == TAlignment::taCenter) x = r.Left + 2 + r.Width() / 2 - wc / 2;
    DrawCaption(c, r, x, r.Top + r.Height() / 2 - c->TextHeight("Wg") / 2);
  }
  if (FShowCaptionButtons)
    for (int i = 0; i < 3; ++i) DrawButton(c, i);
}

void TvlSkinCustomListBox::DrawButton(TCanvas* C, int Index) {
  const TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  // The built-in faces are used when there is no skin element or no picture to copy from.
  if (FIndex == -1 || !Picture) {
    if (IsNullRect(b.R)) return;
    // A button shows as pressed only while it is held and the pointer is over it; a held button
    // with the pointer elsewhere draws in its normal face.
    if (b.Down && b.MouseIn)
      DrawBuiltinFace(C, b.R, clNavy, kBuiltinDownFill);
    else if (b.MouseIn)
      DrawBuiltinFace(C, b.R, clNavy, kBuiltinHoverFill);
    else {
      C->Brush()->SetStyle(TBrushStyle::bsSolid);
      C->Brush()->SetColor(clBtnFace);
      C->FillRect(b.R);
    }
    if (Index == kCheckButton)
      DrawCheckGlyph(C, b.R.Left + 4, b.R.Top + 4, clBlack);
    else
      DrawArrowGlyph(C, b.R, clBlack, Index == kUpButton ? kArrowUp : kArrowDown);
    return;
  }
  if (IsNullRect(b.R)) return;
  // The three tables list the up, down and check buttons in that order and are indexed by Index.
  const TRect* own[] = {&UpButtonRect, &DownButtonRect, &CheckButtonRect};
  const TRect* active[] = {&ActiveUpButtonRect, &ActiveDownButtonRect, &ActiveCheckButtonRect};
  const TRect* down[] = {&DownUpButtonRect, &DownDownButtonRect, &DownCheckButtonRect};
  TRect source{};
  // The pressed or hover picture is chosen by state; when that rectangle is null (normal state, or
  // the skin lacks that face), the button's own rectangle is moved into Picture coordinates by the
  // SkinRect origin.
  if (b.Down && b.MouseIn)
    source = *down[Index];
  else if (b.MouseIn)
    source = *active[Index];
  if (IsNullRect(source)) {
    const TRect& r = *own[Index];
    source = TRect{r.Left + SkinRect.Left, r.Top + SkinRect.Top, r.Right + SkinRect.Left, r.Bottom + SkinRect.Top};
  }
  // Nothing is copied when the source falls outside Picture, so the button keeps the element's
  // pixels.
  if (RectInsidePicture(source, Picture)) C->CopyRect(b.R, Picture->Canvas(), source);
}

void TvlSkinCustomListBox::RepaintButton(int Index) {
  if (!HandleAllocated()) return;
  TRect r = Buttons[static_cast<std::size_t>(Index)].R;
  // Only the button's rectangle is invalidated, without erasing, and Update paints it at once
  // instead of on a later pass of the queue.
  InvalidateRect(Handle(), &r, FALSE);
  Update();
}

// ---- Caption buttons: mouse and repetition -----------------------------------------------------

void TvlSkinCustomListBox::TestActiveButton(int X, int Y) {
  // No hit testing is done when buttons are hidden, or when a skinned element has neither an up
  // nor a down button rectangle.
  if (!FShowCaptionButtons || (FIndex != -1 && IsNullRect(UpButtonRect) && IsNullRect(DownButtonRect))) return;
  OldActiveButton = ActiveButton;
  ActiveButton = -1;
  // The first button whose rectangle holds the point wins.
  for (int i = 0; i < 3 && ActiveButton == -1; ++i)
    if (Buttons[static_cast<std::size_t>(i)].R.Contains(TPoint{X, Y})) ActiveButton = i;
  // While a button is captured, hovering over a different one counts as hovering over none.
  if (CaptureButton != -1 && ActiveButton != -1 && ActiveButton != CaptureButton) ActiveButton = -1;
  // Leave and enter fire only on a change, the old button first.
  if (ActiveButton == OldActiveButton) return;
  if (OldActiveButton != -1) ButtonLeave(OldActiveButton);
  if (ActiveButton != -1) ButtonEnter(ActiveButton);
}

void TvlSkinCustomListBox::StartTimer(UINT Interval) {
  if (HandleAllocated()) SetTimer(Handle(), 1, Interval, nullptr);
}

void TvlSkinCustomListBox::StopTimer() {
  if (HandleAllocated()) KillTimer(Handle(), 1);
  TimerMode = 0;
}

void TvlSkinCustomListBox::ButtonDown(int Index) {
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.MouseIn = b.Down = true;
  RepaintButton(Index);
  const TNotifyEvent& event = Index == kUpButton ? OnUpButtonClick : Index == kDownButton ? OnDownButtonClick
                                                                                          : OnCheckButtonClick;
  if (event) return;  // a button with an event does not repeat
  // Only up (1) and down (2) repeat; the check button gets TimerMode 0. Repetition waits 500 ms
  // before the first step.
  TimerMode = Index == kUpButton ? 1 : Index == kDownButton ? 2 : 0;
  if (TimerMode != 0) {
    WaitMode = true;
    StartTimer(500);
  }
}

void TvlSkinCustomListBox::ButtonUp(int Index) {
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.Down = false;
  // MouseIn stays set only if the pointer is still over the released button, which decides below
  // whether the handler runs.
  if (Index != ActiveButton) b.MouseIn = false;
  RepaintButton(Index);
  const TNotifyEvent& event = Index == kUpButton ? OnUpButtonClick : Index == kDownButton ? OnDownButtonClick
                                                                                          : OnCheckButtonClick;
  // A handler fires only for a release over the button; a release elsewhere still falls through to
  // the default step.
  if (b.MouseIn && event) {
    event(this);
    return;
  }
  // The default step, also after a release off the button.
  if (Index == kUpButton) {
    // Up never steps below index 0; down is passed to SetItemIndex unchecked.
    if (ItemIndex() > 0) SetItemIndex(ItemIndex() - 1);
  } else if (Index == kDownButton) {
    SetItemIndex(ItemIndex() + 1);
  } else {
    ListBox->Click();
  }
  // Releasing ends any repetition.
  if (TimerMode != 0) StopTimer();
}

void TvlSkinCustomListBox::ButtonEnter(int Index) {
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.MouseIn = true;
  RepaintButton(Index);
  // Coming back onto a held, repeating button restarts the timer at 50 ms.
  if (TimerMode != 0 && b.Down) StartTimer(50);
}

void TvlSkinCustomListBox::ButtonLeave(int Index) {
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.MouseIn = false;
  RepaintButton(Index);
  // Leaving only kills the timer; TimerMode stays set, so ButtonEnter can restart it.
  if (TimerMode != 0 && b.Down && HandleAllocated()) KillTimer(Handle(), 1);
}

void TvlSkinCustomListBox::TimerTick() {
  // The first tick ends the 500 ms wait and switches to a 100 ms repeat without stepping; every
  // later tick steps once.
  if (WaitMode) {
    WaitMode = false;
    if (HandleAllocated()) KillTimer(Handle(), 1);
    StartTimer(100);
    return;
  }
  if (TimerMode == 1 && ItemIndex() > 0) SetItemIndex(ItemIndex() - 1);
  if (TimerMode == 2) SetItemIndex(ItemIndex() + 1);
}

void TvlSkinCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FCaptionMode && FShowCaptionButtons) {
    TestActiveButton(X, Y);
    if (ActiveButton != -1) {
      // The pressed button is recorded, so MouseUp releases it even if the pointer has moved off
      // it.
      CaptureButton = ActiveButton;
      ButtonDown(ActiveButton);
    }
  }
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TvlSkinCustomListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseMove(Shift, X, Y);
  if (FCaptionMode && FShowCaptionButtons) TestActiveButton(X, Y);
}

void TvlSkinCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FCaptionMode && FShowCaptionButtons && CaptureButton != -1) {
    // Capture is cleared before ButtonUp, so it is already over whatever the click handler does.
    const int captured = CaptureButton;
    CaptureButton = -1;
    ButtonUp(captured);
  }
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TvlSkinCustomListBox::CMMouseEnter(TMessage& Message) {
  TvlSkinCustomControl::CMMouseEnter(Message);
  // (-1, -1) lies outside button rectangles that start at non-negative coordinates, so this clears
  // any stale hover.
  if (FCaptionMode && FShowCaptionButtons) TestActiveButton(-1, -1);
}

void TvlSkinCustomListBox::CMMouseLeave(TMessage& Message) {
  TvlSkinCustomControl::CMMouseLeave(Message);
  if (!FCaptionMode || !FShowCaptionButtons) return;
  // As a move off the button would: a held button pauses its repetition.
  for (int i = 0; i < 3; ++i)
    if (Buttons[static_cast<std::size_t>(i)].MouseIn) ButtonLeave(i);
  // All buttons were left above, so nothing is active until the next hit test.
  ActiveButton = -1;
}
