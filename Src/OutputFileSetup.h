#pragma once
// The output files of a job and their streams as the set-up leaves them for the run.

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Src/EngineOptions.h"
#include "Src/OutputFileClaim.h"
#include "platform/core/FilePlacement.h"
#include "platform/core/Object.h"

// One rate-control override of the "rc_override" text.
struct TRcOverride {
  int start_frame = 0;
  int end_frame = 0;
  int qscale = 0;
  float quality_factor = 0;
};

// The sound format an output stream was given: -1 (and a zero layout) where nothing was given.
struct TAudioFormat {
  int sample_rate = -1;
  int channels = -1;
  int64_t channel_layout = 0;  // channel mask; 0 unless it fits the channel count
  int sample_fmt = -1;
  bool operator==(const TAudioFormat&) const = default;
};

// One stream of an output file as the set-up leaves it for the transcode. The format context's
// stream carries no codec of its own: the encoder context lives here, with the encoder's private
// options to hand over when it is opened.
struct TOutputStreamSetup {
  TOutputStreamSetup() = default;
  TOutputStreamSetup(const TOutputStreamSetup&) = delete;
  TOutputStreamSetup& operator=(const TOutputStreamSetup&) = delete;
  ~TOutputStreamSetup();

  AVStream* st = nullptr;             // owned by the output's format context
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  bool stream_copy = false;           // packets are copied; enc then only carries the kind
  AVCodecContext* enc = nullptr;      // owned; the encoder's settings (not opened here)
  const AVCodec* codec = nullptr;     // the chosen encoder (named or the format's default); null for a copy
  bool codec_named = false;           // the encoder was chosen by name
  AVDictionary* codec_opts = nullptr;  // owned; encoder-private options for avcodec_open2
  std::vector<TBitstreamFilterEntry> bitstream_filters;  // in chain order
  std::vector<TRcOverride> rc_override;  // as parsed (also copied into enc)
  TAudioFormat audio_format;          // sound: the format asked for, before the encoder's choice
  AVRational frame_rate{0, 0};        // pictures: the rate asked for, before the encoder's choice
  TInputDefaults from_input;          // which of those came from the inputs
};

// Give the encoder of an encoded stream the sound format / picture rate asked for (kept in the
// stream), in the forms its encoder takes: a layout it cannot take becomes the nearest it can
// (noted in the log as AEngine's), a rate it cannot take the nearest it can unless AForceFps.
void SetEncoderAudioFormat(TObject* AEngine, TOutputStreamSetup& AStream, const TAudioFormat& AFormat);
void SetEncoderFrameRate(TOutputStreamSetup& AStream, AVRational ARate, bool AForceFps);

// One output file as the set-up leaves it for the transcode.
struct TOutputFileSetup {
  TOutputFileSetup() = default;
  TOutputFileSetup(const TOutputFileSetup&) = delete;
  TOutputFileSetup& operator=(const TOutputFileSetup&) = delete;
  ~TOutputFileSetup();

  AVFormatContext* ctx = nullptr;       // owned
  AVDictionary* muxer_opts = nullptr;   // owned; muxer-private options for avformat_write_header
  std::vector<std::unique_ptr<TOutputStreamSetup>> streams;  // index = stream index
  std::string file_name;                // the name as the caller gave it
  // Written for a disc: its format was named "vcd", "svcd" or "dvd" (as a disc target names it).
  // A ".vob" name alone gives the "svcd" muxer too, for a program stream of any picture.
  bool disc = false;
  // A local file is written under a temporary name beside it (part, locked while this job holds
  // it) and put in place when the run ends with something to keep; the file under the final name,
  // if any, stays as it was until then, and only the entry that was there when the output was
  // described (replaceable) may be replaced: anything else found there then stays, and the output
  // takes the next free name. A device or pipe named as a local file is written straight.
  TPartFile part;                       // the temporary file; Name() empty when there is none
  bool created_file = false;            // this job made the temporary file and has not let go of it
  std::optional<TFileId> replaceable;   // the entry under the final (local) name when described
  // The caller numbered the final name itself ("<name>_<n><ext>", n here; 0 for a name as given):
  // a taken name counts on from n rather than taking a number of its own.
  int name_number = 0;
  bool stream_io = false;               // ctx->pb writes to a registered byte stream
  TOutputFileClaim claim;               // a local file: held while this output may write it
  // Flushes and closes the output's byte stream, whichever kind it is. 0, or the error of a write
  // that failed (the disk is full, …).
  int CloseIO();
  // The system's error number of the output's byte stream: a write, seek or flush the file system
  // refused (EPERM included), 0 while none was; a failure of the muxer without it is the
  // format's own refusal.
  [[nodiscard]] int IOErrorNumber() const;
  // The temporary file this job made is still there under its name: the very file it made, not
  // one put in its place since (moved there, or made anew after ours was moved away).
  [[nodiscard]] bool NamesCreatedFile() const;
  // The final name holds the entry it held when the output was described (or still nothing).
  [[nodiscard]] bool FinalNameUnchanged() const;
};
