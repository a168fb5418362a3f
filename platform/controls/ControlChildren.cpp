/*
 * Keeps a windowed control's two child lists in step: controls_ holds every child in paint order,
 * last on top, and tab_list_ holds only the windowed ones in tab order. InsertControl and
 * RemoveControl change both lists together, set or clear the child's parent_, and fit the child's
 * window to the parent's. They then ask for a new layout through TControlLayout or Realign.
 * ControlAtPos walks controls_ from the top down and PaintControls from the bottom up, so hit
 * testing and painting agree on which child is above.
 */
#include "platform/controls/ControlChildren.h"

#include <algorithm>

#include "platform/controls/ControlAlign.h"
#include "platform/controls/Controls.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/WindowTree.h"

void TControlChildren::InsertControl(TWinControl& Parent, TControl* Control) {
  Control->parent_ = &Parent;
  Parent.controls_.push_back(Control);
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (w) {
    Parent.tab_list_.push_back(w);
    // A child that already has a window is moved under the parent's window; without a parent
    // window, the child's window is destroyed.
    if (w->handle_) {
      if (Parent.handle_) ::SetParent(w->handle_, Parent.handle_);
      else w->DestroyHandle();
    }
  }
  // These run before HandleNeeded, so the child takes the parent's properties, where it follows
  // them, before its window is made.
  Control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  Control->Perform(CM_PARENTFONTCHANGED, 0, 0);
  Control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  Control->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
  if (w && Parent.handle_ && !w->handle_) w->HandleNeeded();
  TControlLayout::AlignControl(Parent, Control);
  if (!w) Control->Invalidate();
}

void TControlChildren::RemoveControl(TWinControl& Parent, TControl* Control) {
  auto& controls = Parent.controls_;
  auto found = std::find(controls.begin(), controls.end(), Control);
  // An unknown control is ignored, so removing it twice does nothing.
  if (found == controls.end()) return;
  // Read before removal: afterwards parent_ is null, so the old area is repainted on the parent
  // directly.
  const bool wasVisible = Control->visible_;
  const TRect old = Control->BoundsRect();
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (w && w->handle_ && !w->ComponentState().Contains(TComponentStateFlag::csDestroying)) w->DestroyHandle();
  controls.erase(std::find(controls.begin(), controls.end(), Control));
  auto& tabs = Parent.tab_list_;
  // tab_list_ holds TWinControl pointers; the cast compares them as TControl against Control of
  // any kind.
  tabs.erase(std::remove_if(tabs.begin(), tabs.end(),
                            [Control](TWinControl* t) { return static_cast<TControl*>(t) == Control; }),
             tabs.end());
  Control->parent_ = nullptr;
  if (Parent.handle_ && wasVisible) InvalidateRect(Parent.handle_, &old, TRUE);
  if (!Parent.ComponentState().Contains(TComponentStateFlag::csDestroying)) Parent.Realign();
}

TControl* TControlChildren::ControlAtPos(const TWinControl& Parent, TPoint Pos, bool AllowDisabled,
                                         bool AllowWinControls) {
  // The last child in controls_ is drawn last and so lies on top; it is tested first.
  for (auto it = Parent.controls_.rbegin(); it != Parent.controls_.rend(); ++it) {
    TControl* c = *it;
    if (!AllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->visible_ || (!AllowDisabled && !c->Enabled())) continue;
    if (c->BoundsRect().Contains(Pos)) {
      // The point is made relative to the child's corner and packed as two 16-bit words: Pos
      // (30,20) on a child at (10,5) sends (20,15). A zero Result lets the point through to the
      // children below.
      TMessage hit{CM_HITTEST, 0, MAKELPARAM(static_cast<WORD>(Pos.X - c->left_), static_cast<WORD>(Pos.Y - c->top_)), 0};
      c->RunChain(hit);
      if (hit.Result != 0) return c;
    }
  }
  return nullptr;
}

void TControlChildren::NotifyControls(const TWinControl& Parent, UINT Msg) {
  // A copy, so a handler that adds or removes children does not disturb the loop.
  std::vector<TControl*> children = Parent.controls_;
  for (TControl* c : children) c->Perform(Msg, 0, 0);
}

void TControlChildren::PaintControls(const TWinControl& Parent, HDC DC, TControl* First) {
  auto start = Parent.controls_.begin();
  // A First that is not a child makes find return end, and nothing is painted.
  if (First) start = std::find(Parent.controls_.begin(), Parent.controls_.end(), First);
  std::vector<TControl*> children(start, Parent.controls_.end());
  for (TControl* c : children) {
    // Windowed children paint in their own windows.
    if (dynamic_cast<TWinControl*>(c) || !c->visible_) continue;
    const TRect b = c->BoundsRect();
    if (!RectVisible(DC, &b)) continue;
    // The origin moves to the child's corner and the clip to its size, so the child draws from
    // (0,0) in its own coordinates. RestoreDC undoes both for the next child.
    const int saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, c->left_, c->top_, nullptr);
    IntersectClipRect(DC, 0, 0, c->width_, c->height_);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

// Depth first: each windowed child comes before its own windowed children, and they come before
// its next sibling.
void TControlChildren::GetTabOrderList(const TWinControl& Parent, std::vector<TWinControl*>& List) {
  for (TWinControl* c : Parent.tab_list_) {
    List.push_back(c);
    GetTabOrderList(*c, List);
  }
}
