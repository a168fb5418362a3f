#pragma once
// Look-ups of a container's elements and pictures shared by the skinned controls and menus, all
// range-checked. A loaded skin notes what a look-up did not find in its record of what it lacks
// (TvlSkinData::Missing). GUI thread only.

#include "lib/data/Forward.h"

#include <initializer_list>
#include <string>

class TBitmap;

// Index of the first of Names, in their order, among the container's control elements; -1
// without a container, for an empty skin or when none is there (a loaded skin then notes the
// alternatives as missing).
[[nodiscard]] int vlFindControlElement(TvlSkinData* SkinData, std::initializer_list<const char*> Names);
// Index of Name among the container's control elements; -1 without a container, for an empty
// skin or an absent name (a loaded skin then notes it as missing).
[[nodiscard]] int vlFindControlElement(TvlSkinData* SkinData, const std::string& Name);
// The element at Index, nullptr when the index is outside the list.
[[nodiscard]] TvlDataSkinControl* vlControlElement(TvlSkinData* SkinData, int Index);
// The further picture at Index, nullptr for -1, an index outside the list or an empty picture
// (a loaded skin then notes the index as missing).
[[nodiscard]] TBitmap* vlSkinPicture(TvlSkinData* SkinData, int Index);
