/*
 * Range-checked look-ups into a skin container's control element list and picture list. A look-up
 * that fails on a loaded (non-empty) skin is reported back to the container through
 * NoteMissingElement or NoteMissingPicture.
 */
#include "lib/data/vlSkinLookup.h"

#include "lib/data/vlDataSkinControls.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/StringCopyWarnings.h"

int vlFindControlElement(TvlSkinData* SkinData, std::initializer_list<const char*> Names) {
  if (!SkinData || SkinData->Empty) return -1;
  std::string tried;
  // Names are tried in the order given and the first hit wins; the later names are never looked
  // up.
  for (const char* name : Names) {
    const int index = SkinData->GetControlIndex(name);
    if (index >= 0) return index;
    GCC12_STRING_COPY_WARNINGS_OFF
    tried += (tried.empty() ? "" : "|") + std::string(name);
    GCC12_STRING_COPY_WARNINGS_ON
  }
  // An empty Names list tries nothing and so notes nothing.
  if (!tried.empty()) SkinData->NoteMissingElement(tried);
  return -1;
}

int vlFindControlElement(TvlSkinData* SkinData, const std::string& Name) {
  if (!SkinData || SkinData->Empty) return -1;
  const int index = SkinData->GetControlIndex(Name);
  if (index < 0) SkinData->NoteMissingElement(Name);
  return index;
}

TvlDataSkinControl* vlControlElement(TvlSkinData* SkinData, int Index) {
  if (!SkinData || Index < 0 || static_cast<std::size_t>(Index) >= SkinData->CtrlList.size()) return nullptr;
  return SkinData->CtrlList[static_cast<std::size_t>(Index)].get();
}

TBitmap* vlSkinPicture(TvlSkinData* SkinData, int Index) {
  // -1 means no picture was asked for, so it returns before anything is noted.
  if (!SkinData || Index == -1) return nullptr;
  TBitmap* b = Index >= 0 && static_cast<std::size_t>(Index) < SkinData->FActivePictures.size()
                   ? SkinData->FActivePictures[static_cast<std::size_t>(Index)].get()
                   : nullptr;
  if (b && !b->Empty()) return b;
  // Other negative indexes, indexes past the list and empty bitmaps are all noted on a loaded
  // skin.
  if (!SkinData->Empty) SkinData->NoteMissingPicture(Index);
  return nullptr;
}
