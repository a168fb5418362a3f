#pragma once
// The conversion engine: one TCustomFFmpeg is one conversion job. A job is set up by option names
// and values (ParseOption and the direct Opt* entry points) interleaved with the opening of its
// input files (OptInputFile) and output files (OptOutputFile); it then runs once, in the caller's
// thread or on a worker thread of its own (StartConvert), until the input ends or a stop is asked.
//
// State: the engine owns its option fields (TEngineOptions, written only by its own handlers and
// entry points), its inputs (TEngineInputs), its outputs (TEngineOutputs), the private options
// kept for the next stream or output (TPrivateOptions) and the outcome of its run (TRunFailure);
// it hands the options as a const whole to the input and output steps and to the run
// (TTranscoder), which keeps the run's figures (TRunFigures) in the engine.
//
// Threads: the set-up runs on one thread (the one that prepares the task) and the option fields
// carry no lock. While a worker runs, the only calls other threads make are Stop, Cancel, Pause,
// Resume and SetPostHooks; they are safe at any moment of the worker's life. Pause is a gate the
// worker passes between packets and between the steps of a fill of a gap in the input's times
// (WaitWhilePaused): the worker is never suspended where it stands, so it cannot be frozen while
// it holds the codec lock or the logger's lock.
//
// The media libraries are those bound by FFLoader (ConverterLibraries); the engine's set-up calls
// need them loaded.
//
// Failures: the engine has one error channel. Every set-up step and every step of the run that
// fails raises FFmpegException (option values also EConvertError, preset files EFOpenError) whose
// message is the text a user reads, the cause the libraries or the system gave included; the
// engine keeps no error text of its own. Its owner turns a raised set-up failure into its own
// message once (the converter component: LastErrMsg, and NoteSetupFailure for the task's
// termination record); a failure of the run becomes FatalMessage, reported through OnTerminate.
//
// Source files of this unit: FFmpeg.cpp (object, run control, resources), FFmpegOptions.cpp (the
// option table and value handlers), FFmpegInputs.cpp and FFmpegOutputs.cpp (the entry points of
// the inputs and outputs; their steps are EngineInputs.h and EngineOutputs.h), FFmpegPresets.cpp,
// FFmpegTargets.cpp, FFmpegFilters.cpp (video filter graph); the run itself in
// FFmpegTranscode.cpp, FFmpegTranscodeSetup.cpp, FFmpegMainLoop.cpp, FFmpegPacketLoop.cpp (the
// packet loop, FFmpegPacketLoop.h), FFmpegAudio.cpp, FFmpegVideo.cpp and FFmpegReport.cpp
// (FFmpegTranscode.h). Byte streams as inputs and outputs: StreamRegistry.h.

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <array>
#include <cstdio>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Src/CodecLookup.h"
#include "Src/CoreDivision.h"
#include "Src/EngineInputs.h"
#include "Src/EngineOptions.h"
#include "Src/EngineOutputs.h"
#include "Src/FFMediaUtils.h"
#include "Src/FFmpegException.h"
#include "Src/FFmpegLoader.h"
#include "Src/FileIdentity.h"
#include "Src/FrameHook.h"
#include "Src/OutputFileSetup.h"
#include "Src/Previewer.h"
#include "Src/PrivateOptions.h"
#include "Src/RunFailure.h"
#include "Src/RunFigures.h"
#include "Src/RunSignals.h"
#include "Src/StreamRegistry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Set.h"
#include "platform/core/SyncObjs.h"
#include "platform/core/Thread.h"

// What is done with each encoded picture while converting.
enum class TPostHook { phPreview, phBitmap, phHBITMAP };
using TPostHooks = TSet<TPostHook>;

// The engine's events; Sender is always the engine.
using TCustomHookEvent = std::function<void(TObject* Sender, TBitmap* ABitmap, int AFrameNumber, int64_t APTS,
                                            bool& AUpdate, bool& AStopHook)>;
using TPreviewBitmapEvent =
    std::function<void(TObject* Sender, TBitmap* ABitmap, int AFrameNumber, int64_t APTS)>;
using TProgressEvent =
    std::function<void(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, float AQuality, float ABitRate,
                       int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration)>;

// One built-in preset.
struct TOptionsPreset {
  const char* Name;
  const char* Value;
};

// The built-in presets, in table order.
[[nodiscard]] const std::vector<TOptionsPreset>& BuiltinPresets();
// The value of the first built-in preset named AName (letter case ignored); empty when none.
[[nodiscard]] std::string FindBuiltinPreset(const std::string& AName);

// One option of the current libraries that replaces an option key of older presets.
struct TTranslatedOption {
  enum class TTarget { Generic, Private } Target;
  std::string Name;
  std::string Value;
};
// Translates a key/value of older encoder presets into the options that replace it today.
// False when AKey is not such a key (it is then a current option name). A key or flag without a
// successor gives no entry and its name in ASkipped.
bool TranslateLegacyPresetOption(const std::string& AKey, const std::string& AValue,
                                 std::vector<TTranslatedOption>& AResult, std::vector<std::string>& ASkipped);

// The video filter graph of one encoded video output: "src" (buffer) → crop → scale → user
// filters → "out" (buffersink offering the encoder's pixel format).
struct TVideoFilterGraph {
  TVideoFilterGraph() = default;
  TVideoFilterGraph(const TVideoFilterGraph&) = delete;
  TVideoFilterGraph& operator=(const TVideoFilterGraph&) = delete;
  ~TVideoFilterGraph();
  void Reset();

  AVFilterGraph* graph = nullptr;
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  // The filters that put the input's pictures upright (UprightFilters), set before the graph is
  // built; Reset keeps them.
  std::string upright;
  // The area of the encoder's frame the picture is scaled to, centred on black (a frame shown at
  // a fixed shape, FitPicture); 0 x 0 is the whole frame. Set before the graph is built; Reset
  // keeps it.
  int area_width = 0, area_height = 0;
};

// The filters that turn the pictures of a stream tagged with a display matrix (a phone's
// portrait video, a mirrored camera) upright, as the command-line tool's autorotation does:
// "transpose=clock" for a quarter turn, "hflip,vflip" for a half turn, "transpose=cclock" for
// three quarters, with the mirrored variants; empty for an upright or untagged stream.
// ASidesSwapped tells whether the upright picture's width is the stored height.
[[nodiscard]] std::string UprightFilters(const AVStream* AStream, bool& ASidesSwapped);
// Whether the filters AUpright (UprightFilters) turn the picture a quarter, its width becoming its
// height.
[[nodiscard]] inline bool UprightSwapsSides(const std::string& AUpright) { return AUpright.starts_with("transpose"); }

// The processor cores this process may run on (its affinity mask; at least 1).
[[nodiscard]] int ProcessorCores();
// The thread count a job's codecs and filters are opened with. AExplicit is the job's "threads"
// option (>= 0; 0 = the libraries choose), which always wins; -1 = not given. Then AShare is the
// number of cores the batch left the job: a share of the whole machine (ACores or more) lets the
// libraries choose per codec (0), as the command-line tool does at its defaults; a smaller share
// is that many threads (frame and slice threads as each codec allows), at least one.
[[nodiscard]] int CodecThreadCount(int AExplicit, int AShare, int ACores);

// The state of the engine a run works with, besides its options and the engine's public interface.
struct TRunResources {
  TFrameHookChain& FrameHooks;        // the "vhook" frame hooks
  TRGBConvertContext& HookPictures;   // picture converter of the hooks
  TRGBConvertContext& PostPictures;   // picture converter of the post hooks
  // Bumped at every packet read and written: a stop gives the outputs up only when it stands still.
  std::atomic<uint64_t>& Progress;
  const std::atomic<bool>& OutputsAbandoned;  // a stop found the worker stuck and gave them up
};

class TCustomFFmpeg : public TObject {
 public:
  // AMaxFiles: the number of input files and of output files the job can take (1 to 512);
  // anything else raises EAssertionFailed.
  explicit TCustomFFmpeg(int AMaxFiles);
  // Stops a running worker and waits for it, then releases everything.
  ~TCustomFFmpeg() override;

  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // ---- run control (FFmpeg.cpp) ----

  // Starts the run. With AUseThread the worker is created suspended and answered (the caller
  // starts it with ResumeWorker; the engine owns it and joins it); otherwise the run happens in the
  // caller's thread and the answer is nullptr. nullptr without starting when the job ran or is
  // running already, or when it has no output or no input (the job then terminates as failed).
  TThread* StartConvert(bool AUseThread, TThreadPriority APriority = TThreadPriority::tpNormal);
  // Starts the worker StartConvert made; true when it runs (or ran). When the system gives no
  // thread, the run ends here without one, as failed (FatalMessage: WorkerStartFailureText, ": "
  // and the system's reason), OnTerminate is called on this thread, and nothing (Stop, the
  // destructor) waits for a worker; false then, and when there is no worker.
  bool ResumeWorker();
  // Asks a running conversion to stop; with AWaitFor waits for its worker and joins it (on the
  // GUI thread the wait serves the calls other threads make into it, never posted messages,
  // timers or input). The run finishes its outputs (trailers written) so that what was converted
  // plays. A read blocked in the system is woken; outputs are given up only when the worker makes
  // no progress for a while (a write to a stalled pipe). Any thread may call it, a handler of the
  // run included: on the worker itself it never waits, and on another engine's worker it does not
  // wait for a worker that is itself waiting in a Stop(true) (their handlers would wait for each
  // other); such a worker ends as soon as its handler returns and is joined later.
  void Stop(bool AWaitFor);
  // Called on this engine's own worker (a handler of its run whose owner is going away): the
  // events are let go at once, the run is stopped, and the worker frees the engine when the run
  // has ended, in place of the owner. Only for an engine created with new.
  void FreeWhenRunEnds();
  // True on the engine's worker thread while it runs.
  [[nodiscard]] bool OnOwnWorker() const;
  // True on the worker thread of any engine.
  [[nodiscard]] static bool OnAnyWorker() { return TRunSignals::OfCallingWorker() != nullptr; }
  // Stops a running conversion, or notifies the termination of a task that never started (on a
  // short-lived thread; with AWaitFor waits until OnTerminate has been called).
  void Cancel(bool AWaitFor);
  // After Cancel(false): waits until the worker has ended and been joined and the termination
  // notice of a never-started task has been delivered (the wait serves calls as Stop(true) does).
  // Lets many tasks be told first and waited for afterwards.
  void WaitForCancel();
  // Closes / opens the gate the worker passes between packets and between the steps of a fill.
  // Nothing without a worker.
  void Pause();
  void Resume();
  [[nodiscard]] bool Paused() const { return FPaused.load(); }
  // The processor cores the owner gives this job's codecs (0 = the whole machine, the default).
  // Any thread; read once, when the run opens its codecs: a later change affects the next run.
  void SetCoreShare(int ACores) { FCoreShare.store(ACores); }
  [[nodiscard]] int CoreShare() const { return FCoreShare.load(); }
  // The thread count the run opened its codecs and filters with (see CodecThreadCount); -1
  // until the run has taken it. Any thread.
  [[nodiscard]] int CodecThreads() const { return FCodecThreads.load(); }
  // The thread count the run opened its decoders and filters with: CodecThreads, or one beside a
  // costly encoder (DecodingThreadCount); -1 until the run has taken it. Any thread.
  [[nodiscard]] int DecodingThreads() const { return FDecodingThreads.load(); }
  // On the worker, as the run starts: fixes the thread counts of this run from the "threads"
  // option, the share of cores and the set-up; answers the codec threads.
  int TakeCodecThreads();
  // The streams the set-up writes, as far as their cost goes (a size the run will take from the
  // input counts as the input's). Read it before the run starts or as it starts: the run changes
  // the set-up.
  [[nodiscard]] std::vector<TStreamWork> PlannedStreamWork() const;
  // The media time the run has converted so far, in microseconds, as its last progress report
  // gave it (0 before the first one); with FTotalOutputDuration, the part of the run done. Set on
  // the worker, read on any thread.
  [[nodiscard]] int64_t ConvertedTime() const { return FConvertedTime.load(); }
  void NoteConvertedTime(int64_t ATime) { FConvertedTime.store(ATime); }
  // Makes a used or new engine ready for a new set-up (needs the converter libraries loaded).
  void Reset();
  // Keeps the text of a failed set-up step (the first one since Reset): a job that then cannot
  // start for want of an output or input reports that cause instead of only the missing file.
  void NoteSetupFailure(const std::string& AText, TFailureCause ACause = {});
  // Makes the next StartConvert fail with AText before it opens anything, as a job without output
  // fails (a conflict with another task found when the batch starts). The first refusal counts.
  void RefuseStart(const std::string& AText, TFailureCause ACause = {});
  // Releases every file, buffer, filter graph and hook the job opened; deletes the empty local
  // output files this job created. Needs the converter libraries loaded (nothing otherwise).
  void FreeResources();
  void InitDefaults();

  // ---- option set (FFmpegOptions.cpp) ----

  // Runs the handler of one option; handler failures raise (FFmpegException, EConvertError). A
  // name that is no option of the engine, the libraries' generic set, an encoder or a muxer raises
  // "Unrecognized option \"<name>\""; a value the option refuses raises "Invalid value \"<value>\"
  // for option \"<name>\"" (an empty value for a generic option changes nothing).
  void ParseOption(const std::string& AName, const std::string& AValue);
  // Hands a generic (or encoder-/muxer-private) option to the option set; false when rejected.
  bool OptDefault(const std::string& AName, const std::string& AValue);
  bool SetIntOption(const std::string& AName, int AValue);
  void OptFormat(const std::string& AFormat);
  void OptVerbose(int AValue) { FJobOptions.Fverbose = AValue; }
  void OptFrameRate(const std::string& AValue);
  void OptFrameSize(const std::string& AValue);
  void OptFrameAspectRatio(const std::string& AValue);
  void OptFrameCropTop(int AValue);
  void OptFrameCropBottom(int AValue);
  void OptFrameCropLeft(int AValue);
  void OptFrameCropRight(int AValue);
  void OptPixelFormat(const std::string& AValue);
  void OptAudioSampleFormat(const std::string& AValue);
  bool OptBitrate(const std::string& AName, const std::string& AValue);
  void OptAudioRate(int AValue);
  void OptAudioChannels(int AValue);
  void OptQScale(double AValue);
  void OptRcOverride(const std::string& AValue);
  void OptIntraMatrix(const std::string& AValue);
  void OptInterMatrix(const std::string& AValue);
  void OptVideoStandard(const std::string& AValue);
  void OptVideoCodec(const std::string& AValue);
  void OptAudioCodec(const std::string& AValue);
  void OptSubtitleCodec(const std::string& AValue);
  void OptVideoTag(const std::string& AValue);
  void OptAudioTag(const std::string& AValue);
  void OptSubtitleTag(const std::string& AValue);
  void OptVideoFilters(const std::string& AValue);
  // AValue is "name" or "name=option=value:option=value" (a ':' or '\\' inside a value is
  // escaped with '\\'); the options are checked against the filter here. Appends to the chain of
  // AName's kind ("vbsf", "absf", "sbsf").
  void OptBitstreamFilter(const std::string& AName, const std::string& AValue);
  void OptRecordingTime(const std::string& AValue);
  void OptStartTime(const std::string& AValue);
  void OptInputTSOffset(const std::string& AValue);
  void OptRecTimestamp(const std::string& AValue);
  void OptInputTSScale(const std::string& AValue);
  void OptMap(const std::string& AValue);
  void OptMapMetaData(const std::string& AValue);
  void OptMetadata(const std::string& AValue);
  void OptStreamId(const std::string& AName, const std::string& AValue);
  void OptPass(int AValue);
  void OptVStats();
  void OptVStatsFile(const std::string& AValue);
  void OptVideoHook(const std::string& AValue);
  void AddMetadata(const std::string& AKey, const std::string& AValue);
  void SetRecordingTime(int64_t ATime);
  void SetStartTime(int64_t ATime);
  void SetProgramID(int AValue);
  void SetAudioVolume(int AValue);
  void SetAudioSyncMethod(int AValue) { FJobOptions.Faudio_sync_method = AValue; }
  void SetVideoSyncMethod(int AValue) { FJobOptions.Fvideo_sync_method = AValue; }
  // No stream of AKind (video, audio, subtitle) on the next output ("vn", "an", "sn").
  void SetStreamDisabled(AVMediaType AKind, bool ADisabled);
  // The "language" tag of the next stream of AKind ("vlang", "alang", "slang").
  void SetStreamLanguage(AVMediaType AKind, const std::string& ALanguage);
  void SetInputSync(bool AValue) { FJobOptions.Finput_sync = AValue; }
  // Timestamps are copied from the inputs as they are ("copyts").
  void SetCopyTimestamps() { FJobOptions.Fcopy_ts = true; }
  // The next output's creation time, in seconds since 1970 (UTC); 0 for none.
  void SetRecordingTimestamp(int64_t ASeconds) { FJobOptions.Frecording_timestamp = ASeconds; }
  void SetMuxMaxDelay(float AValue);
  void SetMuxPreload(float AValue);
  // Changes the post-hook set under the unit's post-hook lock (the worker reads it per picture).
  void SetPostHooks(TPostHooks AHooks);
  [[nodiscard]] TPostHooks PostHooks() const;

  // ---- what the run uses of the engine (on the worker) ----

  // The gate of Pause/Resume: the worker calls it between packets and between the steps of a
  // fill; it returns at once unless the job is paused, and when a stop is asked.
  void WaitWhilePaused();
  // The engine's own state the run works with.
  [[nodiscard]] TRunResources RunResources();
  // Shows ABitmap, whose pixels are APixelShape times as wide as high, in the preview window (made
  // on the first picture) under the post-hook lock, unless the preview was switched off meanwhile;
  // a window that cannot show it switches it off.
  void PreviewPicture(TBitmap* ABitmap, int AFrameNumber, int64_t APts, double APixelShape);
  // Removes a failed (or closed) post hook from the set, under the post-hook lock.
  void SwitchPostHookOff(TPostHook AHook);

  // ---- inputs, outputs, presets, targets ----

  // Opens one input and answers the number of inputs the job then holds (1 or more). Raises
  // FFmpegException when the input cannot be used: the file cannot be opened or read ("<file>: "
  // and the system's or the libraries' reason), a forced decoder is unknown or of the wrong kind,
  // the forced format is unknown, the program asked for is missing, or the job holds MaxFiles
  // inputs already. Nothing is registered then, and the options that describe one input (forced
  // format and decoders, capture channel) are used up either way.
  int OptInputFile(const std::string& AFileName);
  // Closes the job's input files until they are needed again, keeping all the set-up made of them
  // (outputs, streams, settings): a long list of jobs holds no file open. InputFile answers
  // nullptr meanwhile. False, and nothing closed, when there is no input, the inputs are let go
  // of already, or one reads a byte stream (which cannot be read from its start again).
  bool ReleaseInputs();
  // Opens inputs let go of again, the way they were opened first; nothing when they are open. The
  // run and the set-up steps that read the inputs (OptInputFile, OptOutputFile, OptTarget) call
  // it themselves. Raises FFmpegException, leaving the inputs let go of: "<file>: " and the reason
  // when the file cannot be opened ("No such file or directory" for one that is gone), and
  // "<file>: the file was changed after it was added to the task" when its size, its time of
  // change or its streams are not what they were.
  void ReopenInputs();
  [[nodiscard]] bool InputsReleased() const { return FInputs.Released(); }
  // Whether every local input file is still there with the size and time of change it was opened
  // with (looked up, not opened); ReopenInputs would refuse one that is not.
  [[nodiscard]] bool InputFilesUnchanged() const;
  // The name input AIndex was opened by, as it was given, whether it is open or let go of.
  [[nodiscard]] const std::string& InputFileName(int AIndex) const;
  // Width times height of the first picture stream input AIndex was opened with (0 without one),
  // whether it is open or let go of.
  [[nodiscard]] int InputVideoPixels(int AIndex) const { return FInputs.VideoPixels(AIndex); }
  // The encoder (AEncoder) or decoder of kind ACodecType named AName: a codec's own name stands for
  // its default encoder, and an old encoder name for its successor. nullptr for an empty name.
  // Raises FFmpegException naming the codec when there is none (for an encoder a Chinese text the
  // user can act on, "此系统的 FFmpeg 没有 AMR-NB 编码器…", then "(Unknown encoder '…')"), when it is
  // of another kind, or when it is experimental and AStrict does not allow that.
  const AVCodec* FindCodecOrDie(const std::string& AName, AVMediaType ACodecType, int AStrict, bool AEncoder);
  // Describes one output and answers the number of outputs the job then holds (1 or more; in join
  // mode one per input). Nothing on disk is created or truncated here: the file is opened when
  // the run starts (OpenOutputFiles). What can be seen now is refused now, by FFmpegException with
  // the reason: no output format for the name, a stream the format's or the named encoder cannot
  // be made for ("Could not add the audio stream to '…': " and why), a folder given as the output,
  // a missing or unwritable folder, an unwritable file, a file that is one of the job's inputs or
  // of the protected files or already another output's, a second output after a join. A refused
  // output leaves the job as it was.
  int OptOutputFile(const std::string& AFileName, bool AJoin = false);
  // Opens every output not yet open for writing, unless it is one of the job's inputs or of the
  // protected files. A local file is made anew, exclusively, under a hidden temporary name in its
  // folder (".<name>.<unique>.part.<ext>"), and the muxer writes that; the file under the final
  // name stays as it was until the run ends (TEngineOutputs::PlaceFinishedFiles: only what was
  // under the name when the output was described is replaced then). What runs killed while they
  // wrote into that folder left there is removed first. A device or pipe is written straight.
  // Raises FFmpegException with the reason. The run calls it once its codecs are open, right
  // before the headers are written, so a run that fails earlier touches no file.
  void OpenOutputFiles();
  // The inputs of the whole batch, which no output of this job may replace (its own inputs are
  // always protected). Set by the component before the run.
  void SetProtectedFiles(std::vector<TProtectedFile> AFiles);
  // "newvideo", "newaudio", "newsubtitle": one more stream of the kind on the last output (see
  // NewVideoStream); "At least one output file must be specified" without an output.
  void OptNewVideoStream();
  void OptNewAudioStream();
  void OptNewSubtitleStream();
  void OptPreset(const std::string& AOptName, const std::string& AValue);
  void OptTarget(const std::string& ATarget, const std::string& ANorm, const std::string& ADefaultNorm);
  void ParseTargetOption(const std::string& AValue);

  // ---- opened codecs ----

  // The codecs a run has opened, so that a run that ends early or fails still closes them. The
  // transcode adds each codec right after opening it and removes it when it closes it, both while
  // holding CodecLock. The contexts stay owned by their stream records.
  enum class TCodecList { Encoders, Decoders };
  void AddCodecItem(TCodecList AList, AVCodecContext* ACodec);
  // Removes the first entry holding ACodec; nothing when there is none.
  void RemoveCodecItem(TCodecList AList, AVCodecContext* ACodec);
  // Closes every codec still listed (encoders also drop their two-pass statistics text), under
  // CodecLock, and empties the list.
  void CloseOpenedEncoders();
  void CloseOpenedDecoders();
  [[nodiscard]] int OpenedCodecCount(TCodecList AList) const;

  // ---- video filter graph (FFmpegFilters.cpp) ----

  // The filter chain text for a decoded picture of AInWidth x AInHeight becoming the encoder's
  // picture: the job's crop, the turn upright, a scale when the size then differs, then the "vf"
  // chain.
  // AUpright (UprightFilters) turns the cropped picture upright before it is scaled. With an area
  // (AAreaWidth x AAreaHeight, smaller than the output) the picture is scaled to it and padded
  // with black to the output's size, centred.
  [[nodiscard]] std::string VideoFilterDescription(int AInWidth, int AInHeight, int AOutWidth, int AOutHeight,
                                                   const std::string& AUpright = std::string(), int AAreaWidth = 0,
                                                   int AAreaHeight = 0) const;
  // Builds and configures AGraph for one encoded video output: decoder pictures (ADecoder's size,
  // pixel format and sample aspect, timestamps in ATimeBase) in, the encoder's size and pixel
  // format out. Raises FFmpegException "Error opening filters: " and why (the first error the
  // libraries gave, such as an unknown filter of the "vf" chain); AGraph is then empty. The graph
  // runs AThreads threads (0 = one per processor).
  void ConfigureVideoFilters(const AVCodecContext* ADecoder, AVRational ATimeBase, AVCodecContext* AEncoder,
                            TVideoFilterGraph& AGraph, int AThreads = 1);
  // Takes the next filtered picture out of the graph into AFrame (its pts included). 1 when a
  // picture was taken, -1 when none is ready.
  int GetFilteredVideoPicture(TVideoFilterGraph& AGraph, AVFrame* AFrame);

  // ---- state ----
  [[nodiscard]] int MaxFiles() const { return FMaxFiles; }
  [[nodiscard]] int NbInputFiles() const { return FInputs.Count(); }
  [[nodiscard]] int NbOutputFiles() const { return FOutputs.Count(); }
  [[nodiscard]] bool Finished() const { return FFinished.load(); }
  [[nodiscard]] bool FatalException() const { return FFailure.Failed(); }
  // Why the run failed; for a run that was stopped (FatalException false) what the stop left:
  // "Conversion stopped: the output file '…' is incomplete", or that nothing was written. A
  // finished or stopped run renames what it wrote into place; a failed run deletes what it wrote,
  // leaving the file under each final name as it was, and when something had been written its
  // text ends with "; the incomplete output file '…' was deleted" (and " (the file already under
  // that name is unchanged)" when there is one).
  [[nodiscard]] std::string FatalMessage() const { return FFailure.Message(); }
  // The step that failed and the system's error number, for the user's reason.
  [[nodiscard]] TFailureCause FatalCause() const { return FFailure.Cause(); }
  [[nodiscard]] bool Converting() const { return FConverting.load(); }
  [[nodiscard]] bool Terminated() const { return FTerminated.load(); }
  [[nodiscard]] bool Broken() const { return FBroken.load(); }
  // nullptr while the inputs are let go of (ReleaseInputs).
  [[nodiscard]] AVFormatContext* InputFile(int AIndex) const { return FInputs.File(AIndex); }
  [[nodiscard]] TOutputFileSetup& OutputFile(int AIndex) const { return FOutputs.File(AIndex); }
  // The job's outputs (a transcode driven step by step puts its files in place through them).
  [[nodiscard]] TEngineOutputs& Outputs() { return FOutputs; }
  // The libraries' generic option blocks as the options set them; the option calls above change
  // them.
  [[nodiscard]] const TFFOptions& Options() const { return FOptions; }
  // The value generic codec option AName has for streams of AType ("g", "b", "bf"): as an option
  // set it, else the libraries' default; 0 when there is no such block or option.
  [[nodiscard]] int64_t CodecOptionValue(AVMediaType AType, const char* AName) const;
  // The scaler flags pictures are scaled with: "sws_flags" when an option set it, else the job's
  // own (bicubic unless "sws_flags" came as a job option).
  [[nodiscard]] int64_t ScalerFlags() const;
  // The option fields as the handlers and the opened files left them (the run reads them so).
  [[nodiscard]] const TEngineOptions& JobOptions() const { return FJobOptions; }
  // The figures of the last run.
  [[nodiscard]] const TRunFigures& Figures() const { return FFigures; }
  // Pending encoder-private options of a media kind (video, audio, subtitle), consumed by the
  // next stream of that kind.
  [[nodiscard]] AVDictionary* PendingCodecOptions(AVMediaType AType) const { return FPrivateOptions.ForEncoder(AType); }
  [[nodiscard]] AVDictionary* PendingMuxerOptions() const { return FPrivateOptions.ForMuxer(); }

  // The libraries' interrupt callbacks of the job's inputs (a stop) and outputs (a stop that
  // found the worker stuck); AOpaque is the engine.
  static int InputInterrupt(void* AOpaque);
  static int OutputInterrupt(void* AOpaque);

  // Largest stream index the per-stream tables take (the libraries' own stream limit per file).
  static constexpr int MaxStreamsPerFile = 1000;

  // The points a run passes before its first packet, in order. A stop may land at any of them;
  // the run then ends as stopped, whatever the stop cut short.
  enum class TRunPoint {
    rpStarted,         // on the worker, nothing opened yet
    rpInputRead,       // the libraries, opening an input again, ask whether to give up (often)
    rpInputsOpen,      // the inputs are open again
    rpCodecsOpen,      // decoders and encoders are open
    rpOutputsOpen,     // the output files are open (created or emptied)
    rpHeadersWritten,  // every output has its header; the packet loop comes next
  };

  // Called by the run on the worker at each point of its opening (TRunPoint), with no lock of the
  // engine's held; rpInputRead comes from inside the libraries, while they probe an input under
  // CodecLock(). Nothing here: a descendant that watches runs overrides it (a test holds the run
  // at one point and stops it there). It may call Stop, nothing else of the engine.
  virtual void RunPointReached(TRunPoint APoint) {}

  // ==== Set by the owner before a run (the component: set-up thread) ====
  int64_t ReportInterval = 500000;   // microseconds between progress reports
  int64_t PreviewInterval = 100000;  // microseconds between post-hook pictures
  TCustomHookEvent OnCustomHook;     // called on the worker
  TPreviewBitmapEvent OnPreviewBitmap;
  TProgressEvent OnProgress;
  TNotifyEvent OnTerminate;          // on the thread that ends the run (or its notice thread)

 protected:
  // The read–decode–encode loop of the job; runs on the worker (or the caller's thread). Sets
  // FFinished to !FBroken when it completes; raises on failure, having closed the codecs it
  // opened. An output this job created that received no packet is left empty (and so deleted by
  // FreeResources).
  virtual void Transcode();
  void RunConversion();
  // Ends a run whose worker never ran as failed with AReason: nothing waits for that worker.
  void EndWithoutWorker(const std::string& AReason);
  void DoTerminate();
  void LogMessage(int ALevel, const std::string& AText);

  // ==== Run flags: any thread (atomic) ====
  std::atomic<bool> FBroken{false};    // a stop was asked; the worker polls it per packet and per step of a fill
  std::atomic<bool> FFinished{false};  // the last run reached its end without a stop

 private:
  void SetCodecName(int& AStreamCopy, std::string& AField, const std::string& AValue);
  void OptFrameCrop(int AValue, int& ABand, int& ASize, bool AVertical);
  void ParseMatrixCoeffs(std::vector<uint16_t>& AMatrix, const std::string& AText);
  int64_t ParseTimeOrDie(const std::string& AOptName, const std::string& AText, bool AIsDuration);
  void ListFormats(bool APixelFormats);
  // Stores the set (caller holds PostHookLock); switching phPreview off frees the preview window.
  void DoSetPostHooks(TPostHooks AHooks);
  // Frees the preview window and resets the post-hook picture converter (no run
  // may be under way).
  void ResetPostContext();
  // Uses up the options that describe one input (forced decoders, capture channel).
  void ResetInputOptions();
  // The streams of a new output AFile of AFormat, by kind (the first input only with AJoin); raises
  // naming the kind that failed.
  void AddOutputStreams(TOutputFileSetup& AFile, const AVOutputFormat* AFormat, bool AJoin);
  // One stream of AType on AFile (TEngineOutputs::NewStream); the options that described it are
  // used up whether it was made or not (UseUpStreamOptions).
  void NewStream(AVMediaType AType, TOutputFileSetup& AFile);
  void UseUpStreamOptions(AVMediaType AType, bool AFailed);

  // ==== The set-up thread; read by the worker during the run, released at its end ====
  const int FMaxFiles;
  TEngineOptions FJobOptions;     // the option fields; the worker reads them during a run
  TPrivateOptions FPrivateOptions;  // encoder and muxer options for the next stream or output
  TFFOptions FOptions;
  TEngineInputs FInputs;
  TEngineOutputs FOutputs;
  std::string FSetupFailure;  // the first failed set-up step since Reset
  TFailureCause FSetupCause;
  std::string FStartRefusal;  // why StartConvert must fail (RefuseStart)
  TFailureCause FStartCause;

  // ==== The worker (the thread that runs the conversion and its clean-up) ====
  TRunFigures FFigures;  // written by the run, read once it has ended
  std::vector<AVCodecContext*> FEncoderList, FDecoderList;  // newest first
  TFrameHookChain FFirstHook;
  std::unique_ptr<TRGBConvertContext> FHookContext;
  std::unique_ptr<TRGBConvertContext> FPostContext;  // for post-hook pictures
  // The run is opening its inputs again: the interrupt checks of the libraries are run points.
  std::atomic<bool> FReopeningInputs{false};

  // ==== Under PostHookLock() ====
  TPostHooks FPostHooks;
  std::unique_ptr<TPreviewer> FPreviewer;  // made on the first preview picture

  // ==== Any thread ====
  TRunFailure FFailure;  // the run's failure, or what its stop left
  std::atomic<bool> FConverting{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FPaused{false};
  std::atomic<int> FCoreShare{0};      // cores given by the owner; 0 = the whole machine
  std::atomic<int> FCodecThreads{-1};  // the run's codec thread count; -1 = not yet taken
  std::atomic<int> FDecodingThreads{-1};  // its decoders' and filters'
  std::atomic<int64_t> FConvertedTime{0};  // see ConvertedTime

  // ==== Under FThreadLock ====
  // The threads, owned here and joined by Stop(true), Cancel(true) and the destructor. FThread is
  // the running worker: set while it runs and cleared in DoTerminate, before the worker's last use
  // of the engine.
  std::mutex FThreadLock;
  TOwnedThread FWorker;
  TOwnedThread FNotifier;  // the termination notice of a never-started task
  TThread* FThread = nullptr;

  // ==== Any thread (events and their shared state) ====
  TEvent FPauseGate{true, true};  // signalled = not paused
  // The events a worker signals as its very last action; its threads hold a reference of their own.
  std::shared_ptr<TRunSignals> FSignals = std::make_shared<TRunSignals>();
};

// The failure of a run whose worker thread the system could not give (ResumeWorker), before ": "
// and the system's reason ("Resource temporarily unavailable").
inline constexpr const char* WorkerStartFailureText = "Cannot start the conversion thread";

// The lock around every post-hook set change (shared by all engines).
TCriticalSection& PostHookLock();
