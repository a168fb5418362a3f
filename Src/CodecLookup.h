#pragma once
// Codecs by name, as the engine's options and older presets name them.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/core/Object.h"

// The default encoder of the codec named AName ("h264"); nullptr when there is none.
[[nodiscard]] const AVCodec* EncoderOfCodec(const std::string& AName);

// The encoder (AEncoder) or decoder of kind ACodecType named AName: a codec's own name stands for
// its default encoder, and an old encoder name for its successor (each substitution is logged as
// ALogSender's). nullptr for an empty name. Raises FFmpegException naming the codec when there is
// none (for an encoder a Chinese text the user can act on, "此系统的 FFmpeg 没有 AMR-NB 编码器…",
// then "(Unknown encoder '…')"), when it is of another kind, or when it is experimental and
// AStrict does not allow that.
[[nodiscard]] const AVCodec* FindCodecByName(TObject* ALogSender, const std::string& AName, AVMediaType ACodecType, int AStrict,
                               bool AEncoder);
