#pragma once
// The run-time state of one job's transcode: one record per input file, per input stream and per
// output stream, and the steps that use them. Private to the engine's source files; the records
// live only while TCustomFFmpeg::Transcode runs.
//
// Source files: FFmpegTranscode.cpp (stream tables, source choice, mapping description, order of
// the run), FFmpegTranscodeSetup.cpp (copy or encode, codecs, two-pass files, headers, teardown),
// FFmpegPacketLoop.cpp (the packet loop, a class of its own), FFmpegMainLoop.cpp (decoding,
// dispatch, writing), FFmpegAudio.cpp, FFmpegVideo.cpp, FFmpegFills.cpp (the fills of a hole in
// the input's times, kept together), FFmpegReport.cpp (statistics and progress).

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libswresample/swresample.h>
}

#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"
#include "Src/FFmpegPacketLoop.h"
#include "Src/PictureBacklog.h"
#include "Src/ProgressReckoning.h"

// The index of a media kind in TEngineOptions::Fmax_frames: video 0, audio 1, data 2, subtitle 3.
inline int MaxFramesIndex(AVMediaType AType) {
  switch (AType) {
    case AVMEDIA_TYPE_VIDEO: return 0;
    case AVMEDIA_TYPE_AUDIO: return 1;
    case AVMEDIA_TYPE_SUBTITLE: return 3;
    default: return 2;
  }
}

class TLineBuffer;  // a progress report's text (FFmpegReport.cpp)

// One input file of the run.
struct TAVInputFile {
  int eof_reached = 0;
  int ist_index = 0;   // index of its first stream in the input stream table
  int nb_streams = 0;  // streams at set-up; later ones are ignored
  int64_t last_ts = NoTimestamp;  // microseconds: the corrected dts of the last packet read
};

// One stream of an input file.
struct TAVInputStream {
  TAVInputStream() = default;
  TAVInputStream(const TAVInputStream&) = delete;
  TAVInputStream& operator=(const TAVInputStream&) = delete;
  ~TAVInputStream();

  int file_index = 0;
  int index = 0;
  AVStream* st = nullptr;
  bool discard = true;            // no output takes it (yet)
  bool decoding_needed = false;
  int64_t start = 0;              // wall clock at set-up (real-time pacing)
  int64_t next_pts = NoTimestamp; // microseconds
  int64_t pts = 0;                // microseconds, of the data in hand
  bool is_start = true;
  bool is_past_recording_time = false;
  bool decoder_flushed = false;
  bool showed_multi_packet_warning = false;
  AVCodecContext* dec = nullptr;  // owned; opened when decoding_needed
  bool dec_open = false;
  AVFrame* frame = nullptr;       // owned; the decoded picture or samples in hand
  int quality = 0;                // quality of the last decoded picture
  TPictureBacklog backlog;        // pictures: what may still come out of the decoder
};

// One stream of an output file.
struct TAVOutputStream {
  TAVOutputStream() = default;
  TAVOutputStream(const TAVOutputStream&) = delete;
  TAVOutputStream& operator=(const TAVOutputStream&) = delete;
  ~TAVOutputStream();

  int file_index = 0;
  int index = 0;
  int source_index = 0;
  TOutputFileSetup* file = nullptr;
  TOutputStreamSetup* setup = nullptr;
  AVStream* st = nullptr;
  AVCodecContext* enc = nullptr;  // owned by setup
  bool encoding_needed = false;
  bool enc_open = false;
  bool first_group = true;        // join mode: only the first group owns the codecs
  int frame_number = 0;
  TAVInputStream* sync_ist = nullptr;
  int64_t sync_opts = 0;          // output position in encoder time-base units
  bool show_fps = true;
  double last_time = 0;           // seconds: end of the last packet written (the stream's position)
  // Seconds of the output: where its last picture or sound of its own (not a fill) ends.
  double real_end = 0;
  int64_t last_dts = NoTimestamp; // stream time base: the last dts written
  // Stream time base: added to the times of every packet written (an AVI picture stream's
  // decoding delay, ShiftToFirstSlot); NoTimestamp until the first packet sets it.
  int64_t time_shift = NoTimestamp;
  // video
  TVideoFilterGraph graph;
  int graph_width = 0, graph_height = 0, graph_format = -1;  // decoder picture the graph takes
  AVRational graph_sample_aspect{0, 1};  // its pixel shape as shown (PictureSampleAspect)
  AVFrame* filtered = nullptr;    // owned
  // The last picture handed to the encoder (owned): a gap in the input's times is filled with it.
  AVFrame* last_picture = nullptr;
  // Copies of the last picture written ahead of the next picture while another stream went on
  // (KeepUpWith): counted with that picture's own copies of the one before it.
  int64_t copies_ahead = 0;
  // How often each of the last three pictures was preceded by copies of the one before it, the
  // latest first: at the end the last picture is repeated as often as these have in the middle.
  std::array<int64_t, 3> last_repeats{};
  bool last_dropped = false;      // the last picture was not written itself (dropped, or only its gap filled)
  int64_t quality = 0;            // quality of the last encoded picture (lambda units)
  int64_t error[3] = {};          // squared error of the last encoded picture per plane (PSNR flag)
  int64_t error_sum[3] = {};      // of the owner: squared errors of all its encoder's pictures
  char last_pict_type = '?';
  // audio
  SwrContext* swr = nullptr;      // owned
  int swr_in_rate = 0, swr_in_format = -1, swr_in_channels = 0;
  std::vector<std::vector<uint8_t>> fifo;  // one byte queue per plane of the encoder's format
  int fifo_samples = 0;
  bool audio_started = false;
  // What is queued so far is only the silence put before a sound that has not come yet
  // (KeepUpWith): the sound's first frame is placed at its own time, not run on.
  bool lead_silence = false;
  AVFrame* audio_frame = nullptr;  // owned; one encoder frame
  std::vector<uint8_t> convert_buf;  // converter output, grown only
  // bitstream filters
  std::vector<AVBSFContext*> bsfs;  // owned; only a stream that owns its codecs has a chain
  // The stream whose codecs and filter chain this one uses: itself, or in join mode the stream of
  // the first group at the same place, so every group's packets go through one chain.
  TAVOutputStream* owner = this;
  TAVOutputStream* last_writer = nullptr;  // of the owner: the group that last fed its chain
  // two-pass
  FILE* logfile = nullptr;
  // counts
  int64_t packets_written = 0;
  bool drained = false;  // its encoder was given the end: nothing more goes in
};

// The steps of one Transcode call, over its tables. It reads the job's options as they were when
// the run started and keeps its own state; of the engine it uses the public interface (files,
// events, run flags, opened-codec lists) and writes only the run's figures.
class TTranscoder {
 public:
  TTranscoder(TCustomFFmpeg& AEngine, const TEngineOptions& AOptions, TRunFigures& AFigures);
  // Failure exit and normal end alike: closes what is still open (taking it off the engine's
  // lists under the codec lock) and frees every record.
  ~TTranscoder();
  TTranscoder(const TTranscoder&) = delete;
  TTranscoder& operator=(const TTranscoder&) = delete;

  // The whole run: Open, the packet loop, Finish.
  void Run();
  // Everything before the packet loop: stream tables, codecs, output files and their headers.
  void Open();
  // After the packet loop: closes the codecs and, unless a stop was asked, fails the job when an
  // output received nothing (ACause: the libraries' first error of the loop).
  void Finish(const std::string& ACause);

  // ---- tables and mapping (FFmpegTranscode.cpp) ----
  void BuildInputStreamTable();
  void BuildOutputStreamTable();
  // Raises when the stream maps given do not name one existing input stream per output stream.
  void CheckStreamMaps(int AOutputStreams) const;
  // The input stream output stream AOst (at ATableIndex) takes, by the maps or chosen; sets its
  // sync stream.
  TAVInputStream* AssignSource(TAVOutputStream& AOst, int ATableIndex);
  TAVInputStream* FindSourceStream(int AFile, int AStream, AVMediaType AType);
  void DumpStreamMapping();

  // ---- set-up and teardown (FFmpegTranscodeSetup.cpp) ----
  void SetupOutputCodecs();
  void CopyStreamParameters(TAVOutputStream& AOst, TAVInputStream& AIst);
  void PrepareEncoding(TAVOutputStream& AOst, TAVInputStream& AIst, int ATableIndex);
  void PrepareAudioEncoding(TAVOutputStream& AOst, TAVInputStream& AIst);
  void PrepareVideoEncoding(TAVOutputStream& AOst, TAVInputStream& AIst);
  void OpenPassLogFile(TAVOutputStream& AOst, int ATableIndex);
  void OpenEncoders();
  void OpenDecoders();
  // Gives a subtitle encoder a copy of its source decoder's style header (when it has one).
  void CopySubtitleHeader(TAVOutputStream& AOst, const TAVInputStream& AIst);
  void InitInputTimestamps();
  // The "map_meta_data" copies, then the first input's file tags to every output no map names
  // (as the command-line tool does by default). Tags already set (the output's own metadata, a
  // map's) stay; each muxer converts the common tag names into its format's own.
  void ApplyMetadataMaps();
  void CopyFirstInputTags();
  void CopyAllChapters();
  void WriteHeaders();
  void OpenBitstreamFilters(TAVOutputStream& AOst);
  void CloseCodecs();
  void DiscardEmptyOutputs();
  // A stop that had to give the outputs up (the worker stood still) leaves them unfinished, with
  // no index a player can use: each output this job created is emptied, and so deleted, unless
  // its trailer was written.
  void DiscardUnfinishedOutputs();
  // Closes AFile and cuts it to nothing, so that the release deletes it.
  void EmptyOutput(TOutputFileSetup& AFile);
  // After a run that was not stopped: an output that received no packet fails the job with a text
  // saying that nothing was written and why (ACause: the libraries' first error of the loop).
  void CheckEveryOutputWritten(const std::string& ACause);
  [[nodiscard]] std::string NothingWrittenReason(const std::string& ACause) const;

  // ---- the packet loop (FFmpegPacketLoop.cpp), driven through these three ----
  using TLoopStep = TPacketLoop::TStep;
  void BeginLoop() { Loop.Begin(); }
  TLoopStep Step() { return Loop.Step(); }
  void EndLoop() { Loop.End(); }

  // ---- decoding, dispatch, writing (FFmpegMainLoop.cpp) ----
  // 0, or -1 when the packet could not be decoded. APacket nullptr drains.
  int OutputPacket(TAVInputStream& AIst, int AIstIndex, const AVPacket* APacket);
  // Decode APacket (nullptr drains) and hand what comes out to the stream's outputs; 0, or -1
  // when the packet could not be decoded.
  int DecodeSubtitle(TAVInputStream& AIst, int AIstIndex, const AVPacket* APacket);
  int DecodePacket(TAVInputStream& AIst, int AIstIndex, const AVPacket* APacket);
  void CopyPacket(TAVOutputStream& AOst, TAVInputStream& AIst, const AVPacket* APacket);
  void DispatchFrame(TAVInputStream& AIst, int AIstIndex, AVFrame* AFrame);
  // Sends AFrame (nullptr: end of stream) and writes every packet the encoder gives back, or
  // stops taking them once the stream has AUntilWritten packets written.
  void EncodeAndWrite(TAVOutputStream& AOst, AVFrame* AFrame, int64_t AUntilWritten = INT64_MAX);
  // Writes APacket through the stream's bitstream filters; nullptr drains the filters at the end.
  void WriteFrame(TAVOutputStream& AOst, AVPacket* APacket);
  void WriteOne(TAVOutputStream& AOst, AVPacket* APacket);

  // ---- audio (FFmpegAudio.cpp) ----
  void DoAudioOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame);
  // Output samples to drop from the start of a converted frame, and of silence to put before it,
  // so that the sound keeps to its timestamps.
  struct TAudioSyncAdjust {
    int Drop = 0;
    int64_t Silence = 0;
  };
  // With "async": the output's position kept from the input's time within the drift threshold.
  TAudioSyncAdjust AudioSyncAdjust(TAVOutputStream& AOst, TAVInputStream& AIst, double ASyncIpts);
  // Without "async": every frame placed at its input time (ASyncIpts, seconds) after what the
  // queue and the converter hold, once that time is a hard step (0.1 s) off the counted position;
  // the samples to drop where the frame overlaps what is queued, or of silence to fill a hole
  // before it.
  TAudioSyncAdjust PlaceAtInputTime(TAVOutputStream& AOst, double ASyncIpts);
  // Queues ASamples (at the encoder's rate) of silence through the stream's converter, in the
  // decoded format it was last given, encoding as it goes, in steps each followed by the other
  // streams (KeepUpWith); false when the converter failed (logged) or a stop ended the fill.
  // AToSound: the stream's own sound follows right after it (its last seconds are never passed
  // over, see PassOverSilence).
  bool QueueSilence(TAVOutputStream& AOst, const TAVInputStream& AIst, int64_t ASamples, bool AToSound);
  // One step of a fill that passes over most of its silence (FillsSparsely): the queue's end moves
  // on to the next whole second of the output, or by ASamples when none comes within them, and a
  // frame of silence is encoded at that second. Returns the samples (at the encoder's rate) the
  // queue's end moved on by; it may be a frame more than ASamples.
  int64_t PassOverSilence(TAVOutputStream& AOst, int64_t ASamples);
  // Sound output AOst, fed by AIst, filled with silence up to ADue seconds of the output (a sound
  // that has not come yet in the encoder's own format, one that has through its converter);
  // false once a stop ended the fill or the converter failed.
  bool FollowWithSilence(TAVOutputStream& AOst, const TAVInputStream& AIst, double ADue);
  // Whether the converter gave ASamples >= 0; a failure raises with the exit-on-error option and
  // is logged otherwise.
  bool Converted(int ASamples);
  void ApplyVolume(AVFrame* AFrame) const;
  void EncodeAudioFifo(TAVOutputStream& AOst, bool AFinal);

  // Between two steps of a fill for a gap in AIst's times (silence for the sound, copies of the
  // last picture for the pictures): the run counts as moving (RunSignals' watchdog), a progress
  // report goes out when one is due, so the row moves on while the output grows, a pause holds
  // the fill at the pause gate (WaitWhilePaused) until Resume or a stop, and a stop (a close, a
  // signal) ends the fill. False once a stop was asked.
  bool FillGoesOn(const TAVInputStream& AIst);
  // After ALeader's output went to its muxer (a packet of its own, or a step of its fill): every
  // other sound and picture output of the same file fed from the same input that lies more than
  // half the muxer's interleaving window behind it gets its fill up to there: silence, copies of
  // its last picture at a constant rate, or (pictures that keep a gap as a gap) only its position
  // moved on. The muxer so always has both streams within its window, and the streams' fills of
  // a hole go on together, neither hours ahead of the other.
  void KeepUpWith(const TAVOutputStream& ALeader);
  // Whether AOst's fill at APosition (seconds of the output) passes over most of what it fills:
  // in an output whose muxer keeps an entry for every packet in memory until its end (the MP4
  // family), once the fill lies more than ten minutes past the stream's last picture or sound of
  // its own. It then writes one picture and one frame of silence a second (SlotsPassedOver,
  // PassOverSilence), the rest a jump in its times that the container states, so an hours-long
  // hole costs the index no more than minutes.
  [[nodiscard]] bool FillsSparsely(const TAVOutputStream& AOst, double APosition) const;
  // How many of the slots from AOst's position up to AEnd its fill passes over before the next
  // copy it writes: none where it fills densely or the position is a whole second's slot.
  [[nodiscard]] int64_t SlotsPassedOver(const TAVOutputStream& AOst, int64_t AEnd) const;

  // ---- video (FFmpegVideo.cpp) ----
  // Where AOst's output shows its frame at fixed shapes only (FixedFrameShape: a disc, a format
  // whose pictures carry no pixel shape), places its pictures in the frame (FitPicture): the
  // frame's pixel shape, and the area the graph scales them to. The pictures' shape is the one an
  // option gave, else that of AIst's pictures, cropped and turned upright (ASidesSwapped).
  // AFrameKept: the output's fixed frame was not turned with its pictures (FrameTurnsWithPicture
  // refused it), so it holds them with bars, shown at the shape its codec gives it by itself.
  void PlaceInFrame(TAVOutputStream& AOst, const TAVInputStream& AIst, bool ASidesSwapped, bool AFrameKept);
  // Rounds AOst's frame to a size its encoder takes (EncoderFrameSize: whole colour samples, whole
  // blocks where the codec needs them), its pixels taking the rounding's share so the frame is
  // shown at the shape it had as given (FitPicture's pixel shape). Before PlaceInFrame.
  void RoundFrameForEncoder(TAVOutputStream& AOst);
  // After AIst's pictures changed size or pixel shape mid-stream (its decoder context holds the
  // new ones): the area of AOst's frame, fixed since its encoder opened, that they fill keeping
  // their own shape, with bars where it differs from the frame's. A shape an option gave holds for
  // every picture: the area stays.
  void PlaceChangedPicture(TAVOutputStream& AOst, const TAVInputStream& AIst);
  // The pixel shape a picture of AWidth x AHeight of AStream is shown at, its decoder having
  // found AOwn in it (a zero term: none): the container's word, else the picture's, while the
  // picture is as the stream announced it (size and pixel shape); its own once it differs (a
  // container states one shape for the stream); 0:1 where none is known.
  [[nodiscard]] static AVRational PictureSampleAspect(const AVStream* AStream, int AWidth, int AHeight,
                                                      AVRational AOwn);
  void PreProcessVideoFrame(TAVInputStream& AIst, AVFrame* AFrame);
  void DoCustomHook(AVFrame* AFrame, int64_t APts);
  void FeedVideo(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame);
  void FlushVideo(TAVOutputStream& AOst, TAVInputStream& AIst);
  // Encodes APicture as often as the output's rate asks: dropped, once, or several times with a
  // gap before it filled by the last picture. APicture nullptr: the end of the stream, where the
  // last picture is repeated as the last few pictures were.
  void DoVideoOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* APicture);
  // How many pictures APicture's turn writes, and how many of them are copies of the last picture
  // (a gap before it); sets the stream's position where the pictures go out at their own times.
  struct TVideoCopies {
    int64_t Total = 1;
    int64_t OfLast = 0;
  };
  TVideoCopies PlanVideoCopies(TAVOutputStream& AOst, const AVFrame* APicture);
  // Whether AOst fills a gap before a picture with copies of the last one (a constant rate),
  // rather than keeping it as a gap (pictures at their own times).
  [[nodiscard]] bool FillsGapsWithCopies(const TAVOutputStream& AOst) const;
  // Hands APicture to AOst's encoder in the next slot of its rate and writes what comes out.
  void EncodePicture(TAVOutputStream& AOst, const TAVInputStream& AIst, AVFrame* APicture);
  // Picture output AOst, fed by AIst, filled up to ADue seconds of the output: copies of its last
  // picture at a constant rate (none before its first picture, whose own copies fill the slots
  // before it), its position moved on where a gap stays a gap. False once a stop ended the fill.
  bool FollowWithCopies(TAVOutputStream& AOst, const TAVInputStream& AIst, double ADue);
  void CountVideoCopies(TAVOutputStream& AOst, const TVideoCopies& ACopies, bool AEnd);
  void DoPostHooks(AVFrame* APicture, AVCodecContext* AEnc, int64_t APts);

  // ---- statistics and report (FFmpegReport.cpp) ----
  void DoVideoStats(TAVOutputStream& AOst, int AFrameSize);
  void PrintReport(int AInputFileIndex, bool AIsLast);
  // What a progress report tells besides its text.
  struct TReportFigures {
    int64_t TotalSize = 0;  // bytes of the first output so far
    double Time = 0;        // seconds converted
    int64_t Expected = -1;  // microseconds the output is expected to last (ExpectedOutputLength); -1 unknown
    int FrameNumber = -1, Fps = -1;
    float Quality = -1.0f;
  };
  void AppendVideoFigures(TLineBuffer& ALine, const TAVOutputStream& AOst, float AQuality, bool AIsLast,
                          TReportFigures& AFigures);
  // The length the output is expected to reach at AConverted microseconds converted: the stated
  // one (FTotalOutputDuration) until the inputs' bytes converted say it runs longer
  // (ExpectedOutputLength); always the stated one under a recording time.
  [[nodiscard]] int64_t ExpectedLength(int64_t AConverted);
  // Hands the report to the progress event, or to the log.
  void DeliverReport(TLineBuffer& ALine, int AInputFileIndex, const TReportFigures& AFigures, bool AIsLast);
  void DoSubtitleOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVSubtitle* ASubtitle, int64_t APts);

  void Log(TLogLevel ALevel, const std::string& AText);
  void BuildVideoGraph(TAVOutputStream& AOst, TAVInputStream& AIst);

  TCustomFFmpeg& E;
  const TEngineOptions& O;
  TRunFigures& Figures;
  TRunResources R;
  std::vector<int64_t> ts_offset;  // per input: the options' offsets, moved at discontinuities and joins
  bool using_vhook = false;        // the frame hooks run (until one fails)
  std::vector<TAVInputFile> files;
  std::vector<std::unique_ptr<TAVInputStream>> ist_table;
  std::vector<std::unique_ptr<TAVOutputStream>> ost_table;
  int group_size = 0;       // streams of output file 0 (one group per input in join mode)
  int64_t report_time = 0;  // wall clock of the last report
  int64_t timer_start = 0;  // wall clock at the start of the packet loop
  double reported_time = 0; // seconds: the converted time of the last report
  TInputBytesConverted input_bytes;  // the inputs' packets handed on, for the reports' expected length
  TInputHoles input_holes;           // the holes in their times, likewise
  double reported_part = 0;          // the part done the last report gave (converted over expected)
  bool headers_written = false;
  int64_t packets_read = 0;    // packets of the streams the outputs take
  bool outputs_finished = false;  // every trailer written and every output closed
  int64_t frames_decoded = 0;  // pictures and sounds decoded, packets copied
  bool reached_start = false;  // one of them at or after the output's start
  AVPacket* enc_pkt = nullptr;  // owned; reused by the encoders
  int threads = 1;           // codec threads of this run (0 = chosen per codec)
  int decoding_threads = 1;  // its decoders' and filters' threads (DecodingThreadCount)
  bool keeping_up = false;       // KeepUpWith is filling the streams behind a leader
  int hook_frame_number = 0;     // pictures through the hooks
  int64_t preview_last_time = 0;  // wall clock of the last post-hook picture
  FILE* vstats_file = nullptr;    // open from the first statistics line to the end of the run
  std::array<int, 52> qp_histogram{};  // first video stream's pictures per quantiser
  std::vector<uint8_t> subtitle_buf;   // subtitle encode buffer, made on the first subtitle
  TPacketLoop Loop{*this};  // last: it takes the engine and the options from the members above
};

