#pragma once
// TvlVelmoraBorderLayer: the skinner's side of a form's layered outer border. It creates the
// border (a TvlFormLayerBorder, VelmoraLayer.h, owned as a component by the skinner), decides
// whether the form keeps one, and makes it follow the form: a new skin, showing and hiding,
// activation, moving and sizing. Owned by its TvlVelmora; GUI thread only.

#include "lib/forms/VelmoraSnap.h"

class TvlFormLayerBorder;
class TvlVelmora;

class TvlVelmoraBorderLayer {
 public:
  explicit TvlVelmoraBorderLayer(TvlVelmora& AOwner);
  TvlVelmoraBorderLayer(const TvlVelmoraBorderLayer&) = delete;
  TvlVelmoraBorderLayer& operator=(const TvlVelmoraBorderLayer&) = delete;

  [[nodiscard]] TvlFormLayerBorder* Layer() const { return FLayer; }
  // A skin with a layer frame is in use, layered windows are available and the form (skinnable,
  // bordered, no MDI child, not a preview, no show with effects under way) allows one.
  [[nodiscard]] bool InUse() const;

  // The skin goes: the border is hidden and keeps none of its pictures.
  void Forget();
  void Hide();
  void HideIfShown();
  // The border takes the form's new skin and shows around a shown form that keeps one.
  void TakeSkin();
  // Shown as active around the form, at once or fading in (after a show with effects).
  void ShowActive();
  void ShowActiveAnimated();
  // The skinner's settings or the skin's layered-border switch changed: shown or hidden to match.
  void SettingsChanged();
  // The form's activation changed (WM_NCACTIVATE): a shown form's border follows it; a hidden
  // form's border goes, unless the form hides in the notification area.
  void FollowActivation();
  // The border takes the form's present bounds.
  void Fit();
  // The form was resized (WM_SIZE): the border takes the new size, the stored bounds while the
  // border itself resizes the form.
  void FollowSize();
  // The form's position changed (WM_WINDOWPOSCHANGED): while sizing from the left or top edge
  // the border takes the stored bounds, otherwise it moves along (not while it resizes the form).
  void FollowWindowPos();
  // During a sizing drag the border takes the stored bounds when the form has not moved.
  void FollowSizing();
  // The band the shown border adds around the form, for the magnetic move (none when hidden).
  [[nodiscard]] TvlVelmoraSnap::TBorder SnapBorder() const;

 private:
  TvlVelmora& V;
  TvlFormLayerBorder* FLayer;  // owned by V as a component
};
