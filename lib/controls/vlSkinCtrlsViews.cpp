// The skinned tree and list views (TvlSkinCustomTreeView, TvlSkinCustomListView).

#include "lib/controls/vlSkinCtrlsViews.h"

#include <algorithm>

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

namespace {

// A bar that counts pixels (a view's sideways scrolling) steps a few characters an arrow click
// and a view's width a page.
void SetPixelSteps(TvlSkinScrollBar* Bar, int Page) {
  constexpr int kPixelLine = 16;
  Bar->SetSmallChange(kPixelLine);
  // Sixteen pixels per arrow click; a page is the view's width less one arrow step but never less
  // than one step. For example, Page 300 gives a large change of 284, and Page 20 gives max(4, 16)
  // = 16.
  Bar->SetLargeChange(std::max(Page - kPixelLine, kPixelLine));
}

}  // namespace

// ---- TvlSkinView -------------------------------------------------------------------------------

template <class Base>
TvlSkinView<Base>::TvlSkinView(TComponent* AOwner, std::string Name)
    : Base(AOwner), FSkinDataName(std::move(Name)), FDefaultFont(std::make_unique<TFont>()) {
  // This font is the look whenever the skin data has no element by the view's name (FIndex == -1).
  // ApplySkin and SetDefaultFont then copy it into Font.
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetStyle(TFontStyles{});
  FDefaultFont->SetHeight(14);
}

template <class Base>
TvlSkinView<Base>::~TvlSkinView() {
  // Each bar's OnChange lambda captures this, so it is cleared first. A bar that outlives the view
  // then never calls BarScrolled on a destroyed object.
  for (TvlSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
    if (bar) bar->OnChange = nullptr;
  // Each reference is released through ReplaceReference with a null value, the same path the
  // setters use.
  this->ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr));
  this->ReplaceReference(FVScrollBar, static_cast<TvlSkinScrollBar*>(nullptr));
  this->ReplaceReference(FHScrollBar, static_cast<TvlSkinScrollBar*>(nullptr));
}

template <class Base>
void TvlSkinView<Base>::SetSkinData(TvlSkinData* Value) {
  // ChangeSkinData runs only for non-null data that is not Empty. Clearing the skin or setting an
  // empty one leaves the current look in place until something else calls ChangeSkinData.
  this->ReplaceReference(FSD, Value);
  if (FSD && !FSD->Empty) ChangeSkinData();
}

template <class Base>
void TvlSkinView<Base>::SetDefaultFont(TFont* Value) {
  FDefaultFont->Assign(Value);
  // Font follows the default only while no skin element applies; with an element, ApplySkin
  // decides the font.
  if (FIndex == -1) this->Font()->Assign(Value);
}

template <class Base>
void TvlSkinView<Base>::SetDefaultColor(TColor Value) {
  FDefaultColor = Value;
  if (FIndex == -1) this->SetColor(Value);
}

template <class Base>
void TvlSkinView<Base>::AttachBar(TvlSkinScrollBar*& Field, TvlSkinScrollBar* Value, int Kind) {
  // A null Value detaches the field and leaves the old bar's OnChange as it was.
  this->ReplaceReference(Field, Value);
  if (Value) {
    Value->SetEnabled(true);
    // A new bar starts hidden; SyncScrollBars shows it only when the content overflows.
    Value->SetVisible(false);
    // The lambda reads the field when it runs, not Value. After Notification clears the field it
    // passes null, and BarScrolled returns at its !Bar check.
    Value->OnChange = [this, Kind](TObject*) { BarScrolled(Kind == SB_VERT ? FVScrollBar : FHScrollBar, Kind); };
  }
  SyncScrollBars();
}

template <class Base>
void TvlSkinView<Base>::SetVScrollBar(TvlSkinScrollBar* Value) {
  AttachBar(FVScrollBar, Value, SB_VERT);
}

template <class Base>
void TvlSkinView<Base>::SetHScrollBar(TvlSkinScrollBar* Value) {
  AttachBar(FHScrollBar, Value, SB_HORZ);
}

template <class Base>
void TvlSkinView<Base>::ApplySkin() {
  // FIndex is -1 when FSD has no element named FSkinDataName ("treeview" or "listview").
  // SetDefaultFont, SetDefaultColor and SelectionLook test that value.
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  TFont* font = this->Font();
  if (FIndex == -1) {
    this->SetColor(FDefaultColor);
    font->Assign(FDefaultFont.get());
  } else {
    TvlDataSkinControl* e = vlControlElement(FSD, FIndex);
    // A generic lambda, because the tree and list elements carry fields of the same names. With
    // UseSkinFont off the default font is kept, but the skin's font colour and background still
    // apply.
    auto apply = [&](const auto* d) {
      if (UseSkinFont) {
        font->SetName(d->FontName);
        font->SetStyle(d->FontStyle);
        font->SetHeight(d->FontHeight);
      } else {
        font->Assign(FDefaultFont.get());
      }
      font->SetColor(d->FontColor);
      this->SetColor(d->BGColor);
    };
    // An element of neither type changes nothing here; font and colour stay as they were, and only
    // the charset below is applied.
    if (auto* tree = dynamic_cast<TvlDataSkinTreeView*>(e))
      apply(tree);
    else if (auto* list = dynamic_cast<TvlDataSkinListView*>(e))
      apply(list);
  }
  // Runs in every case, with or without an element.
  ApplySkinCharset(font, FSD, FDefaultFont.get());
}

template <class Base>
bool TvlSkinView<Base>::ShowBar(TvlSkinScrollBar* Bar, bool Visible) {
  // Returns true only when the visibility really changes; a null bar or an unchanged state gives
  // false, so no realign follows.
  if (!Bar || Bar->Visible() == Visible) return false;
  // Showing or hiding a bar can send resize and paint messages back into the view. The flag makes
  // SyncScrollBars return at once instead of re-entering.
  FInCheckScrollBars = true;
  Bar->SetVisible(Visible);
  FInCheckScrollBars = false;
  return true;
}

template <class Base>
void TvlSkinView<Base>::AfterSync(bool Changed) {
  // The horizontal bar's Both flag is kept equal to whether the vertical bar shows, on every sync,
  // whether anything changed or not.
  if (FVScrollBar && FHScrollBar && FHScrollBar->Both() != FVScrollBar->Visible())
    FHScrollBar->SetBoth(FVScrollBar->Visible());
  // A realign is needed only when a bar appeared or vanished and the view is aligned inside a
  // parent. An alNone view keeps its bounds either way.
  if (!Changed || this->Align() == TAlign::alNone || !this->Parent()) return;
  // A bar came or went: the parent lays the view and the bars out again.
  FInCheckScrollBars = true;
  this->Parent()->Realign();
  FInCheckScrollBars = false;
}

template <class Base>
void TvlSkinView<Base>::RealignBars() {
  // After a skin change, each aligned bar's parent lays it out again.
  for (TvlSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
    if (bar && bar->Align() != TAlign::alNone && bar->Parent()) bar->Parent()->Realign();
}

template <class Base>
void TvlSkinView<Base>::Notification(TComponent* AComponent, TOperation Operation) {
  Base::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // The component is going away, so the fields are cleared directly rather than through
  // ReplaceReference.
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FVScrollBar) FVScrollBar = nullptr;
  if (AComponent == FHScrollBar) FHScrollBar = nullptr;
}

template <class Base>
void TvlSkinView<Base>::CreateParams(TCreateParams& Params) {
  Base::CreateParams(Params);
  // The native bars are removed from the window style; the skinned bars stand in for them, fed
  // from ScrollInfo.
  Params.Style &= ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
}

template <class Base>
void TvlSkinView<Base>::CMVisibleChanged(TMessage& Message) {
  Base::CMVisibleChanged(Message);
  // The bars follow the view's own visibility; SyncScrollBars also tests Visible() before showing
  // one.
  for (TvlSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
    if (bar) bar->SetVisible(this->Visible());
}

template <class Base>
bool TvlSkinView<Base>::FramelessMessage(TMessage& Message) {
  // Returns true when the message is fully answered here; WndProc then skips the base class.
  switch (Message.Msg) {
    case WM_NCCALCSIZE:  // the client area is the whole window
    case WM_NCPAINT:
      Message.Result = 0;
      return true;
    case WM_NCHITTEST:  // no system bars to hit either
      Message.Result = HTCLIENT;
      return true;
    // The frame-painting query gets the fixed vlPaintFrameToDCAnswer reply.
    case WM_vlPaintFrameToDC:
      Message.Result = vlPaintFrameToDCAnswer;
      return true;
    default: return false;
  }
}

// The template's members are defined only in this file, so these two instantiations are the only
// ones other translation units can link against.
template class TvlSkinView<TCustomTreeView>;
template class TvlSkinView<TCustomListView>;

// ---- TvlSkinCustomTreeView ---------------------------------------------------------------------

TvlSkinCustomTreeView::TvlSkinCustomTreeView(TComponent* AOwner) : TvlSkinView(AOwner, "treeview") {}

void TvlSkinCustomTreeView::ChangeSkinData() {
  // While loading nothing is applied; Loaded calls this again once loading ends.
  if (Loading()) return;
  ApplySkin();
  // Image list backgrounds take the view's new colour, set by ApplySkin just above.
  for (TCustomImageList* list : {Images(), StateImages()})
    if (list) list->SetBkColor(Color());
  SyncScrollBars();
  RealignBars();
}

void TvlSkinCustomTreeView::SyncScrollBars() {
  // FInCheckScrollBars stops re-entry from ShowBar and AfterSync; without a window handle there is
  // no scroll state to read.
  if (Loading() || FInCheckScrollBars || !HandleAllocated()) return;
  bool changed = false;
  if (FVScrollBar) {
    const TScrollState s = ScrollInfo(SB_VERT);
    const int page = static_cast<int>(Perform(TVM_GETVISIBLECOUNT, 0, 0));
    const int count = static_cast<int>(Perform(TVM_GETCOUNT, 0, 0));
    // With s.Max 29, page 10 and count 30, the bar shows. With s.Max 7 and page 10, page exceeds
    // Max and the bar stays hidden.
    const bool visible = s.Max > 0 && page <= s.Max && s.Max < count && Visible();
    changed |= ShowBar(FVScrollBar, visible);
    // The range is pushed only when the bar shows; the steps are set every time: one row per arrow
    // and a visible page per page step.
    if (visible) FVScrollBar->SetRange(s.Min, s.Max, s.Pos, page);
    FVScrollBar->SetSmallChange(1);
    FVScrollBar->SetLargeChange(std::max(page, 1));
  }
  if (FHScrollBar) {
    const TScrollState s = ScrollInfo(SB_HORZ);
    // The sideways range counts pixels, so the bar shows only when the scroll maximum is wider
    // than the view.
    const bool visible = s.Max > Width() && Visible();
    changed |= ShowBar(FHScrollBar, visible);
    if (visible) FHScrollBar->SetRange(s.Min, s.Max, s.Pos, Width());
    SetPixelSteps(FHScrollBar, Width());
  }
  AfterSync(changed);
}

void TvlSkinCustomTreeView::BarScrolled(TvlSkinScrollBar* Bar, int Kind) {
  if (!Bar || !HandleAllocated()) return;
  // The bar's position is handed on for the given Kind; the tree view scrolls itself to match.
  ScrollToThumbPosition(this, Kind, Bar->Position(), true);
}

void TvlSkinCustomTreeView::Loaded() {
  TCustomTreeView::Loaded();
  ChangeSkinData();
}

void TvlSkinCustomTreeView::WndProc(TMessage& Message) {
  if (FramelessMessage(Message)) return;
  TCustomTreeView::WndProc(Message);
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_PAINT:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    // These messages can move the scroll position or change the visible count, so the bars are
    // synced after the base class handles them.
    case WM_LBUTTONUP: SyncScrollBars(); break;
    default: break;
  }
}

void TvlSkinCustomTreeView::Change(TTreeNode* Node) {
  TCustomTreeView::Change(Node);
  // A selection change can scroll the new node into view, so the bars follow.
  SyncScrollBars();
}

// ---- TvlSkinCustomListView ---------------------------------------------------------------------

TvlSkinCustomListView::TvlSkinCustomListView(TComponent* AOwner) : TvlSkinView(AOwner, "listview") {
  // The list view takes the default font at once; the tree view waits for ApplySkin.
  Font()->Assign(FDefaultFont.get());
}

// Puts the header's earlier window procedure back, so HeaderProcedure is no longer reached for
// this view.
TvlSkinCustomListView::~TvlSkinCustomListView() { DetachHeader(); }

void TvlSkinCustomListView::ChangeSkinData() {
  ApplySkin();
  SyncScrollBars();
  RealignBars();
  // The header is repainted because PaintHeader reads the skin afresh through GetHeaderSkin on
  // every paint.
  if (ViewStyle() == TViewStyle::vsReport && FHeaderHandle && IsWindow(FHeaderHandle))
    InvalidateRect(FHeaderHandle, nullptr, TRUE);
}

int TvlSkinCustomListView::ItemHeight() const {
  if (Items()->Count() > 0) {
    // The first item's bounds give the row height; a zero height falls through.
    const int h = ItemRect(0, TDisplayCode::drBounds).Height();
    if (h > 0) return h;
  }
  // With no usable item, report and list styles use RowHeight and icon styles give 0.
  return ViewStyle() == TViewStyle::vsReport || ViewStyle() == TViewStyle::vsList ? RowHeight() : 0;
}

void TvlSkinCustomListView::SyncScrollBars() {
  // FromSB is set while BarScrolled moves the view, so this sync does not push a half-finished
  // position back into the bar. Views of 5 pixels or less are skipped.
  if (!HandleAllocated() || FromSB || Width() <= 5 || Height() <= 5 || FInCheckScrollBars) return;
  bool changed = false;
  auto show = [&](TvlSkinScrollBar* bar, bool visible) { changed |= ShowBar(bar, visible); };
  const TScrollState v = ScrollInfo(SB_VERT), h = ScrollInfo(SB_HORZ);
  switch (ViewStyle()) {
    case TViewStyle::vsIcon:
    case TViewStyle::vsSmallIcon: {
      // Icon styles scroll in pixels, half an item per step. For example, ItemHeight 32 gives 16,
      // and ItemHeight 0 gives 1.
      const int step = std::max(1, ItemHeight() / 2);
      if (FVScrollBar) {
        show(FVScrollBar, v.Max > Height() && Visible());
        FVScrollBar->SetSmallChange(step);
        FVScrollBar->SetLargeChange(step);
        FVScrollBar->SetRange(v.Min, v.Max, v.Pos, Height());
        // The recorded position is the base BarScrolled takes its delta from.
        FOldVScrollBarPos = FVScrollBar->Position();
      }
      if (FHScrollBar) {
        show(FHScrollBar, h.Max > Width() && Visible());
        FHScrollBar->SetSmallChange(step);
        FHScrollBar->SetLargeChange(step);
        FHScrollBar->SetRange(h.Min, h.Max, h.Pos, Width());
        FOldHScrollBarPos = FHScrollBar->Position();
      }
      break;
    }
    case TViewStyle::vsList: {
      // List style scrolls only sideways, by columns, so any vertical bar is hidden.
      if (FVScrollBar) show(FVScrollBar, false);
      if (FHScrollBar) {
        const int itemWidth = Items()->Count() > 0 ? std::max(1, ItemRect(0, TDisplayCode::drBounds).Width()) : 1;
        // Columns per page. For example, Width 300 with 100-pixel items gives 3.
        const int page = Width() / itemWidth;
        const int perPage = static_cast<int>(Perform(LVM_GETCOUNTPERPAGE, 0, 0));
        const int count = static_cast<int>(Perform(LVM_GETITEMCOUNT, 0, 0));
        show(FHScrollBar, perPage < count && Visible());
        FHScrollBar->SetRange(h.Min, h.Max, h.Pos, page);
        FHScrollBar->SetSmallChange(1);
        // One column per step either way; BarScrolled turns each step into one line-scroll
        // message.
        FHScrollBar->SetLargeChange(1);
        FOldHScrollBarPos = FHScrollBar->Position();
      }
      break;
    }
    case TViewStyle::vsReport: {
      if (FVScrollBar) {
        const int perPage = static_cast<int>(Perform(LVM_GETCOUNTPERPAGE, 0, 0));
        // v.Max + 1 rows in all. With perPage 10, v.Max 9 means 10 rows fit and the bar hides;
        // v.Max 10 shows it.
        show(FVScrollBar, perPage < v.Max + 1 && Visible());
        FVScrollBar->SetRange(v.Min, v.Max, v.Pos, perPage);
        FOldVScrollBarPos = FVScrollBar->Position();
        FVScrollBar->SetSmallChange(1);
        FVScrollBar->SetLargeChange(std::max(perPage, 1));
      }
      if (FHScrollBar) {
        show(FHScrollBar, h.Max > Width() && Visible());
        FHScrollBar->SetRange(h.Min, h.Max, h.Pos, Width());
        SetPixelSteps(FHScrollBar, Width());
        FOldHScrollBarPos = FHScrollBar->Position();
      }
      break;
    }
  }
  AfterSync(changed);
}

void TvlSkinCustomListView::BarScrolled(TvlSkinScrollBar* Bar, int Kind) {
  if (!Bar || !HandleAllocated()) return;
  // Marks the scroll as coming from the bar, so SyncScrollBars ignores the messages Scroll causes.
  FromSB = true;
  const bool rows = ViewStyle() == TViewStyle::vsReport || ViewStyle() == TViewStyle::vsList;
  if (Kind == SB_VERT) {
    const int delta = Bar->Position() - FOldVScrollBarPos;
    // In row styles the delta counts rows and is turned into pixels. For example, 3 rows at
    // ItemHeight 17 give Scroll(0, 51); icon styles pass the delta as pixels.
    Scroll(0, rows ? delta * ItemHeight() : delta);
    FOldVScrollBarPos = Bar->Position();
  } else {
    const int delta = Bar->Position() - FOldHScrollBarPos;
    if (ViewStyle() == TViewStyle::vsList) {
      // List style is moved by sending one line-scroll message per column of delta, left for a
      // negative delta.
      for (int i = 0; i < std::abs(delta); ++i)
        Perform(WM_HSCROLL, static_cast<WPARAM>(delta < 0 ? SB_LINELEFT : SB_LINERIGHT), 0);
    } else {
      Scroll(delta, 0);
    }
    FOldHScrollBarPos = Bar->Position();
  }
  FromSB = false;
}

namespace {

// Share parts in 256 of A over B, per channel.
TColor MixColours(TColor A, TColor B, int Share) {
  const COLORREF a = ColorToRGB(A), b = ColorToRGB(B);
  // For example, Share 56 with channel 0 in A and 255 in B gives (0·56 + 255·200) / 256 = 199.
  const auto mix = [Share](int X, int Y) { return static_cast<BYTE>((X * Share + Y * (256 - Share)) / 256); };
  return static_cast<TColor>(
      RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b))));
}

}  // namespace

TListSelectionLook TvlSkinCustomListView::SelectionLook(bool HasFocus) const {
  // Skin colours are used only while an element applies; without an element, data or palette, the
  // base class decides.
  TvlSkinColors* colours = FIndex != -1 && FSD ? FSD->SkinColors() : nullptr;
  if (!colours) return TCustomListView::SelectionLook(HasFocus);
  if (HasFocus) return {colours->FcHighLight, colours->FcHighLightText};
  // The skin has no colours for a selection without the focus: a light shade of its highlight
  // keeps the row marked without drawing the eye.
  return {MixColours(colours->FcHighLight, Color(), 56), Font()->Color()};
}

void TvlSkinCustomListView::Loaded() {
  // Blocks the Change, WM_SIZE and WM_PAINT syncs that loading triggers; the single ChangeSkinData
  // after it does the sync.
  FInCheckScrollBars = true;
  TCustomListView::Loaded();
  FInCheckScrollBars = false;
  ChangeSkinData();
}

void TvlSkinCustomListView::Change(TListItem* Item, TItemChange Change) {
  TCustomListView::Change(Item, Change);
  if (!FInCheckScrollBars) SyncScrollBars();
}

void TvlSkinCustomListView::WndProc(TMessage& Message) {
  if (FramelessMessage(Message)) return;
  switch (Message.Msg) {
    case WM_vlPaintHeaderToDC:
      // WParam carries the device context; the message is answered here and never reaches the base
      // class.
      if (FHeaderHandle && Message.WParam) PaintHeader(reinterpret_cast<HDC>(Message.WParam));
      return;
    case WM_PARENTNOTIFY:
      // The low word of WParam names the child event and LParam holds the new child's handle. A
      // header created while column headers show is taken over, and any earlier one is released
      // first.
      if (LOWORD(static_cast<DWORD>(Message.WParam)) == WM_CREATE) {
        auto child = reinterpret_cast<HWND>(Message.LParam);
        if (GetClassName(child) == kHeaderClassName && ShowColumnHeaders()) {
          DetachHeader();
          AttachHeader(child);
        }
      }
      break;
    default: break;
  }
  TCustomListView::WndProc(Message);
  switch (Message.Msg) {
    case WM_SIZE:
      // With no items there is nothing to scroll, so resizes skip the sync.
      if (!FInCheckScrollBars && Items()->Count() > 0) {
        SyncScrollBars();
        if (ViewStyle() == TViewStyle::vsReport && FHeaderHandle) InvalidateRect(FHeaderHandle, nullptr, FALSE);
      }
      break;
    case WM_PAINT:
      if (!FInCheckScrollBars) SyncScrollBars();
      break;
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    case WM_LBUTTONUP: SyncScrollBars(); break;
    default: break;
  }
}

// ---- List view header ----------------------------------------------------------------------------

void TvlSkinCustomListView::AttachHeader(HWND Header) {
  FHeaderHandle = Header;
  // SetWindowLongPtr returns the procedure it replaced; it is kept both to pass messages on and
  // for DetachHeader to restore.
  FDefHeaderProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(Header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TvlSkinCustomListView::HeaderProcedure)));
}

void TvlSkinCustomListView::DetachHeader() {
  // The old procedure is put back only while the header window still exists.
  if (FHeaderHandle && IsWindow(FHeaderHandle) && FDefHeaderProc)
    SetWindowLongPtr(FHeaderHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefHeaderProc));
  FHeaderHandle = nullptr;
  FDefHeaderProc = nullptr;
}

LRESULT TvlSkinCustomListView::HeaderProcedure(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // The header's view is its parent; it keeps the procedure it replaced.
  auto* view = dynamic_cast<TvlSkinCustomListView*>(FindControl(GetParent(hWnd)));
  // A header whose parent is not this kind of view, or not the header that view holds, gets the
  // default procedure.
  if (!view || view->FHeaderHandle != hWnd || !view->FDefHeaderProc) return DefWindowProc(hWnd, Msg, wParam, lParam);
  return view->HeaderMessage(hWnd, Msg, wParam, lParam);
}

LRESULT TvlSkinCustomListView::HeaderMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_WINDOWPOSCHANGING:
      // The header reaches past the view's edge, so no end of it shows while scrolling.
      if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam)) pos->cx += 25;
      return 0;
    case WM_PAINT:
      // A non-zero WParam is taken as a device context to paint into; otherwise a normal
      // BeginPaint and EndPaint pair is used.
      if (wParam) {
        PaintHeader(reinterpret_cast<HDC>(wParam));
      } else {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hWnd, &ps)) PaintHeader(dc);
        EndPaint(hWnd, &ps);
      }
      return 0;
    // Answers that the background is erased; PaintHeader covers the whole header anyway.
    case WM_ERASEBKGND: return 1;
    default: break;
  }
  const WNDPROC previous = FDefHeaderProc;
  // The previous procedure may destroy the view; if it does, the weak reference is empty and no
  // member is touched after it.
  TWeak<TControl> self(this);
  const LRESULT result = CallWindowProc(previous, hWnd, Msg, wParam, lParam);
  if (!self) return result;
  switch (Msg) {
    case WM_MOUSEMOVE:
      // While a divider is being dragged, each move repaints so the resized sections are drawn.
      if (FDevDown) InvalidateRect(hWnd, nullptr, FALSE);
      break;
    case WM_LBUTTONDOWN: {
      // The coordinates go through short, so a negative position keeps its sign.
      const TPoint p{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                     static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
      FActiveSection = -1;
      const int count = static_cast<int>(SendMessage(hWnd, HDM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < count && FActiveSection == -1; ++i)
        if (SectionRect(i).Contains(p)) FActiveSection = i;
      HDHITTESTINFO info;
      info.pt = p;
      SendMessage(hWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
      // A press on a divider starts a resize; any other press marks the section as pressed, and
      // PaintHeader draws it down.
      FDevDown = info.flags == HHT_ONDIVIDER;
      FHeaderDown = !FDevDown;
      InvalidateRect(hWnd, nullptr, FALSE);
      break;
    }
    case WM_LBUTTONUP:
      FHeaderDown = false;
      FDevDown = false;
      FActiveSection = -1;
      InvalidateRect(hWnd, nullptr, FALSE);
      break;
    case WM_NCDESTROY:
      // The header window is gone, so later paints and DetachHeader skip it.
      FHeaderHandle = nullptr;
      FDefHeaderProc = nullptr;
      break;
    default: break;
  }
  return result;
}

void TvlSkinCustomListView::GetHeaderSkin() {
  // Read again on every header paint. HPicture stays null, meaning the built-in look, when there
  // is no element or it is of another type.
  FHIndex = vlFindControlElement(FSD, FHeaderSkinDataName);
  HPicture = nullptr;
  auto* d = FHIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(FSD, FHIndex));
  // A header element of another kind has no picture: the built-in look.
  if (!d) return;
  HLTPt = d->LTPoint;
  HRTPt = d->RTPoint;
  HLBPt = d->LBPoint;
  HRBPt = d->RBPoint;
  HSkinRect = d->SkinRect;
  HClRect = d->ClRect;
  HStretchEffect = d->StretchEffect;
  HSides = TvlStretchSides{d->LeftStretch, d->TopStretch, d->RightStretch, d->BottomStretch};
  HStretchType = d->StretchType;
  HPicture = vlSkinPicture(FSD, d->PictureIndex);
  HFontColor = d->FontColor;
  HDownFontColor = d->DownFontColor;
  // Missing state rects fall back in a chain: active to normal, and down to active.
  HActiveSkinRect = IsNullRect(d->ActiveSkinRect) ? d->SkinRect : d->ActiveSkinRect;
  HDownSkinRect = IsNullRect(d->DownSkinRect) ? HActiveSkinRect : d->DownSkinRect;
  // A picture that does not hold the normal rect is dropped, and the built-in look is used.
  if (!RectInsidePicture(HSkinRect, HPicture)) HPicture = nullptr;
}

TRect TvlSkinCustomListView::SectionRect(int Index) const {
  TRect r{};
  // With no header the rect stays empty, which callers treat as nothing to draw.
  if (FHeaderHandle) SendMessage(FHeaderHandle, HDM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TvlSkinCustomListView::DrawHeaderFace(TBitmap* B, bool Pressed, bool OpenRight) {
  const int w = B->Width(), h = B->Height();
  if (!HPicture) {
    DrawBuiltinFace(B->Canvas(), TRect{0, 0, w, h}, Pressed ? clNavy : clBtnShadow,
                    Pressed ? kBuiltinDownFill : clBtnFace);
    return;
  }
  const TRect image = Pressed ? HDownSkinRect : HSkinRect;
  // Growth over the skin's own size. For example, a skin rect of 80×20 drawn at 120×24 gives dw 40
  // and dh 4.
  const int dw = w - HSkinRect.Width(), dh = h - HSkinRect.Height();
  TBitmap face;
  // A non-zero bottom-left point selects the nine-part layout; otherwise a horizontal strip with
  // HLTPt.X on the left and image.Width() − HRTPt.X on the right is used.
  if (HLBPt.X != 0 || HLBPt.Y != 0) {
    const auto g = TvlNinePartGeometry::Grown(HLTPt, HRTPt, HLBPt, HRBPt, HClRect, dw, dh);
    const TvlClientFill fill{.Draw = true, .Stretch = HStretchEffect, .Type = HStretchType};
    // OpenRight draws the area right of the last section without a closing right edge.
    if (OpenRight)
      ComposeSkinImageOpenRight(g, &face, HPicture, image, w, h, HSides, fill);
    else
      ComposeSkinImage(g, &face, HPicture, image, w, h, HSides, fill);
  } else if (OpenRight) {
    ComposeSkinStripOpenRight(HLTPt.X, image.Width() - HRTPt.X, &face, HPicture, image, w, image.Height(),
                              HStretchEffect);
  } else {
    ComposeSkinStrip(HLTPt.X, image.Width() - HRTPt.X, &face, HPicture, image, w, image.Height(), HStretchEffect);
  }
  // If composing gave nothing, the bitmap keeps only what PrepareBitmap put in it.
  if (!face.Empty()) B->Canvas()->StretchDraw(TRect{0, 0, w, h}, &face);
}

void TvlSkinCustomListView::DrawSection(HDC DC, int Index, const TRect& R, bool Pressed) {
  // Sections without a matching column are not drawn.
  if (IsNullRect(R) || Index >= Columns()->Count()) return;
  TBitmap b;
  PrepareBitmap(&b, R.Width(), R.Height());
  if (b.Empty()) return;
  DrawHeaderFace(&b, Pressed, false);
  TCanvas* c = b.Canvas();
  c->Font()->Assign(Font());
  c->Font()->SetColor(HPicture ? (Pressed ? HDownFontColor : HFontColor) : clBtnText);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  TListColumn* column = Columns()->Items(Index);
  const TRect local{0, 0, R.Width(), R.Height()};
  if (OnDrawHeaderSection) {
    OnDrawHeaderSection(c, column, Pressed, local);
  } else {
    // The text area is inset 5 pixels on each side; an image takes its width plus a 10-pixel gap.
    const TRect inner{5, 0, R.Width() - 5, R.Height()};
    std::string text = column->Caption();
    TCustomImageList* images = SmallImages();
    const bool image = images && column->ImageIndex() >= 0 && column->ImageIndex() < images->Count();
    const int imageWidth = image ? images->Width() : 0;
    const std::string whole = text;
    FitTextWithEllipsis(c, text, inner.Width() - (image ? imageWidth + 10 : 0));
    // "Wg" gives an empty caption a line height to centre on.
    const int textWidth = c->TextWidth(text), textHeight = c->TextHeight(text.empty() ? "Wg" : text);
    int x = inner.Left;
    // A shortened caption is always drawn from the left.
    if (text == whole) {
      const int content = textWidth + (image ? imageWidth + 10 : 0);
      if (column->Alignment() == TAlignment::taRightJustify) x = inner.Right - content;
      // Centring example: inner width 90 with 40 pixels of content gives x = 5 + 45 − 20 = 30.
      if (column->Alignment() == TAlignment::taCenter) x = inner.Left + inner.Width() / 2 - content / 2;
    }
    if (image) {
      images->Draw(c, x, inner.Top + inner.Height() / 2 - images->Height() / 2, column->ImageIndex());
      x += imageWidth + 10;
    }
    c->TextRect(inner, x, inner.Top + inner.Height() / 2 - textHeight / 2, text);
  }
  // Each section is drawn in its own bitmap, then copied to its place in the header.
  BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), c->Handle(), 0, 0, SRCCOPY);
}

void TvlSkinCustomListView::PaintHeader(HDC DC) {
  if (!FHeaderHandle || !DC) return;
  GetHeaderSkin();
  const int count = static_cast<int>(SendMessage(FHeaderHandle, HDM_GETITEMCOUNT, 0, 0));
  int right = 0;
  for (int i = 0; i < count; ++i) {
    const TRect r = SectionRect(i);
    // Only the section being pressed is drawn down; a divider drag sets FHeaderDown false.
    DrawSection(DC, i, r, i == FActiveSection && FHeaderDown);
    right = std::max(right, r.Right);
  }
  TRect window{};
  GetClientRect(FHeaderHandle, &window);
  // The rest of the header right of the last section, open at its right end.
  const TRect rest{right, 0, window.Right + 1, window.Bottom};
  if (IsNullRect(rest)) return;
  TBitmap b;
  PrepareBitmap(&b, rest.Width(), rest.Height());
  if (b.Empty()) return;
  if (HPicture)
    DrawHeaderFace(&b, false, true);
  else
    DrawBuiltinFace(b.Canvas(), TRect{0, 0, rest.Width(), rest.Height()}, clBtnShadow, clBtnFace);
  BitBlt(DC, rest.Left, rest.Top, rest.Width(), rest.Height(), b.Canvas()->Handle(), 0, 0, SRCCOPY);
}
