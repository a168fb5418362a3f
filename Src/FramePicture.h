#pragma once
// How a picture keeps its shape in an output whose frame is shown at fixed shapes only: a disc
// (disc players show a VCD or SVCD frame at 4:3 and a DVD frame at 4:3 or 16:9, and honour no
// other display aspect) and the formats whose pictures carry no pixel shape (Sorenson H.263 in
// FLV and SWF, RealVideo in RealMedia: players take the pixels as square). A picture of another
// shape is scaled to the largest area of its own shape inside the frame, centred, and the rest of
// the frame is black (letterbox or pillarbox bars). So is a picture shown turned a quarter (a
// phone's portrait clip) in a fixed frame its codec cannot code or show turned.

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

// The disc formats: the muxers "vcd", "svcd" and "dvd" (nullptr is none).
[[nodiscard]] bool IsDiscFormat(const AVOutputFormat* AFormat);

// The shape (width : height) at which an output of AFormat whose pictures are coded as ACodec
// shows a frame of AWidth x AHeight holding a picture shown at AShape (width / height); 0:1 when
// the output shows any shape (the frame's sample aspect says which). ADisc: the output is written
// for a disc of AFormat (IsDiscFormat). A DVD takes 16:9 for a picture wider than about 1.54:1
// (there both shapes lose the same share of the frame to bars) and 4:3 otherwise; a VCD and an
// SVCD take 4:3; the formats without a pixel shape take the frame's own.
[[nodiscard]] AVRational FixedFrameShape(const AVOutputFormat* AFormat, bool ADisc, AVCodecID ACodec, int AWidth,
                                         int AHeight, double AShape);

// The shape (width : height) at which a frame of AWidth x AHeight coded as ACodec shows a picture
// of AShape (width / height) whose shape its header cannot state: MPEG-1 and MPEG-2 state a pixel
// shape from a short table only (an MPEG-2 encoder asked for another writes a reserved code, which
// players show as square pixels), so a picture none of it comes within 3 % of (a phone's portrait
// picture in a 720x480 frame) is shown in the frame shape of the nearest, with bars. 0:1 where
// the header states the picture's shape, and for the other codecs.
[[nodiscard]] AVRational StatableFrameShape(AVCodecID ACodec, int AWidth, int AHeight, double AShape);

// Whether a frame of AWidth x AHeight whose pixels are shown at ASampleAspect (a zero term:
// square) can be coded the other way round, AHeight x AWidth with the pixel shape turned too, by
// an encoder of ACodec and be shown at its turned shape: H.263 and H.261 code only their fixed
// sizes, and MPEG-1 and MPEG-2 state a pixel shape only from a short table (MPEG-1 the nearest of
// its pixel shapes, MPEG-2 square pixels or a frame of 4:3, 16:9 or 2.21:1), which must come
// within 3 % of the turned shape. The other codecs, and the formats that state the pixel shape
// beside them, take any size and shape.
[[nodiscard]] bool FrameTurnsWithPicture(AVCodecID ACodec, int AWidth, int AHeight, AVRational ASampleAspect);

// The pixel shape an encoder of ACodec gives a frame of AWidth x AHeight when asked for none:
// 12:11 for the fixed frames of H.263 and H.261 (their pictures state no other), else square.
[[nodiscard]] AVRational NativeSampleAspect(AVCodecID ACodec, int AWidth, int AHeight);

// A frame's size in pixels.
struct TFrameSize {
  int Width = 0, Height = 0;
};

// The size nearest AWidth x AHeight (positive) that an encoder of ACodec takes for pictures whose
// colour planes hold one sample per 2^AChromaShiftWidth columns and 2^AChromaShiftHeight rows
// (4:2:0: 1 and 1; 4:2:2: 1 and 0): whole colour samples each way (x264, x265 and Xvid refuse a
// 4:2:0 picture of odd width or height, the WMV encoders one of odd width), in whole blocks where
// the codec takes no part of one (RealVideo 1: 16 pixels; RealVideo 2 and H.263: 4). Each side
// goes to the nearest whole step, a half step down, and is at least one step. Raw pictures keep
// any size. Fixed sizes (H.263's, DV's) are not chosen here.
[[nodiscard]] TFrameSize EncoderFrameSize(AVCodecID ACodec, int AChromaShiftWidth, int AChromaShiftHeight, int AWidth,
                                          int AHeight);

// Where a picture goes in its frame.
struct TPicturePlace {
  AVRational SampleAspect{1, 1};  // of the frame's pixels
  int Width = 0, Height = 0;      // the area the picture is scaled to, centred in the frame
};

// A frame of AWidth x AHeight shown at AFrameShape (positive terms), and the area of it a picture
// shown at AShape (not positive: 4:3) fills keeping its shape, in even sizes (the chroma planes
// are half as large). A picture of the frame's shape fills it.
[[nodiscard]] TPicturePlace FitPicture(int AWidth, int AHeight, AVRational AFrameShape, double AShape);
