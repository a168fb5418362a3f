#include "Src/EncoderPixelFormat.h"

#include <algorithm>
#include <span>

#include "Src/AVUtilStubs.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// The formats that say their pictures use the whole range of values (JPEG's).
bool IsFullRange(AVPixelFormat AFormat) {
  switch (AFormat) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
  }
}

// Three planes or two of 8 bits, the colour halved both ways, no alpha, not RGB: yuv420p and the
// formats that lay the same samples out otherwise (yuvj420p, nv12, nv21).
bool IsEightBit420(AVPixelFormat AFormat) {
  const AVPixFmtDescriptor* d = AFormat == AV_PIX_FMT_NONE ? nullptr : av::av_pix_fmt_desc_get(AFormat);
  return d && d->nb_components == 3 && d->comp[0].depth == 8 && d->log2_chroma_w == 1 && d->log2_chroma_h == 1 &&
         !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                       AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_FLOAT));
}

// The formats AEncoder takes at strictness AStrict, in its order of preference; empty when it
// lists none. The MJPEG encoder lists the limited-range formats too, but opens with them only at
// "unofficial" or below.
std::span<const AVPixelFormat> AcceptedFormats(const AVCodec* AEncoder, int AStrict) {
  static constexpr AVPixelFormat kFullRangeJpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P};
  if (!AEncoder || !AEncoder->pix_fmts) return {};
  if (AEncoder->id == AV_CODEC_ID_MJPEG && AStrict > FF_COMPLIANCE_UNOFFICIAL) return kFullRangeJpeg;
  size_t count = 0;
  while (AEncoder->pix_fmts[count] != AV_PIX_FMT_NONE) ++count;
  return {AEncoder->pix_fmts, count};
}

}  // namespace

AVPixelFormat EncoderPixelFormat(const AVCodec* AEncoder, int AStrict, AVPixelFormat AFormat,
                                 TPixelFormatOrigin AOrigin) {
  const std::span<const AVPixelFormat> accepted = AcceptedFormats(AEncoder, AStrict);
  if (accepted.empty()) return AFormat;
  const auto takes = [&](AVPixelFormat AWanted) {
    return std::find(accepted.begin(), accepted.end(), AWanted) != accepted.end();
  };
  const AVPixelFormat kept = takes(AFormat) ? AFormat : accepted.front();
  if (AOrigin == TPixelFormatOrigin::pfAsked || IsEightBit420(kept)) return kept;
  // The range stays what the encoder would have been given; the depth and the colour's sampling
  // become what every decoder takes.
  const bool full = IsFullRange(kept);
  for (const AVPixelFormat candidate : {full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P,
                                        full ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUVJ420P})
    if (takes(candidate)) return candidate;
  return kept;
}
