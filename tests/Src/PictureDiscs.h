#pragma once
// Clips whose every picture holds a white disc on black, round as the picture is shown (its width
// in pixels times the pixels' shape equals its height), and that disc measured again in the
// pictures of an output: a picture shown out of its shape shows an oval, and one fitted into a
// frame of another shape shows a smaller disc between bars.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/Src/MediaFixtures.h"

namespace discs {

// A stretch of a clip: kPartPictures pictures of Width x Height whose pixels are shown at
// SampleNum:SampleDen, the disc's diameter four fifths of the shorter side as shown.
struct TPart {
  int Width = 0, Height = 0;
  int SampleNum = 1, SampleDen = 1;
};
constexpr int kPartPictures = 10;  // 0.4 s at 25 a second

// The parts of a clip whose picture changes size: a phone's portrait clip put between landscape
// ones, then a small and a wide one. Its frame, kept at the first part's size, is 4:3.
inline const std::vector<TPart>& SizeChanges() {
  static const std::vector<TPart> parts = {{320, 240}, {216, 384}, {160, 120}, {320, 180}};
  return parts;
}
// The parts of a TV recording switching between 4:3 and 16:9 at one stored size.
inline const std::vector<TPart>& ShapeChanges() {
  static const std::vector<TPart> parts = {{352, 288, 12, 11}, {352, 288, 16, 11}, {352, 288, 12, 11}};
  return parts;
}

// The disc's height, in the frame's rows, of a picture of APart fitted into a frame of
// AFrameHeight rows shown at AFrameShape (width / height), keeping its shape: the rows the picture
// fills (fewer for a picture wider than the frame) times four fifths of its shorter side over its
// height.
inline double ExpectedDiscHeight(const TPart& APart, int AFrameHeight, double AFrameShape) {
  const double shape = static_cast<double>(APart.Width) * APart.SampleNum / APart.SampleDen / APart.Height;
  return 0.8 * std::min(shape, 1.0) * AFrameHeight * std::min(1.0, AFrameShape / shape);
}

// One MPEG-2 stream of the parts in order (a new sequence header where the size or the pixel shape
// changes), with sound throughout, in the container AFormat ("mpegts", "matroska"), as AName.
inline std::string Clip(const std::string& AName, const std::vector<TPart>& AParts, const std::string& AFormat) {
  std::string list;
  for (const TPart& part : AParts) {
    const std::string size = std::to_string(part.Width) + "x" + std::to_string(part.Height);
    const std::string shape = std::to_string(part.SampleNum) + "/" + std::to_string(part.SampleDen);
    // Shown, the picture is Width * shape wide: the disc is drawn round at that width.
    const std::string disc = "hypot((X-W/2)*" + shape + "\\,Y-H/2)\\,0.4*min(W*" + shape + "\\,H)";
    const std::string made = fixtures::Make(
        "disc-" + size + "-" + std::to_string(part.SampleNum) + "-" + std::to_string(part.SampleDen) + ".ts",
        "-f lavfi -i \"color=black:s=" + size + ":r=25:d=0.4,format=gray,geq=lum='if(lte(" + disc +
            ")\\,255\\,0)',setsar=" + shape + ",format=yuv420p\" -f lavfi -i sine=sample_rate=48000:duration=0.4 "
            "-c:v mpeg2video -q:v 2 -g 5 -bf 0 -c:a mp2 -f mpegts");
    list += "file " + fixtures::Quoted(made) + "\n";
  }
  const std::string parts = fixtures::Written(AName + ".txt", list);
  return fixtures::Make(AName, "-f concat -safe 0 -i " + fixtures::Quoted(parts) + " -c copy -f " + AFormat);
}

// The disc of one picture: its extent across and down, in pixels; 0 x 0 where none is lit.
struct TDisc {
  int Width = 0, Height = 0;
};

// The discs of AGray's pictures (8-bit grey, AWidth x AHeight each, row after row).
inline std::vector<TDisc> Discs(const std::string& AGray, int AWidth, int AHeight) {
  std::vector<TDisc> discs;
  const size_t size = static_cast<size_t>(AWidth) * AHeight;
  for (size_t at = 0; size > 0 && at + size <= AGray.size(); at += size) {
    int left = AWidth, right = -1, top = AHeight, bottom = -1;
    for (int y = 0; y < AHeight; ++y)
      for (int x = 0; x < AWidth; ++x)
        if (static_cast<unsigned char>(AGray[at + static_cast<size_t>(y) * AWidth + x]) > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    discs.push_back(right < 0 ? TDisc{} : TDisc{right - left + 1, bottom - top + 1});
  }
  return discs;
}

// What a file's pictures show, as the command-line tool decodes them.
struct TShownDiscs {
  int Width = 0, Height = 0;  // the frame
  double SampleAspect = 1;    // its pixels' shape (square where it states none)
  std::vector<TDisc> Discs;   // one per picture
  // The disc's width as shown over its height in picture AIndex: 1 for a round disc.
  [[nodiscard]] double Roundness(size_t AIndex) const {
    const TDisc& d = Discs.at(AIndex);
    return d.Height > 0 ? d.Width * SampleAspect / d.Height : 0;
  }
};
inline TShownDiscs ShownDiscs(const std::string& AFile) {
  TShownDiscs shown;
  const auto probe = fixtures::Probe(AFile, "-select_streams v:0");
  const auto value = [&](const std::string& AKey) {
    const auto it = probe.find("streams.stream.0." + AKey);
    return it == probe.end() ? std::string() : it->second;
  };
  shown.Width = std::atoi(value("width").c_str());
  shown.Height = std::atoi(value("height").c_str());
  int num = 0, den = 0;
  if (std::sscanf(value("sample_aspect_ratio").c_str(), "%d:%d", &num, &den) == 2 && num > 0 && den > 0)
    shown.SampleAspect = static_cast<double>(num) / den;
  const std::string gray = fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) +
                                         " -map 0:v:0 -f rawvideo -pix_fmt gray -");
  shown.Discs = Discs(gray, shown.Width, shown.Height);
  return shown;
}

// Checks that every part of AParts (a clip of discs::Clip) is shown in AShown at its own shape:
// the disc of each picture away from the part's ends (one may go out once more or once less
// there) round within 5 %, as high as the part fitted into the frame, the first part's, makes it.
inline void ExpectEveryPartInShape(const TShownDiscs& AShown, const std::vector<TPart>& AParts) {
  ASSERT_EQ(AShown.Width, AParts.front().Width);
  ASSERT_EQ(AShown.Height, AParts.front().Height);
  ASSERT_GE(AShown.Discs.size(), AParts.size() * kPartPictures - 1);
  const double frameShape = AShown.Width * AShown.SampleAspect / AShown.Height;
  for (size_t part = 0; part < AParts.size(); ++part) {
    const double height = ExpectedDiscHeight(AParts[part], AShown.Height, frameShape);
    std::string seen;
    bool round = true, fitted = true;
    for (size_t i = part * kPartPictures + 2; i < (part + 1) * kPartPictures - 2; ++i) {
      seen += " " + std::to_string(AShown.Discs[i].Width) + "x" + std::to_string(AShown.Discs[i].Height);
      round = round && std::fabs(AShown.Roundness(i) - 1.0) <= 0.05;
      fitted = fitted && std::fabs(AShown.Discs[i].Height - height) <= 3.0;
    }
    const std::string discs = "part " + std::to_string(part) + ": discs of" + seen + " at pixels of " +
                              std::to_string(AShown.SampleAspect) + ", " +
                              std::to_string(AShown.Roundness(part * kPartPictures + 5)) + " as wide as high";
    EXPECT_TRUE(round) << discs;
    EXPECT_TRUE(fitted) << discs << "; " << height << " high expected";
  }
}

}  // namespace discs
