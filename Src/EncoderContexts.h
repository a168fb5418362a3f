#pragma once
// Codec contexts kept while the codec library is bound: new encoder contexts for described outputs
// are made from a kept copy per encoder, and the description of a stream's codec is written on a
// context kept per kind of stream.

extern "C" {
#include <libavcodec/avcodec.h>
}

// A context for AEncoder as avcodec_alloc_context3(AEncoder) makes it (the generic settings with
// the encoder's own defaults), but without the encoder's private block: that block (hundreds of
// KiB for some encoders) is made again with its defaults when the encoder opens. The settings are
// copied from a context made once per encoder while the codec library stays bound; nullptr when
// memory runs out. AEncoder nullptr gives a context with the generic settings only. Any thread.
AVCodecContext* NewEncoderContext(const AVCodec* AEncoder);

// The description avcodec_string writes for a decoder context made from AParameters (as the log
// shows a stream: "Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 320x240 …"), into
// ABuffer of ASize bytes; empty when it cannot be made. The context is kept per kind of stream:
// the parameters set every field the description reads of their kind, and no other field is ever
// changed. Any thread.
void DescribeCodecParameters(const AVCodecParameters* AParameters, char* ABuffer, int ASize);

// Frees the kept contexts. The loader calls it before it unbinds the codec library (the encoders
// the copies were made for go with it).
void ForgetEncoderContexts();

// How many encoders have a kept context (for tests).
int KeptEncoderContexts();
