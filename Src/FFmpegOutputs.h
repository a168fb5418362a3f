#pragma once
// The steps that make a job's output files and their streams from the engine's option fields,
// and release them again (FFmpegOutputs.cpp). A TEngineOutputs is made on the spot for the engine
// it works on (it holds nothing of its own); the engine keeps the entry points (OptOutputFile,
// OptNewVideoStream and the like, OpenOutputFiles, FreeResources). Set-up thread only, like the
// option fields themselves.

#include <memory>
#include <string>
#include <vector>

#include "Src/FFmpeg.h"

class TEngineOutputs {
 public:
  explicit TEngineOutputs(TCustomFFmpeg& AEngine) : FEngine(AEngine) {}

  // The streams of a new output of AFormat, by kind: those the format or the options ask for and
  // the inputs can give (the first input only with AJoin); raises naming the kind that failed.
  void AddStreams(TOutputFileSetup& AFile, const AVOutputFormat* AFormat, bool AJoin);
  // Add one stream of their kind to AFile as the option fields describe it, using up the kind's
  // codec name, copy flag, language and bitstream filters. Raise FFmpegException (an encoder that
  // is unknown or missing, a rate-control override that cannot be read) and leave AFile as it was:
  // a stream joins the output only once it is complete.
  void NewVideoStream(TOutputFileSetup& AFile);
  void NewAudioStream(TOutputFileSetup& AFile);
  void NewSubtitleStream(TOutputFileSetup& AFile);
  // How a new output will be written: a registered byte stream's I/O context, or a local file
  // checked (writable, not protected) and claimed; it is opened when the run starts.
  void PrepareIO(TOutputFileSetup& AFile, const AVOutputFormat* AFormat);
  // Releases every output of the job once (join mode lists one file several times) and deletes
  // the temporary files this job made that were not put in place; each stays claimed until then.
  void ReleaseAll();
  // After a failed run: closes every output and deletes each temporary file this job made that
  // is still the file under its name (never one put in its place); the files under the final
  // names stay as they were. Answers the names of the outputs whose deleted file held something.
  std::vector<std::string> DeleteCreatedFiles();
  // After a run that finished or was stopped: closes every output and renames each temporary
  // file that holds something over its final name. Answers the names of the outputs that now
  // hold what the run wrote (those written straight included). Raises FFmpegException for one
  // that cannot be put in place (a folder of that name, its temporary file moved or replaced);
  // those not placed by then stay for DeleteCreatedFiles.
  std::vector<std::string> PlaceFinishedFiles();

 private:
  // Makes AFile's stream for the complete AStream (its id from the "streamid" map, its language
  // tag) and hands AStream over to AFile; raises "Could not alloc stream".
  TOutputStreamSetup& AttachStream(TOutputFileSetup& AFile, std::unique_ptr<TOutputStreamSetup> AStream,
                                   const std::string& ALanguage);
  // The encoder of AStream's kind: the one named by ACodecName, or the output format's default;
  // allocates the stream's encoder context for it.
  void ChooseEncoder(TOutputStreamSetup& AStream, AVFormatContext* AOutput, std::string& ACodecName);

  TCustomFFmpeg& FEngine;
};
