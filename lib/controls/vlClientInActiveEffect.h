#pragma once
// How a form skinner shows an inactive form's client area (TvlClientInActivePanel).

enum class TvlClientInActiveEffect { vlieSemiTransparent, vlieBlur };
