// The look-ahead that judges an input's packet times by its streams' own course: damaged times
// against a real hole and a restarted clock, times that run backwards, presentation times and
// stated durations.

#include "Src/TimeJumpHold.h"

#include <algorithm>

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegException.h"

namespace {

// Times further than this from the origin (microseconds, either way) are none the reckoning can
// hold: the sum of two of them stays within 64 bits.
constexpr int64_t TimeRange = int64_t{1} << 61;

int64_t SaturatedMul(int64_t A, int64_t B) {
  int64_t product = 0;
  return __builtin_mul_overflow(A, B, &product) ? INT64_MAX : product;
}

int64_t Distance(int64_t A, int64_t B) {
  const int64_t difference = SaturatedSub(A, B);
  return difference < 0 ? -difference : difference;
}

}  // namespace

void TTimeJumpHold::TPacketFree::operator()(AVPacket* APacket) const { av::av_packet_free(&APacket); }

TTimeJumpHold::TTaken TTimeJumpHold::Take(AVPacket* APacket, const AVStream& AStream, bool AJumps) {
  const auto index = static_cast<size_t>(std::max(APacket->stream_index, 0));
  TStream& stream = StreamOf(*APacket, AStream);
  if (AJumps) Shift(*APacket, offset, true, true);
  DropDuration(*APacket, stream);
  const int64_t duration = APacket->duration > 0 ? Microseconds(APacket->duration, stream.TimeBase) : 0;
  int64_t time = stream.Judged ? TimeOf(*APacket, stream) : NoTimestamp;
  if (APacket->pts != AV_NOPTS_VALUE && APacket->dts != AV_NOPTS_VALUE && APacket->pts > APacket->dts)
    stream.Reorders = true;
  if (AJumps && time != NoTimestamp) time = KeepForward(*APacket, stream, time, duration);
  if (time != NoTimestamp) {
    if (first_time == NoTimestamp) first_time = time;
    ++stream.Pictures;
  }
  // A jump ends what passes straight on and starts a run; a time the stream may take is followed.
  // Only a time on its course (in a run: taken back by its part's jump) tells where the stream is.
  TTaken taken = TTaken::Held;
  int64_t jump = 0;
  bool onCourse = time != NoTimestamp && (stream.Due == NoTimestamp || OnCourse(stream, time));
  if (AJumps && time != NoTimestamp && !running && !onCourse) {
    onCourse = ComesBack(*APacket, stream, time);
    if (!onCourse) BeginRun();
  }
  if (running && time != NoTimestamp) {
    taken = Judge(stream, time, duration);
    jump = stream.Jump;
    onCourse = true;
  } else if (time != NoTimestamp) {
    Follow(stream, time, duration, onCourse);
  }
  TQuestion question;
  const bool asks = time != NoTimestamp && Ask(*APacket, stream, time, jump, question);
  if (!Holding() && !asks) return TTaken::Passed;
  Hold(APacket, jump);
  if (asks) {
    question.Index = held.size() - 1;
    question.Stream = index;
    questions.push_back(question);
  }
  if (onCourse) Answer(index, SaturatedSub(time, jump));
  const bool full = held.size() >= PacketLimit || bytes >= ByteLimit;
  if (running && taken == TTaken::Held && full) taken = TTaken::Released;
  switch (taken) {
    case TTaken::Mended:
      Mend(stream.Jumps, Distance(stream.Jump, 0) > ImplausibleLimit);
      break;
    case TTaken::Released:
      taken = Decide();
      break;
    case TTaken::Passed:
    case TTaken::Held:
    case TTaken::Restarted:
      break;
  }
  if (!running && full) AnswerAll();
  if (!Holding() && taken == TTaken::Held) taken = TTaken::Released;
  return taken;
}

bool TTimeJumpHold::OnCourse(const TStream& AStream, int64_t ATime) const {
  // A packet a little early is no jump: a stream may state longer steps than its packets keep.
  // Back before the stream's last time, or on past both where it was due and where the input's
  // streams have come (a sparse stream comes back in step with the others), is one.
  const int64_t tolerance = Tolerance(AStream);
  if (AStream.Last != NoTimestamp && ATime < SaturatedSub(AStream.Last, tolerance)) return false;
  return SaturatedSub(ATime, std::max(AStream.Due, InputReached())) <= tolerance;
}

int64_t TTimeJumpHold::Tolerance(const TStream& AStream) {
  // A demuxer may only reckon the decoding times of reordered pictures (from the presentation
  // times before them), off by as many of the stream's steps as a coding may reorder.
  return AStream.Reorders ? std::max(JumpLimit, SaturatedMul(ReorderLimit, AStream.Step)) : JumpLimit;
}

int64_t TTimeJumpHold::InputReached() const {
  int64_t reached = NoTimestamp;
  for (const TStream& s : streams)
    if (s.Judged) reached = std::max(reached, s.Last);
  return reached;
}

int64_t TTimeJumpHold::KeepForward(AVPacket& APacket, TStream& AStream, int64_t ATime, int64_t ADuration) {
  const bool back = AStream.Read != NoTimestamp && ATime < AStream.Read;
  const bool again = back && AStream.WentBack;
  AStream.Read = ATime;
  AStream.WentBack = back;
  if (!again || AStream.Due == NoTimestamp) return ATime;
  ++tally.Backward;
  if (AStream.Step <= 0) {
    // No step to go by: the decoder's reckoning stands in.
    APacket.dts = APacket.pts = AV_NOPTS_VALUE;
    Follow(AStream, SaturatedAdd(AStream.Last, ADuration), ADuration, false);
    return NoTimestamp;
  }
  Shift(APacket, SaturatedSub(AStream.Due, ATime), true, true);
  return AStream.Due;
}

bool TTimeJumpHold::ComesBack(AVPacket& APacket, TStream& AStream, int64_t& ATime) {
  const int64_t off = SaturatedSub(ATime, AStream.Due);
  for (auto r = restarts.begin(); r != restarts.end(); ++r) {
    // On past where it was due by what the restart moved the input on: its own course again.
    const int64_t rest = SaturatedSub(off, *r);
    if (rest > JumpLimit || rest < -(AStream.Step + JumpLimit)) continue;
    last_jump = *r;
    offset = SaturatedSub(offset, *r);
    Shift(APacket, -*r, true, true);
    ATime = SaturatedSub(ATime, *r);
    restarts.erase(r);
    ++tally.Returned;
    return true;
  }
  return false;
}

void TTimeJumpHold::DropDuration(AVPacket& APacket, const TStream& AStream) {
  if (APacket.duration <= 0) {
    APacket.duration = 0;
    return;
  }
  const int64_t duration = Microseconds(APacket.duration, AStream.TimeBase);
  if (duration != NoTimestamp && duration <= ImplausibleLimit) return;
  APacket.duration = 0;
  ++tally.Durations;
}

TTimeJumpHold::TTaken TTimeJumpHold::Judge(TStream& AStream, int64_t ATime, int64_t ADuration) {
  if (!AStream.InRun) {
    AStream.InRun = true;
    // A stream without a step of its own (pictures whose every time jumped, their durations
    // dropped) goes where the input's streams have come.
    AStream.Course = AStream.CourseFirst = AStream.Due == NoTimestamp ? ATime
                                           : AStream.Step > 0       ? AStream.Due
                                                                    : std::max(AStream.Due, InputReached());
  }
  const int64_t off = SaturatedSub(ATime, AStream.Course);
  const int64_t tolerance = Tolerance(AStream);
  TTaken taken = TTaken::Held;
  bool step = true;  // the packet goes on from the one before it, in its part
  if (off <= tolerance && off >= -SaturatedAdd(AStream.Step, tolerance)) {
    // Back on its course: what it jumped by was damage.
    if (AStream.Jump != 0) taken = TTaken::Mended;
    step = AStream.Jump == 0;
    AStream.Jump = 0;
  } else if (AStream.Jump == 0 || Distance(off, AStream.Jump) > tolerance) {
    AStream.Jump = off;
    AStream.Jumps.push_back(off);
    step = false;
  }
  Follow(AStream, ATime, ADuration, step);
  AStream.Course = SaturatedAdd(SaturatedSub(ATime, AStream.Jump), AStream.Step);
  if (taken == TTaken::Mended) return taken;
  // So far off its course that no stream of such a file goes there: damage, whether it came in
  // one step or in several below the limit.
  if (Distance(AStream.Jump, 0) > ImplausibleLimit) return TTaken::Mended;
  return SaturatedSub(AStream.Course, AStream.CourseFirst) > SpanLimit ? TTaken::Released : TTaken::Held;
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
    const int64_t length = SaturatedSub(reach, first_time != NoTimestamp ? first_time : 0);
    const int64_t bound = SaturatedAdd(reach, std::max(length, int64_t{30} * AV_TIME_BASE));
    std::vector<int64_t> tail;
    for (const TStream& s : streams)
      for (const int64_t jump : s.Jumps)
        if (s.InRun && jump > 0 && SaturatedAdd(s.CourseFirst, jump) > bound) tail.push_back(jump);
    if (!tail.empty()) {
      Mend(tail, false);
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

void TTimeJumpHold::Mend(const std::vector<int64_t>& AJumps, bool AFarOff) {
  last_jump = AJumps.empty() ? 0 : AJumps.front();
  ++tally.Mended;
  // Times that jumped as one of these did: those of the damaged run. Another stream's jump (a
  // sparse stream's pause) is its own.
  const auto along = [&](int64_t AJump) {
    return AJump != 0 && std::any_of(AJumps.begin(), AJumps.end(),
                                     [&](int64_t AOther) { return Distance(AJump, AOther) <= JumpLimit; });
  };
  for (THeld& h : held) {
    if (!along(h.Jump)) continue;
    AVPacket& packet = *h.Packet;
    if (AFarOff && streams[static_cast<size_t>(packet.stream_index)].Step <= 0) {
      // Times far off in a stream without a step of its own (every time jumped, the durations
      // implausible): nothing tells where it was; the decoder's reckoning stands in.
      packet.dts = packet.pts = AV_NOPTS_VALUE;
      h.Jump = 0;
      continue;
    }
    // The presentation time goes with the decoding time unless it lies on the course already: the
    // demuxer may reckon a reordered picture's decoding time from presentation times before or
    // inside the jump, so either may have jumped without the other.
    const AVRational tb = streams[static_cast<size_t>(packet.stream_index)].TimeBase;
    bool presentation = false;
    if (packet.pts != AV_NOPTS_VALUE && packet.dts != AV_NOPTS_VALUE) {
      const int64_t lead = Microseconds(SaturatedSub(packet.pts, packet.dts), tb);
      presentation = Distance(lead, 0) <= Distance(SaturatedAdd(lead, h.Jump), 0);
    }
    Shift(packet, -h.Jump, true, presentation);
    h.Jump = 0;
  }
  for (TStream& s : streams) {
    if (!along(s.Jump)) continue;
    s.Last = SaturatedSub(s.Last, s.Jump);
    s.Due = SaturatedSub(s.Due, s.Jump);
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
  ++tally.Restarted;
  for (THeld& h : held) {
    const TStream& s = streams[static_cast<size_t>(h.Packet->stream_index)];
    // The times of the run read before the clock started again stay.
    if (s.Judged && h.Jump >= 0) continue;
    Shift(*h.Packet, back, true, true);
    h.Jump = 0;
  }
  offset = SaturatedAdd(offset, back);
  restarts.push_back(back);
  for (TStream& s : streams) {
    if (!s.Judged || !s.InRun || s.Jump >= 0) continue;
    s.Last = SaturatedAdd(s.Last, back);
    s.Due = SaturatedAdd(s.Due, back);
    s.Read = SaturatedAdd(s.Read, back);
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
  running = true;
}

void TTimeJumpHold::EndRun() {
  for (TStream& s : streams) {
    s.InRun = false;
    s.Jump = 0;
    s.Jumps.clear();
  }
  running = false;
}

void TTimeJumpHold::Follow(TStream& AStream, int64_t ATime, int64_t ADuration, bool AStep) {
  // The step is the narrowest of the recent steps between decoding times, never what a packet
  // states: an encoder states its nominal rate, and a slide shown for seconds states a frame.
  // Until the stream took a step, its stated duration stands in.
  const int64_t gap = AStream.Last != NoTimestamp ? SaturatedSub(ATime, AStream.Last) : 0;
  if (AStep && gap > 0 && gap <= ImplausibleLimit) {
    AStream.Gaps[AStream.Gapped++ % GapCount] = gap;
    AStream.Widest = std::max(AStream.Widest, gap);
  }
  if (AStream.Gapped > 0)
    AStream.Step = *std::min_element(AStream.Gaps, AStream.Gaps + std::min(AStream.Gapped, GapCount));
  else if (ADuration > 0)
    AStream.Step = ADuration;
  AStream.Last = ATime;
  AStream.Due = SaturatedAdd(ATime, AStream.Step);
}

void TTimeJumpHold::Hold(AVPacket* APacket, int64_t AJump) {
  THeld h{std::unique_ptr<AVPacket, TPacketFree>(av::av_packet_alloc()), AJump};
  if (!h.Packet) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  av::av_packet_move_ref(h.Packet.get(), APacket);
  bytes += static_cast<size_t>(std::max(h.Packet->size, 0));
  held.push_back(std::move(h));
}

bool TTimeJumpHold::Next(AVPacket* AInto) {
  if (Holding() || held.empty()) return false;
  AVPacket* packet = held.front().Packet.get();
  bytes -= static_cast<size_t>(std::max(packet->size, 0));
  av::av_packet_move_ref(AInto, packet);
  held.pop_front();
  return true;
}

TTimeJumpHold::TTaken TTimeJumpHold::LetGo() {
  if (!Holding()) return TTaken::Passed;
  const TTaken taken = running ? Decide() : TTaken::Released;
  AnswerAll();
  return held.empty() ? TTaken::Passed : taken;
}

bool TTimeJumpHold::Ask(AVPacket& APacket, const TStream& AStream, int64_t ATime, int64_t AJump,
                        TQuestion& AQuestion) {
  if (!AStream.Judged || APacket.pts == AV_NOPTS_VALUE || APacket.dts == AV_NOPTS_VALUE) return false;
  // Never shown before it is decoded; shown later within what its stream's steps allow at once.
  int64_t lead = Microseconds(SaturatedSub(APacket.pts, APacket.dts), AStream.TimeBase);
  // In a part that jumped, the lead it keeps once mended: the presentation time goes with the
  // decoding time unless it lies on the course already (see Mend).
  if (lead != NoTimestamp && Distance(lead, 0) > Distance(SaturatedAdd(lead, AJump), 0)) lead = SaturatedAdd(lead, AJump);
  if (lead == NoTimestamp || lead < -JumpLimit) {
    DropPresentation(APacket);
    return false;
  }
  if (lead <= LeadBound(AStream)) return false;
  AQuestion.Lead = lead;
  AQuestion.Shown = SaturatedAdd(SaturatedSub(ATime, AJump), lead);
  AQuestion.Asked = AStream.Pictures;
  return true;
}

int64_t TTimeJumpHold::LeadBound(const TStream& AStream) const {
  return std::max(JumpLimit, SaturatedMul(ReorderLimit, AStream.Widest));
}

void TTimeJumpHold::Answer(size_t AStream, int64_t ACourse) {
  const TStream& stream = streams[AStream];
  for (auto q = questions.begin(); q != questions.end();) {
    if (q->Stream != AStream) {
      ++q;
      continue;
    }
    // Reached by a later picture's decoding time, or within what the stream's steps now allow:
    // a picture of a slow stream. Not reached after all the pictures a coding may reorder: damage.
    const bool reached = ACourse >= SaturatedSub(q->Shown, JumpLimit);
    if (!reached && q->Lead > LeadBound(stream)) {
      if (stream.Pictures - q->Asked < ReorderLimit) {
        ++q;
        continue;
      }
      DropPresentation(*held[q->Index].Packet);
    }
    q = questions.erase(q);
  }
}

void TTimeJumpHold::AnswerAll() {
  for (const TQuestion& q : questions)
    if (q.Lead > LeadBound(streams[q.Stream])) DropPresentation(*held[q.Index].Packet);
  questions.clear();
}

void TTimeJumpHold::DropPresentation(AVPacket& APacket) {
  APacket.pts = AV_NOPTS_VALUE;
  ++tally.Presentations;
}

void TTimeJumpHold::Shift(AVPacket& APacket, int64_t AMicroseconds, bool ADecoding, bool APresentation) const {
  if (AMicroseconds == 0) return;
  const AVRational tb = streams[static_cast<size_t>(APacket.stream_index)].TimeBase;
  const int64_t by = InStream(AMicroseconds, tb);
  if (ADecoding && APacket.dts != AV_NOPTS_VALUE) APacket.dts = SaturatedAdd(APacket.dts, by);
  if (APresentation && APacket.pts != AV_NOPTS_VALUE) APacket.pts = SaturatedAdd(APacket.pts, by);
}

int64_t TTimeJumpHold::TimeOf(const AVPacket& APacket, const TStream& AStream) const {
  if (APacket.dts == AV_NOPTS_VALUE) return NoTimestamp;
  const int64_t time = Microseconds(SaturatedSub(APacket.dts, InStream(origin, AStream.TimeBase)), AStream.TimeBase);
  return time == NoTimestamp || Distance(time, 0) > TimeRange ? NoTimestamp : time;
}

TTimeJumpHold::TStream& TTimeJumpHold::StreamOf(const AVPacket& APacket, const AVStream& AStream) {
  const auto index = static_cast<size_t>(std::max(APacket.stream_index, 0));
  if (index >= streams.size()) streams.resize(index + 1);
  TStream& s = streams[index];
  s.TimeBase = AStream.time_base;
  const AVMediaType type = AStream.codecpar->codec_type;
  s.Judged = type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
  if (AStream.codecpar->video_delay > 0) s.Reorders = true;
  return s;
}

int64_t TTimeJumpHold::Microseconds(int64_t ATime, AVRational ATimeBase) {
  // A time the rescale cannot hold comes back as NoTimestamp.
  return av::av_rescale_q(ATime, ATimeBase, AVRational{1, AV_TIME_BASE});
}

int64_t TTimeJumpHold::InStream(int64_t AMicroseconds, AVRational ATimeBase) {
  const int64_t time = av::av_rescale_q(AMicroseconds, AVRational{1, AV_TIME_BASE}, ATimeBase);
  if (time != NoTimestamp) return time;
  return AMicroseconds > 0 ? INT64_MAX : NoTimestamp + 1;
}
