#pragma once
// The pixel format an encoder is given: the one an option asked for, or the one chosen for the
// pictures of the stream it encodes.

extern "C" {
#include <libavcodec/avcodec.h>
}

// Where the format an output's pictures start from came from.
enum class TPixelFormatOrigin {
  pfAsked,     // an option named it (the user's, a preset's or a target's word)
  pfFromInput  // the input stream had it, or nothing named one (AV_PIX_FMT_NONE)
};

// The pixel format AEncoder (of strictness AStrict) is opened with for pictures in AFormat
// (AV_PIX_FMT_NONE when unknown). Only the formats the encoder takes at that strictness count (the
// MJPEG encoder takes its limited-range formats only at "unofficial" or below); a format it does
// not take gives way to its first. A format asked for is otherwise kept. The input's format is
// kept only where it is 8-bit 4:2:0: any other (10-bit, 4:2:2, 4:4:4, RGB, grey) gives the
// encoder's 8-bit 4:2:0, which every player and device decodes, the full-range variant where the
// input's (or the encoder's only) is full range; an encoder without 8-bit 4:2:0 keeps the format
// it would take otherwise. AFormat itself when the encoder lists no formats (or AEncoder is null).
// Any thread.
[[nodiscard]] AVPixelFormat EncoderPixelFormat(const AVCodec* AEncoder, int AStrict, AVPixelFormat AFormat,
                                               TPixelFormatOrigin AOrigin);
