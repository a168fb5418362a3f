// The look-ahead that tells damaged timestamps from a real hole and a restarted clock.

#include "Src/TimeJumpHold.h"

#include <algorithm>

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegException.h"

void TTimeJumpHold::TPacketFree::operator()(AVPacket* APacket) const { av::av_packet_free(&APacket); }

TTimeJumpHold::TTaken TTimeJumpHold::Take(AVPacket* APacket, const AVStream& AStream) {
  TStream& stream = StreamOf(*APacket, AStream);
  Shift(*APacket, offset, true, true);
  const int64_t time =
      stream.Judged && APacket->dts != AV_NOPTS_VALUE ? Microseconds(APacket->dts, stream.TimeBase) : NoTimestamp;
  const int64_t duration = APacket->duration > 0 ? Microseconds(APacket->duration, stream.TimeBase) : 0;
  if (time != NoTimestamp && first_time == NoTimestamp) first_time = time;
  if (!holding) {
    // A packet a little early is no jump: a stream may state longer durations than its packets
    // keep. Back before the stream's last time, or on past where it was due, is one.
    if (time == NoTimestamp || stream.Due == NoTimestamp ||
        (time - stream.Due <= JumpLimit && time >= stream.Last - JumpLimit)) {
      if (time != NoTimestamp) Follow(stream, time, duration);
      JudgePresentation(*APacket);
      return TTaken::Passed;
    }
    BeginRun();
  }
  TTaken taken = time == NoTimestamp ? TTaken::Held : Judge(stream, time, duration);
  Hold(APacket, time == NoTimestamp ? 0 : stream.Jump);
  if (taken == TTaken::Held && (held.size() >= PacketLimit || bytes >= ByteLimit)) taken = TTaken::Released;
  switch (taken) {
    case TTaken::Mended:
      Mend(stream.Jumps);
      break;
    case TTaken::Released:
      taken = Decide();
      break;
    case TTaken::Passed:
    case TTaken::Held:
    case TTaken::Restarted:
      break;
  }
  return taken;
}

TTimeJumpHold::TTaken TTimeJumpHold::Judge(TStream& AStream, int64_t ATime, int64_t ADuration) {
  if (!AStream.InRun) {
    AStream.InRun = true;
    AStream.Course = AStream.CourseFirst = AStream.Due != NoTimestamp ? AStream.Due : ATime;
  }
  const int64_t off = ATime - AStream.Course;
  TTaken taken = TTaken::Held;
  if (off <= JumpLimit && off >= -(AStream.Step + JumpLimit)) {
    // Back on its course: what it jumped by was damage.
    if (AStream.Jump != 0) taken = TTaken::Mended;
    AStream.Jump = 0;
  } else if (AStream.Jump == 0 || std::llabs(off - AStream.Jump) > JumpLimit) {
    AStream.Jump = off;
    AStream.Jumps.push_back(off);
  }
  Follow(AStream, ATime, ADuration);
  AStream.Course = ATime - AStream.Jump + AStream.Step;
  if (taken == TTaken::Mended) return taken;
  return AStream.Course - AStream.CourseFirst > SpanLimit ? TTaken::Released : TTaken::Held;
}

bool TTimeJumpHold::EveryStreamWentBack() const {
  // Of the streams that read in the run: one that ended before the clock started again has
  // nothing to say.
  bool any = false;
  for (const TStream& s : streams) {
    if (!s.Judged || !s.InRun) continue;
    if (s.Jump >= 0) return false;
    any = true;
  }
  return any;
}

TTimeJumpHold::TTaken TTimeJumpHold::Decide() {
  if (EveryStreamWentBack()) {
    Restart();
    return TTaken::Restarted;
  }
  // A jump that lands far past both what the input's streams reach and what its header states is
  // damage that never came back: as long again past the larger of the two, half a minute at least.
  if (stated_end != UnboundedEnd) {
    const int64_t reach = std::max(Reach(), stated_end);
    const int64_t length = reach - (first_time != NoTimestamp ? first_time : 0);
    const int64_t bound = reach + std::max(length, int64_t{30} * AV_TIME_BASE);
    std::vector<int64_t> tail;
    for (const TStream& s : streams)
      for (const int64_t jump : s.Jumps)
        if (s.InRun && jump > 0 && s.CourseFirst + jump > bound) tail.push_back(jump);
    if (!tail.empty()) {
      Mend(tail);
      return TTaken::Mended;
    }
  }
  EndRun();
  return TTaken::Released;
}

int64_t TTimeJumpHold::Reach() const {
  // The furthest any stream has gone on its course: a jump taken for real counts, one being
  // judged does not.
  int64_t reach = first_time != NoTimestamp ? first_time : 0;
  for (const TStream& s : streams) {
    if (!s.Judged) continue;
    const int64_t at = s.InRun ? s.Course : s.Last;
    if (at != NoTimestamp) reach = std::max(reach, at);
  }
  return reach;
}

void TTimeJumpHold::Mend(const std::vector<int64_t>& AJumps) {
  last_jump = AJumps.empty() ? 0 : AJumps.front();
  // Times that jumped as one of these did: those of the damaged run. Another stream's jump (a
  // sparse stream's pause) is its own.
  const auto along = [&](int64_t AJump) {
    return AJump != 0 && std::any_of(AJumps.begin(), AJumps.end(),
                                     [&](int64_t AOther) { return std::llabs(AJump - AOther) <= JumpLimit; });
  };
  for (THeld& h : held) {
    if (!along(h.Jump)) continue;
    AVPacket& packet = *h.Packet;
    // The presentation time goes with the decoding time unless it lies on the course already: the
    // demuxer may reckon a reordered picture's decoding time from presentation times before or
    // inside the jump, so either may have jumped without the other.
    const AVRational tb = streams[static_cast<size_t>(packet.stream_index)].TimeBase;
    bool presentation = false;
    if (packet.pts != AV_NOPTS_VALUE && packet.dts != AV_NOPTS_VALUE) {
      const int64_t lead = Microseconds(packet.pts - packet.dts, tb);
      presentation = std::llabs(lead) <= std::llabs(lead + h.Jump);
    }
    Shift(packet, -h.Jump, true, presentation);
    h.Jump = 0;
  }
  for (TStream& s : streams) {
    if (!along(s.Jump)) continue;
    s.Last -= s.Jump;
    s.Due -= s.Jump;
  }
  EndRun();
}

void TTimeJumpHold::Restart() {
  // The clock went back in every stream: the input goes on from the furthest one had come, so no
  // stream goes back over what it gave.
  int64_t back = 0;
  for (const TStream& s : streams)
    if (s.Judged && s.InRun && s.Jump < 0) back = std::max(back, -s.Jump);
  last_jump = -back;
  for (THeld& h : held) {
    const TStream& s = streams[static_cast<size_t>(h.Packet->stream_index)];
    // The times of the run read before the clock started again stay.
    if (s.Judged && h.Jump >= 0) continue;
    Shift(*h.Packet, back, true, true);
    h.Jump = 0;
  }
  offset += back;
  for (TStream& s : streams) {
    if (!s.Judged || !s.InRun || s.Jump >= 0) continue;
    s.Last += back;
    s.Due += back;
  }
  EndRun();
}

void TTimeJumpHold::BeginRun() {
  for (TStream& s : streams) {
    s.InRun = false;
    s.Course = s.CourseFirst = NoTimestamp;
    s.Jump = 0;
    s.Jumps.clear();
  }
  holding = true;
}

void TTimeJumpHold::EndRun() {
  for (TStream& s : streams) {
    s.InRun = false;
    s.Jump = 0;
    s.Jumps.clear();
  }
  holding = false;
}

void TTimeJumpHold::Follow(TStream& AStream, int64_t ATime, int64_t ADuration) {
  // Without a stated duration, the step between two packets that follow each other closely.
  const int64_t gap = AStream.Last != NoTimestamp ? ATime - AStream.Last : 0;
  if (ADuration > 0)
    AStream.Step = ADuration;
  else if (gap > 0 && gap <= JumpLimit)
    AStream.Step = gap;
  AStream.Last = ATime;
  AStream.Due = ATime + AStream.Step;
}

void TTimeJumpHold::Hold(AVPacket* APacket, int64_t AJump) {
  THeld h{std::unique_ptr<AVPacket, TPacketFree>(av::av_packet_alloc()), AJump};
  if (!h.Packet) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  av::av_packet_move_ref(h.Packet.get(), APacket);
  bytes += static_cast<size_t>(std::max(h.Packet->size, 0));
  held.push_back(std::move(h));
}

bool TTimeJumpHold::Next(AVPacket* AInto) {
  if (holding || held.empty()) return false;
  AVPacket* packet = held.front().Packet.get();
  bytes -= static_cast<size_t>(std::max(packet->size, 0));
  av::av_packet_move_ref(AInto, packet);
  held.pop_front();
  JudgePresentation(*AInto);
  return true;
}

TTimeJumpHold::TTaken TTimeJumpHold::LetGo() {
  if (!holding) return TTaken::Passed;
  const TTaken taken = Decide();
  return held.empty() ? TTaken::Passed : taken;
}

void TTimeJumpHold::JudgePresentation(AVPacket& APacket) {
  if (APacket.pts == AV_NOPTS_VALUE || APacket.dts == AV_NOPTS_VALUE || APacket.stream_index < 0 ||
      static_cast<size_t>(APacket.stream_index) >= streams.size())
    return;
  const TStream& s = streams[static_cast<size_t>(APacket.stream_index)];
  if (!s.Judged) return;
  // Never shown before it is decoded; shown later only by what the stream's step allows, once it
  // has one (a first picture of a slow stream may lead by seconds).
  const int64_t lead = Microseconds(APacket.pts - APacket.dts, s.TimeBase);
  if (lead >= -JumpLimit && (s.Step == 0 || lead <= std::max(JumpLimit, ReorderLimit * s.Step))) return;
  APacket.pts = AV_NOPTS_VALUE;
  ++damaged_presentations;
}

void TTimeJumpHold::Shift(AVPacket& APacket, int64_t AMicroseconds, bool ADecoding, bool APresentation) const {
  if (AMicroseconds == 0) return;
  const AVRational tb = streams[static_cast<size_t>(APacket.stream_index)].TimeBase;
  const int64_t by = InStream(AMicroseconds, tb);
  if (ADecoding && APacket.dts != AV_NOPTS_VALUE) APacket.dts += by;
  if (APresentation && APacket.pts != AV_NOPTS_VALUE) APacket.pts += by;
}

TTimeJumpHold::TStream& TTimeJumpHold::StreamOf(const AVPacket& APacket, const AVStream& AStream) {
  const auto index = static_cast<size_t>(std::max(APacket.stream_index, 0));
  if (index >= streams.size()) streams.resize(index + 1);
  TStream& s = streams[index];
  s.TimeBase = AStream.time_base;
  const AVMediaType type = AStream.codecpar->codec_type;
  s.Judged = type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
  return s;
}

int64_t TTimeJumpHold::Microseconds(int64_t ATime, AVRational ATimeBase) {
  return av::av_rescale_q(ATime, ATimeBase, AVRational{1, AV_TIME_BASE});
}

int64_t TTimeJumpHold::InStream(int64_t AMicroseconds, AVRational ATimeBase) {
  return av::av_rescale_q(AMicroseconds, AVRational{1, AV_TIME_BASE}, ATimeBase);
}
