// The skinner's side of the layered outer border: whether the form keeps one and how it follows
// the form.

#include "lib/forms/VelmoraBorderLayer.h"

#include <cstdint>

#include "lib/data/vlSkinData.h"
#include "lib/forms/Velmora.h"
#include "lib/forms/VelmoraLayer.h"
#include "lib/forms/VelmoraTray.h"

TvlVelmoraBorderLayer::TvlVelmoraBorderLayer(TvlVelmora& AOwner)
    : V(AOwner), FLayer(new TvlFormLayerBorder(&AOwner)) {}

bool TvlVelmoraBorderLayer::InUse() const {
  const TvlSkinData* sd = V.SkinData();
  return V.SkinUsable() && sd->ShowLayeredBorders() && sd->LayerFrame && sd->LayerFrame->PictureIndex != -1 &&
         V.FIsLayerEnabled && V.SkinnableForm() && !V.AlwaysDisableLayeredFrames && !V.PreviewMode && V.HasBorder() &&
         !V.IsMDIChild() && !V.FSmartEffectsShow;
}

void TvlVelmoraBorderLayer::Forget() {
  FLayer->Hide();
  FLayer->InitFrame(nullptr, V.Form());
}

void TvlVelmoraBorderLayer::Hide() { FLayer->Hide(); }

void TvlVelmoraBorderLayer::HideIfShown() {
  if (FLayer->Visible()) FLayer->Hide();
}

void TvlVelmoraBorderLayer::TakeSkin() {
  TCustomForm* form = V.Form();
  FLayer->InitFrame(V.SkinData(), form);
  if (!InUse() || !form->Visible() || !form->HandleAllocated()) return;
  FLayer->SetActive(form->Active(), false);
  FLayer->ShowWithForm();
  FLayer->SetBoundsWithForm();
}

void TvlVelmoraBorderLayer::ShowActive() {
  FLayer->SetActive(true, false);
  FLayer->ShowWithForm();
}

void TvlVelmoraBorderLayer::ShowActiveAnimated() {
  FLayer->SetActive(true, false);
  FLayer->ShowWithFormAnimation();
}

void TvlVelmoraBorderLayer::SettingsChanged() {
  if (!InUse()) {
    HideIfShown();
  } else if (V.Form()->Visible() && !FLayer->Visible()) {
    FLayer->SetActive(V.FFormActive, false);
    FLayer->ShowWithForm();
  }
}

void TvlVelmoraBorderLayer::FollowActivation() {
  TCustomForm* form = V.Form();
  if (form->Visible() && InUse())
    FLayer->SetActive(V.FFormActive, true);
  else if (!form->Visible() && form->Tag != TvlVelmoraTray::kMark)
    HideIfShown();
}

void TvlVelmoraBorderLayer::Fit() {
  if (InUse()) FLayer->SetBoundsWithForm();
}

void TvlVelmoraBorderLayer::FollowSize() {
  if (!V.FBorderLayerChangeSize)
    Fit();
  else if (InUse())
    FLayer->SetBoundsWithForm3(V.FFormLeft, V.FFormTop, V.FFormWidth, V.FFormHeight);
}

void TvlVelmoraBorderLayer::FollowWindowPos() {
  if (V.FSizing) {
    // Sized from its left or top edge, the form moves as well: the border goes with it.
    if (InUse() && (V.FFormLeft != V.FOldFormLeft || V.FFormTop != V.FOldFormTop))
      FLayer->SetBoundsWithForm3(V.FFormLeft, V.FFormTop, V.FFormWidth, V.FFormHeight);
  } else if (!V.FBorderLayerChangeSize && InUse()) {
    FLayer->MoveWithForm2(V.FFormLeft, V.FFormTop);
  }
}

void TvlVelmoraBorderLayer::FollowSizing() {
  if (InUse() && V.FFormTop == V.FOldFormTop && V.FFormLeft == V.FOldFormLeft)
    FLayer->SetBoundsWithForm3(V.FFormLeft, V.FFormTop, V.FFormWidth, V.FFormHeight);
}

TvlVelmoraSnap::TBorder TvlVelmoraBorderLayer::SnapBorder() const {
  if (!InUse() || !FLayer->Visible() || FLayer->FWidth <= 0) return {};
  return TvlVelmoraSnap::TBorder{FLayer->LeftSize, FLayer->TopSize, FLayer->RightSize, FLayer->BottomSize};
}
