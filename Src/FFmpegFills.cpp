// The fills of a hole in the input's times (silence for the sound, copies of the last picture for
// the pictures): the gate between two of their steps, and the streams of an output kept within
// the muxer's interleaving window of each other while one of them fills or goes on alone.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Src/AVFormatStubs.h"
#include "Src/FFmpegTranscode.h"

namespace {

// A fill goes on densely this long past the stream's own last picture or sound: a pause of
// minutes is filled as it always was.
constexpr double kDenseFill = 600;

// The MP4 family's muxer keeps an index entry for every packet it writes until it ends the file
// (its sample tables): a ten-hour fill at 25 pictures and 47 frames of sound a second is 2.4
// million of them, over 130 MB.
bool IndexesEveryPacket(const AVOutputFormat* AFormat) {
  static constexpr const char* kNames[] = {"mp4", "mov", "3gp", "3g2", "ipod", "psp", "ismv", "f4v"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const char* AName) { return std::strcmp(AFormat->name, AName) == 0; });
}

}  // namespace

bool TTranscoder::FillGoesOn(const TAVInputStream& AIst) {
  R.Progress.fetch_add(1, std::memory_order_relaxed);
  Loop.ReportIfDue(AIst.file_index);
  // A fill may last as long as the hole it fills (an hour of a paused recording): a pause holds
  // it here, between two steps, as it holds the packet loop between packets. The report above
  // may be the one whose handler paused, so nothing more is written once it has returned.
  E.WaitWhilePaused();
  return !E.Broken();
}

bool TTranscoder::FillsSparsely(const TAVOutputStream& AOst, double APosition) const {
  return APosition - AOst.real_end > kDenseFill && IndexesEveryPacket(AOst.file->ctx->oformat);
}

int64_t TTranscoder::SlotsPassedOver(const TAVOutputStream& AOst, int64_t AEnd) const {
  const double tb = av_q2d(AOst.enc->time_base);
  if (AOst.sync_opts >= AEnd || !FillsSparsely(AOst, static_cast<double>(AOst.sync_opts) * tb)) return 0;
  // The copies go in the slots of whole seconds, wherever the fill started or stops.
  const int64_t second = std::max<int64_t>(1, std::llround(1.0 / tb));
  const int64_t into = (AOst.sync_opts % second + second) % second;
  return into == 0 ? 0 : std::min(AEnd - AOst.sync_opts, second - into);
}

void TTranscoder::KeepUpWith(const TAVOutputStream& ALeader) {
  // A stream fills a hole only when its packet after the hole comes, and wrote its fill at once:
  // a sound's silence for an hour's pause of a recording went to the muxer before the pictures'
  // copies of the same hour, and a stream that goes on alone while the other has a hole (or has
  // ended) went to it with nothing of the other beside it. The interleaving muxers hold what they
  // are given until every stream has reached it (the MPEG program stream muxer without any
  // bound), and the progress, the stream furthest behind, stood at 0 % through the first fill.
  // So the streams behind follow the one that writes, half the window behind it, step by step
  // with its fill: the fills of one hole go on together, each muxer holds no more than its
  // window, and the progress moves through them. Half the window behind leaves a packet that
  // comes a little behind its leader in the file its own time (an input's streams come
  // interleaved within a few seconds); where one comes later than that, what the fill already
  // covers of it is dropped, as an overlap of a stream with itself is.
  if (keeping_up) return;  // the followers' own steps lead nothing
  const AVFormatContext* oc = ALeader.file->ctx;
  if (oc->max_interleave_delta <= 0) return;  // the muxer waits for every stream: no window
  const double due = ALeader.last_time - static_cast<double>(oc->max_interleave_delta) / 2 / AV_TIME_BASE;
  if (due <= 0) return;
  const int input = ist_table[ALeader.source_index]->file_index;
  keeping_up = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{keeping_up};
  for (const auto& p : ost_table) {
    TAVOutputStream& ost = *p;
    if (&ost == &ALeader || ost.file != ALeader.file || !ost.encoding_needed || ost.drained) continue;
    const TAVInputStream& ist = *ist_table[ost.source_index];
    // Another input's streams (another group in join mode, a second input) come as that input is
    // read: only the leader's own input says where they are.
    if (ist.file_index != input) continue;
    const AVMediaType type = ost.setup->type;
    if (type == AVMEDIA_TYPE_AUDIO && !FollowWithSilence(ost, ist, due)) return;
    if (type == AVMEDIA_TYPE_VIDEO && !FollowWithCopies(ost, ist, due)) return;
  }
}
