// The look-ahead that tells a damaged jump of timestamps from a real hole.

#include "Src/TimeJumpHold.h"

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegException.h"

void TTimeJumpHold::TPacketFree::operator()(AVPacket* APacket) const { av::av_packet_free(&APacket); }

TTimeJumpHold::TTaken TTimeJumpHold::Take(AVPacket* APacket, const AVStream& AStream) {
  const AVRational timeBase = AStream.time_base;
  const AVMediaType type = AStream.codecpar->codec_type;
  TStream& stream = StreamOf(*APacket, timeBase);
  const int64_t time =
      type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO ? TimeOf(*APacket, timeBase) : NoTimestamp;
  const int64_t duration =
      APacket->duration > 0 ? av::av_rescale_q(APacket->duration, timeBase, AVRational{1, AV_TIME_BASE}) : 0;
  if (!holding) {
    if (time == NoTimestamp) return TTaken::Passed;
    if (stream.Due == NoTimestamp || time - stream.Due <= JumpLimit) {
      Follow(stream, time, duration);
      return TTaken::Passed;
    }
    // A new run begins with this packet.
    for (TStream& s : streams) s.JumpedTo = s.RunFirst = NoTimestamp, s.Jump = 0;
    holding = true;
  }
  TTaken taken = time == NoTimestamp ? TTaken::Held : Judge(stream, time, duration);
  if (taken == TTaken::Mended) {
    Mend(stream);
    Follow(stream, time, duration);
  }
  Hold(APacket);
  if (taken == TTaken::Held && (held.size() >= PacketLimit || bytes >= ByteLimit)) taken = TTaken::Released;
  holding = taken == TTaken::Held;
  return taken;
}

TTimeJumpHold::TTaken TTimeJumpHold::Judge(TStream& AStream, int64_t ATime, int64_t ADuration) {
  // Back by more than half its jump: the stream goes on where it was before the jump.
  if (AStream.JumpedTo != NoTimestamp && ATime < AStream.Last - AStream.Jump / 2) return TTaken::Mended;
  if (AStream.JumpedTo == NoTimestamp && AStream.Due != NoTimestamp && ATime - AStream.Due > JumpLimit) {
    AStream.Jump = ATime - AStream.Due;
    AStream.JumpedTo = AStream.RunFirst = ATime;
  }
  if (AStream.RunFirst == NoTimestamp) AStream.RunFirst = ATime;
  Follow(AStream, ATime, ADuration);
  return ATime - AStream.RunFirst > SpanLimit ? TTaken::Released : TTaken::Held;
}

void TTimeJumpHold::Mend(const TStream& ABack) {
  last_jump = ABack.Jump;
  // Streams whose times jumped as far as this one's: those of the damaged run. Another stream's
  // jump (a sparse stream's pause) is its own.
  const auto along = [&](const TStream& AStream) {
    return AStream.JumpedTo != NoTimestamp && std::llabs(AStream.Jump - ABack.Jump) <= JumpLimit;
  };
  // Of those, each time nearer the jumped run than where the stream was is damaged: decoding and
  // presentation times apart, as the demuxer may reckon a reordered picture's decoding time from
  // the presentation times before the jump.
  for (const auto& h : held) {
    AVPacket& packet = *h;
    const TStream& stream = streams[static_cast<size_t>(packet.stream_index)];
    if (!along(stream)) continue;
    const auto inStream = [&](int64_t AMicroseconds) {
      return av::av_rescale_q(AMicroseconds, AVRational{1, AV_TIME_BASE}, stream.TimeBase);
    };
    const int64_t from = inStream(stream.JumpedTo - stream.Jump / 2), shift = inStream(stream.Jump);
    if (packet.dts != AV_NOPTS_VALUE && packet.dts >= from) packet.dts -= shift;
    if (packet.pts != AV_NOPTS_VALUE && packet.pts >= from) packet.pts -= shift;
  }
  for (TStream& s : streams) {
    if (!along(s)) continue;
    s.Last -= s.Jump;
    s.Due -= s.Jump;
  }
  for (TStream& s : streams) s.JumpedTo = NoTimestamp;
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

void TTimeJumpHold::Hold(AVPacket* APacket) {
  std::unique_ptr<AVPacket, TPacketFree> h(av::av_packet_alloc());
  if (!h) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  av::av_packet_move_ref(h.get(), APacket);
  bytes += static_cast<size_t>(std::max(h->size, 0));
  held.push_back(std::move(h));
}

bool TTimeJumpHold::Next(AVPacket* AInto) {
  if (holding || held.empty()) return false;
  AVPacket* packet = held.front().get();
  bytes -= static_cast<size_t>(std::max(packet->size, 0));
  av::av_packet_move_ref(AInto, packet);
  held.pop_front();
  return true;
}

bool TTimeJumpHold::LetGo() {
  holding = false;
  return !held.empty();
}

TTimeJumpHold::TStream& TTimeJumpHold::StreamOf(const AVPacket& APacket, AVRational ATimeBase) {
  const auto index = static_cast<size_t>(std::max(APacket.stream_index, 0));
  if (index >= streams.size()) streams.resize(index + 1);
  streams[index].TimeBase = ATimeBase;
  return streams[index];
}

int64_t TTimeJumpHold::TimeOf(const AVPacket& APacket, AVRational ATimeBase) {
  // The decoding time only: presentation times go back and forth over reordered pictures, by more
  // than a second at a low rate, and that is no jump.
  if (APacket.dts == AV_NOPTS_VALUE) return NoTimestamp;
  return av::av_rescale_q(APacket.dts, ATimeBase, AVRational{1, AV_TIME_BASE});
}
