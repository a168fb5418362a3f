// The fade-in of a skinned form as it is shown.

#include "lib/forms/VelmoraFadeIn.h"

#include <algorithm>

#include "lib/data/vlSkinData.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/forms/VelmoraBorderLayer.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Window.h"

namespace {

// The pace of the steps: a step once more than 5 ms have passed, which the shortest timer
// interval makes every 10 ms.
constexpr UINT kFadeStepMs = std::max<UINT>(6, USER_TIMER_MINIMUM);

}  // namespace

// Animation is wanted when the host animates a show or the skin asks it for all windows; without
// skin data, only the host decides.
bool TvlVelmoraFadeIn::AnimationWanted() const {
  return V.AlphaBlendAnimates() || (V.SkinData() && V.SkinData()->AnimationForAllWindows);
}

bool TvlVelmoraFadeIn::Wanted() const { return FLayerEnabled && (V.AlphaBlend() || AnimationWanted()); }

void TvlVelmoraFadeIn::Start() {
  HWND h = V.Form()->Handle();
  const auto ex = static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE));
  if (!(ex & WS_EX_LAYERED)) SetWindowLong(h, GWL_EXSTYLE, static_cast<LONG>(ex | WS_EX_LAYERED));
  // Opacity 0 hides the window until the first tick; FAlpha -1 makes that tick set up the fade.
  SetWindowAlpha(h, 0);
  if (FBorder.InUse()) FBorder.ShowTransparent();
  FAlpha = -1;
  SetTimer(h, kTimerId, 1, nullptr);
}

void TvlVelmoraFadeIn::Tick() {
  TCustomForm* form = V.Form();
  if (!form->HandleAllocated()) return;
  HWND h = form->Handle();
  const bool border = FBorder.InUse();
  const bool animate = AnimationWanted();
  if (FAlpha < 0) {
    // The first tick: the fade's target and pace.
    KillTimer(h, kTimerId);
    if (border) FBorder.FollowFadeActivation(form->Active());
    // Animating without AlphaBlend fades to opaque; otherwise the fade goes to AlphaBlendValue.
    FTarget = animate && !V.AlphaBlend() ? 255 : V.AlphaBlendValue();
    // Fifteen steps to the target, at least 1: target 255 gives step 17, target 10 gives step 1.
    FStep = std::max(1, FTarget / 15);
    FAlpha = 0;
    // Without animation, the target is reached in this one tick.
    if (!animate) FAlpha = FTarget;
  }
  if (animate) {
    FAlpha = std::min(FTarget, FAlpha + FStep);
  }
  // A non-animated fade to 255 sets no opacity, since the layered style is dropped below.
  if (animate || FTarget != 255) {
    SetWindowAlpha(h, static_cast<BYTE>(FAlpha));
    if (border) FBorder.FollowFade(FAlpha, true);
  }
  if (FAlpha < FTarget) {
    SetTimer(h, kTimerId, kFadeStepMs, nullptr);
    return;
  }
  KillTimer(h, kTimerId);
  // An opaque end removes the layered style, so the window is plain again.
  if (FTarget == 255) {
    const auto ex = static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE));
    SetWindowLong(h, GWL_EXSTYLE, static_cast<LONG>(ex & ~WS_EX_LAYERED));
    if (border) FBorder.FollowFade(255, true);
  }
  FAlpha = -1;
}
