#pragma once
// TvlVelmoraFadeIn: the fade-in of a skinned form as it is shown. The form window turns layered
// and transparent, and a timer on it (id 1) raises the opacity step by step to the skinner's
// AlphaBlendValue, or to opaque when only the animation is wanted (then the window is plain
// again at the end). The layered border follows the form's opacity. Owned by its TvlVelmora,
// which it asks through THost for its settings; GUI thread only.

#include "platform/core/Types.h"
#include "platform/windowing/MessageQueue.h"

class TCustomForm;
class TvlSkinData;
class TvlVelmoraBorderLayer;

class TvlVelmoraFadeIn {
 public:
  // The settings of the skinner the fade follows.
  class THost {
   public:
    [[nodiscard]] virtual TCustomForm* Form() const = 0;
    [[nodiscard]] virtual TvlSkinData* SkinData() const = 0;
    // The form's own opacity (AlphaBlend, AlphaBlendValue), and whether a show animates it.
    [[nodiscard]] virtual bool AlphaBlend() const = 0;
    [[nodiscard]] virtual BYTE AlphaBlendValue() const = 0;
    [[nodiscard]] virtual bool AlphaBlendAnimates() const = 0;

   protected:
    ~THost() = default;
  };

  // The form window's timer that steps the fade.
  static constexpr UINT_PTR kTimerId = 1;

  // Host and Border outlive this. LayerEnabled: the platform has layered windows.
  TvlVelmoraFadeIn(THost& Host, TvlVelmoraBorderLayer& Border, bool LayerEnabled)
      : V(Host), FBorder(Border), FLayerEnabled(LayerEnabled) {}
  TvlVelmoraFadeIn(const TvlVelmoraFadeIn&) = delete;
  TvlVelmoraFadeIn& operator=(const TvlVelmoraFadeIn&) = delete;

  // A show fades in: layered windows are available and AlphaBlend, AlphaBlendAnimation or the
  // skin's animation for all windows asks for it.
  [[nodiscard]] bool Wanted() const;
  // The window (allocated) turns transparent and the timer starts.
  void Start();
  // One step of the timer.
  void Tick();
  // The opacity reached; -1 when no fade runs.
  [[nodiscard]] int Alpha() const { return FAlpha; }

 private:
  [[nodiscard]] bool AnimationWanted() const;

  THost& V;
  TvlVelmoraBorderLayer& FBorder;
  const bool FLayerEnabled;
  int FAlpha = -1;
  int FTarget = 255;
  int FStep = 0;
};
