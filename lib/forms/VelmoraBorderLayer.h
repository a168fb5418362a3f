#pragma once
// TvlVelmoraBorderLayer: the skinner's side of a form's layered outer border. It creates the
// border (a TvlFormLayerBorder, VelmoraLayer.h, owned as a component by the skinner), decides
// whether the form keeps one, and makes it follow the form: a new skin, showing and hiding, a
// show with effects, activation, moving and sizing. It reads the form's bounds from the skinner's
// move-and-size tracker and asks the skinner the rest through THost. Owned by its TvlVelmora;
// GUI thread only.

#include "lib/forms/VelmoraLayer.h"
#include "lib/forms/VelmoraSnap.h"

class TCustomForm;
class TComponent;
class TvlSkinData;
class TvlVelmoraSizeMove;

class TvlVelmoraBorderLayer {
 public:
  // What the border asks of its form's skinner beyond what its windows ask.
  class THost : public TvlFormLayerBorder::THost {
   public:
    [[nodiscard]] virtual TCustomForm* Form() const = 0;
    [[nodiscard]] virtual TvlSkinData* SkinData() const = 0;
    // The form may keep a layered border: a skin with a frame picture is in use, the form is
    // skinnable, has a border, is no MDI child and no preview, and AlwaysDisableLayeredFrames is
    // off.
    [[nodiscard]] virtual bool AllowsLayeredBorder() const = 0;
    // The activation the skinner keeps for the form (WM_NCACTIVATE).
    [[nodiscard]] virtual bool FormActiveKept() const = 0;

   protected:
    ~THost() = default;
  };

  // Owner owns the border's component; Host and Place (the form's bounds as last seen) outlive
  // this. LayerEnabled: the platform has layered windows.
  TvlVelmoraBorderLayer(TComponent* Owner, THost& Host, const TvlVelmoraSizeMove& Place, bool LayerEnabled);
  TvlVelmoraBorderLayer(const TvlVelmoraBorderLayer&) = delete;
  TvlVelmoraBorderLayer& operator=(const TvlVelmoraBorderLayer&) = delete;

  [[nodiscard]] TvlFormLayerBorder* Layer() const { return FLayer; }
  // A skin with a layer frame is in use, layered windows are available and the form allows one
  // (THost::AllowsLayeredBorder), and no show with effects is under way.
  [[nodiscard]] bool InUse() const;
  // A drag on a border window is resizing the form; the form's own sizing or activation ends it.
  [[nodiscard]] bool ResizingForm() const { return FLayer->ResizingForm(); }
  void EndResizing() { FLayer->SetResizingForm(false); }

  // The skin goes: the border is hidden and keeps none of its pictures.
  void Forget();
  void Hide();
  void HideIfShown();
  // The border takes the form's new skin and shows around a shown form that keeps one.
  void TakeSkin();
  // Shown as active around the form, at once.
  void ShowActive();
  // A show with effects begins (WM_vlSmartEffectsBegin): no border meanwhile. It ends
  // (WM_vlSmartEffectsEnd): a shown form's border fades in.
  void BeginEffectsShow() { FSmartEffectsShow = true; }
  void EndEffectsShow();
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
  // A restore moves a shown border to the bounds the form is about to take.
  void FollowRestore(const TRect& To);
  // The form's fade-in: the border's opacity follows the form's, and its activation the form's.
  void FollowFade(int Alpha, bool Update);
  void FollowFadeActivation(bool Active);
  // The fade-in begins: the border shows transparent with the form.
  void ShowTransparent();
  // The band the shown border adds around the form, for the magnetic move (none when hidden).
  [[nodiscard]] TvlVelmoraSnap::TBorder SnapBorder() const;

 private:
  void SetBoundsFromPlace();

  THost& FHost;
  const TvlVelmoraSizeMove& FPlace;
  const bool FLayerEnabled;
  bool FSmartEffectsShow = false;  // a show with effects is under way
  TvlFormLayerBorder* FLayer;      // owned by the skinner as a component
};
