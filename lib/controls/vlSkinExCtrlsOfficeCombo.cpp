// The office combo box: the closed box, its drop-down office list, selection, keys, wheel,
// mouse tracking of the open list, and its looks (built-in, skin, tool button).

#include <algorithm>

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/controls/vlSkinExCtrlsOffice.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/WindowTree.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/core/SysUtils.h"

using namespace vlskinctrls_detail;

namespace {

// Moves a rectangle diagonally by D on both axes. With D = 2, {2, 2, 103, 39} becomes {4, 4, 105,
// 41}; the tool-button painters use this to push the content in while the list is dropped down.
TRect Shifted(TRect R, int D) { return TRect{R.Left + D, R.Top + D, R.Right + D, R.Bottom + D}; }

}  // namespace

// The list is made once for the life of the box. Its window procedure is hooked so the box sees
// the list's messages through ListWndProc, and the hook handle is kept so the destructor can
// remove it.
TvlSkinCustomOfficeComboBox::TvlSkinCustomOfficeComboBox(TComponent* AOwner) : TvlSkinComboBase(AOwner) {
  UseSkinSize = false;
  // The default size is 120 x 41; CalcRects at the end lays out the button and item rectangles for
  // this size.
  SetBounds(Left(), Top(), 120, 41);
  // The drop-down is a top-level window owned by the box's form; the box is its owner.
  FListBox = new TvlPopupOfficeListBox(this);
  FListBox->SetVisible(false);
  FListBox->MouseMoveChangeIndex = true;
  FListHook = FListBox->AddWindowProcHook([this](TMessage& M, const TWndMethod& Next) { ListWndProc(M, Next, FListBox); });
  CalcRects();
}

// FListBox is cleared before the hook is removed and the list deleted, so code that tests FListBox
// during the teardown, such as Notification, sees nullptr rather than a list being destroyed.
TvlSkinCustomOfficeComboBox::~TvlSkinCustomOfficeComboBox() {
  TvlPopupOfficeListBox* list = FListBox;
  FListBox = nullptr;
  list->RemoveWindowProcHook(FListHook);
  delete list;
}

void TvlSkinCustomOfficeComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  // When the image list the drop-down draws from is removed, the list lets go of it, so no later
  // paint reaches a freed image list.
  if (Operation == TOperation::opRemove && FListBox && AComponent == FListBox->Images()) FListBox->SetImages(nullptr);
}

// ---- Properties ---------------------------------------------------------------------------------

void TvlSkinCustomOfficeComboBox::SetDropDownCount(int Value) {
  // Negative counts are ignored. Zero is kept and means DropDown leaves the list's height as it
  // is, unless ListBoxHeight is set.
  if (Value >= 0) FDropDownCount = Value;
}

void TvlSkinCustomOfficeComboBox::SetToolButtonStyle(bool Value) {
  if (FToolButtonStyle == Value) return;
  FToolButtonStyle = Value;
  // Turning the tool-button style on forces UseSkinSize off; turning it off again does not bring
  // UseSkinSize back.
  if (Value) UseSkinSize = false;
  Invalidate();
}

void TvlSkinCustomOfficeComboBox::SetDefaultColor(TColor Value) {
  FDefaultColor = Value;
  // FDefaultColor only fills the built-in face (FIndex == -1), so a repaint is needed only then.
  if (FIndex == -1) Invalidate();
}

void TvlSkinCustomOfficeComboBox::SetShowItemTitle(bool Value) {
  if (FShowItemTitle == Value) return;
  FShowItemTitle = Value;
  Invalidate();
}

void TvlSkinCustomOfficeComboBox::SetShowItemImage(bool Value) {
  if (FShowItemImage == Value) return;
  FShowItemImage = Value;
  Invalidate();
}

void TvlSkinCustomOfficeComboBox::SetShowItemText(bool Value) {
  if (FShowItemText == Value) return;
  FShowItemText = Value;
  Invalidate();
}

// ---- Skin and geometry --------------------------------------------------------------------------

void TvlSkinCustomOfficeComboBox::ChangeSkinData() {
  TvlSkinCustomControl::ChangeSkinData();
  // The rectangles are computed from the newly loaded skin before the repaint is queued.
  CalcRects();
  Invalidate();
  // Without an element the list draws its built-in look from then on.
  FListBox->SetSkinDataName(FIndex == -1 ? std::string() : FListBox->SkinDataName());
  // The list always gets the box's skin data, whether or not it keeps an element name.
  FListBox->SetSkinData(SkinData());
  CalcRects();
}

// ---- Selection ----------------------------------------------------------------------------------

void TvlSkinCustomOfficeComboBox::Change() {
  // Fires only OnChange; the callers fire OnClick before it.
  if (OnChange) OnChange(this);
}

void TvlSkinCustomOfficeComboBox::SetItemIndex(int Value) {
  // The value goes through the list first, and FOldItemIndex takes what the list then holds, so
  // the remembered selection matches the list.
  FListBox->SetItemIndex(Value);
  FOldItemIndex = FListBox->ItemIndex();
  Invalidate();
  // While the form is loading, the index is stored but no event fires.
  if (Loading()) return;
  // Also written by the program's own code outside any dispatch; OnClick may free the box.
  TDispatchGuard guard(this);
  if (OnClick) OnClick(this);
  Change();
}

void TvlSkinCustomOfficeComboBox::CommitListIndex(bool ASelect) {
  // With ASelect false, only the list's highlight moves and no event fires. This is used while the
  // list is open, so the choice waits for CloseUp.
  if (ASelect) SetItemIndex(FListBox->ItemIndex());
}

void TvlSkinCustomOfficeComboBox::PriorItem(bool ASelect) {
  FListBox->FindUp();
  CommitListIndex(ASelect);
}

void TvlSkinCustomOfficeComboBox::NextItem(bool ASelect) {
  FListBox->FindDown();
  CommitListIndex(ASelect);
}

void TvlSkinCustomOfficeComboBox::PageUpItem(bool ASelect) {
  FListBox->FindPageUp();
  CommitListIndex(ASelect);
}

void TvlSkinCustomOfficeComboBox::PageDownItem(bool ASelect) {
  FListBox->FindPageDown();
  CommitListIndex(ASelect);
}

void TvlSkinCustomOfficeComboBox::FirstItem(bool ASelect) {
  // Scans from item 0 for the first selectable item; if items 0 and 1 are not selectable, item 2
  // is chosen. With no selectable item, nothing changes.
  for (int i = 0; i < FListBox->Items()->Count(); ++i) {
    if (!FListBox->Selectable(i)) continue;
    FListBox->SetItemIndex(i);
    CommitListIndex(ASelect);
    return;
  }
}

void TvlSkinCustomOfficeComboBox::LastItem(bool ASelect) {
  // Scans from the last item backwards for the first selectable one; with none, nothing changes.
  for (int i = FListBox->Items()->Count() - 1; i >= 0; --i) {
    if (!FListBox->Selectable(i)) continue;
    FListBox->SetItemIndex(i);
    CommitListIndex(ASelect);
    return;
  }
}

void TvlSkinCustomOfficeComboBox::KeyPress(char32_t& Key) {
  TvlSkinCustomControl::KeyPress(Key);
  // Control characters and DEL do not search.
  if (Key < 32 || Key == 127) return;
  // Folds only a single ASCII capital to lower case; every other character is compared byte for
  // byte.
  const auto fold = [](std::string c) {
    if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
    return c;
  };
  const std::string typed = fold(Utf8Encode(Key));
  const int count = FListBox->Items()->Count();
  const int from = FListBox->ItemIndex();
  // Starts after the highlighted item, so the same key cycles through the items it begins.
  for (int step = 1; step <= count; ++step) {
    // With count 4 and from 2, steps 1..4 visit items 3, 0, 1, 2, so the current item is tried
    // last. With from -1, the search starts at item 0. With count 0 the loop never runs, so there
    // is no modulo by zero.
    const int i = ((from < 0 ? -1 : from) + step + count) % count;
    const std::string& caption = FListBox->Items()->Items(i)->Caption();
    // The caption's first character is cut at its UTF-8 byte offset, so a multi-byte letter is
    // compared whole.
    if (fold(caption.substr(0, Utf8ByteOffset(caption, 1))) != typed || !FListBox->Selectable(i)) continue;
    FListBox->SetItemIndex(i);
    // When the box is closed, the match is selected at once; when the list is open, only its
    // highlight moves.
    CommitListIndex(!IsPopupVisible());
    return;
  }
}

int TvlSkinCustomOfficeComboBox::ShownIndex() const {
  // While the list is open, the box keeps showing the selection remembered at drop-down, not the
  // highlight moving under the pointer. An index out of range gives -1, which draws no item.
  const int i = IsPopupVisible() ? FOldItemIndex : FListBox->ItemIndex();
  return i >= 0 && i < FListBox->Items()->Count() ? i : -1;
}

// ---- Drop-down ----------------------------------------------------------------------------------

void TvlSkinCustomOfficeComboBox::DropDown() {
  // An empty list never opens.
  if (FListBox->Items()->Count() == 0) return;
  // WasInLB is reset, so auto-scroll cannot start until the pointer has been inside the list
  // again.
  WasInLB = false;
  StopAutoScroll();
  if (OnDropDown) OnDropDown(this);
  // A ListBoxWidth of 0 makes the list as wide as the box.
  const int listWidth = ListBoxWidth != 0 ? ListBoxWidth : Width();
  FListBox->SetWidth(listWidth);
  FListBox->OnDrawItem = OnDrawItem;
  // Remembers the selection so that a cancelled CloseUp can put the highlight back.
  FOldItemIndex = FListBox->ItemIndex();
  // Setting the active item to 1 and back makes the last call go from a different item to 0.
  if (FOldItemIndex == 0 && FListBox->Items()->Count() > 1) {
    FListBox->SetActiveItem(1);
    FListBox->SetActiveItem(0);
  }
  // FDropDown gives the tool button its pressed look and shift, so only that style needs a repaint
  // here.
  FDropDown = true;
  if (FToolButtonStyle) Invalidate();
  FListBox->SetSkinData(SkinData());
  // ListBoxHeight wins over FDropDownCount; when both are zero, the list keeps its height.
  if (ListBoxHeight > 0)
    FListBox->SetHeight(ListBoxHeight);
  else if (FDropDownCount > 0)
    FListBox->SetHeight(FListBox->CalcHeight(FDropDownCount));
  // The list's right edge lines up with the box's; above the box when it would pass the bottom
  // of the work area.
  TPoint p = TvlPopupListBox::DropDownOrigin(this, FListBox->Height());
  // With a box width of 120 and a list width of 200, X moves by -80, so both right edges meet.
  p.X += Width() - listWidth;
  FListBox->Show(p);
}

void TvlSkinCustomOfficeComboBox::CloseUp(bool Value) {
  // Auto-scroll is stopped even when the list is already hidden.
  StopAutoScroll();
  if (!IsPopupVisible()) return;
  // Also closed by the program's own code outside any dispatch; its events may free the box.
  TDispatchGuard guard(this);
  FListBox->Hide();
  const int i = FListBox->ItemIndex();
  // Commits only with a valid index: OnClick first, then Change.
  if (Value && i >= 0 && i < FListBox->Items()->Count()) {
    Invalidate();
    if (OnClick) OnClick(this);
    Change();
  } else {
    // The highlight moved while open is undone.
    FListBox->SetActiveItem(FOldItemIndex);
  }
  FDropDown = false;
  Invalidate();
  // OnCloseUp fires only on a commit; a cancel closes without it.
  if (Value && OnCloseUp) OnCloseUp(this);
}

void TvlSkinCustomOfficeComboBox::TrackList() {
  TPoint cursor{};
  GetCursorPos(&cursor);
  // The pointer is read in the list's client coordinates. Above the list, mode 1 scrolls up; below
  // it, mode 2 scrolls down. Both need a scroll bar and a pointer that has already been inside the
  // list.
  const TPoint q = FListBox->ScreenToClient(cursor);
  const bool bar = FListBox->ScrollBar != nullptr;
  if (q.Y < 0 && bar && WasInLB) {
    StartAutoScroll(1);
  } else if (q.Y > FListBox->Height() && bar && WasInLB) {
    StartAutoScroll(2);
  } else if (q.Y >= 0 && q.Y <= FListBox->Height()) {
    StopAutoScroll();
    FListBox->TrackPointer(q.X, q.Y);
    WasInLB = true;
    // On the first pass inside after the list opens, FLBDown is set and WasInLB is left false.
    // Auto-scroll therefore needs the pointer inside the list on a later pass as well.
    if (!FLBDown) {
      FLBDown = true;
      WasInLB = false;
    }
  }
}

// ---- Input --------------------------------------------------------------------------------------

void TvlSkinCustomOfficeComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
  // Focus is taken first when the box can take it; only the left button then reaches PressBox.
  if (!Focused() && CanFocus()) SetFocus();
  if (Button == TMouseButton::mbLeft) PressBox(X, Y, true);
}

void TvlSkinCustomOfficeComboBox::MouseMove(TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseMove(Shift, X, Y);
  // While the list is open, box mouse moves drive the list's hover and auto-scroll.
  if (IsPopupVisible()) TrackList();
  TrackButtonHover(X, Y);
}

void TvlSkinCustomOfficeComboBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // EndPress gets nullptr when the list has no window yet.
  EndPress(FListBox->HandleAllocated() ? FListBox->Handle() : nullptr);
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TvlSkinCustomOfficeComboBox::AutoScrollStep(int Mode) {
  // Mode 1 moves the highlight up; any other mode moves it down, matching the modes that TrackList
  // starts.
  if (Mode == 1)
    FListBox->FindUp();
  else
    FListBox->FindDown();
}

void TvlSkinCustomOfficeComboBox::KeyDown(WORD& Key, TShiftState Shift) {
  TvlSkinCustomControl::KeyDown(Key, Shift);
  // Read before ComboKeyDown handles the key, so the answer reflects the state in which the key
  // arrived.
  const bool listKey = IsListKey(Key);
  ComboKeyDown(Key, Shift);
  // The open list took Enter or Esc: no default or cancel button of the dialog answers it too.
  if (listKey) Key = 0;
}

bool TvlSkinCustomOfficeComboBox::WantsKey(WORD Key) {
  // All four arrow keys, VK_LEFT to VK_DOWN, go to the box rather than moving focus.
  if (Key >= VK_LEFT && Key <= VK_DOWN) return true;
  // Enter and Esc belong to the open list.
  if (IsListKey(Key)) return true;
  return TvlSkinCustomControl::WantsKey(Key);
}

void TvlSkinCustomOfficeComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEWHEEL: {
      TvlSkinCustomControl::Dispatch(Message);
      // The wheel delta is in the high word, so the 32-bit sign follows it. A forward notch of 120
      // gives 0x00780000, which is positive; -120 gives 0xFF880000, which is negative. A zero
      // delta counts as down.
      const auto delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(Message.WParam));
      // When the box is closed, the wheel selects at once; when the list is open, it only moves
      // the highlight.
      const bool select = !IsPopupVisible();
      if (delta > 0)
        PriorItem(select);
      else
        NextItem(select);
      return;
    }
    case CM_CANCELMODE: {
      TvlSkinCustomControl::Dispatch(Message);
      // The control that cancels; the box's own parts keep the list open.
      auto* sender = reinterpret_cast<TControl*>(Message.LParam);
      // A null sender counts as foreign and closes the list.
      const bool own = sender != nullptr && (sender == this || sender == FListBox || sender == FListBox->ScrollBar);
      if (!own) CloseUp(false);
      return;
    }
    case WM_KILLFOCUS:
      TvlSkinCustomControl::Dispatch(Message);
      // Losing focus cancels an open list without committing the highlight.
      if (IsPopupVisible()) CloseUp(false);
      Invalidate();
      return;
    case WM_SETFOCUS:
    case CM_ENABLEDCHANGED:
      TvlSkinCustomControl::Dispatch(Message);
      Invalidate();
      return;
    default: break;
  }
  // Every message not returned above goes to the combo base.
  TvlSkinComboBase::Dispatch(Message);
}

// ---- Painting -----------------------------------------------------------------------------------

bool TvlSkinCustomOfficeComboBox::Hot() const { return FMouseIn || Focused(); }

// A negative index draws only OverrideText, if given. OnDrawItem, when set, replaces all other
// item drawing.
void TvlSkinCustomOfficeComboBox::DrawItemContent(TCanvas* C, TRect R, int Index, const std::string* OverrideText) {
  if (Index < 0) {
    if (OverrideText) {
      C->Brush()->SetStyle(TBrushStyle::bsClear);
      DrawTextAtLeft(C, *OverrideText, R);
    }
    return;
  }
  TvlSkinOfficeItem* item = FListBox->Items()->Items(Index);
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(C->Handle(), TRANSPARENT);
  if (OnDrawItem) {
    OnDrawItem(C, Index, R);
    return;
  }
  const std::string& caption = OverrideText ? *OverrideText : item->Caption();
  if (FShowItemText && FShowItemTitle && !item->Title().empty()) {
    C->Font()->SetStyle(C->Font()->Style() + TFontStyles{TFontStyle::fsBold});
    TRect t = R;
    t.Bottom = R.Top + C->TextHeight(item->Title());
    DrawTextWide(C, item->Title(), t, 0);
    C->Font()->SetStyle(C->Font()->Style() - TFontStyles{TFontStyle::fsBold});
    // The content starts 2 pixels above the title's bottom. With R.Top 0 and a title 13 high, the
    // title fills 0..13 and the content starts at 11.
    R.Top = t.Bottom - 2;
  }
  // Text is drawn alone only without an image. With an image, the caption goes beside it on one
  // line, and an empty caption is passed when text is hidden.
  if (FShowItemText && !FShowItemImage) DrawTextAtLeft(C, caption, R);
  if (FShowItemImage)
    DrawImageAndCaptionOnOneLine(C, R, FShowItemText ? caption : std::string(), item->ImageIndex(), FListBox->Images(),
                                 Enabled());
}

void TvlSkinCustomOfficeComboBox::DrawButton(TCanvas* C) {
  // The button is drawn pressed only while it is down and the mouse is over it.
  const bool pressed = FButton.Down && FButton.MouseIn;
  // The built-in button is used without a skin element or in tool-button style; otherwise the
  // states come from the skin picture's rectangles.
  if (FIndex == -1 || FToolButtonStyle)
    DrawBuiltinComboButton(C, FButton.R, pressed, FButton.MouseIn, Enabled());
  else
    DrawComboStateButton(C, Picture, FButton.R, Enabled(), pressed, FButton.MouseIn, UnEnabledButtonRect,
                         DownButtonRect, ActiveButtonRect);
}

void TvlSkinCustomOfficeComboBox::DrawSkinButton(TCanvas* C) {
  DrawComboElementButton(C, SkinData(), Picture, FButton.R, FButton.Down && FButton.MouseIn, FButton.MouseIn, Enabled());
}

void TvlSkinCustomOfficeComboBox::DrawDefaultItem(TCanvas* C) {
  // An empty item rectangle draws nothing. Otherwise the item is drawn into a bitmap, inset 2
  // pixels at each side, and then copied onto C.
  if (FCBItem.R.Width() <= 0 || FCBItem.R.Height() <= 0) return;
  const bool focused = Focused();
  TBitmap b;
  PrepareDefaultItem(b, focused);
  TCanvas* c = b.Canvas();
  DrawItemContent(c, TRect{2, 0, b.Width() - 2, b.Height()}, ShownIndex(), nullptr);
  if (focused) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->DrawFocusRect(TRect{0, 0, b.Width(), b.Height()});
  }
  C->Draw(FCBItem.R.Left, FCBItem.R.Top, &b);
}

void TvlSkinCustomOfficeComboBox::CreateControlDefaultImage(TBitmap* B) {
  // CalcRects runs first so the button and item rectangles match the bitmap being painted.
  CalcRects();
  if (FToolButtonStyle) {
    DrawToolButton(B->Canvas(), B->Width(), B->Height(), nullptr);
    return;
  }
  DrawBuiltinFace(B->Canvas(), TRect{0, 0, B->Width(), B->Height()}, clBtnShadow, FDefaultColor);
  DrawButton(B->Canvas());
  DrawDefaultItem(B->Canvas());
}

void TvlSkinCustomOfficeComboBox::CreateControlSkinImage(TBitmap* B) {
  CalcRects();
  if (FToolButtonStyle) {
    DrawSkinToolButton(B, nullptr);
    return;
  }
  DrawSkinBackground(B, Hot());
  // UseSkinSize selects drawing from the picture's state rectangles (DrawButton,
  // DrawSkinSizeItem); otherwise the element-based painters are used.
  if (UseSkinSize)
    DrawButton(B->Canvas());
  else
    DrawSkinButton(B->Canvas());
  if (UseSkinSize)
    DrawSkinSizeItem(B);
  else
    DrawSkinItem(B);
}

void TvlSkinCustomOfficeComboBox::DrawSkinItem(TBitmap* B) {
  const TRect cr = FCBItem.R;
  if (cr.Width() < 1 || cr.Height() < 1) return;
  TBitmap b;
  PrepareBitmap(&b, cr.Width(), cr.Height());
  const bool focused = Focused();
  const bool hotItem = FMouseIn && !IsNullRect(ActiveItemRect) && !IsNullRect(ActiveSkinRect);
  // The background already under the item rectangle is copied in, so ComposeItemFace draws over
  // the real face.
  b.Canvas()->CopyRect(TRect{0, 0, b.Width(), b.Height()}, B->Canvas(), cr);
  ComposeItemFace(&b, focused, hotItem);
  TRect r = ItemTextRect;
  // The text rectangle grows by the item's extra width over the skin's. With ItemTextRect.Right
  // 80, a skin item 90 wide and an item 110 wide, Right becomes 100.
  r.Right += cr.Width() - (IsNullRect(SItemRect) ? ClRect.Width() : SItemRect.Width());
  // Likewise grows the bottom by how much the control is taller than the skin.
  r.Bottom += Height() - SkinRect.Height();
  TCanvas* c = b.Canvas();
  ApplyElementFont(c->Font(), SkinData(), FontName, FontStyle, FontHeight,
                   focused ? FocusFontColor : (FMouseIn && !IsNullRect(ActiveSkinRect)) ? ActiveFontColor : FontColor,
                   DefaultFont(), UseSkinFont());
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  const int shown = ShownIndex();
  if (shown >= 0) {
    if (focused && ShowFocus) {
      TvlSkinColors* colours = SkinData() ? SkinData()->SkinColors() : nullptr;
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      c->Brush()->SetColor(colours ? colours->FcBtnFace : clBtnFace);
      c->DrawFocusRect(TRect{0, 0, b.Width(), b.Height()});
      c->Brush()->SetStyle(TBrushStyle::bsClear);
    }
    r.Left += 1;
    DrawItemContent(c, r, shown, nullptr);
  }
  B->Canvas()->Draw(cr.Left, cr.Top, &b);
}

void TvlSkinCustomOfficeComboBox::DrawSkinSizeItem(TBitmap* B) {
  const TRect cr = FCBItem.R;
  if (cr.Width() < 1 || cr.Height() < 1) return;
  const bool focused = Focused();
  const bool hotItem = FMouseIn && !IsNullRect(ActiveItemRect) && !IsNullRect(ActiveSkinRect);
  // The picture rectangle is chosen by the same priority: focus, then hot, then normal.
  const TRect source = focused ? FocusItemRect : hotItem ? ActiveItemRect : SItemRect;
  TBitmap b;
  if (!IsNullRect(source) && Picture) {
    ComposeSkinStrip(ItemLeftOffset, ItemRightOffset, &b, Picture, source, cr.Width(), source.Height(),
                     focused ? FocusItemStretchEffect : ItemStretchEffect);
  }
  // Without a picture or source rectangle, the strip falls back to a copy of the background under
  // the item.
  if (b.Empty()) {
    PrepareBitmap(&b, cr.Width(), cr.Height());
    b.Canvas()->CopyRect(TRect{0, 0, b.Width(), b.Height()}, B->Canvas(), cr);
  }
  TRect r = ItemTextRect;
  r.Right += cr.Width() - (IsNullRect(SItemRect) ? ClRect.Width() : SItemRect.Width());
  TCanvas* c = b.Canvas();
  TColor colour = focused ? FocusFontColor : (FMouseIn && !IsNullRect(ActiveSkinRect)) ? ActiveFontColor : FontColor;
  // A disabled box overrides every state colour.
  if (!Enabled()) colour = EditDisabledColour(SkinData());
  ApplyElementFont(c->Font(), SkinData(), FontName, FontStyle, FontHeight, colour, DefaultFont(), UseSkinFont());
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  const int shown = ShownIndex();
  if (shown >= 0) {
    // No title line in the fixed-height strip.
    const bool title = FShowItemTitle;
    // The field is switched off only for this call and put back after it.
    FShowItemTitle = false;
    DrawItemContent(c, r, shown, nullptr);
    FShowItemTitle = title;
  }
  B->Canvas()->Draw(cr.Left, cr.Top, &b);
}

void TvlSkinCustomOfficeComboBox::DrawToolButton(TCanvas* C, int W, int H, const std::string* OverrideText) {
  DrawBuiltinToolFace(C, W, H, FDropDown, Hot());
  const int shift = FDropDown ? 2 : 0;
  C->Font()->Assign(DefaultFont());
  ApplySkinCharset(C->Font(), SkinData(), DefaultFont());
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  // The content ends 17 pixels before the right edge, and the arrow takes the last 15. With W 120,
  // the content is {2, 2, 103, H-2} and the arrow {105, 0, 120, H}; both move by 2 while dropped
  // down.
  DrawItemContent(C, Shifted(TRect{2, 2, W - 17, H - 2}, shift), ShownIndex(), OverrideText);
  DrawDropDownArrow(C, Shifted(TRect{W - 15, 0, W, H}, shift), C->Font()->Color());
}

void TvlSkinCustomOfficeComboBox::DrawSkinToolButton(TBitmap* B, const std::string* OverrideText) {
  // Without a skin element, the skinned tool button draws nothing.
  if (FIndex == -1) return;
  const bool hot = Hot();
  TvlDataSkinButtonControl* e = DrawSkinToolFace(B, SkinData(), FDropDown, hot);
  // When the skin has no tool-button element, only the face drawn so far remains.
  if (!e) return;
  const int W = B->Width(), H = B->Height(), shift = FDropDown ? 2 : 0;
  TCanvas* c = B->Canvas();
  // Font colour priority is dropped down, then hot, then enabled, then disabled.
  const TColor colour = FDropDown ? e->DownFontColor
                        : hot     ? e->ActiveFontColor
                        : Enabled() ? e->FontColor
                                    : e->DisabledFontColor;
  ApplyElementFont(c->Font(), SkinData(), e->FontName, e->FontStyle, e->FontHeight, colour, DefaultFont(), UseSkinFont());
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawItemContent(c, Shifted(TRect{2, 2, W - 17, H - 2}, shift), ShownIndex(), OverrideText);
  DrawToolArrow(c, *e, Picture, Shifted(TRect{W - 15, 0, W, H}, shift), FDropDown, hot);
}

void TvlSkinCustomOfficeComboBox::PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText) {
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  // This return comes before Text is changed, so leaving early keeps the box's text.
  if (b.Empty() || !C) return;
  GetSkinData();
  // The text is set for the drawing and put back afterwards.
  const std::string saved = Text();
  SetText(AText);
  CalcRects();
  TCanvas* c = b.Canvas();
  if (FToolButtonStyle) {
    if (FIndex == -1)
      DrawToolButton(c, b.Width(), b.Height(), &AText);
    else
      DrawSkinToolButton(&b, &AText);
  } else {
    if (FIndex == -1) {
      DrawBuiltinFace(c, TRect{0, 0, b.Width(), b.Height()}, clBtnShadow, FDefaultColor);
      DrawButton(c);
      c->Font()->Assign(DefaultFont());
    } else {
      DrawSkinBackground(&b, Hot());
      if (UseSkinSize)
        DrawButton(c);
      else
        DrawSkinButton(c);
      c->Font()->SetStyle(FontStyle);
      c->Font()->SetColor(FontColor);
      c->Font()->SetHeight(FontHeight);
      c->Font()->SetName(FontName);
    }
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    // The text is drawn directly, not through DrawItemContent, so no image or title appears.
    DrawTextAtLeft(c, AText, FCBItem.R);
  }
  C->Draw(X, Y, &b);
  SetText(saved);
}
