/*
 * Keeps, per container address, the element names and picture indexes that look-ups failed to
 * find, and performs the same element and picture look-ups that feed them. A record is created on
 * the first note for a container and stays until vlForgetMissing erases it. Reading a container
 * that has never been noted returns one shared empty record, so callers can always read the result
 * by reference.
 */
#include "lib/data/vlSkinMissing.h"

#include <map>

#include "lib/data/vlDataSkinControls.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

std::map<const TvlSkinData*, TvlSkinMissing>& Records() {
  // Function-local static, so the map is built on first use rather than at program start.
  static std::map<const TvlSkinData*, TvlSkinMissing> records;
  return records;
}

}  // namespace

const TvlSkinMissing& vlSkinMissing(const TvlSkinData* SkinData) {
  // Returned for unknown containers so the reference stays valid after this function returns.
  static const TvlSkinMissing none;
  const auto found = Records().find(SkinData);
  return found == Records().end() ? none : found->second;
}

void vlNoteMissingElement(const TvlSkinData* SkinData, const std::string& Name) {
  // operator[] creates the record on the first note, and the set keeps one copy of a name noted
  // repeatedly.
  if (SkinData) Records()[SkinData].Elements.insert(Name);
}

void vlNoteMissingPicture(const TvlSkinData* SkinData, int Index) {
  if (SkinData) Records()[SkinData].Pictures.insert(Index);
}

// Erasing a container that was never noted does nothing.
void vlForgetMissing(const TvlSkinData* SkinData) { Records().erase(SkinData); }

int vlFindControlElement(TvlSkinData* SkinData, std::initializer_list<const char*> Names) {
  if (!SkinData || SkinData->Empty) return -1;
  std::string tried;
  for (const char* name : Names) {
    const int index = SkinData->GetControlIndex(name);
    if (index >= 0) return index;
    GCC12_STRING_COPY_WARNINGS_OFF
    tried += (tried.empty() ? "" : "|") + std::string(name);
    GCC12_STRING_COPY_WARNINGS_ON
  }
  if (!tried.empty()) vlNoteMissingElement(SkinData, tried);
  return -1;
}

int vlFindControlElement(TvlSkinData* SkinData, const std::string& Name) {
  if (!SkinData || SkinData->Empty) return -1;
  const int index = SkinData->GetControlIndex(Name);
  if (index < 0) vlNoteMissingElement(SkinData, Name);
  return index;
}

TvlDataSkinControl* vlControlElement(TvlSkinData* SkinData, int Index) {
  if (!SkinData || Index < 0 || static_cast<std::size_t>(Index) >= SkinData->CtrlList.size()) return nullptr;
  return SkinData->CtrlList[static_cast<std::size_t>(Index)].get();
}

TBitmap* vlSkinPicture(TvlSkinData* SkinData, int Index) {
  // -1 means no picture was asked for and is never recorded.
  if (!SkinData || Index == -1) return nullptr;
  TBitmap* b = Index >= 0 && static_cast<std::size_t>(Index) < SkinData->FActivePictures.size()
                   ? SkinData->FActivePictures[static_cast<std::size_t>(Index)].get()
                   : nullptr;
  if (b && !b->Empty()) return b;
  // Out-of-range indexes and empty bitmaps are recorded only when the skin is loaded.
  if (!SkinData->Empty) vlNoteMissingPicture(SkinData, Index);
  return nullptr;
}
