// The drop-down list of a combo box: a top-level tool window that never takes the activation,
// placed under (or above) its box, translucent and fading in on a timer when its owner asks.

#include <algorithm>

#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/drawing/vlUtils.h"
#include "platform/windowing/WindowTree.h"

// ---- Drop-down window ----------------------------------------------------------------------------

TvlDropDownWindow::TvlDropDownWindow(TWinControl* Window) : FWindow(Window), FFade([this] { FadeStep(); }) {}

// The fade timer's callback captures this, so it is stopped before the object goes away.
TvlDropDownWindow::~TvlDropDownWindow() { FFade.Stop(); }

void TvlDropDownWindow::PopupParams(TCreateParams& Params, TComponent* Box) {
  // A popup with no caption; the tool-window style keeps it off the taskbar. Saved bits and, on XP
  // or later, a drop shadow are requested for the class.
  Params.Style = WS_POPUP | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_SAVEBITS;
  if (IsXPOrLater()) Params.WindowClass.style |= CS_DROPSHADOW;
  // Owned by the box's top-level window, so it stays above the form it drops from.
  Params.WndParent = nullptr;
  if (auto* box = dynamic_cast<TWinControl*>(Box); box && box->HandleAllocated())
    Params.WndParent = GetAncestorRoot(box->Handle());
}

void TvlDropDownWindow::WindowCreated() {
  // A freshly created window has no layered style yet, so the cached blend state is reset and the
  // next Show applies it again.
  FOldAlphaBlend = false;
  FOldAlphaBlendValue = 0;
  FOpacity = 255;
}

void TvlDropDownWindow::SetOpacity(int Value) {
  FOpacity = Value;
  SetWindowAlpha(FWindow->Handle(), static_cast<BYTE>(Value));
}

void TvlDropDownWindow::Show(TvlDropDownOwner* Owner, TPoint Origin) {
  FFade.Stop();
  // Before Windows 2000 the owner's settings are ignored, so no layering is done.
  if (!IsWin2000OrLater()) Owner = nullptr;
  const bool blend = Owner && Owner->DropDownAlphaBlend();
  const int value = Owner ? std::clamp(Owner->DropDownAlphaBlendValue(), 0, 255) : 255;
  const bool fade = blend && Owner->DropDownAlphaBlendAnimation();
  HWND h = FWindow->Handle();
  if (Owner) {
    const auto exStyle = GetWindowLongPtr(h, GWL_EXSTYLE);
    // The layered style is added or removed only when the blend setting changed since the last
    // Show.
    if (blend && !FOldAlphaBlend)
      SetWindowLongPtr(h, GWL_EXSTYLE, exStyle | static_cast<LONG_PTR>(WS_EX_LAYERED));
    else if (!blend && FOldAlphaBlend)
      SetWindowLongPtr(h, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    if (!blend) FOpacity = 255;
    FOldAlphaBlend = blend;
    if (blend && FOldAlphaBlendValue != value) {
      // The last applied value is cached; when fading, the window starts fully transparent. For
      // example, a target of 200 with fading first applies 0.
      FOldAlphaBlendValue = fade ? 0 : value;
      SetOpacity(FOldAlphaBlendValue);
    }
  }
  FWindow->SetBounds(Origin.X, Origin.Y, FWindow->Width(), FWindow->Height());
  // The window is shown at the top of the z-order without taking the activation.
  SetWindowPos(h, HWND_TOP, Origin.X, Origin.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FWindow->SetVisible(true);
  if (!fade) return;
  // The fade runs on a timer and Show returns at once; the first step is taken now.
  Owner->DropDownFadeStarts();
  FFadeTarget = value;
  // The fade step is a fifteenth of the target, at least 1: a target of 200 gives 13 per tick and
  // reaches 195 after 15 steps, and the 16th is clamped to 200.
  FFadeStep = std::max(1, value / 15);
  FOpacity = 0;
  FadeStep();
}

void TvlDropDownWindow::FadeStep() {
  // A fade stops by itself if the window was hidden or lost its handle between ticks.
  if (!FWindow->HandleAllocated() || !FWindow->Visible()) {
    FFade.Stop();
    return;
  }
  SetOpacity(std::min(FOpacity + FFadeStep, FFadeTarget));
  if (FOpacity >= FFadeTarget)
    FFade.Stop();
  else if (!FFade.Running())
    FFade.Start(kFadeInterval);
}

void TvlDropDownWindow::Hide() {
  // Any running fade stops before hiding, so a later tick cannot raise the opacity of a hidden
  // list.
  FFade.Stop();
  if (FWindow->HandleAllocated())
    SetWindowPos(FWindow->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  FWindow->SetVisible(false);
}

// ---- Drop-down list --------------------------------------------------------------------------------

TvlPopupListBox::TvlPopupListBox(TComponent* AOwner) : TvlSkinListBox(AOwner), FDropDown(this) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls,
                                                 TControlStyleFlag::csNoDesignVisible,
                                                 TControlStyleFlag::csReplicatable});
  SetVisible(false);
  // The list follows the pointer and never holds the focus.
  ListBox->SetTabStop(false);
  // Moving over the list selects the row under the pointer, which is the hot-tracking of a
  // drop-down.
  ListBox->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { HotTrackItem(X, Y); };
}

TvlPopupListBox::~TvlPopupListBox() = default;

void TvlPopupListBox::CreateParams(TCreateParams& Params) {
  TvlSkinListBox::CreateParams(Params);
  TvlDropDownWindow::PopupParams(Params, Owner());
}

void TvlPopupListBox::CreateWnd() {
  TvlSkinListBox::CreateWnd();
  FDropDown.WindowCreated();
}

void TvlPopupListBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_MOUSEACTIVATE) {
    // A click on the list does not activate it, so the activation stays with the window the combo
    // box lives in.
    Message.Result = MA_NOACTIVATE;
    return;
  }
  TvlSkinListBox::Dispatch(Message);
}

void TvlPopupListBox::Show(TPoint Origin) { FDropDown.Show(dynamic_cast<TvlDropDownOwner*>(Owner()), Origin); }

void TvlPopupListBox::Hide() { FDropDown.Hide(); }

TRect TvlPopupListBox::DropDownWorkArea(TControl* Box) {
  TWinControl* parent = Box->Parent();
  // The desktop's work area stands when the monitor's own cannot be read.
  TRect work{};
  GetDesktopWorkArea(true, work);
  // The monitor's work area is read for the parent's window, or with a null handle when the parent
  // has none.
  GetMonitorWorkArea(parent && parent->HandleAllocated() ? parent->Handle() : nullptr, true, work);
  return work;
}

TPoint TvlPopupListBox::DropDownOrigin(TControl* Box, int ListHeight, int ListWidth) {
  TWinControl* parent = Box->Parent();
  TPoint p = parent ? parent->ClientToScreen(TPoint{Box->Left(), Box->Top() + Box->Height()})
                    : Box->ClientToScreen(TPoint{0, Box->Height()});
  const TRect work = DropDownWorkArea(Box);
  // When the list would cross the bottom of the work area it opens above the box: a box bottom at
  // 720, box height 20, list height 200 and work bottom 800 give 920 > 800, so Y becomes 500 and
  // the list ends at the box's top.
  if (p.Y + ListHeight > work.Bottom) p.Y -= Box->Height() + ListHeight;
  // The list is pulled left to end at the work area's right edge, but never starts left of the
  // work area.
  if (p.X + ListWidth > work.Right) p.X = std::max<int>(work.Left, work.Right - ListWidth);
  return p;
}

void TvlPopupListBox::HotTrackItem(int X, int Y) {
  const int index = ItemAtPos(TPoint{X, Y}, true);
  // Only a real item under the pointer changes the selection.
  if (index >= 0 && index < Items()->Count()) SetItemIndex(index);
}
