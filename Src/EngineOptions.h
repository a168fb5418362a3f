#pragma once
// The option fields of one conversion job and the small records they hold.

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <climits>
#include <string>
#include <utility>
#include <vector>

// Explicit stream mapping ("map"): the source stream and the stream that drives its sync.
struct TAVStreamMap {
  int file_index = 0;
  int stream_index = 0;
  int sync_file_index = 0;
  int sync_stream_index = 0;
};

// Metadata copy mapping ("map_meta_data").
struct TAVMetaDataMap {
  int out_file = 0;
  int in_file = 0;
};

// One filter of a bitstream filter chain with the private options given for it, in the order
// given.
struct TBitstreamFilterEntry {
  const AVBitStreamFilter* filter = nullptr;
  std::vector<std::pair<std::string, std::string>> options;  // name, value
};

// Sets the options of AEntry on a filter context allocated for AEntry's filter (before
// av_bsf_init). An option the filter does not know or a value it refuses raises FFmpegException
// naming both.
void ApplyBitstreamFilterOptions(AVBSFContext* ABsf, const TBitstreamFilterEntry& AEntry);

// Which of the sound and picture settings came from an input's streams rather than from an
// option: those an output stream takes again from the input stream it actually encodes (the
// picture's shape only where it decides something: in a frame of fixed shape).
struct TInputDefaults {
  bool sample_rate = false;
  bool channels = false;
  bool sample_fmt = false;
  bool frame_rate = false;
  bool aspect = false;
  bool pix_fmt = false;
};

// The option fields of one job, named after the command-line converter's variables. The engine
// owns them (TCustomFFmpeg): its option handlers write them, and so does the engine as its inputs
// and outputs open and use up what describes one file or stream; the input and output steps and
// the run read them as a const whole (the run keeps its own copy of what it adjusts, the inputs'
// timestamp offsets). No lock: the set-up thread changes nothing while a run is under way. A new
// value holds the defaults; the engine's InitDefaults goes back to them, keeping what the opened
// inputs and outputs made of the options (timestamp offsets, forced codecs, join mode).
struct TEngineOptions {
  // -- files, times and limits
  std::string Flast_asked_format;
  int Fpgmyuv_compatibility_hack = 0;
  int64_t Fstart_time = 0;
  int64_t Finput_ts_offset = 0;
  int64_t Frecording_time = INT64_MAX;
  int64_t Frecording_timestamp = 0;
  int64_t Flimit_filesize = 0;
  std::vector<std::pair<std::string, std::string>> Fmetadata;
  bool Floop_input = false;
  int Floop_output = -1;
  int Fopt_programid = 0;
  int Fverbose = 1;
  int Fthread_count = -1;  // the "threads" option; -1 = not given (the share of cores decides)
  bool Fcopy_ts = false, Fopt_shortest = false, Fexit_on_error = false, Frate_emu = false;
  bool Fdo_pkt_dump = false, Fdo_hex_dump = false, Finput_sync = false;
  int Fvideo_sync_method = -1;
  int Faudio_sync_method = 0;
  float Faudio_drift_threshold = 0.1f;
  float Fdts_delta_threshold = 10.0f;
  int Fcopy_initial_nonkeyframes = 0;
  float Fmux_preload = 0.5f;
  float Fmux_max_delay = 0.7f;
  std::array<int, 4> Fmax_frames{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};  // video, audio, data, subtitle
  int Fdo_pass = 0;
  std::string Fpass_logfilename_prefix;
  std::string Fvstats_filename;
  bool Fusing_vhook = false;
  bool Fdo_benchmark = false;
  int Fsws_flags = SWS_BICUBIC;
  int Fbit_buffer_size = 262144;

  // -- pictures
  int Fframe_width = 0, Fframe_height = 0;
  float Fframe_aspect_ratio = 0;
  int Fframe_pix_fmt = -1;
  AVRational Fframe_rate{0, 0};
  int Fframe_topBand = 0, Fframe_bottomBand = 0, Fframe_leftBand = 0, Fframe_rightBand = 0;
  float Fvideo_qscale = 0;
  std::vector<uint16_t> Fintra_matrix, Finter_matrix;  // 64 entries once set
  std::string Fvideo_rc_override_string;
  bool Fvideo_disable = false;
  int Fvideo_discard = 0;
  std::string Fvideo_codec_name;  // empty: not set
  int Fvideo_stream_copy = 0;
  uint32_t Fvideo_codec_tag = 0;
  std::string Fvideo_language;
  bool Fsame_quality = false, Fdo_deinterlace = false, Fdo_psnr = false, Fqp_hist = false;
  bool Fforce_fps = false, Fintra_only = false;
  int Ftop_field_first = -1;
  int Fme_threshold = 0;
  int Fintra_dc_precision = 8;
  std::string Fvfilters;
  int Fvideo_global_header = 0;
  int Fvideo_channel = 0;
  std::string Fvideo_standard;

  // -- sound
  int Faudio_sample_rate = 44100;
  int Faudio_channels = 2;
  int64_t Fchannel_layout = 0;
  int Faudio_sample_fmt = -1;
  float Faudio_qscale = -99999.0f;
  int Faudio_volume = 256;
  bool Faudio_disable = false;
  std::string Faudio_codec_name;  // empty: not set
  int Faudio_stream_copy = 0;
  uint32_t Faudio_codec_tag = 0;
  std::string Faudio_language;

  // -- subtitles
  bool Fsubtitle_disable = false;
  std::string Fsubtitle_codec_name;  // empty: not set
  int Fsubtitle_stream_copy = 0;
  uint32_t Fsubtitle_codec_tag = 0;
  std::string Fsubtitle_language;

  // -- streams, maps and bitstream filters
  std::vector<TAVStreamMap> Fstream_maps;
  std::vector<TAVMetaDataMap> Fmeta_data_maps;
  std::vector<int> Fstreamid_map;  // grows to the highest index given
  std::vector<std::vector<double>> Finput_files_ts_scale;  // per input, per stream
  std::vector<int64_t> Finput_files_ts_offset;
  std::vector<const AVCodec*> Finput_codecs;  // per input stream, decoders forced by name
  std::vector<const AVCodec*> Foutput_codecs; // per output stream, encoders chosen by name
  std::vector<TBitstreamFilterEntry> Fvideo_bitstream_filters, Faudio_bitstream_filters,
      Fsubtitle_bitstream_filters;

  // -- what the inputs and outputs made of the options
  TInputDefaults Finput_defaults;  // which of the sound and picture fields the last input wrote
  bool FEnableFilter = false;      // the last output uses Fvfilters
  bool FJoinMode = false;          // the output takes every input in turn
  int64_t FTotalOutputDuration = -1;  // microseconds; -1 unknown
};

// Gives the fields AFields of AOptions back to the values a new TEngineOptions holds, the ones
// the engine's InitDefaults goes back to: a reset of some fields never keeps values of its own.
template <typename... TFields>
void ResetToDefaults(TEngineOptions& AOptions, TFields TEngineOptions::*... AFields) {
  const TEngineOptions defaults;
  ((AOptions.*AFields = defaults.*AFields), ...);
}
