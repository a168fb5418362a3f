#pragma once
// Finds, among a form's components, the form skinner as one of its parts sees it: the first
// component that implements THost (one of the narrow interfaces the skinner offers its parts,
// such as TvlVelmoraMenus::THost). A part that deals with another form's skinner (an MDI child
// with its main form's, the menu bar with a maximized child's) finds it here without knowing the
// skinner's class. nullptr for nullptr or a form without one.

#include "platform/controls/Forms.h"

template <class THost>
[[nodiscard]] THost* vlFindFormHost(TCustomForm* Form) {
  if (Form == nullptr) return nullptr;
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* host = dynamic_cast<THost*>(Form->Components(i))) return host;
  return nullptr;
}
