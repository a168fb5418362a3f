// One level of an open popup menu: building the rows, size and placement inside the work area,
// the window image (skin frame or built-in look), scrolling, mouse tracking, keys and the rows'
// effect timer.
//
// A level in the skin look (window coordinates):
//
//   +--------------------------------------+
//   |  frame (the popup-window picture,    |
//   |  nine parts moved to the size)       |
//   |   +------------------------------+   | NewItemsRect.Top
//   |   | ^ up marker (scrolling only) | 10 |
//   |   | row                          |    |
//   |   | row ...                      |    |
//   |   | v down marker                | 10 |
//   |   +------------------------------+   | NewItemsRect.Bottom
//   +--------------------------------------+
//
// The built-in look has a 2-pixel frame and a light glyph column at the left.

#include <algorithm>

#include "lib/drawing/vlLayerManager.h"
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
#include "platform/windowing/Input.h"
#include "platform/windowing/Painting.h"
#include "platform/controls/Timers.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

constexpr int kMarker = 10;          // height of a scroll marker
constexpr UINT kMouseInterval = 50;  // mouse tracking
constexpr UINT kScrollInterval = 100;
// The id of the scroll timer set on the level's own window; WndProc matches WM_TIMER against it.
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT kFadeInterval = 6;  // more than 5 ms between fade steps

// A canvas over a device context for one drawing pass.
class ContextCanvas {
 public:
  explicit ContextCanvas(HDC DC) { canvas_.SetHandle(DC); }
  // Detaching the handle before the canvas goes away leaves the context to the caller, which
  // releases it after the scope closes (see DrawItemNow).
  ~ContextCanvas() { canvas_.SetHandle(nullptr); }
  ContextCanvas(const ContextCanvas&) = delete;
  ContextCanvas& operator=(const ContextCanvas&) = delete;
  TCanvas* Get() { return &canvas_; }

 private:
  TCanvas canvas_;
};

// FrameRect with a solid brush draws a one-pixel border only.
void FillFrame(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(Color);
  C->FrameRect(R);
}

void FillArea(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

TvlSkinPopupWindow::TvlSkinPopupWindow(TvlSkinMenu* AParentMenu, TvlDataSkinPopupWindow* AData)
    : TCustomControl(nullptr), FParentMenu(AParentMenu), FFont(std::make_unique<TFont>()) {
  // Hidden until ShowLevel places and shows it.
  SetVisible(false);
  MouseTimer = vlNewStoppedTimer(this, kMouseInterval, [this](TObject*) { MouseTimerProc(); });
  // All three timers start stopped; the morph interval is changed again by RedrawItem when a row
  // animates.
  MorphTimer = vlNewStoppedTimer(this, 20, [this](TObject*) { MorphTimerProc(); });
  FadeTimer = vlNewStoppedTimer(this, kFadeInterval, [this](TObject*) { FadeStep(); });
  TvlSkinData* sd = AParentMenu ? AParentMenu->SkinData : nullptr;
  // The skin look needs the window picture itself; an index naming no picture gives the
  // built-in look.
  if (AData && sd && !sd->Empty && AData->WindowPictureIndex != -1) {
    WindowPicture = vlSkinPicture(sd, AData->WindowPictureIndex);
    if (WindowPicture) {
      // PW and SD are set only together, and only when the window picture exists; the mask is
      // optional.
      PW = AData;
      SD = sd;
      MaskPicture = vlSkinPicture(sd, AData->MaskPictureIndex);
    }
  }
}

TvlSkinPopupWindow::~TvlSkinPopupWindow() {
  // The rows first: they refer to the level.
  ItemList.clear();
  // The scroll timer lives on the window handle, so it is killed only while the handle exists.
  if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
}

void SetDropDownWindowParams(TCreateParams& P) {
  P.Style = WS_POPUP;
  // A tool window stays off the taskbar, and no-activate keeps the focus with the owning form
  // while the menu is open.
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  P.WndParent = nullptr;
  P.WindowClass.style |= CS_SAVEBITS;
  // The drop shadow is asked for only on XP or later.
  if (IsXPOrLater()) P.WindowClass.style |= CS_DROPSHADOW;
}

void TvlSkinPopupWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  SetDropDownWindowParams(P);
}

void TvlSkinPopupWindow::WndProc(TMessage& M) {
  switch (M.Msg) {
    // Clicks on the level never activate it.
    case WM_MOUSEACTIVATE: M.Result = MA_NOACTIVATE; return;
    case WM_ERASEBKGND: M.Result = 1; return;  // Paint covers every pixel
    case WM_TIMER:
      TCustomControl::WndProc(M);
      // The base handler runs first; only the scroll timer's tick scrolls.
      if (M.WParam == kScrollTimer) ScrollTimerTick();
      return;
    default: TCustomControl::WndProc(M);
  }
}

// ---- Building -----------------------------------------------------------------------------------

void TvlSkinPopupWindow::ApplyLevelFont() {
  TvlSkinMenu* chain = ParentMenu();
  // The rows' description is passed only with the skin frame and the chain's skin-font choice;
  // DSMI must already be chosen (step 1 of CreateItems).
  if (chain) chain->ApplyItemFont(FFont.get(), PW && chain->FUseSkinFont ? DSMI : nullptr);
}

void TvlSkinPopupWindow::AddItems(TMenuItem* AItem, int From) {
  if (!AItem) return;
  // A negative From starts at 0.
  for (int i = std::max(0, From); i < AItem->Count(); ++i) {
    TMenuItem* child = AItem->Items(i);
    if (!child->Visible()) continue;
    if (TBasicAction* a = child->Action()) {
      TWeak<TMenuItem> alive(child);
      a->Update();
      // Updating the action can destroy the item; the weak reference notices and the item is
      // skipped.
      if (!alive) continue;
    }
    // Every row gets the same description; its constructor drops it if the picture is missing.
    ItemList.push_back(std::make_unique<TvlSkinMenuItem>(this, child, DSMI));
  }
}

void TvlSkinPopupWindow::CreateItems(TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool Two) {
  TvlSkinMenu* chain = ParentMenu();
  // 1. The rows' description: the first menu-item description of the skin, when its picture
  //    exists (without it the rows take the built-in look inside the skin's frame).
  DSMI = nullptr;
  if (PW && SD) {
    for (const auto& o : SD->ObjectList)
      if (auto* d = dynamic_cast<TvlDataSkinMenuItem*>(o.get())) {
        if (vlSkinPicture(SD, d->ActivePictureIndex)) DSMI = d;
        // Only the first menu-item description is looked at; if its picture is missing the search
        // stops anyway.
        break;
      }
  }
  // 2. Font.
  ApplyLevelFont();
  // 3. Redundant separators and the menu's images.
  if (TMenu* menu = AItem ? AItem->GetParentMenu() : nullptr) {
    // Redundant separators are removed before the rows are built, so they never get rows.
    if (menu->AutoLineReduction() == TMenuAutoFlag::maAutomatic) AItem->RethinkLines();
    ImgL = menu->Images();
  }
  // 4. Rows.
  AddItems(AItem, StartIndex);
  // The second menu starts where the first leaves off: StartIndex 12 with 10 items in the first
  // gives 2; a negative result starts at 0.
  if (Two) AddItems(AItem2, StartIndex - (AItem ? AItem->Count() : 0));
  // 5. Size.
  VisibleStartIndex = 0;
  VisibleCount = static_cast<int>(ItemList.size());
  Scroll = Scroll2 = false;
  const int w = CalcWidth();
  int h = CalcHeight(Two);
  // A level taller than the work area is cut to it and scrolls; Scroll2 stays false, which marks
  // this kind of scrolling apart from the row limit in CalcHeight.
  const int workHeight = chain ? RectHeight(chain->WorkArea) : h;
  if (h > workHeight) {
    h = workHeight;
    Scroll = true;
  }
  SetBounds(Left(), Top(), w, h);
  // 6. Geometry.
  if (PW) {
    // The growth over the picture: a 100 by 80 picture in a 180 by 300 window gives dw 80 and dh
    // 220; right points move by dw, bottom points by dh, the top-left point stays.
    const int dw = w - WindowPicture->Width(), dh = h - WindowPicture->Height();
    NewLTPoint = PW->LTPoint;
    NewRTPoint = TPoint{dw + PW->RTPoint.X, PW->RTPoint.Y};
    NewLBPoint = TPoint{PW->LBPoint.X, dh + PW->LBPoint.Y};
    NewRBPoint = TPoint{dw + PW->RBPoint.X, dh + PW->RBPoint.Y};
    NewItemsRect = TRect{PW->ItemsRect.Left, PW->ItemsRect.Top, dw + PW->ItemsRect.Right, dh + PW->ItemsRect.Bottom};
  } else {
    // The built-in look keeps a 2-pixel frame around the rows.
    NewItemsRect = TRect{2, 2, w - 2, h - 2};
  }
  // 7. Layout and region.
  LayoutItems();
  // A region is set only when the skin has a mask.
  if (PW && MaskPicture) SetMenuRegion();
}

int TvlSkinPopupWindow::ItemHeight(const TvlSkinMenuItem* Item) const {
  const bool line = Item->IsSeparator();
  // Skin rows are as high as the divider or skin rect; built-in separators are 4 high and other
  // rows take the chain's default height, or 20.
  if (DSMI) return RectHeight(line ? DSMI->DividerRect : DSMI->SkinRect);
  TvlSkinMenu* chain = ParentMenu();
  return line ? 4 : (chain ? chain->FDefaultMenuItemHeight : 20);
}

int TvlSkinPopupWindow::CalcWidth() {
  // A 1 by 1 bitmap only gives a canvas to measure text in the level font.
  TBitmap scratch;
  scratch.SetPixelFormat(TPixelFormat::pf32bit);
  scratch.SetSize(1, 1);
  TCanvas* c = scratch.Canvas();
  c->SetFont(FFont.get());
  int t = 0;
  for (const auto& item : ItemList) {
    TMenuItem* m = item->MenuItem();
    if (!m) continue;
    std::string text = m->Caption();
    // The shortcut is measured after two spaces, on the caption's line.
    if (m->ShortCut() != scNone) text += "  " + ShortCutToText(m->ShortCut());
    TRect r{0, 0, 0, 0};
    DrawTextWide(c, text, r, DT_CALCRECT);
    t = std::max(t, RectWidth(r) + 2);
  }
  // GlyphWidth is shared with the rows: a 16-pixel image list gives 21, without one 19; a further
  // 19 leaves room for the arrow.
  GlyphWidth = ImgL ? ImgL->Width() + 5 : 19;
  t += GlyphWidth + 19;
  // Built-in: widest text 100 gives 102 + 19 + 19 + 10 = 150.
  if (!PW) return t + 10;
  // The frame is the picture's width outside its items area; it stays the same as the window
  // grows.
  const int frame = WindowPicture->Width() + PW->ItemsRect.Left - PW->ItemsRect.Right;
  if (!DSMI) return frame + t + 10;
  // The description's margins outside TextRct are added in place of the built-in 10.
  return frame + t + DSMI->TextRct.Left + RectWidth(DSMI->SkinRect) - DSMI->TextRct.Right;
}

int TvlSkinPopupWindow::CalcHeight(bool Two) {
  // Built-in frames are 4 pixels high, or 6 when two menus are shown.
  const int frame = PW ? WindowPicture->Height() + PW->ItemsRect.Top - PW->ItemsRect.Bottom : (Two ? 6 : 4);
  int sum = 0;
  // VisibleStartIndex is 0 when CreateItems calls this, so every row is counted.
  for (std::size_t i = static_cast<std::size_t>(VisibleStartIndex); i < ItemList.size(); ++i) sum += ItemHeight(ItemList[i].get());
  TvlSkinMenu* chain = ParentMenu();
  const int limit = chain ? chain->MaxMenuItemsInWindow : 0;
  if (limit > 0 && static_cast<int>(ItemList.size()) > limit) {
    const int h = DSMI ? RectHeight(DSMI->SkinRect) : (chain ? chain->FDefaultMenuItemHeight : 20);
    Scroll = Scroll2 = true;
    // Over the limit the height is fixed at the limit in skin rows plus both markers, separators
    // counted as full rows: limit 10, rows 20 and frame 8 give 200 + 8 + 20 = 228.
    return h * limit + frame + 2 * kMarker;
  }
  return sum + frame;
}

void TvlSkinPopupWindow::LayoutItems() {
  // With scrolling the rows start below the up marker and must end above the down marker.
  int y = NewItemsRect.Top + (Scroll ? kMarker : 0);
  const int limit = NewItemsRect.Bottom - (Scroll ? kMarker : 0);
  VisibleCount = 0;
  for (std::size_t i = static_cast<std::size_t>(VisibleStartIndex); i < ItemList.size(); ++i) {
    TvlSkinMenuItem* item = ItemList[i].get();
    const int h = ItemHeight(item);
    item->ObjectRect = TRect{NewItemsRect.Left, y, NewItemsRect.Right, y + h};
    y += h;
    // The first row that crosses the limit is positioned but not marked visible, and the walk
    // stops there.
    if (item->ObjectRect.Bottom > limit) break;
    item->FVisible = true;
    ++VisibleCount;
  }
  if (!Scroll) return;
  // Rows before the window or past it are hidden so they neither draw nor take the pointer.
  for (std::size_t i = 0; i < ItemList.size(); ++i) {
    const int n = static_cast<int>(i);
    if (n < VisibleStartIndex || n >= VisibleStartIndex + VisibleCount) ItemList[i]->FVisible = false;
  }
}

int TvlSkinPopupWindow::GetLastPageStartIndex() const {
  // Walks back from the last row, counting rows while the room left stays at least kMarker; with
  // Bottom 230 and rows 20 high, 10 rows fit and the last page starts 10 from the end.
  int room = NewItemsRect.Bottom - kMarker, counted = 0;
  for (auto it = ItemList.rbegin(); it != ItemList.rend(); ++it) {
    room -= ItemHeight(it->get());
    if (room < kMarker) break;
    ++counted;
  }
  return static_cast<int>(ItemList.size()) - counted;
}

void TvlSkinPopupWindow::SetMenuRegion() {
  HRGN rgn = nullptr;
  const TvlNinePartGeometry g{PW->LTPoint, PW->RTPoint, PW->LBPoint, PW->RBPoint, PW->ItemsRect,
                              NewLTPoint,  NewRTPoint,  NewLBPoint,  NewRBPoint,  NewItemsRect};
  // The mask is cut into a region using the same nine-part move as the window image.
  CreateSkinRegion(rgn, g, MaskPicture, Width(), Height());
  if (!rgn) return;
  // The window owns the region from here on.
  SetWindowRgn(Handle(), rgn, TRUE);
  // Marks that the window has a region of its own.
  FRegionSet = true;
}

// ---- Placement and showing ------------------------------------------------------------------------

void TvlSkinPopupWindow::Place(const TRect& R, bool PopupByItem, bool PopupUp) {
  TvlSkinMenu* chain = ParentMenu();
  // With no chain the work area is just the window's own size at the origin.
  const TRect wa = chain ? chain->WorkArea : TRect{0, 0, Width(), Height()};
  const int w = Width(), h = Height();
  const int midY = wa.Top + RectHeight(wa) / 2;
  bool beside = false;
  int y;
  // A level cut to the work area's height starts at its top.
  if (Scroll && !Scroll2) {
    y = wa.Top;
  } else if (PopupByItem) {
    // The first row lines up with the parent row; at the bottom it opens upward.
    y = R.Top - NewItemsRect.Top;
    // Upper-half parent rows align the level with the work area's bottom; lower ones line the last
    // row up with the parent row, never above the work area: work area 0 to 768, h 300, R.Top 600,
    // R.Bottom 620 and items top 4 give max(0, 324) = 324.
    if (y + h > wa.Bottom) y = R.Top < midY ? wa.Bottom - h : std::max(wa.Top, R.Bottom - h + NewItemsRect.Top);
  } else if (PopupUp) {
    y = R.Top - h;
    // No room above: from the upper half it opens below R if that fits, else at the bottom beside
    // R; from the lower half it goes to the top beside R.
    if (R.Top - h < wa.Top) {
      if (R.Top < midY) {
        if (R.Bottom + h <= wa.Bottom) {
          y = R.Bottom;
        } else {
          y = wa.Bottom - h;
          beside = true;
        }
      } else {
        y = wa.Top;
        beside = true;
      }
    }
  } else {
    y = R.Bottom;
    // No room below: from the upper half it goes to the bottom beside R; from the lower half it
    // opens above R if that fits, else at the top beside R.
    if (R.Bottom + h > wa.Bottom) {
      if (R.Top < midY) {
        y = wa.Bottom - h;
        beside = true;
      } else if (R.Top - h >= wa.Top) {
        y = R.Top - h;
      } else {
        y = wa.Top;
        beside = true;
      }
    }
  }
  int x;
  if (PopupByItem || (Scroll && !Scroll2) || beside) {
    // Beside R: to its right when the level fits there, else to its left, one pixel apart.
    x = R.Right + 1 + w <= wa.Right ? R.Right + 1 : R.Left - w - 1;
  } else {
    x = R.Left;
    // Under or over R the level starts at R.Left and is pulled back inside the work area.
    if (R.Left + w > wa.Right)
      x = wa.Right - w;
    else if (R.Left < wa.Left)
      x = wa.Left;
  }
  // ShowLevel moves the window to these.
  ShowX = x;
  ShowY = y;
}

void TvlSkinPopupWindow::ShowLevel(const TRect& R, bool PopupByItem, bool PopupUp) {
  TvlSkinMenu* chain = ParentMenu();
  Place(R, PopupByItem, PopupUp);
  SetBounds(ShowX, ShowY, Width(), Height());
  HWND h = Handle();
  // The fade runs only when the chain's FFirst is set along with both alpha options.
  const bool fade = chain && chain->AlphaBlend && chain->AlphaBlendAnimation && chain->FFirst;
  if (chain && chain->AlphaBlend && IsWin2000OrLater()) {
    // The layered style lets the window take an alpha; a fading level starts fully clear.
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetWindowAlpha(h, fade ? 0 : chain->AlphaBlendValue);
  }
  // Topmost and shown without being activated.
  SetWindowPos(h, HWND_TOPMOST, ShowX, ShowY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetVisible(true);
  if (fade && IsWin2000OrLater()) {
    // The fade-in steps on the clock; nothing waits for it.
    FFadeEnd = chain->AlphaBlendValue;
    FFadeAlpha = 0;
    FadeTimer->SetEnabled(true);
  }
  MouseTimer->SetEnabled(true);
  // The first selectable row is highlighted as if by the keyboard and flagged WaitCommand; with
  // none, ActiveItem stays -1.
  ActiveItem = -1;
  for (std::size_t i = 0; i < ItemList.size(); ++i) {
    TvlSkinMenuItem* item = ItemList[i].get();
    if (!item->Selectable()) continue;
    item->WaitCommand = true;
    ActiveItem = static_cast<int>(i);
    item->MouseEnter(true);
    break;
  }
}

void TvlSkinPopupWindow::FadeStep() {
  // A fifteenth of the target per tick, at least 1: target 200 gives 13, reached on the 16th tick
  // as the last step is clamped.
  const int step = std::max(1, FFadeEnd / 15);
  FFadeAlpha = std::min(FFadeEnd, FFadeAlpha + step);
  if (HandleAllocated()) SetWindowAlpha(Handle(), static_cast<BYTE>(FFadeAlpha));
  if (FFadeAlpha >= FFadeEnd) FadeTimer->SetEnabled(false);
}

void TvlSkinPopupWindow::Show(TRect R, TMenuItem* AItem, int StartIndex, bool PopupByItem, bool PopupUp) {
  // The rows come first because Place reads the window's size, which CreateItems sets.
  CreateItems(AItem, nullptr, StartIndex, false);
  ShowLevel(R, PopupByItem, PopupUp);
}

void TvlSkinPopupWindow::Show2(TRect R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool PopupByItem,
                               bool PopupUp) {
  CreateItems(AItem, AItem2, StartIndex, true);
  ShowLevel(R, PopupByItem, PopupUp);
}

void TvlSkinPopupWindow::Hide() {
  // All timers stop before the window hides, so no tick draws on a hidden level.
  MouseTimer->SetEnabled(false);
  MorphTimer->SetEnabled(false);
  FadeTimer->SetEnabled(false);
  if (HandleAllocated()) {
    KillTimer(Handle(), kScrollTimer);
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  }
  SetVisible(false);
}

// ---- Painting -----------------------------------------------------------------------------------

void TvlSkinPopupWindow::CreateWindowImage(TBitmap* B, bool DrawClient) {
  const int w = Width(), h = Height();
  if (PW) {
    const TvlNinePartGeometry g{PW->LTPoint, PW->RTPoint, PW->LBPoint, PW->RBPoint, PW->ItemsRect,
                                NewLTPoint,  NewRTPoint,  NewLBPoint,  NewRBPoint,  NewItemsRect};
    // Nine-part image of the window picture; the client part is filled only when DrawClient is
    // set.
    ComposeSkinImage(g, B, WindowPicture, TRect{0, 0, WindowPicture->Width(), WindowPicture->Height()}, w, h,
                     TvlStretchSides{PW->LeftStretch, PW->TopStretch, PW->RightStretch, PW->BottomStretch},
                     TvlClientFill{DrawClient, PW->StretchEffect, PW->StretchType});
    return;
  }
  B->SetPixelFormat(TPixelFormat::pf32bit);
  B->SetSize(w, h);
  if (B->Empty()) return;
  TCanvas* c = B->Canvas();
  // The column ends where DefaultDraw ends its row column: window x GlyphWidth+2 or 21.
  const int column = ImgL ? GlyphWidth + 2 : 21;
  FillArea(c, TRect{0, 0, column, h}, clBtnFace);
  FillArea(c, TRect{column, 0, w, h}, clWindow);
  // Two frame lines: shadow outside, window colour one pixel in.
  FillFrame(c, TRect{0, 0, w, h}, clBtnShadow);
  FillFrame(c, TRect{1, 1, w - 1, h - 1}, clWindow);
}

void TvlSkinPopupWindow::DrawMarkerBackground(TCanvas* C, const TRect& R) {
  if (!SD) return;
  int index = SD->GetIndex("menuitem");
  // The menu-item description is looked up under both spellings.
  if (index < 0) index = SD->GetIndex("MENUITEM");
  auto* item = index >= 0 ? dynamic_cast<TvlDataSkinMenuItem*>(SD->ObjectList[static_cast<std::size_t>(index)].get())
                          : nullptr;
  // Any menu-item description will do here, not only the rows' DSMI.
  if (!item || IsNullRect(R)) return;
  TBitmap b;
  // With transparent rows the marker shows the frame under it from the paint buffer, like the rows
  // do.
  if (DSMI && DSMI->InActiveTransparent && FPaintBuffer && !FPaintBuffer->Empty()) {
    b.SetPixelFormat(TPixelFormat::pf32bit);
    b.SetSize(RectWidth(R), RectHeight(R));
    if (!b.Empty()) b.Canvas()->CopyRect(TRect{0, 0, b.Width(), b.Height()}, FPaintBuffer->Canvas(), R);
  } else {
    TBitmap* picture = vlSkinPicture(SD, item->ActivePictureIndex);
    if (!picture) return;
    ComposeSkinStrip(item->ItemLO, item->ItemRO, &b, picture, item->SkinRect, RectWidth(R), RectHeight(item->SkinRect),
                     item->InActiveStretchEffect);
  }
  if (b.Empty()) return;
  // The copy is clipped to R's height when the strip is taller.
  C->CopyRect(TRect{R.Left, R.Top, R.Left + b.Width(), R.Top + std::min(b.Height(), RectHeight(R))}, b.Canvas(),
              TRect{0, 0, b.Width(), std::min(b.Height(), RectHeight(R))});
}

void TvlSkinPopupWindow::DrawMarker(TCanvas* C, const TRect& R, bool Hot, int Direction) {
  TColor color;
  if (PW) {
    DrawMarkerBackground(C, R);
    // Skin colours when the skin frame is in use; the built-in look uses system colours.
    color = static_cast<TColor>(Hot ? PW->ScrollMarkerActiveColor : PW->ScrollMarkerColor);
  } else {
    color = Hot ? clBtnText : clBtnShadow;
  }
  DrawArrowGlyph(C, R, color, Direction);
}

void TvlSkinPopupWindow::DrawUpMarker(TCanvas* C) {
  // The built-in markers sit inside the 2-pixel frame, 10 pixels high.
  const TRect r = PW ? TRect{NewItemsRect.Left, NewItemsRect.Top, NewItemsRect.Right, NewItemsRect.Top + kMarker}
                     : TRect{3, 3, Width() - 3, 13};
  // Hot while the level scrolls up.
  DrawMarker(C, r, ScrollCode == 1, 3);
}

void TvlSkinPopupWindow::DrawDownMarker(TCanvas* C) {
  const TRect r = PW ? TRect{NewItemsRect.Left, NewItemsRect.Bottom - kMarker, NewItemsRect.Right, NewItemsRect.Bottom}
                     : TRect{3, Height() - 10, Width() - 3, Height() - 3};
  DrawMarker(C, r, ScrollCode == 2, 4);
}

void TvlSkinPopupWindow::PaintMenu(HDC DC) {
  TBitmap b;
  // The client part is filled only when scrolling; otherwise the rows cover the items area
  // exactly.
  CreateWindowImage(&b, Scroll);
  if (b.Empty()) return;
  // The paint buffer is rebuilt on each paint with the client filled, for transparent rows and
  // marker backgrounds.
  if (PW && DSMI && DSMI->InActiveTransparent) {
    FPaintBuffer = std::make_unique<TBitmap>();
    CreateWindowImage(FPaintBuffer.get(), true);
  }
  TCanvas* c = b.Canvas();
  // Tracks where the drawn rows end, starting under the up marker.
  int lastBottom = NewItemsRect.Top + (Scroll ? kMarker : 0);
  const int end = std::min(static_cast<int>(ItemList.size()), VisibleStartIndex + VisibleCount);
  for (int i = VisibleStartIndex; i < end; ++i) {
    ItemList[static_cast<std::size_t>(i)]->Draw(c);
    lastBottom = ItemList[static_cast<std::size_t>(i)]->ObjectRect.Bottom;
  }
  if (Scroll) {
    DrawUpMarker(c);
    DrawDownMarker(c);
    // Any gap between the last visible row and the down marker gets the marker background.
    if (lastBottom < NewItemsRect.Bottom - kMarker)
      DrawMarkerBackground(c, TRect{NewItemsRect.Left, lastBottom, NewItemsRect.Right, NewItemsRect.Bottom - kMarker});
  }
  // The whole level is composed off screen and copied in one blit.
  BitBlt(DC, 0, 0, b.Width(), b.Height(), c->Handle(), 0, 0, SRCCOPY);
}

void TvlSkinPopupWindow::Paint() { PaintMenu(Canvas()->Handle()); }

void TvlSkinPopupWindow::DrawItemNow(TvlSkinMenuItem* Item) {
  if (!HandleAllocated() || !Item) return;
  // Draws one row straight on the window outside a paint message; the row's ObjectRect is in
  // window coordinates.
  HDC dc = GetDC(Handle());
  if (!dc) return;
  {
    ContextCanvas c(dc);
    Item->Draw(c.Get());
  }
  ReleaseDC(Handle(), dc);
}

void TvlSkinPopupWindow::RedrawMarkers() {
  if (!HandleAllocated() || !Scroll) return;
  HDC dc = GetDC(Handle());
  if (!dc) return;
  {
    ContextCanvas c(dc);
    DrawUpMarker(c.Get());
    DrawDownMarker(c.Get());
  }
  ReleaseDC(Handle(), dc);
}

void TvlSkinPopupWindow::Invalidated() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

// ---- Rows, effects and mouse ------------------------------------------------------------------------

void TvlSkinPopupWindow::CollapseLevel() {
  // Closing deeper levels can destroy this level too; the weak reference stops the row loop in
  // that case.
  TWeak<TvlSkinPopupWindow> alive(this);
  if (TvlSkinMenu* chain = ParentMenu()) {
    const int below = chain->IndexOfPopup(this) + 1;
    // Every level below this one is closed.
    if (below < chain->LevelCount()) chain->CloseLevels(below);
  }
  if (!alive) return;
  for (const auto& item : ItemList) {
    if (!item->Down) continue;
    item->Down = false;
    // Animated rows without inactive animation jump to frame 0 directly; the others go through
    // RedrawItem.
    if (item->EnableAnimation() && !item->MI->InActiveAnimation) {
      item->CurrentFrame = 0;
      DrawItemNow(item.get());
    } else {
      item->RedrawItem();
    }
  }
}

void TvlSkinPopupWindow::MorphTimerProc() {
  // Effects belong to the skin look; without the frame the timer just stops.
  if (!PW) {
    MorphTimer->SetEnabled(false);
    return;
  }
  bool stepped = false;
  for (const auto& item : ItemList) {
    if (item->EnableMorphing()) {
      if (!item->CanMorphing()) continue;
      item->DoMorphing();
      stepped = true;
    } else if (item->EnableAnimation()) {
      const bool on = item->Active || item->Down;
      // A lit row steps up to FrameCount+1, which Draw shows as the plain hover image; an unlit
      // one steps down to 0.
      if (on && item->CurrentFrame <= item->MI->FrameCount) {
        ++item->CurrentFrame;
      } else if (!on && item->CurrentFrame > 0) {
        --item->CurrentFrame;
      } else {
        continue;
      }
      DrawItemNow(item.get());
      stepped = true;
    }
  }
  // The timer stops once no row moved on this tick.
  if (!stepped) MorphTimer->SetEnabled(false);
}

void TvlSkinPopupWindow::MouseTimerProc() {
  if (!HandleAllocated()) return;
  TPoint screen;
  GetCursorPos(&screen);
  // The pointer is polled every 50 ms and acted on only when it moved.
  const TPoint p = ScreenToClient(screen);
  if (p.X != OMX || p.Y != OMY) {
    // Only while the pointer is over this level's own window.
    if (WindowFromPoint(screen) == Handle()) {
      TestActive(p.X, p.Y);
    } else if (Scroll && ScrollCode != 0) {
      // The pointer left the level: the scroll timer keeps ticking without effect.
      ScrollCode = 0;
      RedrawMarkers();
    }
  }
  OMX = p.X;
  OMY = p.Y;
}

void TvlSkinPopupWindow::TestActive(int X, int Y) {
  const TPoint p{X, Y};
  if (Scroll) {
    const TRect up{NewItemsRect.Left, NewItemsRect.Top, NewItemsRect.Right, NewItemsRect.Top + kMarker};
    const TRect down{NewItemsRect.Left, NewItemsRect.Bottom - kMarker, NewItemsRect.Right, NewItemsRect.Bottom};
    // Over a marker, scrolling starts only when it is idle and there are rows that way; leaving
    // both markers stops it.
    if (up.Contains(p) && ScrollCode == 0 && CanScroll(1)) {
      ScrollCode = 1;
      RedrawMarkers();
      StartScroll();
    } else if (down.Contains(p) && ScrollCode == 0 && CanScroll(2)) {
      ScrollCode = 2;
      RedrawMarkers();
      StartScroll();
    } else if (ScrollCode != 0 && !up.Contains(p) && !down.Contains(p)) {
      StopScroll();
    }
  }
  const int count = static_cast<int>(ItemList.size());
  if (count == 0) return;
  OldActiveItem = ActiveItem;
  // If no visible row is under the pointer ActiveItem keeps its value, so the last row stays
  // highlighted.
  for (int i = 0; i < count; ++i) {
    TvlSkinMenuItem* item = ItemList[static_cast<std::size_t>(i)].get();
    if (item->FVisible && item->ObjectRect.Contains(p)) {
      ActiveItem = i;
      break;
    }
  }
  // Stale indexes past the row count become -1.
  if (ActiveItem >= count) ActiveItem = -1;
  if (OldActiveItem >= count) OldActiveItem = -1;
  if (ActiveItem == OldActiveItem) {
    if (ActiveItem == -1) return;
    TvlSkinMenuItem* item = ItemList[static_cast<std::size_t>(ActiveItem)].get();
    if (item->WaitCommand) {
      // The pointer moved onto a row the keyboard had highlighted: now its submenu may open.
      item->WaitCommand = false;
      if (TMenuItem* m = item->MenuItem(); m && m->Count() > 0) item->MouseEnter(false);
    }
    return;
  }
  if (OldActiveItem != -1) {
    TvlSkinMenuItem* old = ItemList[static_cast<std::size_t>(OldActiveItem)].get();
    // Only selectable rows get leave and enter.
    if (old->Selectable()) old->MouseLeave();
  }
  if (ActiveItem == -1) return;
  TvlSkinMenuItem* item = ItemList[static_cast<std::size_t>(ActiveItem)].get();
  if (item->Selectable()) item->MouseEnter(false);
}

void TvlSkinPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The release first updates the hover, then presses only a visible non-separator row under the
  // pointer with the left button.
  TestActive(X, Y);
  if (Button != TMouseButton::mbLeft || ActiveItem == -1) return;
  TvlSkinMenuItem* item = ItemList[static_cast<std::size_t>(ActiveItem)].get();
  if (!item->FVisible || !item->ObjectRect.Contains(TPoint{X, Y}) || item->IsSeparator()) return;
  item->MouseDown(X, Y);
  (void)Shift;
}

// ---- Scrolling ----------------------------------------------------------------------------------

bool TvlSkinPopupWindow::CanScroll(int Code) const {
  // Code 1 is up, 2 is down; down is possible while the last visible row is not the last row.
  if (Code == 1) return VisibleStartIndex > 0;
  if (Code == 2) return VisibleStartIndex + VisibleCount - 1 < static_cast<int>(ItemList.size()) - 1;
  return false;
}

void TvlSkinPopupWindow::ScrollUp(bool Wrap) {
  const int before = VisibleStartIndex;
  if (VisibleStartIndex > 0)
    --VisibleStartIndex;
  else if (Wrap)
    VisibleStartIndex = GetLastPageStartIndex();
  // Unchanged: no layout or repaint.
  if (VisibleStartIndex == before) return;
  LayoutItems();
  Invalidated();
}

void TvlSkinPopupWindow::ScrollDown(bool Wrap) {
  const int before = VisibleStartIndex;
  if (CanScroll(2))
    ++VisibleStartIndex;
  else if (Wrap)
    VisibleStartIndex = 0;
  if (VisibleStartIndex == before) return;
  LayoutItems();
  Invalidated();
}

void TvlSkinPopupWindow::StartScroll() {
  if (TvlSkinMenu* chain = ParentMenu()) {
    const int below = chain->IndexOfPopup(this) + 1;
    // Scrolling closes every level below this one.
    if (below < chain->LevelCount()) chain->CloseLevels(below);
  }
  if (!HandleAllocated()) return;
  KillTimer(Handle(), kScrollTimer);
  // The timer is restarted so each scroll start gets a full 100 ms wait.
  SetTimer(Handle(), kScrollTimer, kScrollInterval, nullptr);
}

void TvlSkinPopupWindow::StopScroll() {
  ScrollCode = 0;
  RedrawMarkers();
  if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
}

void TvlSkinPopupWindow::ScrollTimerTick() {
  if (ScrollCode == 1 && CanScroll(1)) {
    ScrollUp(false);
  } else if (ScrollCode == 2 && CanScroll(2)) {
    ScrollDown(false);
  } else if (ScrollCode != 0) {
    // Nothing left to scroll that way: the marker is unlit and the timer killed.
    StopScroll();
  }
}

// ---- Keys ---------------------------------------------------------------------------------------

void TvlSkinPopupWindow::KeyMove(int Direction) {
  const int count = static_cast<int>(ItemList.size());
  if (count == 0) return;
  // True only for keyboard moves while the level scrolls and the mouse isn't scrolling it.
  const auto lastVisible = [&](int i) { return Scroll && ScrollCode == 0 && VisibleStartIndex + VisibleCount == i + 1; };
  const auto firstVisible = [&](int i) { return Scroll && ScrollCode == 0 && i == VisibleStartIndex; };
  // Moving past the last or first visible row scrolls first, wrapping at the ends.
  if (Direction > 0 && ActiveItem != -1 && lastVisible(ActiveItem)) ScrollDown(true);
  if (Direction < 0 && ActiveItem != -1 && firstVisible(ActiveItem)) ScrollUp(true);
  OldActiveItem = ActiveItem;
  if (Direction > 0) {
    int i = ActiveItem == -1 ? 0 : ActiveItem + 1;
    // Past the last row the search starts at the top: count 5, active 4 gives 0.
    if (i == count) i = 0;
    for (; i < count; ++i) {
      if (ItemList[static_cast<std::size_t>(i)]->Selectable()) {
        ActiveItem = i;
        break;
      }
      // Unselectable rows at the bottom edge scroll the level on as they are skipped; the search
      // does not wrap a second time.
      if (lastVisible(i)) ScrollDown(true);
    }
  } else {
    int i = ActiveItem == -1 ? count - 1 : ActiveItem - 1;
    if (i == -1) i = count - 1;
    for (; i >= 0; --i) {
      if (ItemList[static_cast<std::size_t>(i)]->Selectable()) {
        ActiveItem = i;
        break;
      }
      if (firstVisible(i)) ScrollUp(true);
    }
  }
  if (ActiveItem == OldActiveItem) return;
  TWeak<TvlSkinPopupWindow> alive(this);
  // The new row is entered before the old one leaves; entering can close levels, so the weak
  // reference guards the leave.
  if (ActiveItem >= 0) ItemList[static_cast<std::size_t>(ActiveItem)]->MouseEnter(true);
  if (alive && OldActiveItem >= 0) ItemList[static_cast<std::size_t>(OldActiveItem)]->MouseLeave();
}

void TvlSkinPopupWindow::PopupKeyDown(int CharCode) {
  if (!Visible()) return;
  TvlSkinMenu* chain = ParentMenu();
  const int count = static_cast<int>(ItemList.size());
  // 1. An accelerator picks its row and runs it.
  if (Enabled()) {
    for (int i = 0; i < count; ++i) {
      TvlSkinMenuItem* item = ItemList[static_cast<std::size_t>(i)].get();
      TMenuItem* m = item->MenuItem();
      // The first row whose caption holds the key as accelerator is highlighted, the previous row
      // left, and the row pressed.
      if (!m || !IsAccel(static_cast<WORD>(CharCode), m->Caption())) continue;
      TWeak<TvlSkinPopupWindow> alive(this);
      item->MouseEnter(false);
      if (!alive) return;
      OldActiveItem = ActiveItem;
      ActiveItem = i;
      if (OldActiveItem != -1 && OldActiveItem != i) ItemList[static_cast<std::size_t>(OldActiveItem)]->MouseLeave();
      if (alive) item->MouseDown(0, 0);
      return;
    }
  }
  const auto active = [&]() -> TvlSkinMenuItem* {
    return ActiveItem >= 0 && ActiveItem < count ? ItemList[static_cast<std::size_t>(ActiveItem)].get() : nullptr;
  };
  switch (CharCode) {
    case VK_RETURN:
      if (TvlSkinMenuItem* item = active()) item->MouseDown(0, 0);
      return;
    case VK_ESCAPE:
    case VK_LEFT: {
      if (!chain) return;
      const int levels = chain->LevelCount();
      // Left on the only level does nothing; Escape there closes it.
      if (levels < 2 && CharCode == VK_LEFT) return;
      if (levels >= 2) {
        TvlSkinPopupWindow* previous = chain->Level(levels - 2);
        if (previous->ActiveItem >= 0 && previous->ActiveItem < static_cast<int>(previous->ItemList.size())) {
          TvlSkinMenuItem* parentRow = previous->ItemList[static_cast<std::size_t>(previous->ActiveItem)].get();
          // The parent row of the deepest level loses its pressed look before that level closes.
          parentRow->Down = false;
          parentRow->RedrawItem();
        }
      }
      // Closes the deepest level of the chain.
      chain->CloseLevels(levels - 1);
      return;
    }
    case VK_RIGHT:
      // Right opens a submenu by pressing the row, only when it has children.
      if (TvlSkinMenuItem* item = active(); item && item->MenuItem() && item->MenuItem()->Count() > 0)
        item->MouseDown(0, 0);
      return;
    case VK_DOWN: KeyMove(1); return;
    case VK_UP: KeyMove(-1); return;
    default: return;
  }
}
