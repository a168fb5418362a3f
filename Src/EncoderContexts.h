#pragma once
// New encoder contexts for described outputs, made from a kept copy per encoder.

extern "C" {
#include <libavcodec/avcodec.h>
}

// A context for AEncoder as avcodec_alloc_context3(AEncoder) makes it (the generic settings with
// the encoder's own defaults), but without the encoder's private block: that block (hundreds of
// KiB for some encoders) is made again with its defaults when the encoder opens. The settings are
// copied from a context made once per encoder while the codec library stays bound; nullptr when
// memory runs out. AEncoder nullptr gives a context with the generic settings only. Any thread.
AVCodecContext* NewEncoderContext(const AVCodec* AEncoder);

// Frees the kept contexts. The loader calls it before it unbinds the codec library (the encoders
// the copies were made for go with it).
void ForgetEncoderContexts();

// How many encoders have a kept context (for tests).
int KeptEncoderContexts();
