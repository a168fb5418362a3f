#pragma once
// A bounded look-ahead over one input's packets that judges their times by the streams' own
// course. The packets' own times are the truth; what the header states (a length) only widens
// the bound a damaged tail is measured against. docs/media-libraries.md has the table of its rules
// with their bounds.
//
// Jumps (containers that declare no timestamp jumps). A sound or picture packet whose decoding
// time lies more than JumpLimit before its stream's last time, or past both where its stream was
// due and where the input's streams have come, starts a run: it is held, with every packet read
// after it, until the run tells what the jump was. In the run each stream keeps its course (where
// it would be had its times not jumped) and the jump of its latest times from it; a stream may jump
// again by another amount (two damaged clusters in a row), each part with its own jump.
// - a stream that jumped comes back onto its course: the jumped times were damaged (a Matroska
//   cluster's time, say). Each held time whose jump is one of that stream's jumps (within
//   JumpLimit) is moved back by its own jump, so it goes on where its stream was; another stream's
//   jump of its own (a sparse stream's pause) stays (Mended). So is a stream whose times lie more
//   than ImplausibleLimit off its course, at once: no stream of such a file moves that far, whether
//   in one step or in steps below it.
// - a stream's course runs SpanLimit on in the run, the run reaches PacketLimit packets or
//   ByteLimit bytes, or the input ends (LetGo) without a stream coming back:
//   - every stream that read in the run had gone back: the input's clock started again (two
//     recordings joined). From then on the input's times go on where they were: the back part and
//     every later packet are moved on by the jump back (Restarted). Should a stream later jump on
//     by that same amount, its clock came back: the times that went back were damage, which the
//     move on has already put where they belong, and the input's times are taken as they are
//     again.
//   - times that land far past both what the input's streams continuously reach and the end its
//     header states: a damaged tail that never comes back, moved back as damaged (Mended).
//   - otherwise the jump was a real hole, and the run goes on unchanged for the fill to do its work
//     (Released).
// Decoding times that go back at two packets of a stream in a row run backwards: such a packet is
// put on its stream's course (its own time says nothing). One step back alone is taken as read.
//
// Presentation times (every container). A picture is never shown more than JumpLimit before it is
// decoded, and at the latest once ReorderLimit more pictures of its stream are decoded. One shown
// within ReorderLimit of its stream's widest step between decoding times goes on at once; one
// shown later is held, with everything read after it, until a later picture's decoding time
// reaches it (kept) or ReorderLimit more pictures passed without (damaged: dropped, and the
// decoder's reckoning stands in).
//
// A stated duration longer than ImplausibleLimit is damaged and dropped. Held packets leave one at
// a time through Next, in the order they were read.

#include <cstdint>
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
  // How many pictures a coding may reorder (H.264 allows 16).
  static constexpr int ReorderLimit = 16;
  // As the command-line tool's default dts_error_threshold: no stream of a file that declares no
  // jumps moves this far, and no packet lasts this long.
  static constexpr int64_t ImplausibleLimit = ImplausibleTime;

  TTimeJumpHold() = default;
  TTimeJumpHold(TTimeJumpHold&&) = default;
  TTimeJumpHold& operator=(TTimeJumpHold&&) = default;
  TTimeJumpHold(const TTimeJumpHold&) = delete;
  TTimeJumpHold& operator=(const TTimeJumpHold&) = delete;

  // AOrigin: where the input's times begin (microseconds; its start time), from which times are
  // judged, so that a file whose times all lie near the 64-bit limit is judged as any other.
  // AStatedEnd: the end (microseconds of the input's time) its header states its times reach, or
  // UnboundedEnd for an input that states no length or may run on (a pipe, a live source): a run
  // that never comes back is a real hole there whatever its length.
  static constexpr int64_t UnboundedEnd = INT64_MAX;
  void SetBounds(int64_t AOrigin, int64_t AStatedEnd) {
    origin = AOrigin;
    stated_end = AStatedEnd == UnboundedEnd ? UnboundedEnd : SaturatedSub(AStatedEnd, AOrigin);
  }

  // What Take did with a packet: handed it back to go on now (Passed), kept it (Held), or kept
  // it and ended a run, whose packets now leave through Next (once no presentation time waits to
  // be judged): mended, restarted or unchanged (Released, also when a presentation time was
  // judged).
  enum class TTaken { Passed, Held, Mended, Restarted, Released };
  // APacket: read from the input, of its stream AStream. Held packets are moved out of it. Only
  // sound and pictures are judged: subtitles and data come when they have something to say.
  // AJumps: false for a container that declares timestamp jumps and mends them itself, whose
  // presentation times and durations are still judged.
  TTaken Take(AVPacket* APacket, const AVStream& AStream, bool AJumps = true);
  // The next packet of an ended run, moved into AInto; false when none is waiting.
  bool Next(AVPacket* AInto);
  // The input ended: what is held is judged as it stands (a damaged tail is mended, a real hole
  // goes on unchanged, a presentation time by its stream's widest step). Passed when nothing was
  // held.
  TTaken LetGo();

  // What the look-ahead found, counted since the input began.
  struct TTally {
    int64_t Mended = 0;          // runs of damaged times moved back
    int64_t Restarted = 0;       // clocks that started again
    int64_t Returned = 0;        // clocks taken for restarted that came back
    int64_t Backward = 0;        // packets whose times ran backwards
    int64_t Presentations = 0;   // presentation times dropped
    int64_t Durations = 0;       // stated durations dropped
  };
  [[nodiscard]] const TTally& Tally() const { return tally; }
  // The jump (microseconds) of the stream that ended the last mended, restarted or returned run.
  [[nodiscard]] int64_t LastJump() const { return last_jump; }

 private:
  struct TPacketFree {
    void operator()(AVPacket* APacket) const;
  };
  static constexpr size_t GapCount = 8;
  // A stream's reckoning, microseconds of the input's time from its origin (restarts taken out):
  // its last packet's time, where the next one is due, its step (the narrowest of its recent
  // steps between decoding times) and the widest step it took. In a run: its course and how far
  // its latest times lie from it (0: on its course), the jumps it made there, and where its course
  // began in the run.
  struct TStream {
    AVRational TimeBase{1, AV_TIME_BASE};
    bool Judged = false;
    int64_t Last = NoTimestamp, Due = NoTimestamp, Step = 0, Widest = 0;
    int64_t Gaps[GapCount] = {};
    size_t Gapped = 0;  // steps seen, of which the last GapCount are kept
    int64_t Read = NoTimestamp;  // the decoding time of its last packet, as read
    bool WentBack = false;       // that time went back from the one before it
    int64_t Pictures = 0;        // packets of it with a decoding time, counted
    bool Reorders = false;       // its pictures are shown in another order than decoded
    bool InRun = false;
    int64_t Course = NoTimestamp, CourseFirst = NoTimestamp, Jump = 0;
    std::vector<int64_t> Jumps;
  };
  // A held packet and the jump of its stream's part it was read in (0 on its course).
  struct THeld {
    std::unique_ptr<AVPacket, TPacketFree> Packet;
    int64_t Jump = 0;
  };
  // A presentation time waiting for its stream's later decoding times: the held packet (an index
  // into `held`, stable while anything waits), its stream, its lead over its decoding time and
  // where it is shown on its stream's course, and the stream's pictures counted when it was read.
  struct TQuestion {
    size_t Index = 0, Stream = 0;
    int64_t Lead = 0, Shown = 0, Asked = 0;
  };

  TStream& StreamOf(const AVPacket& APacket, const AVStream& AStream);
  // The decoding time of APacket in microseconds from the origin; NoTimestamp when it has none or
  // it lies beyond what the reckoning can hold.
  [[nodiscard]] int64_t TimeOf(const AVPacket& APacket, const TStream& AStream) const;
  static int64_t Microseconds(int64_t ATime, AVRational ATimeBase);
  static int64_t InStream(int64_t AMicroseconds, AVRational ATimeBase);
  void Shift(AVPacket& APacket, int64_t AMicroseconds, bool ADecoding, bool APresentation) const;
  // Follows a packet of AStream at ATime; AStep: the step from its last packet is one of its own
  // (not a jump), to be learned.
  static void Follow(TStream& AStream, int64_t ATime, int64_t ADuration, bool AStep);
  [[nodiscard]] bool Holding() const { return running || !questions.empty(); }
  // Whether ATime goes on from where AStream (and the input) was, within the limits.
  [[nodiscard]] bool OnCourse(const TStream& AStream, int64_t ATime) const;
  // How far off its course a time of AStream may lie and still be on it.
  [[nodiscard]] static int64_t Tolerance(const TStream& AStream);
  // The furthest decoding time any stream of the input has gone.
  [[nodiscard]] int64_t InputReached() const;
  // Follows the decoding times as read; the second of two in a row that go back puts the packet
  // on its stream's course (in a run too: its time says nothing). Answers its time.
  int64_t KeepForward(AVPacket& APacket, TStream& AStream, int64_t ATime, int64_t ADuration);
  // A jump on by the amount of a restart still open: the clock came back. Answers true when it
  // did, with the packet moved back by it.
  bool ComesBack(AVPacket& APacket, TStream& AStream, int64_t& ATime);
  void DropDuration(AVPacket& APacket, const TStream& AStream);
  void BeginRun();
  void EndRun();
  // A judged packet read in a run at ATime: whether it ends the run, and how.
  TTaken Judge(TStream& AStream, int64_t ATime, int64_t ADuration);
  // The run ended by its bounds or the input's end: a damaged tail, a restart or a real hole.
  TTaken Decide();
  [[nodiscard]] bool EveryStreamWentBack() const;
  [[nodiscard]] int64_t Reach() const;
  void Hold(AVPacket* APacket, int64_t AJump);
  // AFarOff: the run's times lay implausibly far off; a stream without a step has its times
  // dropped instead.
  void Mend(const std::vector<int64_t>& AJumps, bool AFarOff);
  void Restart();
  // The presentation time of APacket, of AStream at ATime in its part of jump AJump: dropped when
  // it lies before its decoding time; true when it waits for later decoding times (AQuestion
  // filled but for where it is held).
  bool Ask(AVPacket& APacket, const TStream& AStream, int64_t ATime, int64_t AJump, TQuestion& AQuestion);
  [[nodiscard]] int64_t LeadBound(const TStream& AStream) const;
  // A packet of stream AStream at course time ACourse was read: the questions of that stream it
  // answers are closed.
  void Answer(size_t AStream, int64_t ACourse);
  // Closes every question as its stream's widest step judges it (the hold's bounds, the end).
  void AnswerAll();
  void DropPresentation(AVPacket& APacket);

  std::vector<TStream> streams;  // by the input's stream index
  std::deque<THeld> held;
  std::vector<TQuestion> questions;
  bool running = false;  // a run of jumps is being read
  size_t bytes = 0;
  int64_t offset = 0;  // microseconds added to every time: the restarts taken out
  std::vector<int64_t> restarts;  // the restarts whose clock may still come back
  int64_t stated_end = UnboundedEnd;
  int64_t origin = 0;
  int64_t first_time = NoTimestamp;  // the first time judged: where the input's course began
  int64_t last_jump = 0;
  TTally tally;
};
