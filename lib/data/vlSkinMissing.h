#pragma once
// What a loaded skin lacked when its controls asked for it: the element names a control looked
// up and did not find, and the picture indexes other than -1 that name no picture. A control
// that meets either draws its built-in look, so an empty record means every control drew from
// the skin. A diagnosis of a skin against the controls (tests read it), not skin data: the
// container keeps its own record (TvlSkinData::Missing), starts it afresh with every load or
// clear and takes it along when it goes. The look-ups that fill it are in vlSkinLookup.h.

#include <set>
#include <string>

struct TvlSkinMissing {
  std::set<std::string> Elements;  // a look-up among alternatives notes them joined by "|"
  std::set<int> Pictures;
};
