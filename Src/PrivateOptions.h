#pragma once
// The private options of encoders and muxers given to a job before the stream or the output that
// takes them (TPrivateOptions): kept by media kind for the next stream of that kind, and for the
// next output's muxer. The engine owns one; its option handlers and presets keep options here,
// and the output steps take them. Set-up thread only.

#include <memory>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
}

#include "Src/FFMediaUtils.h"

class TPrivateOptions {
 public:
  // Keeps AName = AValue for the next stream of AKind (video, audio or subtitle; nothing for
  // another kind), replacing a value kept before under that name.
  void KeepForEncoder(AVMediaType AKind, const std::string& AName, const std::string& AValue);
  // Keeps AName = AValue for the next output's muxer.
  void KeepForMuxer(const std::string& AName, const std::string& AValue);
  // The options kept for AKind (nullptr when none), handed over: the caller frees them.
  [[nodiscard]] AVDictionary* TakeForEncoder(AVMediaType AKind);
  [[nodiscard]] AVDictionary* TakeForMuxer() { return FMuxer.release(); }
  // The options kept, still held here; nullptr when none.
  [[nodiscard]] AVDictionary* ForEncoder(AVMediaType AKind) const;
  [[nodiscard]] AVDictionary* ForMuxer() const { return FMuxer.get(); }
  // Forgets everything kept.
  void Clear();

 private:
  // The slot of a kind: 0 video, 1 audio, 2 subtitle; -1 for any other.
  [[nodiscard]] static int Slot(AVMediaType AKind);

  std::unique_ptr<AVDictionary, TDictionaryDeleter> FEncoder[3];
  std::unique_ptr<AVDictionary, TDictionaryDeleter> FMuxer;
};
