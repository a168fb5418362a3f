#pragma once
// The output files of one conversion job (TEngineOutputs): their streams made from the job's
// options, the checks made before anything is written, the opening when the run starts, and the
// end of each file (put in place, deleted, or released). The engine (FFmpeg.h) owns one; its
// entry points (OptOutputFile, OptNewVideoStream and the like, OpenOutputFiles, FreeResources)
// hand over the job's options as a const whole and use up what a new stream took themselves.
// Set-up thread, and the worker at the start and the end of its run.

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>
#include <vector>

#include "Src/EngineOptions.h"
#include "Src/FFMediaUtils.h"
#include "Src/FileIdentity.h"
#include "Src/OutputFileSetup.h"
#include "Src/PrivateOptions.h"
#include "platform/core/Object.h"

// A file a run must never replace: an input of the batch its task belongs to, by the name the
// caller gave and by what it is on disk.
struct TProtectedFile {
  std::string Name;
  TFileIdentity Identity;
};

class TEngineOutputs {
 public:
  // AOwner: the engine, named in the log.
  explicit TEngineOutputs(TObject* AOwner) : FOwner(AOwner) {}
  TEngineOutputs(const TEngineOutputs&) = delete;
  TEngineOutputs& operator=(const TEngineOutputs&) = delete;

  // The kinds of stream a new output AFile of AFormat takes: those the format or the options ask
  // for and the inputs AInputs can give (the first input only with AJoin). Logs the input streams
  // left out for carrying nothing and why subtitles are left out.
  struct TStreamKinds {
    bool Video = false, Audio = false, Subtitle = false;
  };
  [[nodiscard]] TStreamKinds StreamKinds(const TOutputFileSetup& AFile, const AVOutputFormat* AFormat, bool AJoin,
                                         const TEngineOptions& AOptions,
                                         const std::vector<AVFormatContext*>& AInputs) const;
  // Adds one stream of AType (video, audio or subtitle) to AFile as the options describe it, taking
  // the private options kept for its kind, and answers the encoder named by the options (nullptr
  // for none and for a copy). Raises FFmpegException (an encoder that is unknown or missing, a
  // rate-control override that cannot be read) and leaves AFile as it was: a stream joins the
  // output only once it is complete. AFFOptions' defaults of the kind take the header flags the
  // output needs.
  [[nodiscard]] const AVCodec* NewStream(AVMediaType AType, TOutputFileSetup& AFile, const TEngineOptions& AOptions,
                           TFFOptions& AFFOptions, TPrivateOptions& APrivate);
  // How a new output will be written: a registered byte stream's I/O context, or a local file
  // checked (writable, none of AInputs nor of the protected files) and claimed; it is opened when
  // the run starts.
  void PrepareIO(TOutputFileSetup& AFile, const AVOutputFormat* AFormat, const std::vector<AVFormatContext*>& AInputs);
  // Registers AFile ACopies times (join mode names one file once per input).
  void Add(const std::shared_ptr<TOutputFileSetup>& AFile, int ACopies = 1);
  // See TCustomFFmpeg::OpenOutputFiles.
  void OpenAll(const std::vector<AVFormatContext*>& AInputs);
  // The inputs of the whole batch, which no output may replace.
  void SetProtectedFiles(std::vector<TProtectedFile> AFiles) { FProtected = std::move(AFiles); }
  void ClearProtectedFiles() { FProtected.clear(); }

  // Releases every output of the job once (join mode lists one file several times) and deletes
  // the temporary files this job made that were not put in place; each stays claimed until then.
  void ReleaseAll();
  // After a failed run: closes every output and deletes each temporary file this job made that
  // is still the file under its name (never one put in its place); the files under the final
  // names stay as they were. Answers the names of the outputs whose deleted file held something.
  std::vector<std::string> DeleteCreatedFiles();
  // After a run that finished or was stopped: closes every output and puts each temporary file
  // that holds something in place (see TOutputFileSetup::part): under its final name, or under
  // the next free "<name>_<n><ext>" when something the output did not agree to replace took the
  // name meanwhile (noted in the log). Answers the names of the files that now hold what the run
  // wrote (those written straight included). Raises FFmpegException for one that cannot be put in
  // place (its temporary file moved or replaced, a folder that refuses the new name); those not
  // placed by then stay for DeleteCreatedFiles.
  std::vector<std::string> PlaceFinishedFiles();
  // The local outputs the last run put in place, each with the name it was given and the name it
  // took. Emptied when a run opens its outputs.
  struct TPlacedOutput {
    std::string Given;
    std::string Placed;
  };
  [[nodiscard]] const std::vector<TPlacedOutput>& Placed() const { return FPlaced; }

  [[nodiscard]] int Count() const { return static_cast<int>(FFiles.size()); }
  [[nodiscard]] TOutputFileSetup& File(int AIndex) const { return *FFiles.at(AIndex); }

 private:
  // The three kinds of NewStream; each answers the encoder the options named.
  [[nodiscard]] const AVCodec* NewVideoStream(TOutputFileSetup& AFile, const TEngineOptions& AOptions, TFFOptions& AFFOptions,
                                TPrivateOptions& APrivate);
  [[nodiscard]] const AVCodec* NewAudioStream(TOutputFileSetup& AFile, const TEngineOptions& AOptions, TFFOptions& AFFOptions,
                                TPrivateOptions& APrivate);
  [[nodiscard]] const AVCodec* NewSubtitleStream(TOutputFileSetup& AFile, const TEngineOptions& AOptions, TFFOptions& AFFOptions,
                                   TPrivateOptions& APrivate);
  // Makes AFile's stream for the complete AStream (its id from the "streamid" map AStreamIds, its
  // language tag) and hands AStream over to AFile; raises "Could not alloc stream".
  TOutputStreamSetup& AttachStream(TOutputFileSetup& AFile, std::unique_ptr<TOutputStreamSetup> AStream,
                                   const std::string& ALanguage, const std::vector<int>& AStreamIds);
  // The encoder of AStream's kind: the one named by ACodecName, or the output format's default;
  // allocates the stream's encoder context for it.
  void ChooseEncoder(TOutputStreamSetup& AStream, AVFormatContext* AOutput, const std::string& ACodecName,
                     const TFFOptions& AFFOptions);

  TObject* const FOwner;
  std::vector<std::shared_ptr<TOutputFileSetup>> FFiles;  // join mode repeats the same file
  std::vector<TProtectedFile> FProtected;
  std::vector<TPlacedOutput> FPlaced;
};
