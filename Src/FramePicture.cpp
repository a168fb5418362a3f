#include "Src/FramePicture.h"

#include <cmath>
#include <numeric>
#include <string_view>

namespace {

// The nearest even number to AValue, at least 2 and at most ALimit (even).
int EvenSize(double AValue, int ALimit) {
  const int even = 2 * static_cast<int>(std::lround(AValue / 2));
  return even < 2 ? 2 : even > ALimit ? ALimit : even;
}

}  // namespace

bool IsDiscFormat(const AVOutputFormat* AFormat) {
  const std::string_view name = AFormat && AFormat->name ? AFormat->name : "";
  return name == "vcd" || name == "svcd" || name == "dvd";
}

AVRational FixedFrameShape(const AVOutputFormat* AFormat, bool ADisc, AVCodecID ACodec, int AWidth, int AHeight,
                           double AShape) {
  constexpr AVRational kNormal{4, 3}, kWide{16, 9};
  const std::string_view name = AFormat && AFormat->name ? AFormat->name : "";
  if (ADisc && name == "dvd") return AShape > std::sqrt(4.0 / 3.0 * 16.0 / 9.0) ? kWide : kNormal;
  if (ADisc && (name == "vcd" || name == "svcd")) return kNormal;
  const bool shapeless = ACodec == AV_CODEC_ID_FLV1 || ACodec == AV_CODEC_ID_RV10 || ACodec == AV_CODEC_ID_RV20;
  if (shapeless && (name == "flv" || name == "swf" || name == "rm") && AWidth > 0 && AHeight > 0)
    return AVRational{AWidth, AHeight};
  return AVRational{0, 1};
}

TPicturePlace FitPicture(int AWidth, int AHeight, AVRational AFrameShape, double AShape) {
  const double shape = AShape > 0 ? AShape : 4.0 / 3.0;
  const double frame = static_cast<double>(AFrameShape.num) / AFrameShape.den;
  TPicturePlace result;
  // The frame's shape over its storage shape: the pixels' shape.
  const int64_t num = int64_t{AFrameShape.num} * AHeight, den = int64_t{AFrameShape.den} * AWidth;
  const int64_t common = std::gcd(num, den);
  if (common > 0) result.SampleAspect = AVRational{static_cast<int>(num / common), static_cast<int>(den / common)};
  const int frameWidth = AWidth & ~1, frameHeight = AHeight & ~1;
  result.Width = shape < frame ? EvenSize(AWidth * shape / frame, frameWidth) : frameWidth;
  result.Height = shape > frame ? EvenSize(AHeight * frame / shape, frameHeight) : frameHeight;
  // A picture whose area comes out as large as the frame's, within the rounding, fills it.
  if (result.Width == frameWidth) result.Width = AWidth;
  if (result.Height == frameHeight) result.Height = AHeight;
  return result;
}
