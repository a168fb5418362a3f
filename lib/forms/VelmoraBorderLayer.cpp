// The skinner's side of the layered outer border: whether the form keeps one and how it follows
// the form.

#include "lib/forms/VelmoraBorderLayer.h"

#include "lib/data/vlSkinData.h"
#include "lib/forms/VelmoraSizeMove.h"
#include "lib/forms/VelmoraTray.h"
#include "platform/controls/Forms.h"

// FLayer is created here and never replaced, so every other method uses it without a null check.
TvlVelmoraBorderLayer::TvlVelmoraBorderLayer(TComponent* Owner, THost& Host, const TvlVelmoraSizeMove& Place,
                                             bool LayerEnabled)
    : FHost(Host), FPlace(Place), FLayerEnabled(LayerEnabled), FLayer(new TvlFormLayerBorder(Owner, Host)) {}

bool TvlVelmoraBorderLayer::InUse() const {
  const TvlSkinData* sd = FHost.SkinData();
  // The host's permission is asked first; a frame picture index of -1 means the skin's layer frame
  // has no picture, and FSmartEffectsShow keeps this false from BeginEffectsShow until
  // EndEffectsShow.
  return FHost.AllowsLayeredBorder() && sd->ShowLayeredBorders() && sd->LayerFrame &&
         sd->LayerFrame->PictureIndex != -1 && FLayerEnabled && !FSmartEffectsShow;
}

void TvlVelmoraBorderLayer::Forget() {
  // Hiding comes before InitFrame with no skin data, so the border is taken down before it loses
  // its pictures.
  FLayer->Hide();
  FLayer->InitFrame(nullptr, FHost.Form());
}

void TvlVelmoraBorderLayer::Hide() { FLayer->Hide(); }

void TvlVelmoraBorderLayer::HideIfShown() {
  if (FLayer->Visible()) FLayer->Hide();
}

void TvlVelmoraBorderLayer::TakeSkin() {
  TCustomForm* form = FHost.Form();
  // The frame takes the new skin even when the border is not in use, so SettingsChanged or
  // EndEffectsShow can later show it with current pictures.
  FLayer->InitFrame(FHost.SkinData(), form);
  if (!InUse() || !form->Visible() || !form->HandleAllocated()) return;
  FLayer->SetActive(form->Active(), false);
  FLayer->ShowWithForm();
  FLayer->SetBoundsWithForm();
}

void TvlVelmoraBorderLayer::ShowActive() {
  FLayer->SetActive(true, false);
  FLayer->ShowWithForm();
}

void TvlVelmoraBorderLayer::EndEffectsShow() {
  if (!FSmartEffectsShow) return;
  // The flag is cleared before InUse is asked, since InUse is false while it is set and the border
  // would never come back.
  FSmartEffectsShow = false;
  if (FHost.Form()->Visible() && InUse()) {
    FLayer->SetActive(true, false);
    FLayer->ShowWithFormAnimation();
  }
}

void TvlVelmoraBorderLayer::SettingsChanged() {
  if (!InUse()) {
    HideIfShown();
  } else if (FHost.Form()->Visible() && !FLayer->Visible()) {
    FLayer->SetActive(FHost.FormActiveKept(), false);
    FLayer->ShowWithForm();
  }
}

void TvlVelmoraBorderLayer::FollowActivation() {
  TCustomForm* form = FHost.Form();
  // Only this call passes true to SetActive; a form hidden with the tray mark keeps its border as
  // it was.
  if (form->Visible() && InUse())
    FLayer->SetActive(FHost.FormActiveKept(), true);
  else if (!form->Visible() && form->Tag != TvlVelmoraTray::kMark)
    HideIfShown();
}

void TvlVelmoraBorderLayer::Fit() {
  if (InUse()) FLayer->SetBoundsWithForm();
}

void TvlVelmoraBorderLayer::SetBoundsFromPlace() {
  FLayer->SetBoundsWithForm3(FPlace.Left(), FPlace.Top(), FPlace.Width(), FPlace.Height());
}

void TvlVelmoraBorderLayer::FollowSize() {
  // While the border window drives the resize, the stored bounds in FPlace are used instead of the
  // form's own.
  if (!ResizingForm())
    Fit();
  else if (InUse())
    SetBoundsFromPlace();
}

void TvlVelmoraBorderLayer::FollowWindowPos() {
  if (FPlace.Sizing()) {
    // Sized from its left or top edge, the form moves as well: the border goes with it.
    if (InUse() && !FPlace.Unmoved()) SetBoundsFromPlace();
  } else if (!ResizingForm() && InUse()) {
    FLayer->MoveWithForm2(FPlace.Left(), FPlace.Top());
  }
}

void TvlVelmoraBorderLayer::FollowSizing() {
  // The moved case is left to FollowWindowPos, so the two calls together cover a sizing drag from
  // any edge.
  if (InUse() && FPlace.Unmoved()) SetBoundsFromPlace();
}

void TvlVelmoraBorderLayer::FollowRestore(const TRect& To) {
  if (InUse() && FLayer->Visible()) FLayer->SetBoundsWithForm3(To.Left, To.Top, To.Width(), To.Height());
}

void TvlVelmoraBorderLayer::FollowFade(int Alpha, bool Update) { FLayer->CheckFormAlpha(Alpha, Update); }

void TvlVelmoraBorderLayer::FollowFadeActivation(bool Active) { FLayer->SetActive(Active, false); }

void TvlVelmoraBorderLayer::ShowTransparent() {
  FLayer->CheckFormAlpha(0, false);
  FLayer->ShowWithForm();
}

TvlVelmoraSnap::TBorder TvlVelmoraBorderLayer::SnapBorder() const {
  // A layer with no width yet adds no band, so snapping then uses the bare form rectangle.
  if (!InUse() || !FLayer->Visible() || FLayer->FWidth <= 0) return {};
  return TvlVelmoraSnap::TBorder{FLayer->LeftSize, FLayer->TopSize, FLayer->RightSize, FLayer->BottomSize};
}
