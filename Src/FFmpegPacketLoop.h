#pragma once
// The packet loop of one transcode: which input is read next, the read packet's timestamp
// corrections, the hand-over between inputs in join mode, and the end of the loop (drains,
// trailers, outputs closed). It keeps the loop's own state between steps; the stream tables,
// decoding, encoding and writing are the transcoder's (FFmpegTranscode.h), which owns the loop.

#include <vector>

#include "Src/FFmpeg.h"
#include "Src/TimeJumpHold.h"

class TTranscoder;
struct TAVInputStream;

class TPacketLoop {
 public:
  explicit TPacketLoop(TTranscoder& ATranscoder);
  ~TPacketLoop();
  TPacketLoop(const TPacketLoop&) = delete;
  TPacketLoop& operator=(const TPacketLoop&) = delete;

  // What one step did: read and handled a packet (or finished an input), found the chosen input
  // with nothing to give yet, found every input with nothing to give (the loop waits a moment),
  // or ended the loop (the inputs ended, a limit or a stop).
  enum class TStep { Progressed, NoPacket, Stalled, Ended };
  // Begin, Step until it answers Ended, End.
  void Run();
  void Begin();
  TStep Step();
  // Drains the decoders and the bitstream filters, writes the trailers and closes the outputs;
  // raises when an output could not be finished.
  void End();
  // Reports the run's progress when the report interval has passed since the last report; AFile:
  // the input being read.
  void ReportIfDue(int AFile);

 private:
  void ClearNoPacket();
  // Reads the next packet of AFile into read_pkt through its look-ahead (TTimeJumpHold), which
  // judges jumps only where the container declares none, and nothing when times are kept as they
  // are: 0 with a packet to hand on, Held when the look-ahead kept it,
  // otherwise what av_read_frame answered (EAGAIN, the end, an error), given only once the
  // packets held before it have gone on.
  static constexpr int Held = 1;
  int ReadPacket(int AFile, AVFormatContext& AInput);
  // Logs, once per input and kind, what the look-ahead of AFile found (damaged times mended, a
  // clock that started again or came back, times running backwards, a damaged presentation time
  // or duration).
  void TellNews(int AFile);
  // The input the next packet is read from; -1 when the loop has nothing more to read (an output
  // stream took all the frames it may, or every input is at its end or has nothing yet).
  [[nodiscard]] int InputToRead() const;
  [[nodiscard]] int JoinInputToRead() const;
  [[nodiscard]] bool OutputSizeLimitReached() const;
  // Raises the run's failure when reading AInput (input AFile) failed in its bytes: the file
  // system or the connection refused a read (a failing disk, a drive pulled out, a network folder
  // gone). What the demuxer itself finds at the file's end (a cut last packet, invalid data) is
  // the end of the input, and so is a read that a stop broke off.
  void FailOnReadError(int AFile, const AVFormatContext& AInput) const;
  // Input AFile reached its end; true when that ends the loop.
  bool InputEnded(int AFile);
  // Join mode: input AFile ended; its decoders hand their leftovers on (the last input drains the
  // encoders too) and the next group of output streams goes on where this one stopped.
  void JoinSwitch(int AFile);
  // The packet just read from AFile: timestamps corrected and handed to its outputs. False when
  // it could not be decoded (and the option to stop on errors is off).
  bool HandlePacket(int AFile, const AVFormatContext& AInput);
  void ApplyInputTimestampOffset(int AFile, const TAVInputStream& AIst);
  // A container whose timestamps may jump (AVFMT_TS_DISCONT): a packet whose dts jumps beyond the
  // threshold from where its stream was moves the input's offset so that its timestamps go on
  // from there.
  void MendDiscontinuity(int AFile, const TAVInputStream& AIst);
  // A container that declares no jumps: a timestamp more than 30 hours from where its stream (for
  // a stream's first packet, the file; for the file's first, its start) was is damaged and
  // dropped, and the stream's own
  // reckoning stands in for it: a damaged first tag would otherwise start its stream hours after
  // the others. Nearer jumps are judged by the look-ahead (TTimeJumpHold) against the streams'
  // own course.
  void DropImplausibleTimestamps(int AFile, const TAVInputStream& AIst);
  // Microseconds of the file's own time its header states its times reach (the longer of its
  // stated length and what its size lasts at its stated bit rates): the look-ahead measures a
  // damaged tail against this and what the packets reach, whichever is further.
  // TTimeJumpHold::UnboundedEnd when the input states no length (only one the libraries estimate
  // from its bit rates) or has no size (a pipe, a live source, pictures read without a byte
  // stream).
  static int64_t StatedEnd(const AVFormatContext& AInput);
  void DrainDecoders();
  void CloseOutputs(const std::vector<int>& ATrailers);
  // Whether the decoder of input stream AIstIndex is drained into its outputs when the loop ends.
  [[nodiscard]] bool DrainsAtEnd(int AIstIndex) const;
  // At a stop, in place of the drain: each video encoder of the stream that has written nothing
  // yet gives out its first picture.
  void DrainToFirstPicture(int AIstIndex);

  TTranscoder& T;
  TCustomFFmpeg& E;
  const TEngineOptions& O;
  AVPacket* read_pkt = nullptr;  // owned; the packet read
  int current_file = 0;          // join mode: the input being read
  std::vector<bool> no_packet;   // per input: it had nothing to give at its last read
  std::vector<bool> damaged;           // per input stream: the time of its last packet was dropped
  std::vector<TTimeJumpHold> holds;    // per input: packets held after a jump of their times
  std::vector<int> held_end;           // per input: the end read while packets were held, or 0
  std::vector<TTimeJumpHold::TTally> told;  // per input: what of its look-ahead's findings was logged
  int no_packet_count = 0;
};
