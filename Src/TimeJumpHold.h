#pragma once
// A bounded look-ahead over one input's packets for a container that declares no timestamp
// jumps. The packets' own times are the truth, judged by each stream's course; what the header
// claims (a length, bit rates) only widens the bound a damaged tail is measured against.
//
// A sound or picture packet whose decoding time lies more than JumpLimit off where its stream
// was going (forward or back) starts a run: it is held, with every packet read after it, until
// the run tells what the jump was. In the run each stream keeps its course (where it would be had
// its times not jumped) and the jump of its latest times from it; a stream may jump again by
// another amount (two damaged clusters in a row), each part with its own jump.
// - a stream that jumped comes back onto its course: the jumped times were damaged (a Matroska
//   cluster's time, say). Each held time whose jump is one of that stream's jumps (within
//   JumpLimit) is moved back by its own jump, so it goes on where its stream was; another
//   stream's jump of its own (a sparse stream's pause) stays (Mended).
// - a stream's course runs SpanLimit on in the run, the run reaches PacketLimit packets or
//   ByteLimit bytes, or the input ends (LetGo) without a stream coming back:
//   - every stream that read in the run had gone back: the input's clock started again (two
//     recordings joined). From then on the input's times go on where they were: the back part
//     and every later packet are moved on by the jump back (Restarted).
//   - times that land far past both what the input's streams continuously reach and the end its
//     header states: a damaged tail that never comes back, moved back as damaged (Mended).
//   - otherwise the jump was a real hole, and the run goes on unchanged for the fill to do its
//     work (Released).
// Either way the held packets leave one at a time through Next, in the order they were read.
//
// Every packet that leaves also has its presentation time judged against its decoding time: a
// picture is shown at most a few reordered pictures after it is decoded, never before it, so a
// presentation time far off is damaged and dropped (the decoder's reckoning stands in for it).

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
  // How many pictures a coding may reorder (H.264 allows 16): a presentation time further than
  // that after its decoding time (and at least JumpLimit) is damaged.
  static constexpr int ReorderLimit = 16;

  TTimeJumpHold() = default;
  TTimeJumpHold(TTimeJumpHold&&) = default;
  TTimeJumpHold& operator=(TTimeJumpHold&&) = default;
  TTimeJumpHold(const TTimeJumpHold&) = delete;
  TTimeJumpHold& operator=(const TTimeJumpHold&) = delete;

  // The end (microseconds of the input's time) its header claims its times reach, or
  // UnboundedEnd for an input that may run on (a pipe, a live source): a run that never comes
  // back is a real hole there whatever its length.
  static constexpr int64_t UnboundedEnd = INT64_MAX;
  void SetStatedEnd(int64_t AEnd) { stated_end = AEnd; }

  // What Take did with a packet: handed it back to go on now (Passed), kept it (Held), or kept
  // it and ended the run, which now leaves through Next: mended, restarted or unchanged.
  enum class TTaken { Passed, Held, Mended, Restarted, Released };
  // APacket: read from the input, of its stream AStream. Held packets are moved out of it. Only
  // sound and pictures are judged: subtitles and data come when they have something to say.
  TTaken Take(AVPacket* APacket, const AVStream& AStream);
  // The next packet of an ended run, moved into AInto; false when none is waiting.
  bool Next(AVPacket* AInto);
  // The input ended: the run held so far is judged as it stands (a damaged tail is mended, a real
  // hole goes on unchanged). Passed when nothing was held.
  TTaken LetGo();
  // The jump (microseconds) of the stream that ended the last mended or restarted run.
  [[nodiscard]] int64_t LastJump() const { return last_jump; }
  // How many presentation times were dropped as damaged.
  [[nodiscard]] int64_t DamagedPresentations() const { return damaged_presentations; }

 private:
  struct TPacketFree {
    void operator()(AVPacket* APacket) const;
  };
  // A stream's reckoning, microseconds of the input's time (restarts taken out): its last
  // packet's time, where the next one is due and the step between them. In a run: its course and
  // how far its latest times lie from it (0: on its course), the jumps it made there, and how far
  // its course has run since it first read in the run.
  struct TStream {
    AVRational TimeBase{1, AV_TIME_BASE};
    bool Judged = false;
    int64_t Last = NoTimestamp, Due = NoTimestamp, Step = 0;
    bool InRun = false;
    int64_t Course = NoTimestamp, CourseFirst = NoTimestamp, Jump = 0;
    std::vector<int64_t> Jumps;
  };
  // A held packet and the jump of its stream's part it was read in (0 on its course).
  struct THeld {
    std::unique_ptr<AVPacket, TPacketFree> Packet;
    int64_t Jump = 0;
  };
  TStream& StreamOf(const AVPacket& APacket, const AVStream& AStream);
  static int64_t Microseconds(int64_t ATime, AVRational ATimeBase);
  static int64_t InStream(int64_t AMicroseconds, AVRational ATimeBase);
  void Shift(AVPacket& APacket, int64_t AMicroseconds, bool ADecoding, bool APresentation) const;
  static void Follow(TStream& AStream, int64_t ATime, int64_t ADuration);
  void BeginRun();
  void EndRun();
  // A judged packet read in a run at ATime: whether it ends the run, and how.
  TTaken Judge(TStream& AStream, int64_t ATime, int64_t ADuration);
  // The run ended by its bounds or the input's end: a damaged tail, a restart or a real hole.
  TTaken Decide();
  [[nodiscard]] bool EveryStreamWentBack() const;
  [[nodiscard]] int64_t Reach() const;
  void Hold(AVPacket* APacket, int64_t AJump);
  void Mend(const std::vector<int64_t>& AJumps);
  void Restart();
  // Drops a presentation time that lies far from the packet's decoding time.
  void JudgePresentation(AVPacket& APacket);

  std::vector<TStream> streams;  // by the input's stream index
  std::deque<THeld> held;
  bool holding = false;  // a run is being read; otherwise `held` only has packets waiting to go
  size_t bytes = 0;
  int64_t offset = 0;  // microseconds added to every time: the restarts taken out
  int64_t stated_end = UnboundedEnd;
  int64_t first_time = NoTimestamp;  // the first time judged: where the input's course began
  int64_t last_jump = 0;
  int64_t damaged_presentations = 0;
};
