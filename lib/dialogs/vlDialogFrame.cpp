/*
 * Applies a TvlDialogFrameLooks to a dialog's form skinner and sizes the dialog's client area. The
 * size is raised to the skinner's minimum only when a non-empty frame skin is set.
 */
#include "lib/dialogs/vlDialogFrame.h"

#include <algorithm>

#include "lib/data/vlSkinData.h"
#include "lib/forms/Velmora.h"
#include "platform/controls/Forms.h"

void vlApplyDialogFrame(TvlVelmora* Vmr, const TvlDialogFrameLooks& Looks) {
  Vmr->SetBorderIcons(TvlBorderIcons{});
  Vmr->SetSkinData(Looks.SkinData);
  Vmr->SetMenusSkinData(Looks.MenusSkinData);
  Vmr->MinWidth = Looks.MinWidth;
  Vmr->MinHeight = Looks.MinHeight;
  Vmr->SetAlphaBlend(Looks.AlphaBlend);
  Vmr->AlphaBlendAnimation = Looks.AlphaBlendAnimation;
  Vmr->SetAlphaBlendValue(Looks.AlphaBlendValue);
}

void vlSizeDialogClient(TForm* Form, TvlVelmora* Vmr, const TvlSkinData* SkinData, int Width, int Height) {
  if (SkinData && !SkinData->Empty) {
    // For example, 300x200 asked for with a minimum of 400x180 gives a client area of 400x200.
    Width = std::max(Width, Vmr->GetMinWidth());
    Height = std::max(Height, Vmr->GetMinHeight());
  }
  Form->SetClientWidth(Width);
  Form->SetClientHeight(Height);
}
