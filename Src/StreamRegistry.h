#pragma once
// Byte streams (TStream) as inputs and outputs of a job: the registry behind their names, and the
// libraries' I/O contexts on them.

#include <string>

extern "C" {
#include <libavformat/avio.h>
}

class TStream;

// The registry behind the "stream:<id>:<private data>" names of byte streams handed to the
// engine: a name carries a number the registry gave out, never an address, so no text can name
// memory. Thread-safe.
class TStreamRegistry {
 public:
  // Registers AStream (not owned) and answers its id (> 0).
  static int Register(TStream* AStream);
  static void Unregister(int AId);
  // The stream of the id, or nullptr for an unknown id.
  [[nodiscard]] static TStream* Find(int AId);
  // "stream:<id>:<APrivateData>".
  [[nodiscard]] static std::string StreamName(int AId, const std::string& APrivateData);
  // The id of a "stream:<id>:…" name; 0 when the name is not of that form.
  [[nodiscard]] static int ParseStreamName(const std::string& AName);
};

// I/O contexts of the libraries reading or writing a registered byte stream (seekable when the
// stream is). Exceptions of the stream become I/O errors of the libraries. nullptr when the
// context cannot be made.
[[nodiscard]] AVIOContext* NewStreamIO(TStream* AStream, bool AWrite);
// True for a context NewStreamIO made.
[[nodiscard]] bool IsStreamIO(const AVIOContext* AContext);
// Flushes (when writing) and frees a context NewStreamIO made; *AContext becomes nullptr.
void FreeStreamIO(AVIOContext** AContext);
