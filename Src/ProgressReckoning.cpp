#include "Src/ProgressReckoning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>  // SEEK_CUR

#include "Src/AVFormatStubs.h"
#include "Src/FFMediaUtils.h"

namespace {

// The part of what the bytes leave that the time may be ahead of them.
constexpr double kTimeLead = 0.25;
// The part of the bytes at a file's end that may carry no times (an index, tags).
constexpr double kTrailingBytes = 0.03;

}  // namespace

int64_t ExpectedOutputLength(int64_t AStated, int64_t AConverted, int64_t AInHoles, std::optional<double> AShareDone) {
  if (AStated <= 0 || AConverted <= 0 || !AShareDone) return AStated;
  const int64_t holes = std::clamp<int64_t>(AInHoles, 0, AConverted);
  const double timed = static_cast<double>(AConverted - holes);
  const double byTime = timed / static_cast<double>(AStated);
  const double byBytes = kTimeLead + (1 - kTimeLead) * std::clamp(*AShareDone / (1 - kTrailingBytes), 0.0, 1.0);
  if (byTime <= byBytes) return AStated;
  // byBytes is at least the lead, so this is at most four times the time converted; a wild time
  // from a damaged file is kept in range all the same.
  const double expected = std::min(static_cast<double>(holes) + std::ceil(timed / byBytes), 9.0e18);
  return std::max(AConverted, static_cast<int64_t>(expected));
}

void TInputBytesConverted::Note(int AFile, const AVPacket& APacket) {
  if (AFile < 0 || APacket.pos < 0) return;
  if (furthest_.size() <= static_cast<size_t>(AFile)) furthest_.resize(AFile + 1, -1);
  furthest_[AFile] = std::max(furthest_[AFile], APacket.pos);
}

std::optional<double> TInputBytesConverted::Of(const std::vector<AVFormatContext*>& AInputs) const {
  int64_t done = 0, size = 0;
  for (size_t i = 0; i < AInputs.size(); ++i) {
    AVIOContext* pb = AInputs[i] ? AInputs[i]->pb : nullptr;
    const int64_t bytes = pb ? av::avio_size(pb) : -1;
    if (bytes <= 0) return std::nullopt;
    const int64_t noted = i < furthest_.size() ? furthest_[i] : -1;
    done += std::clamp(noted >= 0 ? noted : av::avio_seek(pb, 0, SEEK_CUR), int64_t{0}, bytes);
    size += bytes;
  }
  if (size <= 0) return std::nullopt;
  return static_cast<double>(done) / static_cast<double>(size);
}

void TInputHoles::Note(int AStream, int64_t ATime, int64_t ADuration) {
  // A step of more than a second between two packets: the least a recording's pause or a still
  // picture shown on takes that an ordinary stream's packets never leave.
  constexpr int64_t kHole = 1000000;
  if (AStream < 0 || ATime == AV_NOPTS_VALUE) return;
  if (streams_.size() <= static_cast<size_t>(AStream)) streams_.resize(AStream + 1);
  TStream& stream = streams_[AStream];
  const int64_t step = stream.End == INT64_MIN ? 0 : SaturatedSub(ATime, stream.End);
  if (step > kHole) stream.Holes = SaturatedAdd(stream.Holes, step);
  stream.End = std::max(stream.End, SaturatedAdd(ATime, std::max<int64_t>(ADuration, 0)));
}

int64_t TInputHoles::Common(const std::vector<int>& AStreams) const {
  if (AStreams.empty()) return 0;
  int64_t least = INT64_MAX;
  for (const int i : AStreams)
    least = std::min(least, i >= 0 && static_cast<size_t>(i) < streams_.size() ? streams_[i].Holes : 0);
  return least;
}
