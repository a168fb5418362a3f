// The skinned list box: the inner list's input and messages, the owner's properties, skin,
// layout and scroll-bar synchronisation. Item painting and the caption band are in
// vlSkinBoxCtrlsPaint.cpp, the drop-down list in vlSkinBoxCtrlsPopup.cpp, the up-down in
// vlSkinBoxCtrlsUpDown.cpp.

#include "lib/controls/vlSkinBoxCtrls.h"

#include <algorithm>

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/windowing/WindowTree.h"
#include "platform/controls/DispatchGuard.h"

using namespace vlskinctrls_detail;

namespace {

// Message numbers that WndProc answers itself without passing them to the base list; their values
// matter only as they are matched and returned there.
constexpr UINT kPaintFrameToDC = 0xB1C9;
constexpr UINT kPaintFrameToDCEx = 0xBC4B;
constexpr LPARAM kPaintFrameToDCExParam = 16802;
constexpr LRESULT kPaintFrameAnswer = 12851;

// The thickness of a bar in the skin look: its element's across the bar, as the bar was made
// with a placeholder size that a freely sized element would keep.
int BarThickness(TvlSkinScrollBar* Bar) {
  // A skinned bar with a non-empty SkinRect takes the element's width (vertical) or height
  // (horizontal). For example, a vertical bar made 20 px wide by ShowVScrollBar with a SkinRect 16
  // px wide gives 16. An unskinned bar, or one with a null SkinRect, gives its own current size.
  const bool vertical = Bar->Kind() == TScrollBarKind::sbVertical;
  if (Bar->SkinIndex() != -1 && !IsNullRect(Bar->SkinRect))
    return vertical ? Bar->SkinRect.Width() : Bar->SkinRect.Height();
  return vertical ? Bar->Width() : Bar->Height();
}

}  // namespace

// ---- TvlListBox: input -------------------------------------------------------------------------

TvlListBox::TvlListBox(TComponent* AOwner) : TListBox(AOwner) {
  // WndProc forwards WM_LBUTTONDBLCLK to the owner's ListBoxDblClick; CreateParams asks for double
  // clicks at the window-class level as well.
  SetControlStyle(TControlStyle{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque,
                                TControlStyleFlag::csDoubleClicks});
}

void TvlListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  // The native border and sunken edge are removed. Any frame around the list comes from the owner,
  // which insets the list inside it (AdjustListBox).
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  Params.Style |= WS_TABSTOP;
  // The class style is replaced outright rather than extended, so CS_DBLCLKS is the only class
  // style the list window keeps.
  Params.WindowClass.style = CS_DBLCLKS;
}

void TvlListBox::CreateWnd() {
  TListBox::CreateWnd();
  // A list with no owner linked to it (the owner's destructor clears SkinListBox) is created with
  // no layout or bar work.
  if (!SkinListBox) return;
  // The layout and the bars for the size the windows were made at.
  SkinListBox->AdjustListBox();
  SkinListBox->UpDateScrollBar();
  SkinListBox->ListBoxCreateWnd();
}

void TvlListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const int oldWidth = Width(), oldHeight = Height();
  TListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Only a list that is already shifted sideways is adjusted. For example, with a shift of 60 px,
  // growing from 200 to 250 px wide leaves a shift of 10, and growing to 300 clamps it to 0.
  if (Width() != oldWidth && FHorizontalExtentValue > 0) {
    // A wider list needs less shift to show the same right end.
    FHorizontalExtentValue = std::max(0, FHorizontalExtentValue + oldWidth - Width());
    Repaint();
  }
  // Another height shows another number of rows.
  if (Height() != oldHeight && SkinListBox) SkinListBox->UpDateScrollBar();
}

void TvlListBox::Click() {
  // Also the program's own click, outside any dispatch; the skinned list's click may free it.
  TDispatchGuard guard(this);
  if (SkinListBox) SkinListBox->ListBoxClick();
  TListBox::Click();
}

// Each input handler tells the owner first and then runs the base behaviour. An owner handler can
// therefore see, and through a reference parameter change, the event before the list acts on it.
void TvlListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (SkinListBox) SkinListBox->ListBoxMouseDown(Button, Shift, X, Y);
  TListBox::MouseDown(Button, Shift, X, Y);
}

void TvlListBox::MouseMove(TShiftState Shift, int X, int Y) {
  if (SkinListBox) SkinListBox->ListBoxMouseMove(Shift, X, Y);
  TListBox::MouseMove(Shift, X, Y);
}

void TvlListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (SkinListBox) SkinListBox->ListBoxMouseUp(Button, Shift, X, Y);
  TListBox::MouseUp(Button, Shift, X, Y);
}

void TvlListBox::KeyDown(WORD& Key, TShiftState Shift) {
  // The owner's OnListBoxKeyDown runs before the arrow check, so it can change or clear Key first.
  if (SkinListBox) {
    SkinListBox->ListBoxKeyDown(Key, Shift);
    // Left and Right scroll the text while there is a horizontal bar.
    if (TvlSkinScrollBar* h = SkinListBox->HScrollBar) {
      if (Key == VK_LEFT) {
        // The horizontal bar's position is the text's sideways shift: HScrollBarChange copies it
        // into the list. Clearing Key keeps the base list from also treating the arrow as a
        // selection move.
        h->SetPosition(h->Position() - h->SmallChange());
        Key = 0;
      } else if (Key == VK_RIGHT) {
        h->SetPosition(h->Position() + h->SmallChange());
        Key = 0;
      }
    }
  }
  TListBox::KeyDown(Key, Shift);
}

void TvlListBox::KeyUp(WORD& Key, TShiftState Shift) {
  if (SkinListBox) SkinListBox->ListBoxKeyUp(Key, Shift);
  TListBox::KeyUp(Key, Shift);
}

void TvlListBox::KeyPress(char32_t& Key) {
  if (SkinListBox) SkinListBox->ListBoxKeyPress(Key);
  TListBox::KeyPress(Key);
}

void TvlListBox::CMEnter(TMessage& Message) {
  if (SkinListBox) SkinListBox->ListBoxEnter();
  TListBox::CMEnter(Message);
}

void TvlListBox::CMExit(TMessage& Message) {
  if (SkinListBox) SkinListBox->ListBoxExit();
  TListBox::CMExit(Message);
}

void TvlListBox::WndProc(TMessage& Message) {
  // ListBoxWndProc here always leaves callDefault true. Only an owner that overrides it can
  // consume a message before the list sees it.
  if (SkinListBox) {
    bool callDefault = true;
    SkinListBox->ListBoxWndProc(Message, callDefault);
    if (!callDefault) return;
  }
  switch (Message.Msg) {
    case WM_NCCALCSIZE:  // no non-client area: the native bars take no room
    case WM_NCPAINT:     // and are never drawn
      Message.Result = 0;
      return;
    case WM_NCHITTEST:  // nor hit
      Message.Result = HTCLIENT;
      return;
    // Answered with a fixed value and no painting, whatever the parameters.
    case kPaintFrameToDC:
      Message.Result = kPaintFrameAnswer;
      return;
    case kPaintFrameToDCEx:
      // Only for this exact LParam and an empty list: the background is painted into the DC passed
      // in WParam, if one is given, and the LParam value is returned. Any other case falls through
      // to the base list.
      if (Message.LParam == kPaintFrameToDCExParam && Items()->Count() == 0) {
        if (Message.WParam) PaintBackground(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = kPaintFrameToDCExParam;
        return;
      }
      break;
    default: break;
  }
  TListBox::WndProc(Message);
  // These follow-ups run after the base list has applied the message, so the item count and scroll
  // state they read are already current.
  if (!SkinListBox) return;
  switch (Message.Msg) {
    case WM_ERASEBKGND:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    // Any change to the items, and every background erase, recomputes the bars. Because
    // UpDateScrollBar guards against re-entry, a nested erase during a pass does nothing.
    case LB_DELETESTRING: SkinListBox->UpDateScrollBar(); break;
    case WM_LBUTTONDBLCLK: SkinListBox->ListBoxDblClick(); break;
    // The wheel is routed to the owner, which scrolls whichever bar it shows.
    case WM_MOUSEWHEEL: SkinListBox->ListBoxWheel(Message.WParam); break;
    default: break;
  }
}

// ---- TvlSkinCustomListBox: construction and properties ----------------------------------------

TvlSkinCustomListBox::TvlSkinCustomListBox(TComponent* AOwner)
    : TvlSkinCustomControl(AOwner),
      FTabWidths(std::make_unique<TStringList>()),
      FDefaultCaptionFont(std::make_unique<TFont>()),
      FGlyph(std::make_unique<TBitmap>()) {
  // csAcceptsControls lets the inner list and the skinned bars be children of this control.
  SetControlStyle(TControlStyle{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                                TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks,
                                TControlStyleFlag::csReplicatable, TControlStyleFlag::csAcceptsControls});
  FForceBackground = true;
  FDrawbackground = false;
  FDefaultCaptionFont->SetName("Arial");
  FDefaultCaptionFont->SetHeight(14);
  // Only an unskinned control in caption mode draws its caption in this font. A skinned one takes
  // its caption font from the skin data (CaptionFontName and the fields after it).
  FDefaultCaptionFont->OnChange = [this](TObject*) {
    if (FIndex == -1 && FCaptionMode) Repaint();
  };
  Font()->SetName("Arial");
  Font()->SetHeight(14);
  Font()->SetColor(clWindowText);
  Font()->SetStyle(TFontStyles{});
  // The inner list is owned by this control and linked back to it. Owner-drawn fixed-height rows
  // route item painting through this control, at FDefaultItemHeight until a skin says otherwise.
  ListBox = new TvlListBox(this);
  ListBox->SkinListBox = this;
  ListBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  ListBox->SetItemHeight(FDefaultItemHeight);
  ListBox->SetParent(this);
  // The default size is 120 by 120. The list's layout follows from WM_SIZE handling in Dispatch
  // once a window exists.
  SetBounds(Left(), Top(), 120, 120);
  FSkinDataName = "listbox";
}

TvlSkinCustomListBox::~TvlSkinCustomListBox() {
  StopTimer();
  // The font callback and the list's back-link are cleared so neither reaches this object while it
  // is being destroyed.
  FDefaultCaptionFont->OnChange = nullptr;
  ListBox->SkinListBox = nullptr;
  ReplaceReference(FImages, static_cast<TCustomImageList*>(nullptr));
}

void TvlSkinCustomListBox::CreateParams(TCreateParams& Params) {
  TvlSkinCustomControl::CreateParams(Params);
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TvlSkinCustomListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  // References are dropped when components are freed elsewhere, so later layout and bar code sees
  // null rather than a freed object.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == ScrollBar) ScrollBar = nullptr;
  if (AComponent == HScrollBar) HScrollBar = nullptr;
  if (AComponent == ListBox) ListBox = nullptr;
}

void TvlSkinCustomListBox::SetItems(TStrings* Value) {
  ListBox->Items()->Assign(Value);
  UpDateScrollBar();
}

void TvlSkinCustomListBox::SetSorted(bool Value) {
  // The vertical bar is removed before sorting. The next UpDateScrollBar pass, for example on an
  // added item or WM_SIZE, creates it again if it is still needed.
  HideVScrollBar();
  ListBox->SetSorted(Value);
}

void TvlSkinCustomListBox::Clear() {
  ListBox->Clear();
  UpDateScrollBar();
}

void TvlSkinCustomListBox::SetTabWidths(TStrings* Value) {
  FTabWidths->Assign(Value);
  // Emptying the tab widths does not repaint the list.
  if (FTabWidths->Count() > 0) ListBox->Invalidate();
}

void TvlSkinCustomListBox::SetHorizontalExtent(bool Value) {
  FHorizontalExtent = Value;
  UpDateScrollBar();
}

void TvlSkinCustomListBox::SetColumns(int Value) {
  ListBox->SetColumns(Value);
  UpDateScrollBar();
}

void TvlSkinCustomListBox::SetRowCount(int Value) {
  FRowCount = Value;
  // A nonzero row count sizes the control to fit exactly that many rows. UpdateRowsBar then drops
  // the vertical bar when the item count equals it; a count of 0 keeps the current height.
  if (Value != 0) SetHeight(CalcHeight(Value));
  UpDateScrollBar();
}

void TvlSkinCustomListBox::SetImages(TCustomImageList* Value) {
  ReplaceReference(FImages, Value);
  ListBox->Repaint();
}

void TvlSkinCustomListBox::SetImageIndex(int Value) {
  FImageIndex = Value;
  ListBox->Repaint();
}

void TvlSkinCustomListBox::SetDefaultItemHeight(int Value) {
  FDefaultItemHeight = Value;
  GetSkinData();
  // When skinned with UseSkinItemHeight, the skin's row height, set in ChangeSkinData, takes
  // precedence over Value.
  if (!(FIndex != -1 && UseSkinItemHeight)) ListBox->SetItemHeight(Value);
}

void TvlSkinCustomListBox::SetCaptionMode(bool Value) {
  FCaptionMode = Value;
  // A skinned control keeps the skin's layout, so the caption flag is stored but has no effect
  // until the skin is removed.
  if (FIndex != -1) return;
  AdjustListBox();
  Repaint();
}

void TvlSkinCustomListBox::SetShowCaptionButtons(bool Value) {
  if (Value == FShowCaptionButtons) return;
  FShowCaptionButtons = Value;
  Repaint();
}

void TvlSkinCustomListBox::SetDefaultCaptionHeight(int Value) {
  FDefaultCaptionHeight = Value;
  if (FIndex != -1 || !FCaptionMode) return;
  AdjustListBox();
  Repaint();
}

void TvlSkinCustomListBox::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (FCaptionMode) Repaint();
}

void TvlSkinCustomListBox::SetGlyph(TBitmap* Value) {
  FGlyph->Assign(Value);
  Repaint();
}

void TvlSkinCustomListBox::SetNumGlyphs(int Value) {
  // For example, 0 becomes 1 and 5 becomes 2.
  FNumGlyphs = std::clamp(Value, 1, 2);
  Repaint();
}

void TvlSkinCustomListBox::SetSpacing(int Value) {
  FSpacing = Value;
  Repaint();
}

void TvlSkinCustomListBox::CMTextChanged(TMessage& Message) {
  TvlSkinCustomControl::CMTextChanged(Message);
  if (FCaptionMode) Repaint();
}

// ---- Hooks of the inner list -------------------------------------------------------------------

int TvlSkinCustomListBox::GetItemWidth(int Index, TCanvas* Canvas) {
  // Measured on whatever canvas the caller passes in, so the result depends on the font set on
  // that canvas.
  return Canvas->TextWidth(Items()->Strings(Index));
}

// For example, with the widest item at 100 px, no skin (margins 4) and no images, a row needs 108
// px. In a 200 px control whose list has a 170 px client width, the frame and bar take 30 px,
// giving 138.
int TvlSkinCustomListBox::WidthToShowItems() {
  GetSkinData();
  // The inner list follows the control's size once the window is told of it: a list not shown
  // yet is laid out here, so its frame is what the showing will give it.
  AdjustListBox();
  // Measured in the font the rows are painted with, on a bitmap of its own.
  TBitmap measure;
  PrepareBitmap(&measure, 1, 1);
  TCanvas* c = measure.Canvas();
  const bool skinned = Skinned();
  if (skinned) {
    ApplyElementFont(c->Font(), SkinData(), FontName, FontStyle, FontHeight, FontColor, DefaultFont(), UseSkinFont());
  } else {
    c->Font()->Assign(Font());
    ApplySkinCharset(c->Font(), SkinData(), DefaultFont());
  }
  int widest = 0;
  for (int i = 0; i < Items()->Count(); ++i) widest = std::max(widest, GetItemWidth(i, c));
  // A row of width w gives its text w less the element's margins around its text rectangle (2 px
  // each side without a skin), less the picture and 2 px, less 4 px kept clear (the painting's
  // rule, beyond which the text ends in an ellipsis).
  const int margins = skinned ? SItemRect.Width() - ItemTextRect.Width() : 4;
  const int picture = FImages ? FImages->Width() + 2 : 0;
  const int row = widest + margins + picture + 4;
  // The control's width minus the list's client width covers the frame and any vertical bar next
  // to the rows.
  return Width() - ListBox->ClientWidth() + row;
}

// Each forwarder calls the matching event only when one is assigned; an unassigned event does
// nothing.
void TvlSkinCustomListBox::ListBoxMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnListBoxMouseDown) OnListBoxMouseDown(this, Button, Shift, X, Y);
}

void TvlSkinCustomListBox::ListBoxMouseMove(TShiftState Shift, int X, int Y) {
  if (OnListBoxMouseMove) OnListBoxMouseMove(this, Shift, X, Y);
}

void TvlSkinCustomListBox::ListBoxMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnListBoxMouseUp) OnListBoxMouseUp(this, Button, Shift, X, Y);
}

void TvlSkinCustomListBox::ListBoxClick() {
  if (OnListBoxClick) OnListBoxClick(this);
}

void TvlSkinCustomListBox::ListBoxDblClick() {
  if (OnListBoxDblClick) OnListBoxDblClick(this);
}

void TvlSkinCustomListBox::ListBoxKeyDown(WORD& Key, TShiftState Shift) {
  if (OnListBoxKeyDown) OnListBoxKeyDown(this, Key, Shift);
}

void TvlSkinCustomListBox::ListBoxKeyUp(WORD& Key, TShiftState Shift) {
  if (OnListBoxKeyUp) OnListBoxKeyUp(this, Key, Shift);
}

void TvlSkinCustomListBox::ListBoxKeyPress(char32_t& Key) {
  if (OnListBoxKeyPress) OnListBoxKeyPress(this, Key);
}

// The default hook never consumes a message.
void TvlSkinCustomListBox::ListBoxWndProc(TMessage&, bool& CallDefault) { CallDefault = true; }

// ---- Skin --------------------------------------------------------------------------------------

void TvlSkinCustomListBox::GetSkinData() {
  TvlSkinCustomControl::GetSkinData();
  // FIndex -1 means no skin element. A null d, whether from no skin or an element of another type,
  // leaves every field below at its previous value.
  auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinListBox*>(vlControlElement(FSD, FIndex));
  if (!d) return;
  SItemRect = d->SItemRect;
  // A null active or focus item rect falls back to the normal item rect.
  ActiveItemRect = IsNullRect(d->ActiveItemRect) ? d->SItemRect : d->ActiveItemRect;
  FocusItemRect = IsNullRect(d->FocusItemRect) ? d->SItemRect : d->FocusItemRect;
  ItemLeftOffset = d->ItemLeftOffset;
  ItemRightOffset = d->ItemRightOffset;
  ItemTextRect = d->ItemTextRect;
  FontName = d->FontName;
  FontStyle = d->FontStyle;
  FontHeight = d->FontHeight;
  FontColor = d->FontColor;
  ActiveFontColor = d->ActiveFontColor;
  FocusFontColor = d->FocusFontColor;
  CaptionRect = d->CaptionRect;
  CaptionFontName = d->CaptionFontName;
  CaptionFontStyle = d->CaptionFontStyle;
  CaptionFontHeight = d->CaptionFontHeight;
  CaptionFontColor = d->CaptionFontColor;
  UpButtonRect = d->UpButtonRect;
  ActiveUpButtonRect = d->ActiveUpButtonRect;
  // A null pressed (down) button rect falls back to the active one, for all three caption buttons.
  DownUpButtonRect = IsNullRect(d->DownUpButtonRect) ? d->ActiveUpButtonRect : d->DownUpButtonRect;
  DownButtonRect = d->DownButtonRect;
  ActiveDownButtonRect = d->ActiveDownButtonRect;
  DownDownButtonRect = IsNullRect(d->DownDownButtonRect) ? d->ActiveDownButtonRect : d->DownDownButtonRect;
  CheckButtonRect = d->CheckButtonRect;
  ActiveCheckButtonRect = d->ActiveCheckButtonRect;
  DownCheckButtonRect = IsNullRect(d->DownCheckButtonRect) ? d->ActiveCheckButtonRect : d->DownCheckButtonRect;
  DisabledButtonsRect = d->DisabledButtonsRect;
  ButtonsArea = d->ButtonsArea;
  HScrollBarName = d->HScrollBarName;
  VScrollBarName = d->VScrollBarName;
  BothScrollBarName = d->BothScrollBarName;
  ShowFocus = d->ShowFocus;
}

void TvlSkinCustomListBox::ApplyDefaultFont() {
  if (FIndex == -1) Font()->Assign(FDefaultFont.get());
}

// There are three cases. Unskinned with a vertical bar too, the horizontal bar runs in both-mode
// with a 19 px corner marker. Skinned with both bars, it takes the both-bar skin name. Skinned on
// its own, it takes the horizontal name and both-mode is switched off.
void TvlSkinCustomListBox::NameHScrollBar() {
  if (!HScrollBar) return;
  if (FIndex == -1) {
    HScrollBar->SetSkinDataName("");
    if (ScrollBar) {
      HScrollBar->SetBothMarkerWidth(19);
      HScrollBar->SetBoth(true);
    }
  } else if (ScrollBar) {
    HScrollBar->SetBothSkinDataName(BothScrollBarName);
    HScrollBar->SetSkinDataName(BothScrollBarName);
    HScrollBar->SetBoth(true);
  } else {
    HScrollBar->SetBoth(false);
    HScrollBar->SetBothSkinDataName(HScrollBarName);
    HScrollBar->SetSkinDataName(HScrollBarName);
  }
  HScrollBar->SetSkinData(FSD);
}

void TvlSkinCustomListBox::ChangeSkinData() {
  TvlSkinCustomControl::ChangeSkinData();
  FStopUpDateHScrollBar = true;
  if (FIndex == -1) {
    ListBox->SetItemHeight(FDefaultItemHeight);
    Font()->Assign(FDefaultFont.get());
  } else if (UseSkinItemHeight && SItemRect.Height() > 0) {
    ListBox->SetItemHeight(SItemRect.Height());
  }
  if (ScrollBar) {
    // In column mode the single bar runs across the control, so it takes the horizontal skin name.
    ScrollBar->SetSkinDataName(FIndex == -1 ? "" : (Columns() < 1 ? VScrollBarName : HScrollBarName));
    ScrollBar->SetSkinData(FSD);
  }
  NameHScrollBar();
  if (FRowCount != 0) SetHeight(CalcHeight(FRowCount));
  AdjustListBox();
  FStopUpDateHScrollBar = false;
  UpDateScrollBar();
  ListBox->Repaint();
}

// ---- Layout ------------------------------------------------------------------------------------

void TvlSkinCustomListBox::AdjustListBox() {
  if (!ListBox) return;
  // ClRect and SkinRect are read only when skinned. Unskinned layout uses a 1 px frame, or a
  // caption band of FDefaultCaptionHeight at the top.
  const bool skinned = FIndex != -1;
  const int w = Width(), h = Height();
  int top = 1;
  if (!skinned) {
    top = FCaptionMode ? FDefaultCaptionHeight : 1;
  } else {
    // The skin's client rect is stretched by the difference between the control's size and the
    // element's. For example, a 100x80 element with ClRect {3,3,97,77}, on a 150x120 control,
    // gives {3,3,147,117}.
    ListNewClRect = TRect{ClRect.Left, ClRect.Top, ClRect.Right + w - SkinRect.Width(),
                          ClRect.Bottom + h - SkinRect.Height()};
  }
  int barHeight = 0;
  // The horizontal bar is laid out only with a single column; in column mode the one bar already
  // runs across the control.
  if (Columns() == 0 && HScrollBar && HScrollBar->Visible()) {
    if (!skinned) {
      HScrollBar->SetBounds(1, h - 20, w - 2, 19);
      // Unskinned, the bar covers y from h-20 to h-1. Taking 18 off makes the list end at h-20,
      // exactly where the bar starts.
      barHeight = HScrollBar->Height() - 1;
    } else {
      barHeight = BarThickness(HScrollBar);
      HScrollBar->SetBounds(ListNewClRect.Left, ListNewClRect.Bottom - barHeight, ListNewClRect.Width(), barHeight);
    }
  }
  if (ScrollBar && ScrollBar->Visible()) {
    if (!skinned && Columns() <= 0) {
      // For example, an unskinned 120x120 control with no caption puts the bar at (100,1) with
      // size 19x118, and the list at {2,2,100,118}, which is 98 by 116.
      ScrollBar->SetBounds(w - 20, top, 19, h - 1 - top - barHeight);
      ListRect = TRect{2, top + 1, ScrollBar->Left(), h - 2 - barHeight};
    } else if (!skinned) {
      // In unskinned column mode the bar takes the horizontal bar's place along the bottom.
      ScrollBar->SetBounds(1, h - 20, w - 2, 19);
      ListRect = TRect{2, top + 1, w - 2, ScrollBar->Top()};
    } else if (Columns() <= 0) {
      const int width = BarThickness(ScrollBar);
      ScrollBar->SetBounds(ListNewClRect.Right - width, ListNewClRect.Top, width, ListNewClRect.Height() - barHeight);
      ListRect = ListNewClRect;
      ListRect.Right -= width;
      ListRect.Bottom -= barHeight;
    } else {
      const int height = BarThickness(ScrollBar);
      ScrollBar->SetBounds(ListNewClRect.Left, ListNewClRect.Bottom - height, ListNewClRect.Width(), height);
      ListRect = ListNewClRect;
      ListRect.Bottom -= height;
    }
  } else if (!skinned) {
    ListRect = TRect{2, top + 1, w - 2, h - 2 - barHeight};
  } else {
    ListRect = ListNewClRect;
    ListRect.Bottom -= barHeight;
  }
  // Sizes are clamped to zero so that a control smaller than its frame and bars does not give the
  // list a negative size.
  ListBox->SetBounds(ListRect.Left, ListRect.Top, std::max(0, ListRect.Width()), std::max(0, ListRect.Height()));
}

// Unskinned example: 5 rows at 16 px with no caption gives 5*16+4 = 84, plus the horizontal bar's
// height if one exists. Skinned example: a 80 px element with ClRect from 3 to 77 adds 80-74 = 6,
// giving 86.
int TvlSkinCustomListBox::CalcHeight(int AItemsCount) {
  GetSkinData();
  const int itemHeight = ListBox->ItemHeight();
  int h = 0;
  if (FIndex == -1)
    h = AItemsCount * itemHeight + 4 + (FCaptionMode ? FDefaultCaptionHeight : 0);
  else
    h = SkinRect.Height() + AItemsCount * itemHeight + ClRect.Top - ClRect.Bottom;
  if (HScrollBar) h += HScrollBar->Height();
  return h;
}

void TvlSkinCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TvlSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Only an unskinned control repaints on every bounds change.
  if (FIndex == -1) Repaint();
}

void TvlSkinCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      // The base class handles the message first, so Width and Height already hold the new size
      // when the layout runs.
      TvlSkinCustomControl::Dispatch(Message);
      AdjustListBox();
      UpDateScrollBar();
      if (ScrollBar) ScrollBar->Repaint();
      return;
    case WM_TIMER:
      TvlSkinCustomControl::Dispatch(Message);
      // Only timer id 1 drives TimerTick.
      if (Message.WParam == 1) TimerTick();
      return;
    default: TvlSkinCustomControl::Dispatch(Message); return;
  }
}

// ---- Scroll bars -------------------------------------------------------------------------------

void TvlSkinCustomListBox::UpDateScrollBar() {
  // Placing a bar resizes the list, which asks again: the running pass sees the new size.
  if (!ListBox || !ListBox->HandleAllocated() || FUpdatingBars) return;
  // The Done object clears the flag on every exit from this function, including the early return
  // from UpdateRowsBar's second pass.
  FUpdatingBars = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FUpdatingBars};
  const int count = Items()->Count();
  // The minimum of 1 keeps the page computations below from dividing by zero.
  const int itemHeight = std::max(1, ListBox->ItemHeight());
  if (Columns() < 1) {
    UpdateExtentBar(count);
    UpdateRowsBar(count, itemHeight);
  } else {
    UpdateColumnsBar(count, itemHeight);
  }
}

// One column: the horizontal bar when a horizontal extent is on and the widest item is wider
// than the list's text area.
void TvlSkinCustomListBox::UpdateExtentBar(int count) {
  if (FHorizontalExtent && !FStopUpDateHScrollBar) {
    // Measured on a bitmap of its own: the list's canvas draws only while it paints.
    TBitmap measure;
    PrepareBitmap(&measure, 1, 1);
    TCanvas* c = measure.Canvas();
    GetSkinData();
    // Only the font's name, style and height are copied for a skinned control, since colour does
    // not affect width.
    const bool skinFont = FIndex != -1 && FUseSkinFont;
    if (skinFont) {
      c->Font()->SetName(FontName);
      c->Font()->SetStyle(FontStyle);
      c->Font()->SetHeight(FontHeight);
    } else {
      c->Font()->Assign(ListBox->Font());
    }
    int widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, GetItemWidth(i, c));
    // For example, an unskinned list 200 px wide leaves 196 px, and 16 px images reduce that to
    // 176. Items 250 px wide then give a range of 0 to 250 with a page of 176.
    int avail = FIndex == -1 ? ListBox->Width() - 4 : ListBox->Width() - (SItemRect.Width() - ItemTextRect.Width());
    if (FImages) avail -= FImages->Width() + 4;
    if (avail < widest) {
      if (!HScrollBar) ShowHScrollBar();
      // The current position is passed back in, so recomputing the range does not reset the text's
      // shift.
      HScrollBar->SetRange(0, widest, HScrollBar->Position(), avail);
      // Both arrow and page steps are the width of one "0", at least 1 px.
      const int step = std::max(1, c->TextWidth("0"));
      HScrollBar->SetSmallChange(step);
      HScrollBar->SetLargeChange(step);
    } else if (HScrollBar) {
      HideHScrollBar();
    }
  } else if (HScrollBar) {
    HideHScrollBar();
  }
}

// One column: the vertical bar over the rows while they do not all fit.
void TvlSkinCustomListBox::UpdateRowsBar(int count, int itemHeight) {
  // A control sized for exactly the current item count shows every row, so it needs no bar.
  if (FRowCount > 0 && FRowCount == count) {
    if (ScrollBar) HideVScrollBar();
    return;
  }
  int min = 0, max = 0;
  GetScrollRange(ListBox->Handle(), SB_VERT, &min, &max);
  const int position = GetScrollPos(ListBox->Handle(), SB_VERT);
  const int page = ListBox->Height() / itemHeight;
  // The native list's own scroll range decides whether a bar is shown. For example, a list 100 px
  // high with 16 px rows shows 6 rows, so 10 items need a bar.
  if (max > min && position <= max && page < count) {
    if (!ScrollBar) {
      // The new bar narrows the list: one more pass reads the list as it now stands.
      ShowVScrollBar();
      // The flag is cleared so the nested pass is not blocked; that pass then sets the new bar's
      // range from the narrowed list.
      FUpdatingBars = false;
      UpDateScrollBar();
      return;
    }
    ScrollBar->SetRange(min, max, position, page);
    ScrollBar->SetLargeChange(page);
  } else if (ScrollBar) {
    HideVScrollBar();
  }
}

// Several columns: the bar scrolls the columns while they do not all fit.
void TvlSkinCustomListBox::UpdateColumnsBar(int count, int itemHeight) {
  int min = 0, max = 0;
  GetScrollRange(ListBox->Handle(), SB_HORZ, &min, &max);
  const int position = GetScrollPos(ListBox->Handle(), SB_HORZ);
  // For example, a list 100 px high with 16 px rows holds 6 rows per column, so 3 columns show 18
  // items; 20 items need the bar, whose page is one screen of columns.
  if (max > min && position <= max && Columns() <= max && (ListBox->Height() / itemHeight) * Columns() < count) {
    if (!ScrollBar) ShowVScrollBar();
    ScrollBar->SetRange(min, max, position, Columns());
  } else if (ScrollBar) {
    HideVScrollBar();
  }
}

void TvlSkinCustomListBox::ShowVScrollBar() {
  // The bar is made at a placeholder size and laid out by AdjustListBox, where BarThickness uses
  // the skin's size in place of the placeholder.
  ScrollBar = new TvlSkinScrollBar(this);
  ScrollBar->SetKind(Columns() <= 0 ? TScrollBarKind::sbVertical : TScrollBarKind::sbHorizontal);
  ScrollBar->SetBounds(0, 0, 20, 100);
  ScrollBar->SetPageSize(0);
  ScrollBar->SetMin(0);
  ScrollBar->SetPosition(0);
  ScrollBar->OnChange = [this](TObject*) { VScrollBarChange(); };
  ScrollBar->SetSkinDataName(FIndex == -1 ? "" : (Columns() <= 0 ? VScrollBarName : HScrollBarName));
  ScrollBar->SetSkinData(FSD);
  // The horizontal bar's both-mode depends on whether a vertical bar exists, so it is renamed now
  // that one does.
  NameHScrollBar();
  ScrollBar->SetParent(this);
  AdjustListBox();
  ScrollBar->SetVisible(true);
  Repaint();
}

void TvlSkinCustomListBox::ShowHScrollBar() {
  HScrollBar = new TvlSkinScrollBar(this);
  HScrollBar->SetKind(TScrollBarKind::sbHorizontal);
  HScrollBar->SetBounds(0, 0, 20, 100);
  HScrollBar->SetPageSize(0);
  HScrollBar->SetMin(0);
  HScrollBar->SetPosition(0);
  HScrollBar->OnChange = [this](TObject*) { HScrollBarChange(); };
  NameHScrollBar();
  HScrollBar->SetParent(this);
  HScrollBar->SetVisible(true);
  AdjustListBox();
  Repaint();
}

void TvlSkinCustomListBox::HideVScrollBar() {
  if (!ScrollBar) return;
  // ScrollBar is cleared before the bar is freed, so the layout that follows sees no vertical bar.
  TvlSkinScrollBar* bar = ScrollBar;
  ScrollBar = nullptr;
  bar->SetVisible(false);
  delete bar;
  AdjustListBox();
}

void TvlSkinCustomListBox::HideHScrollBar() {
  if (!HScrollBar) return;
  // The sideways shift is reset so the text does not stay shifted once no bar can scroll it back.
  ListBox->SetHorizontalExtentValue(0);
  TvlSkinScrollBar* bar = HScrollBar;
  HScrollBar = nullptr;
  bar->SetVisible(false);
  delete bar;
  AdjustListBox();
  ListBox->Repaint();
}

void TvlSkinCustomListBox::VScrollBarChange() {
  if (!ScrollBar || !ListBox->HandleAllocated()) return;
  // The bar's position becomes the native thumb position, horizontal in column mode and vertical
  // otherwise.
  ScrollToThumbPosition(ListBox, Columns() > 0 ? SB_HORZ : SB_VERT, ScrollBar->Position(), false);
}

void TvlSkinCustomListBox::HScrollBarChange() {
  if (!HScrollBar) return;
  ListBox->SetHorizontalExtentValue(HScrollBar->Position());
  ListBox->Repaint();
}

void TvlSkinCustomListBox::ListBoxWheel(WPARAM WParam) {
  // The direction comes from the sign of WParam read as a 32-bit value.
  const bool up = static_cast<std::int32_t>(WParam) > 0;
  if (ScrollBar) {
    // The native list scrolls one line and the bar is then synchronised from its new scroll
    // position. With only a horizontal bar, the wheel shifts the text sideways by one step
    // instead.
    ListBox->Perform(WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
    UpDateScrollBar();
  } else if (HScrollBar) {
    HScrollBar->SetPosition(up ? HScrollBar->Position() - HScrollBar->SmallChange()
                               : HScrollBar->Position() + HScrollBar->SmallChange());
  }
}
