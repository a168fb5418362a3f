#pragma once

// The frame settings the file and folder dialog components give their window for one run.

#include "platform/core/Types.h"

class TForm;
class TvlSkinData;
class TvlVelmora;

struct TvlDialogFrameLooks {
  TvlSkinData* SkinData = nullptr;      // the frame's skin
  TvlSkinData* MenusSkinData = nullptr;  // the skin of the frame's menus
  int MinWidth = 0;                     // 0: the skin's own minimum
  int MinHeight = 0;
  bool AlphaBlend = false;
  bool AlphaBlendAnimation = false;
  BYTE AlphaBlendValue = 255;
};

// A dialog's frame: no border icons, the skins, the minimum size and the fading.
void vlApplyDialogFrame(TvlVelmora* Vmr, const TvlDialogFrameLooks& Looks);

// Sizes Form's client area Width x Height, with a skinned frame (SkinData not empty) at least
// the frame's minimum size.
void vlSizeDialogClient(TForm* Form, TvlVelmora* Vmr, const TvlSkinData* SkinData, int Width, int Height);
