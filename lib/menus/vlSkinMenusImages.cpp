/*
 * Implements an image-grid picker menu. The menu component holds the entries, the image list, the
 * skin data and a default font, and PopupFromRect creates a popup window that lays the entries
 * out, sizes itself from the skin's popup-window picture or a built-in look, and takes the mouse
 * capture and an application message hook. A click, a key or outside activity makes the window
 * hide, which clears its back-pointer and calls PopupWindowClosed. There the menu drops its shared
 * pointer and runs the close, click and change events, checking after each one that the menu still
 * exists. Painting goes through an off-screen bitmap, using the skin's "label" and button controls
 * when their pictures resolve.
 */
#include "lib/menus/vlSkinMenusImages.h"

#include <algorithm>

#include "lib/data/vlDataSkinControls.h"
#include "lib/data/vlDataSkinObjects.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/data/vlSkinLookup.h"
#include "lib/drawing/vlUtils.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

namespace {

// The skin's button description for entry frames and captions, nullptr when none.
TvlDataSkinButtonControl* FrameButton(TvlSkinData* sd) {
  // An empty skin gives no button description, so callers draw the built-in frame.
  if (sd == nullptr || sd->Empty) return nullptr;
  // Either control name is accepted. The description is returned only when its picture index
  // resolves, so callers may rely on vlSkinPicture(sd, b->PictureIndex) being non-null.
  if (auto* b = dynamic_cast<TvlDataSkinButtonControl*>(
          vlControlElement(sd, vlFindControlElement(sd, {"menuitembutton", "resizebutton"}))))
    return vlSkinPicture(sd, b->PictureIndex) != nullptr ? b : nullptr;
  return nullptr;
}

}  // namespace

// ---- Entries -------------------------------------------------------------------------------------

void TvlImagesMenuItem::Assign(TPersistent* Source) {
  // Only another images-menu entry is copied field by field; Header, OnClick and ItemRect stay as
  // they are. Any other source goes to the base Assign.
  if (auto* s = dynamic_cast<TvlImagesMenuItem*>(Source)) {
    ImageIndex = s->ImageIndex;
    Caption = s->Caption;
    Button = s->Button;
    Hint = s->Hint;
    return;
  }
  TCollectionItem::Assign(Source);
}

// The collection creates TvlImagesMenuItem entries, and GetOwner reports the menu given here as
// their owner.
TvlImagesMenuItems::TvlImagesMenuItems(TvlSkinImagesMenu* AImagesMenu)
    : TCollection(CollectionItemClass<TvlImagesMenuItem>()), ImagesMenu(AImagesMenu) {}

TPersistent* TvlImagesMenuItems::GetOwner() const { return ImagesMenu; }

// ---- Menu ----------------------------------------------------------------------------------------

TvlSkinImagesMenu::TvlSkinImagesMenu(TComponent* AOwner)
    : TComponent(AOwner), FImagesItems(std::make_unique<TvlImagesMenuItems>(this)),
      FDefaultFont(std::make_unique<TFont>()) {
  // The default font is used for captions whenever the skin's menu-item and button descriptions
  // are not both found.
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetStyle({});
  FDefaultFont->SetHeight(14);
}

TvlSkinImagesMenu::~TvlSkinImagesMenu() {
  if (FPopupWindow) {
    // A popup still open goes without events; one still running a handler outlives this call.
    FPopupWindow->ForgetMenu();
    FPopupWindow->Hide(false);
    FPopupWindow.reset();
  }
}

void TvlSkinImagesMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter. The pointers are cleared so the menu never reads a freed image list or
  // skin; the setters below register for these notices.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FSkinData) FSkinData = nullptr;
}

void TvlSkinImagesMenu::SetImages(TCustomImageList* Value) {
  // The old component stops notifying this menu, and the new one is registered so Notification can
  // clear FImages if it is freed.
  if (FImages != nullptr) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages != nullptr) FImages->FreeNotification(this);
}

void TvlSkinImagesMenu::SetSkinData(TvlSkinData* Value) {
  if (FSkinData != nullptr) FSkinData->RemoveFreeNotification(this);
  FSkinData = Value;
  if (FSkinData != nullptr) FSkinData->FreeNotification(this);
}

void TvlSkinImagesMenu::SetImagesItems(TvlImagesMenuItems* Value) {
  // Entries are copied into the menu's own collection, which the menu keeps owning; nullptr is
  // ignored.
  if (Value != nullptr) FImagesItems->Assign(Value);
}

void TvlSkinImagesMenu::SetColumnsCount(int Value) {
  // For example, 0 or 51 leaves the previous column count unchanged.
  if (Value >= 1 && Value <= 50) FColumnsCount = Value;
}

void TvlSkinImagesMenu::SetDefaultFont(TFont* Value) {
  // Copies the font's properties; the caller keeps its own TFont.
  if (Value != nullptr) FDefaultFont->Assign(Value);
}

TvlImagesMenuItem* TvlSkinImagesMenu::SelectedItem() const {
  // The range check covers -1 and an index left stale after entries were removed.
  if (ItemIndex < 0 || ItemIndex >= FImagesItems->Count()) return nullptr;
  return FImagesItems->Item(ItemIndex);
}

// A zero-size rectangle at the point, so Show puts the window's top-left at (X, Y) unless the work
// area forces a move.
void TvlSkinImagesMenu::Popup(int X, int Y) { PopupFromRect(TRect{X, Y, X, Y}); }

void TvlSkinImagesMenu::PopupFromRect(const TRect& R) {
  // Shown by the program's own code or a button's handler, neither of which holds the menu.
  TDispatchGuard guard(this);
  // A popup that is already open closes without a choice first; its close events run and
  // FPopupWindow is reset before the new window is made.
  if (FPopupWindow) FPopupWindow->Hide(false);
  // OnMenuPopup fires even when the check below then shows nothing.
  if (OnMenuPopup) OnMenuPopup(this);
  if (FImages == nullptr || FImages->Count() == 0) return;
  // Saved so PopupWindowClosed raises the change events only when the choice differs.
  FOldItemIndex = ItemIndex;
  // Stored before Show, so PopupWindow() already returns the window while it is being shown.
  auto window = std::shared_ptr<TvlSkinImagesMenuPopupWindow>(new TvlSkinImagesMenuPopupWindow(this));
  FPopupWindow = window;
  window->Show(R);
}

void TvlSkinImagesMenu::Hide() {
  if (FPopupWindow) FPopupWindow->Hide(false);
}

void TvlSkinImagesMenu::PopupWindowClosed(bool ProcessEvents) {
  // The window may be running one of its handlers: it keeps itself alive until that returns.
  FPopupWindow.reset();
  // The weak reference notices a handler that frees the menu; each later step checks it.
  TWeak<TComponent> self(this);
  if (OnInternalMenuClose) OnInternalMenuClose(this);
  if (self && OnMenuClose) OnMenuClose(this);
  // Without ProcessEvents (Escape, an outside click) or with no entry chosen, only the close
  // events run.
  if (!self || !ProcessEvents || ItemIndex == -1) return;
  // The entry's own OnClick runs before the menu's OnItemClick.
  if (TvlImagesMenuItem* item = SelectedItem(); item != nullptr && item->OnClick) item->OnClick(this);
  if (self && OnItemClick) OnItemClick(this);
  // For example, FOldItemIndex 2 and entry 2 chosen again: the click events run, the change events
  // do not.
  if (self && ItemIndex != FOldItemIndex) {
    if (OnInternalChange) OnInternalChange(this);
    if (self && OnChange) OnChange(this);
  }
}

// ---- Popup window: layout ------------------------------------------------------------------------

TvlSkinImagesMenuPopupWindow::TvlSkinImagesMenuPopupWindow(TvlSkinImagesMenu* AImagesMenu)
    : TCustomControl(nullptr), ImagesMenu(AImagesMenu) {
  // Stays hidden until Show has sized and placed it.
  SetVisible(false);
}

TvlSkinImagesMenuPopupWindow::~TvlSkinImagesMenuPopupWindow() {
  // Covers a window freed while still hooked; after Hide, FHooked is false and nothing is removed
  // twice.
  if (FHooked && Application() != nullptr) Application()->RemoveMessageHook(this);
}

void TvlSkinImagesMenuPopupWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  SetDropDownWindowParams(P);
}

// Each cell is the image size plus 10, and a row is ColumnsCount cells wide. With 16x16 images and
// 3 columns, cw is 26 and rw is 78; from l=5 the cells sit at x 5, 31 and 57, then x reaches 83,
// 83+26 passes 83, and the next row starts 27 pixels lower.
void TvlSkinImagesMenuPopupWindow::CalcItemRects() {
  TCustomImageList* images = ImagesMenu->Images();
  TvlSkinData* sd = ImagesMenu->SkinData();
  const int cw = images->Width() + 10, ch = images->Height() + 10;
  const int rw = ImagesMenu->ColumnsCount() * cw;
  int l = 5, y = 5;
  // CalcWindowSize sets FSkinSupport only when the skin's window picture resolves, so sd is
  // non-null here.
  if (FSkinSupport) {
    l = sd->PopupWindow->ItemsRect.Left;
    y = sd->PopupWindow->ItemsRect.Top;
  }
  // Header rows take the height of the skin's label control, else the cell height.
  int labelHeight = ch;
  if (sd != nullptr && !sd->Empty)
    if (TvlDataSkinControl* label = vlControlElement(sd, vlFindControlElement(sd, "label")))
      labelHeight = RectHeight(label->SkinRect);
  int x = l;
  TvlImagesMenuItems* items = ImagesMenu->ImagesItems();
  for (int i = 0; i < items->Count(); ++i) {
    TvlImagesMenuItem* it = items->Item(i);
    if (it->Header || it->Button) {
      // A full-width row after a partly filled grid row first closes that row, because x != l
      // means cells were placed on it.
      if (x != l) y += ch + 1;
      const int h = it->Header ? labelHeight : ch;
      it->ItemRect = TRect{l, y, l + rw, y + h};
      y += h + 1;
      x = l;
      continue;
    }
    it->ItemRect = TRect{x, y, x + cw, y + ch};
    x += cw;
    // Wraps when the next cell would pass the right edge l+rw.
    if (x + cw > l + rw) {
      x = l;
      y += ch + 1;
    }
  }
}

void TvlSkinImagesMenuPopupWindow::CalcWindowSize() {
  TvlSkinData* sd = ImagesMenu->SkinData();
  TvlDataSkinPopupWindow* pw = sd != nullptr && !sd->Empty ? sd->PopupWindow.get() : nullptr;
  WindowPicture = pw != nullptr ? vlSkinPicture(sd, pw->WindowPictureIndex) : nullptr;
  MaskPicture = pw != nullptr ? vlSkinPicture(sd, pw->MaskPictureIndex) : nullptr;
  // A picture index outside the skin's list means no picture: the built-in look.
  FSkinSupport = WindowPicture != nullptr;
  CalcItemRects();
  TvlImagesMenuItems* items = ImagesMenu->ImagesItems();
  // Content width counts grid columns only; button and header rows already span exactly this
  // width.
  const int cwAll = ImagesMenu->ColumnsCount() * (ImagesMenu->Images()->Width() + 10);
  int d = 0;
  // y only grows during layout, so the last entry's bottom is the lowest; no entries gives a
  // height of 0.
  if (items->Count() > 0) d = items->Item(items->Count() - 1)->ItemRect.Bottom - items->Item(0)->ItemRect.Top;
  int w, h;
  if (FSkinSupport) {
    // The skin picture grows by the gap between the content and its ItemsRect. Picture 100x80,
    // ItemsRect 60x40, content 78x54 gives a 118x94 window with dw 18 and dh 14, which shift the
    // right and bottom anchors.
    w = WindowPicture->Width() + cwAll - RectWidth(pw->ItemsRect);
    h = WindowPicture->Height() + d - RectHeight(pw->ItemsRect);
    const int dw = w - WindowPicture->Width(), dh = h - WindowPicture->Height();
    // The left-top anchor never moves.
    NewLTPoint = pw->LTPoint;
    NewRTPoint = TPoint{dw + pw->RTPoint.X, pw->RTPoint.Y};
    NewLBPoint = TPoint{pw->LBPoint.X, dh + pw->LBPoint.Y};
    NewRBPoint = TPoint{dw + pw->RBPoint.X, dh + pw->RBPoint.Y};
    NewItemsRect = TRect{pw->ItemsRect.Left, pw->ItemsRect.Top, dw + pw->ItemsRect.Right, dh + pw->ItemsRect.Bottom};
  } else {
    // Layout starts at 5,5, so adding 10 leaves a 5-pixel margin on every side.
    w = cwAll + 10;
    h = d + 10;
  }
  // Only the size matters here; Show moves the window afterwards.
  SetBounds(Left(), Top(), w, h);
  if (FSkinSupport && MaskPicture != nullptr) {
    HRGN rgn = nullptr;
    const TvlNinePartGeometry g{pw->LTPoint, pw->RTPoint, pw->LBPoint, pw->RBPoint, pw->ItemsRect,
                                NewLTPoint,  NewRTPoint,  NewLBPoint,  NewRBPoint,  NewItemsRect};
    // The mask is stretched with the same nine-part geometry as the face; if no region results,
    // the window stays rectangular.
    CreateSkinRegion(rgn, g, MaskPicture, w, h);
    if (rgn != nullptr) SetWindowRgn(Handle(), rgn, TRUE);
  }
}

// ---- Popup window: showing and hiding ------------------------------------------------------------

void TvlSkinImagesMenuPopupWindow::Show(const TRect& PopupRect) {
  // Sizing comes first, so the placement below can use Width() and Height().
  CalcWindowSize();
  TRect wa{0, 0, 0, 0};
  HWND anchor = nullptr;
  // The monitor comes from the active form, else the visible main form, else the menu's owner if
  // it is a windowed control.
  if (Screen() != nullptr && Screen()->ActiveForm() != nullptr && Screen()->ActiveForm()->HandleAllocated())
    anchor = Screen()->ActiveForm()->Handle();
  else if (auto* main = dynamic_cast<TWinControl*>(Application() ? Application()->MainForm() : nullptr);
           main != nullptr && main->Visible() && main->HandleAllocated())
    anchor = main->Handle();
  else if (auto* owner = dynamic_cast<TWinControl*>(ImagesMenu->Owner()); owner != nullptr && owner->HandleAllocated())
    anchor = owner->Handle();
  // The desktop work area stands when no anchor window is found.
  GetDesktopWorkArea(true, wa);
  if (anchor != nullptr) GetMonitorWorkArea(anchor, true, wa);
  int x = PopupRect.Left, y = PopupRect.Bottom;
  // Flips above the rectangle: a rectangle bottom of 700, a height of 200 and a work-area bottom
  // of 768 give y = 500 minus the rectangle's height.
  if (y + Height() > wa.Bottom) y = y - Height() - PopupRect.Height();
  // Moves left just enough for the right edge to meet the work area.
  if (x + Width() > wa.Right) x -= x + Width() - wa.Right;
  // Clamped last, so the top-left corner stays visible even in a window larger than the work area.
  x = std::max(x, wa.Left);
  y = std::max(y, wa.Top);
  SetBounds(x, y, Width(), Height());
  HWND h = Handle();
  // The layered style must be set before the alpha; the value is clamped before the byte cast, so
  // 300 becomes 255.
  if (ImagesMenu->AlphaBlend && IsWin2000OrLater()) {
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetWindowAlpha(h, static_cast<BYTE>(std::clamp(ImagesMenu->AlphaBlendValue, 0, 255)));
  }
  // SWP_NOACTIVATE leaves focus with the form that opened the popup.
  SetWindowPos(h, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetVisible(true);
  // The hook sees the application's messages so keys reach KeyDown and outside activity closes the
  // popup; `this` identifies the hook when it is removed.
  Application()->AddMessageHook([this](MSG& m, bool& handled) { AppMessage(m, handled); }, this);
  FHooked = true;
  // The capture routes clicks outside the window here, where WndProc closes the popup.
  SetCapture(h);
}

void TvlSkinImagesMenuPopupWindow::Hide(bool AProcessEvents) {
  // Reached from the menu outside any dispatch too; the menu drops this window and its handlers
  // may free the menu: the window stays whole until Hide returns.
  TDispatchGuard guard(this);
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  SetVisible(false);
  // Clearing FHooked keeps a second Hide and the destructor from removing the hook again.
  if (FHooked) {
    Application()->RemoveMessageHook(this);
    FHooked = false;
  }
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  // The back-pointer is cleared before the menu is told, so a second Hide reaching here during
  // those events tells it nothing. ItemAt, MouseUp and KeyDown then do nothing either.
  TvlSkinImagesMenu* menu = ImagesMenu;
  ImagesMenu = nullptr;
  if (menu != nullptr) menu->PopupWindowClosed(AProcessEvents);
}

void TvlSkinImagesMenuPopupWindow::AppMessage(MSG& Msg, bool& Handled) {
  switch (Msg.message) {
    // Focus, move, activation, non-client clicks and right or middle clicks close the popup
    // without a choice.
    case WM_MOVE: case WM_SIZE: case WM_ACTIVATE: case WM_KILLFOCUS: case WM_CANCELMODE:
    case WM_MOUSEACTIVATE: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_SYSKEYDOWN: case WM_SYSCHAR: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_PARENTNOTIFY: {
      Hide(false);
      return;
    }
    case WM_KEYDOWN: {
      // An application hook runs outside any dispatch of this window; a key may close it.
      TDispatchGuard guard(this);
      KeyDown(static_cast<WORD>(Msg.wParam));
      // Every key is swallowed while the popup is open, including keys KeyDown ignores, so the
      // focused control does not also get it.
      Msg.message = 0;
      Handled = true;
      return;
    }
    default: break;
  }
}

// ---- Popup window: input -------------------------------------------------------------------------

int TvlSkinImagesMenuPopupWindow::ItemAt(int X, int Y) const {
  // Once closed or forgotten by the menu, no point hits an entry.
  if (ImagesMenu == nullptr) return -1;
  TvlImagesMenuItems* items = ImagesMenu->ImagesItems();
  for (int i = 0; i < items->Count(); ++i)
    if (!items->Item(i)->Header && items->Item(i)->ItemRect.Contains(TPoint{X, Y})) return i;
  return -1;
}

void TvlSkinImagesMenuPopupWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Clicking the popup never activates it, so the owner form keeps focus.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // Paint covers the whole client area from a bitmap, so erasing first would only flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    default: break;
  }
  TCustomControl::WndProc(Message);
  // With the capture held, clicks anywhere arrive here; after base handling, a cursor outside this
  // window closes the popup without a choice.
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && ImagesMenu != nullptr) {
    TPoint p{};
    GetCursorPos(&p);
    if (!HandleAllocated() || WindowFromPoint(p) != Handle()) Hide(false);
  }
}

void TvlSkinImagesMenuPopupWindow::SetMarked(int Index) {
  // An unchanged mark causes no repaint.
  if (Index == FMouseInItem) return;
  OldMouseInItem = FMouseInItem;
  FMouseInItem = Index;
  Invalidate();
}

void TvlSkinImagesMenuPopupWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  SetMarked(ItemAt(X, Y));
}

void TvlSkinImagesMenuPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  FDown = true;
  // FItemDown records that the press began on an entry, which DrawItems shows as a pressed frame.
  FItemDown = ItemAt(X, Y) >= 0;
  Invalidate();
}

void TvlSkinImagesMenuPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (ImagesMenu == nullptr) return;
  const int at = ItemAt(X, Y);
  // A release over any entry chooses it after a press in the window, even if the press began
  // elsewhere in it.
  if (FDown && at >= 0) {
    ImagesMenu->ItemIndex = at;
    Hide(true);
    return;
  }
  FDown = FItemDown = false;
  // The capture is taken again so outside clicks keep reaching WndProc.
  if (HandleAllocated() && Visible()) SetCapture(Handle());
}

void TvlSkinImagesMenuPopupWindow::CMMouseLeave(TMessage& Message) {
  TCustomControl::CMMouseLeave(Message);
  // Both are reset so the next SetMarked compares against no mark.
  FMouseInItem = OldMouseInItem = -1;
  Invalidate();
}

namespace {

// Keyboard moves of the marked item M (-1 for none) among Items; -1 when the mark stays.
// Headers are never marked; left and right wrap round, up and down keep to the column (a button
// row takes any column).
int FirstSelectable(const TvlImagesMenuItems* Items) {
  // Only a leading header is skipped: [header, cell] gives 1, while a lone entry gives 0.
  return Items->Count() > 1 && Items->Item(0)->Header ? 1 : 0;
}

int ItemBefore(const TvlImagesMenuItems* Items, int M) {
  const int n = Items->Count();
  if (n == 0) return -1;
  // Left from no mark or from the first selectable entry wraps to the last index.
  if (M == -1 || M == 0 || (M == 1 && Items->Item(0)->Header && n > 1)) return n - 1;
  // Walks back past headers; -1 when only headers lie before.
  for (int i = M - 1; i >= 0; --i)
    if (!Items->Item(i)->Header) return i;
  return -1;
}

int ItemAfter(const TvlImagesMenuItems* Items, int M) {
  const int n = Items->Count();
  if (n == 0) return -1;
  // Right from no mark or from the last entry wraps to the first selectable one.
  if (M == -1 || M == n - 1) return FirstSelectable(Items);
  for (int i = M + 1; i < n; ++i)
    if (!Items->Item(i)->Header) return i;
  return -1;
}

// Whether the item at I lies in the column of the item at M.
bool SameColumn(const TvlImagesMenuItems* Items, int I, int M) {
  const TvlImagesMenuItem* it = Items->Item(I);
  // A button row fits every column; other entries must share M's left edge.
  return !it->Header && (it->Button || it->ItemRect.Left == Items->Item(M)->ItemRect.Left);
}

int ItemAbove(const TvlImagesMenuItems* Items, int M) {
  const int n = Items->Count();
  if (n == 0) return -1;
  if (M == -1) return n - 1;
  for (int i = M - 1; i >= 0; --i)
    if (Items->Item(i)->ItemRect.Top < Items->Item(M)->ItemRect.Top && SameColumn(Items, i, M)) return i;
  return -1;
}

int ItemBelow(const TvlImagesMenuItems* Items, int M) {
  const int n = Items->Count();
  if (n == 0) return -1;
  if (M == -1) return FirstSelectable(Items);
  for (int i = M + 1; i < n; ++i)
    if (Items->Item(i)->ItemRect.Top > Items->Item(M)->ItemRect.Top && SameColumn(Items, i, M)) return i;
  return -1;
}

}  // namespace

void TvlSkinImagesMenuPopupWindow::KeyDown(WORD Key) {
  if (ImagesMenu == nullptr) return;
  const TvlImagesMenuItems* items = ImagesMenu->ImagesItems();
  // The keyboard mark and mouse hover share FMouseInItem, so either one moves the other.
  const int m = FMouseInItem;
  int target = -1;
  switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
      // With no mark, the popup still closes with events; if ItemIndex was already set, the click
      // events fire again for it while the change events do not.
      if (m != -1) ImagesMenu->ItemIndex = m;
      Hide(true);
      return;
    case VK_ESCAPE: Hide(false); return;
    case VK_LEFT: target = ItemBefore(items, m); break;
    case VK_RIGHT: target = ItemAfter(items, m); break;
    case VK_UP: target = ItemAbove(items, m); break;
    case VK_DOWN: target = ItemBelow(items, m); break;
    default: return;
  }
  // -1 means no move, so the mark stays where it was.
  if (target >= 0) SetMarked(target);
}

// ---- Popup window: painting ----------------------------------------------------------------------

void TvlSkinImagesMenuPopupWindow::Paint() {
  // Nothing is drawn after closing or at zero size.
  if (ImagesMenu == nullptr || Width() <= 0 || Height() <= 0) return;
  TvlSkinData* sd = ImagesMenu->SkinData();
  TvlDataSkinPopupWindow* pw = sd != nullptr && !sd->Empty ? sd->PopupWindow.get() : nullptr;
  // Skin support is re-read on each paint, while the New* anchors come from the last
  // CalcWindowSize.
  WindowPicture = pw != nullptr ? vlSkinPicture(sd, pw->WindowPictureIndex) : nullptr;
  FSkinSupport = WindowPicture != nullptr;
  // With ShowSelectedItem off, no entry is drawn as chosen.
  const int sel = ImagesMenu->ShowSelectedItem ? ImagesMenu->ItemIndex : -1;
  // Everything is drawn off-screen and copied to the window in one Draw.
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  TCanvas* c = b.Canvas();
  if (FSkinSupport) {
    const TvlNinePartGeometry g{pw->LTPoint, pw->RTPoint, pw->LBPoint, pw->RBPoint, pw->ItemsRect,
                                NewLTPoint,  NewRTPoint,  NewLBPoint,  NewRBPoint,  NewItemsRect};
    TBitmap face;
    ComposeSkinImage(g, &face, WindowPicture, TRect{0, 0, WindowPicture->Width(), WindowPicture->Height()}, Width(),
                     Height(), TvlStretchSides{pw->LeftStretch, pw->TopStretch, pw->RightStretch, pw->BottomStretch},
                     TvlClientFill{true, pw->StretchEffect, pw->StretchType});
    c->Draw(0, 0, &face);
  } else {
    // The built-in look is a shadow-coloured outline with a window-coloured fill.
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetColor(clWindow);
    c->Rectangle(TRect{0, 0, Width(), Height()});
  }
  DrawItems(c, FMouseInItem, sel);
  Canvas()->Draw(0, 0, &b);
}

void TvlSkinImagesMenuPopupWindow::DrawItems(TCanvas* C, int Hot, int Sel) {
  TvlImagesMenuItems* items = ImagesMenu->ImagesItems();
  TCustomImageList* images = ImagesMenu->Images();
  for (int i = 0; i < items->Count(); ++i) {
    TvlImagesMenuItem* it = items->Item(i);
    TRect r = it->ItemRect;
    if (it->Header) {
      DrawHeader(C, r, it->Caption);
      continue;
    }
    // The chosen entry shows a pressed frame unless a press is under way; then only the hot entry
    // shows a frame, pressed.
    if (i == Sel && !FItemDown) DrawItemFrame(C, r, true);
    else if (i == Hot) DrawItemFrame(C, r, FItemDown);
    int offset = 0;
    // An out-of-range ImageIndex draws no image and leaves the caption at the left.
    if (it->ImageIndex >= 0 && it->ImageIndex < images->Count()) {
      images->Draw(C, r.Left + 5, r.Top + 5, it->ImageIndex, true);
      // With 16-pixel images the caption starts 21 pixels in.
      offset = images->Width() + 5;
    }
    // Grid cells never show captions; only button rows do.
    if (it->Button && !it->Caption.empty()) {
      r.Left += offset;
      DrawItemCaption(C, it->Caption, r, (i == Sel && !FItemDown) || (i == Hot && FItemDown), i == Hot && !FItemDown);
    }
  }
}

void TvlSkinImagesMenuPopupWindow::DrawItemFrame(TCanvas* C, const TRect& R, bool Pressed) {
  TvlSkinData* sd = ImagesMenu->SkinData();
  TvlDataSkinButtonControl* b = FSkinSupport ? FrameButton(sd) : nullptr;
  if (b != nullptr) {
    TRect src = b->ActiveSkinRect;
    // A pressed frame uses DownSkinRect when one is set; an empty source rectangle falls back to
    // SkinRect.
    if (Pressed && !IsNullRect(b->DownSkinRect)) src = b->DownSkinRect;
    if (IsNullRect(src)) src = b->SkinRect;
    // The skin frame grows by the gap between the entry rectangle and the skin's SkinRect.
    const TvlNinePartGeometry g = TvlNinePartGeometry::Grown(b->LTPoint, b->RTPoint, b->LBPoint, b->RBPoint, b->ClRect,
                                                             R.Width() - RectWidth(b->SkinRect),
                                                             R.Height() - RectHeight(b->SkinRect));
    TBitmap face;
    ComposeSkinImage(g, &face, vlSkinPicture(sd, b->PictureIndex), src, R.Width(), R.Height(),
                     TvlStretchSides{b->LeftStretch, b->TopStretch, b->RightStretch, b->BottomStretch},
                     TvlClientFill{true, b->StretchEffect, b->StretchType});
    // An empty composed image falls through to the built-in frame.
    if (!face.Empty()) {
      C->Draw(R.Left, R.Top, &face);
      return;
    }
  }
  C->Pen()->SetColor(clNavy);
  // The fill is darker when pressed.
  C->Brush()->SetColor(Pressed ? static_cast<TColor>(RGB(133, 146, 181)) : static_cast<TColor>(RGB(182, 189, 210)));
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Rectangle(R);
}

void TvlSkinImagesMenuPopupWindow::DrawItemCaption(TCanvas* C, const std::string& Text, TRect R, bool Pressed,
                                                   bool Hovered) {
  TvlSkinData* sd = ImagesMenu->SkinData();
  TvlDataSkinButtonControl* b = FSkinSupport ? FrameButton(sd) : nullptr;
  TvlDataSkinMenuItem* mi = nullptr;
  // Both spellings are looked up; the first in-range object that is a menu-item description wins.
  if (b != nullptr && sd != nullptr)
    for (const char* name : {"menuitem", "MENUITEM"}) {
      const int idx = sd->GetIndex(name);
      if (idx >= 0 && idx < static_cast<int>(sd->ObjectList.size()))
        if ((mi = dynamic_cast<TvlDataSkinMenuItem*>(sd->ObjectList[static_cast<std::size_t>(idx)].get()))) break;
    }
  if (b != nullptr && mi != nullptr) {
    // Pressed beats hovered, which beats the normal menu-item colour.
    const TColor color = Pressed ? b->DownFontColor : Hovered ? b->ActiveFontColor : mi->FontColor;
    ApplyElementFont(C->Font(), sd, b->FontName, b->FontStyle, b->FontHeight, color, ImagesMenu->DefaultFont(),
                     ImagesMenu->UseSkinFont);
    C->Font()->SetColor(color);
  } else {
    C->Font()->Assign(ImagesMenu->DefaultFont());
    C->Font()->SetColor(clWindowText);
  }
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  // Centred when it fits, else left-aligned so the start of the text stays visible.
  const UINT align = CalcTextWidth(C, Text) <= R.Width() ? DT_CENTER : DT_LEFT;
  DrawTextWide(C, Text, R, align | DT_VCENTER | DT_SINGLELINE);
}

void TvlSkinImagesMenuPopupWindow::DrawHeader(TCanvas* C, const TRect& R, const std::string& Text) {
  TvlSkinData* sd = ImagesMenu->SkinData();
  // Header skinning needs a "label" control of the label type whose picture resolves.
  auto* label = sd != nullptr && !sd->Empty
                    ? dynamic_cast<TvlDataSkinLabelControl*>(vlControlElement(sd, vlFindControlElement(sd, "label")))
                    : nullptr;
  TBitmap* pic = label != nullptr ? vlSkinPicture(sd, label->PictureIndex) : nullptr;
  if (label != nullptr && pic != nullptr) {
    TBitmap strip;
    // Only the part between the label's left and right anchor X is stretched to the header size.
    ComposeSkinStrip(label->LTPoint.X, RectWidth(label->SkinRect) - label->RTPoint.X, &strip, pic, label->SkinRect,
                     R.Width(), R.Height(), label->StretchEffect);
    if (!strip.Empty()) {
      TCanvas* s = strip.Canvas();
      s->Font()->SetName(label->FontName);
      s->Font()->SetHeight(label->FontHeight);
      s->Font()->SetStyle(label->FontStyle);
      s->Font()->SetColor(label->FontColor);
      ApplySkinCharset(s->Font(), sd, C->Font());
      s->Brush()->SetStyle(TBrushStyle::bsClear);
      // The right edge moves by the strip's growth: a SkinRect width of 100, a ClRect right of 90
      // and a strip of 150 give 140.
      TRect t{label->ClRect.Left, label->ClRect.Top, strip.Width() + label->ClRect.Right - RectWidth(label->SkinRect),
              strip.Height()};
      DrawTextWide(s, Text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      C->Draw(R.Left, R.Top, &strip);
      return;
    }
  }
  // The fallback draws the caption centred on the existing background in the canvas's current
  // font.
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  TRect t = R;
  DrawTextWide(C, Text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
