#include "Src/FramePicture.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

namespace {

// The nearest even number to AValue, at least 2 and at most ALimit (even).
int EvenSize(double AValue, int ALimit) {
  const int even = 2 * static_cast<int>(std::lround(AValue / 2));
  return even < 2 ? 2 : even > ALimit ? ALimit : even;
}

// The sizes the H.263 encoder codes without the extended picture header: sub-QCIF to 16CIF.
constexpr TFrameSize kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
constexpr TFrameSize kH261Sizes[] = {{176, 144}, {352, 288}};

bool IsOneOf(std::span<const TFrameSize> ASizes, int AWidth, int AHeight) {
  return std::any_of(ASizes.begin(), ASizes.end(),
                     [&](const TFrameSize& ASize) { return ASize.Width == AWidth && ASize.Height == AHeight; });
}

// The pixel heights over widths an MPEG-1 sequence header states (codes 1 to 14), as the
// libraries' encoder and decoder take them.
constexpr double kMpeg1PixelHeights[] = {1.0000, 0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                         0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015};
// The frame shapes an MPEG-2 sequence header states besides square pixels.
constexpr double kMpeg2FrameShapes[] = {4.0 / 3.0, 16.0 / 9.0, 2.21};

// The pixel shape (width / height) a picture of ACodec states for a frame of AWidth x AHeight
// asked to show its pixels at ASampleAspect: the nearest the codec can state, as its encoder
// picks it.
double StatedSampleAspect(AVCodecID ACodec, int AWidth, int AHeight, double ASampleAspect) {
  std::vector<double> stated;
  if (ACodec == AV_CODEC_ID_MPEG1VIDEO) {
    for (double height : kMpeg1PixelHeights) stated.push_back(1.0 / height);
  } else if (ACodec == AV_CODEC_ID_MPEG2VIDEO) {
    stated.push_back(1.0);
    for (double shape : kMpeg2FrameShapes) stated.push_back(shape * AHeight / AWidth);
  } else {
    return ASampleAspect;
  }
  return *std::min_element(stated.begin(), stated.end(), [&](double A, double B) {
    return std::fabs(A - ASampleAspect) < std::fabs(B - ASampleAspect);
  });
}

// The frame shape (width : height, in lowest terms) at which a frame of AWidth x AHeight of
// ACodec (MPEG-1 or MPEG-2) shows the pixel shape its header states nearest to ASampleAspect, the
// same table StatedSampleAspect picks from.
AVRational StatedFrameShape(AVCodecID ACodec, int AWidth, int AHeight, double ASampleAspect) {
  std::vector<AVRational> shapes{{AWidth, AHeight}};  // square pixels
  if (ACodec == AV_CODEC_ID_MPEG2VIDEO) {
    shapes.insert(shapes.end(), {{4, 3}, {16, 9}, {221, 100}});
  } else {
    for (double height : kMpeg1PixelHeights)
      shapes.push_back({AWidth * 10000, static_cast<int>(std::lround(AHeight * height * 10000))});
  }
  const auto pixels = [&](const AVRational& AShape) {
    return static_cast<double>(AShape.num) * AHeight / (static_cast<double>(AShape.den) * AWidth);
  };
  const AVRational best = *std::min_element(shapes.begin(), shapes.end(), [&](const AVRational& A, const AVRational& B) {
    return std::fabs(pixels(A) - ASampleAspect) < std::fabs(pixels(B) - ASampleAspect);
  });
  const int common = std::gcd(best.num, best.den);
  return AVRational{best.num / common, best.den / common};
}

// AValue in whole AStep (positive): the nearest, a half step down, at least one.
int InSteps(int AValue, int AStep) { return std::max(AStep, (AValue + (AStep - 1) / 2) / AStep * AStep); }

}  // namespace

TFrameSize EncoderFrameSize(AVCodecID ACodec, int AChromaShiftWidth, int AChromaShiftHeight, int AWidth,
                            int AHeight) {
  // Raw pictures are stored as they are, a colour sample covering what is left at an odd edge.
  if (ACodec == AV_CODEC_ID_RAWVIDEO) return TFrameSize{AWidth, AHeight};
  int block = 1;
  if (ACodec == AV_CODEC_ID_RV10) block = 16;
  if (ACodec == AV_CODEC_ID_RV20 || ACodec == AV_CODEC_ID_H263 || ACodec == AV_CODEC_ID_H263P) block = 4;
  const int width = std::max(block, 1 << std::clamp(AChromaShiftWidth, 0, 4));
  const int height = std::max(block, 1 << std::clamp(AChromaShiftHeight, 0, 4));
  return TFrameSize{InSteps(AWidth, width), InSteps(AHeight, height)};
}

bool FrameTurnsWithPicture(AVCodecID ACodec, int AWidth, int AHeight, AVRational ASampleAspect) {
  if (ACodec == AV_CODEC_ID_H263 && !IsOneOf(kH263Sizes, AHeight, AWidth)) return false;
  if (ACodec == AV_CODEC_ID_H261 && !IsOneOf(kH261Sizes, AHeight, AWidth)) return false;
  if (AWidth <= 0 || AHeight <= 0) return false;
  const double turned =
      ASampleAspect.num > 0 && ASampleAspect.den > 0 ? static_cast<double>(ASampleAspect.den) / ASampleAspect.num : 1.0;
  return std::fabs(StatedSampleAspect(ACodec, AHeight, AWidth, turned) / turned - 1.0) <= 0.03;
}

AVRational NativeSampleAspect(AVCodecID ACodec, int AWidth, int AHeight) {
  if (ACodec == AV_CODEC_ID_H263 && IsOneOf(kH263Sizes, AWidth, AHeight)) return AVRational{12, 11};
  if (ACodec == AV_CODEC_ID_H261 && IsOneOf(kH261Sizes, AWidth, AHeight)) return AVRational{12, 11};
  return AVRational{1, 1};
}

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

AVRational StatableFrameShape(AVCodecID ACodec, int AWidth, int AHeight, double AShape) {
  const bool mpeg = ACodec == AV_CODEC_ID_MPEG1VIDEO || ACodec == AV_CODEC_ID_MPEG2VIDEO;
  if (!mpeg || AWidth <= 0 || AHeight <= 0 || AShape <= 0) return AVRational{0, 1};
  const double wanted = AShape * AHeight / AWidth;
  if (std::fabs(StatedSampleAspect(ACodec, AWidth, AHeight, wanted) / wanted - 1.0) <= 0.03) return AVRational{0, 1};
  return StatedFrameShape(ACodec, AWidth, AHeight, wanted);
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
