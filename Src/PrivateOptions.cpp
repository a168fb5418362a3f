/*
 * Slot maps a media kind to one of three encoder dictionaries, each held by a unique_ptr beside
 * the muxer's; taking a dictionary hands it out and leaves that slot empty, so the next stream
 * starts with none.
 */
#include "Src/PrivateOptions.h"

#include "Src/AVUtilStubs.h"

namespace {

void SetIn(std::unique_ptr<AVDictionary, TDictionaryDeleter>& ADict, const std::string& AName,
           const std::string& AValue) {
  // The pointer is released first because av_dict_set may allocate the dictionary when it is null;
  // reset takes back whatever pointer it leaves.
  AVDictionary* dict = ADict.release();
  av::av_dict_set(&dict, AName.c_str(), AValue.c_str(), 0);
  ADict.reset(dict);
}

}  // namespace

int TPrivateOptions::Slot(AVMediaType AKind) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO: return 0;
    case AVMEDIA_TYPE_AUDIO: return 1;
    case AVMEDIA_TYPE_SUBTITLE: return 2;
    default: return -1;
  }
}

void TPrivateOptions::KeepForEncoder(AVMediaType AKind, const std::string& AName, const std::string& AValue) {
  // A kind without a slot drops the option silently.
  if (const int slot = Slot(AKind); slot >= 0) SetIn(FEncoder[slot], AName, AValue);
}

void TPrivateOptions::KeepForMuxer(const std::string& AName, const std::string& AValue) {
  SetIn(FMuxer, AName, AValue);
}

AVDictionary* TPrivateOptions::TakeForEncoder(AVMediaType AKind) {
  const int slot = Slot(AKind);
  // After release the slot is empty, so a second take answers nullptr.
  return slot >= 0 ? FEncoder[slot].release() : nullptr;
}

AVDictionary* TPrivateOptions::ForEncoder(AVMediaType AKind) const {
  const int slot = Slot(AKind);
  return slot >= 0 ? FEncoder[slot].get() : nullptr;
}

void TPrivateOptions::Clear() {
  for (auto& dict : FEncoder) dict.reset();
  FMuxer.reset();
}
