#pragma once
// A bounded look-ahead over one input's packets for a container that declares no timestamp
// jumps. A packet whose decoding time lies well past where its stream was going (more than
// JumpLimit) is held, with every packet read after it, until the run tells what the jump was:
// - a stream that jumped comes back near where it was: the held times were damaged (a Matroska
//   cluster's time, say). In each stream that jumped as far (within JumpLimit), the held times
//   past the jump are moved back by its stream's jump, so that they go on where the stream was,
//   and the whole run goes on (Mended).
// - a stream's held run lasts SpanLimit of its own time, the run reaches PacketLimit packets or
//   ByteLimit bytes, or the input ends: the jump was a real hole, and the run goes on unchanged
//   for the fill to do its work (Released).
// Either way the held packets leave one at a time through Next, in the order they were read.

#include <deque>
#include <memory>
#include <vector>

#include "Src/FFMediaUtils.h"
#include "Src/FFmpeg.h"

class TTimeJumpHold {
 public:
  static constexpr int64_t JumpLimit = 1 * AV_TIME_BASE;   // beyond timestamp noise
  static constexpr int64_t SpanLimit = 8 * AV_TIME_BASE;   // a long cluster and more
  static constexpr size_t PacketLimit = 4096;
  static constexpr size_t ByteLimit = size_t{16} << 20;

  TTimeJumpHold() = default;
  TTimeJumpHold(TTimeJumpHold&&) = default;
  TTimeJumpHold& operator=(TTimeJumpHold&&) = default;
  TTimeJumpHold(const TTimeJumpHold&) = delete;
  TTimeJumpHold& operator=(const TTimeJumpHold&) = delete;

  // What Take did with a packet: handed it back to go on now (Passed), kept it (Held), or kept
  // it and ended the run, which now leaves through Next, mended or unchanged.
  enum class TTaken { Passed, Held, Mended, Released };
  // APacket: read from the input, of its stream AStream. Held packets are moved out of it. Only
  // sound and pictures are judged: subtitles and data come when they have something to say.
  TTaken Take(AVPacket* APacket, const AVStream& AStream);
  // The next packet of an ended run, moved into AInto; false when none is waiting.
  bool Next(AVPacket* AInto);
  // The input ended: what is held goes on unchanged. False when nothing was held.
  bool LetGo();
  // The jump (microseconds) of the stream that came back in the last mended run.
  [[nodiscard]] int64_t LastJump() const { return last_jump; }

 private:
  struct TPacketFree {
    void operator()(AVPacket* APacket) const;
  };
  // A stream's reckoning, microseconds of its own time: its last packet's time, where the next
  // one is due and the step between them; in a run, where it jumped and by how much, and its
  // first time there.
  struct TStream {
    AVRational TimeBase{1, AV_TIME_BASE};
    int64_t Last = NoTimestamp, Due = NoTimestamp, Step = 0;
    int64_t JumpedTo = NoTimestamp, Jump = 0, RunFirst = NoTimestamp;
  };
  TStream& StreamOf(const AVPacket& APacket, AVRational ATimeBase);
  static int64_t TimeOf(const AVPacket& APacket, AVRational ATimeBase);
  static void Follow(TStream& AStream, int64_t ATime, int64_t ADuration);
  // A packet read in a run at ATime: whether it ends the run, and how.
  TTaken Judge(TStream& AStream, int64_t ATime, int64_t ADuration);
  void Hold(AVPacket* APacket);
  void Mend(const TStream& ABack);

  std::vector<TStream> streams;  // by the input's stream index
  std::deque<std::unique_ptr<AVPacket, TPacketFree>> held;
  bool holding = false;  // a run is being read; otherwise `held` only has packets waiting to go
  size_t bytes = 0;
  int64_t last_jump = 0;
};
