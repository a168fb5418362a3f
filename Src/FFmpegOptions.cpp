// The engine's option table and the handlers that check and store option values.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"
#include "platform/core/SysUtils.h"

namespace {

// Only the exact text "0" reads as false, so "1", "yes", "false", " 0" and the empty string all
// set the flag.
bool BoolValue(const std::string& AValue) { return AValue != "0"; }

// The leading integer of the text at APos in the C library's base-0 reading (decimal,
// hexadecimal after "0x", octal after a leading "0"); APos moves past it.
long ReadLong(const std::string& AText, size_t& APos) {
  // A position at or past the end reads as 0 and leaves APos where it is.
  if (APos >= AText.size()) return 0;
  const char* start = AText.c_str() + APos;
  char* end = nullptr;
  // With no digits at the start, strtol sets end to start, so APos stays put and the value is 0;
  // leading white space is skipped, "0x1f" reads 31 and "010" reads 8.
  const long value = std::strtol(start, &end, 0);
  // The callers then step over one separator character themselves before reading the next number.
  APos += static_cast<size_t>(end - start);
  return value;
}

// The option is accepted and has no other effect, so a command line copied from the tool still
// runs instead of failing on these names.
void LogOnly(const std::string& AName) {
  GetLogger()->Log(nullptr, TLogLevel::llInfo,
                   "Option \"" + AName + "\" is ignored: it only has a meaning for the command-line tool");
}

// Builds the exception without throwing it, so every handler can throw the same message with the
// value as given.
FFmpegException InvalidValue(const std::string& AName, const std::string& AValue) {
  return FFmpegException(Printf("Invalid value \"%s\" for option \"%s\"", AValue.c_str(), AName.c_str()));
}

// A whole decimal number from AMinimum on; anything else is an invalid value of the option.
int IntValue(const std::string& AName, const std::string& AValue, int AMinimum) {
  // Spaces around the number are allowed, but the error message shows the value untrimmed.
  const std::string text = Trim(AValue);
  char* end = nullptr;
  // errno is cleared first so that an ERANGE left by strtol can be told apart from an older error.
  errno = 0;
  // Empty text skips strtol; the empty test comes first in the next condition, so end is never
  // read while still null.
  const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  // A non-zero *end means characters after the number, so "12k" is refused; the INT32_MAX bound
  // keeps the cast exact where long is 64 bits. Example: "44100" with minimum 1 gives 44100, and
  // "0" with minimum 1 throws.
  if (text.empty() || *end || errno == ERANGE || value < AMinimum || value > INT32_MAX) throw InvalidValue(AName, AValue);
  return static_cast<int>(value);
}

// The folder of the running program, with its trailing delimiter.
std::string ProgramFolder() {
  // One byte is kept spare because readlink writes no terminating null; the length it returns is
  // used instead.
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // When the link cannot be read, the current folder "./" stands in.
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  // "/opt/app/bin/tool" gives "/opt/app/bin/"; a path without '/' gives rfind's npos, which wraps
  // to 0 when one is added, and so an empty string.
  return path.substr(0, path.rfind('/') + 1);
}

// ---- the option table ----

// A handler writes the option fields (O) of the engine (E) whose dispatcher calls it, or calls one
// of the engine's entry points.
using TOptionHandler = void (*)(TCustomFFmpeg& E, TEngineOptions& O, const std::string& N, const std::string& V);
using TOptionEntry = std::pair<const char*, TOptionHandler>;

// Files, times, limits and logging.
const std::vector<TOptionEntry>& GeneralOptions() {
  // Built once on first call as a function-local static; every lambda captures nothing, so each
  // one converts to the plain function pointer TOptionHandler.
  static const std::vector<TOptionEntry> entries = {
    {"L", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"h", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"version", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"formats", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"codecs", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"bsfs", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"protocols", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"filters", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"loglevel",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string& V) { GetLogger()->OptLogLevel(V); }},
    {"f", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptFormat(V); }},
    {"i", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"y", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"map", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptMap(V); }},
    {"map_meta_data",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptMapMetaData(V); }},
    {"t", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptRecordingTime(V); }},
    {"fs",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // The value is stored as StrToInt64 reads it, with no range check in this handler.
       O.Flimit_filesize = StrToInt64(V);
     }},
    {"ss", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptStartTime(V); }},
    {"itsoffset",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptInputTSOffset(V); }},
    {"itsscale",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptInputTSScale(V); }},
    {"timestamp",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptRecTimestamp(V); }},
    {"metadata", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptMetadata(V); }},
    {"dframes",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Slot 2 of Fmax_frames; "vframes" fills slot 0 and "aframes" slot 1.
       O.Fmax_frames[2] = StrToInt(V);
     }},
    {"benchmark", [](TCustomFFmpeg&, TEngineOptions&, const std::string& N, const std::string&) { LogOnly(N); }},
    {"timelimit",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string&) {
       // The command-line tool limits the processor time of its whole process; here that would
       // end the program with every other conversion.
       throw FFmpegException("Option \"timelimit\" is not supported: a processor-time limit would end the whole "
                             "program, not one conversion (\"t\" limits the length of the output)");
     }},
    {"dump",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Packet dumping is on for any value but "0".
       O.Fdo_pkt_dump = BoolValue(V);
     }},
    {"hex",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Hex dumping is on for any value but "0".
       O.Fdo_hex_dump = BoolValue(V);
     }},
    {"re",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Frate_emu = BoolValue(V); }},
    {"loop_input",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Floop_input = BoolValue(V); }},
    {"loop_output",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Floop_output = StrToInt(V); }},
    {"v",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVerbose(StrToInt(V)); }},
    {"target",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.ParseTargetOption(V); }},
  };
  // Lookups go through OptionTable, which copies these entries into one map.
  return entries;
}

// The run: threads, synchronisation, timestamps and errors.
const std::vector<TOptionEntry>& RunOptions() {
  // Built once on first call, like the general group.
  static const std::vector<TOptionEntry> entries = {
    {"threads",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string& N, const std::string& V) {
       // "auto" (0) lets the libraries choose per codec.
       O.Fthread_count = Trim(V) == "auto" ? 0 : IntValue(N, V, 0);
     }},
    {"vsync",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as StrToInt reads it; this handler does not check the range.
       O.Fvideo_sync_method = StrToInt(V);
     }},
    {"async",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       O.Faudio_sync_method = StrToInt(V);
     }},
    {"adrift_threshold",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // The double that StrToFloat returns is narrowed to the float field.
       O.Faudio_drift_threshold = static_cast<float>(StrToFloat(V));
     }},
    {"vglobal",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       O.Fvideo_global_header = StrToInt(V);
     }},
    {"copyts", [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string&) { O.Fcopy_ts = true; }},
    {"shortest",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Any value but "0" turns it on.
       O.Fopt_shortest = BoolValue(V);
     }},
    {"dts_delta_threshold",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       O.Fdts_delta_threshold = static_cast<float>(StrToFloat(V));
     }},
    {"programid",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Unlike SetProgramID, this handler stores negative values too.
       O.Fopt_programid = StrToInt(V);
     }},
    {"xerror",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string&) { O.Fexit_on_error = true; }},
    {"copyinkf",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // CopyPacket reads this field: while an output stream has written no frame, packets without
       // the key flag are dropped unless it is non-zero.
       O.Fcopy_initial_nonkeyframes = StrToInt(V);
     }},
  };
  // Merged with the other groups by OptionTable.
  return entries;
}

// Pictures.
const std::vector<TOptionEntry>& VideoOptions() {
  // Built once on first call, like the other groups.
  static const std::vector<TOptionEntry> entries = {
    {"b",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) {
       // OptBitrate returns false for an empty value and for a value the libraries do not apply;
       // only a value that is blank after trimming is passed over quietly, so "abc" throws and ""
       // does not.
       if (!E.OptBitrate(N, V) && !Trim(V).empty()) throw InvalidValue(N, V);
     }},
    {"vb",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) {
       // Same rule as "b": both reach OptBitrate with a name that does not start with 'a', so the
       // low-bitrate check reads the video defaults.
       if (!E.OptBitrate(N, V) && !Trim(V).empty()) throw InvalidValue(N, V);
     }},
    {"vframes",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Slot 0 of Fmax_frames, the video frame limit.
       O.Fmax_frames[0] = StrToInt(V);
     }},
    {"r", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptFrameRate(V); }},
    {"s", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptFrameSize(V); }},
    {"aspect",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptFrameAspectRatio(V); }},
    {"pix_fmt",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptPixelFormat(V); }},
    {"croptop",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) {
       // OptFrameCrop ignores zero and negative values, so "0" leaves the band as it was.
       E.OptFrameCropTop(StrToInt(V));
     }},
    {"cropbottom",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) {
       E.OptFrameCropBottom(StrToInt(V));
     }},
    {"cropleft",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) {
       E.OptFrameCropLeft(StrToInt(V));
     }},
    {"cropright",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) {
       E.OptFrameCropRight(StrToInt(V));
     }},
    {"padtop",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string&) {
       // Always throws, whatever the value.
       throw FFmpegException("Please use vfilters=pad");
     }},
    {"padbottom",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string&) {
       throw FFmpegException("Please use vfilters=pad");
     }},
    {"padleft",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string&) {
       throw FFmpegException("Please use vfilters=pad");
     }},
    {"padright",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string&) {
       throw FFmpegException("Please use vfilters=pad");
     }},
    {"padcolor",
     [](TCustomFFmpeg&, TEngineOptions&, const std::string&, const std::string&) {
       throw FFmpegException("Please use vfilters=pad");
     }},
    {"intra",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Fintra_only = BoolValue(V); }},
    {"vn",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Any value but "0" turns video off.
       O.Fvideo_disable = BoolValue(V);
     }},
    {"vdt",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as StrToInt reads it.
       O.Fvideo_discard = StrToInt(V);
     }},
    {"qscale",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptQScale(StrToFloat(V)); }},
    {"rc_override",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptRcOverride(V); }},
    {"vcodec", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVideoCodec(V); }},
    {"me_threshold",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as StrToInt reads it.
       O.Fme_threshold = StrToInt(V);
     }},
    {"sameq",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Any value but "0" turns it on.
       O.Fsame_quality = BoolValue(V);
     }},
    {"pass",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptPass(StrToInt(V)); }},
    {"passlogfile",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as given, the empty string included.
       O.Fpass_logfilename_prefix = V;
     }},
    {"deinterlace",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Any value but "0" turns it on.
       O.Fdo_deinterlace = BoolValue(V);
     }},
    {"psnr",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Fdo_psnr = BoolValue(V); }},
    {"vstats", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string&) { E.OptVStats(); }},
    {"vstats_file",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVStatsFile(V); }},
    {"vhook", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVideoHook(V); }},
    {"vfilters",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVideoFilters(V); }},
    {"vf", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVideoFilters(V); }},
    {"intra_matrix",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptIntraMatrix(V); }},
    {"inter_matrix",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptInterMatrix(V); }},
    {"top",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as StrToInt reads it.
       O.Ftop_field_first = StrToInt(V);
     }},
    {"dc",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as StrToInt reads it.
       O.Fintra_dc_precision = StrToInt(V);
     }},
    {"vtag", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVideoTag(V); }},
    {"newvideo",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string&) { E.OptNewVideoStream(); }},
    {"vlang",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Fvideo_language = V; }},
    {"qphist",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Fqp_hist = BoolValue(V); }},
    {"force_fps",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Fforce_fps = BoolValue(V); }},
    {"streamid",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptStreamId(N, V); }},
  };
  // Merged with the other groups by OptionTable.
  return entries;
}

// Sound, subtitles, the muxer, bitstream filters and presets.
const std::vector<TOptionEntry>& AudioSubtitleAndMuxerOptions() {
  // Built once on first call, like the other groups.
  static const std::vector<TOptionEntry> entries = {
    {"ab",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) {
       // Starts with 'a', so OptBitrate checks the bitrate read back from the audio defaults.
       if (!E.OptBitrate(N, V) && !Trim(V).empty()) throw InvalidValue(N, V);
     }},
    {"aframes",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Slot 1 of Fmax_frames, the audio frame limit.
       O.Fmax_frames[1] = StrToInt(V);
     }},
    {"aq",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // The double is narrowed to the float field.
       O.Faudio_qscale = static_cast<float>(StrToFloat(V));
     }},
    {"ar",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) {
       // IntValue refuses values below 1, so OptAudioRate's own check for non-positive values is
       // never reached from this handler.
       E.OptAudioRate(IntValue(N, V, 1));
     }},
    {"ac",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) {
       // Same as "ar": IntValue throws for 0 or for text that is not a whole number.
       E.OptAudioChannels(IntValue(N, V, 1));
     }},
    {"an",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Any value but "0" turns audio off.
       O.Faudio_disable = BoolValue(V);
     }},
    {"acodec", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptAudioCodec(V); }},
    {"atag", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptAudioTag(V); }},
    {"vol",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // DispatchFrame calls ApplyVolume only when this is not 256, so 256 leaves decoded samples
       // untouched.
       O.Faudio_volume = StrToInt(V);
     }},
    {"newaudio",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string&) { E.OptNewAudioStream(); }},
    {"alang",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Faudio_language = V; }},
    {"sample_fmt",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptAudioSampleFormat(V); }},
    {"sn",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Any value but "0" turns subtitles off.
       O.Fsubtitle_disable = BoolValue(V);
     }},
    {"scodec",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptSubtitleCodec(V); }},
    {"newsubtitle",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string&) { E.OptNewSubtitleStream(); }},
    {"slang",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Fsubtitle_language = V; }},
    {"stag", [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptSubtitleTag(V); }},
    {"vc",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as StrToInt reads it.
       O.Fvideo_channel = StrToInt(V);
     }},
    {"tvstd",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string&, const std::string& V) { E.OptVideoStandard(V); }},
    {"isync",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) { O.Finput_sync = BoolValue(V); }},
    {"muxdelay",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as read; SetMuxMaxDelay would refuse values that are not positive, but this
       // handler does not check.
       O.Fmux_max_delay = static_cast<float>(StrToFloat(V));
     }},
    {"muxpreload",
     [](TCustomFFmpeg&, TEngineOptions& O, const std::string&, const std::string& V) {
       // Stored as read, without the positive check that SetMuxPreload makes.
       O.Fmux_preload = static_cast<float>(StrToFloat(V));
     }},
    {"absf",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptBitstreamFilter(N, V); }},
    {"vbsf",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptBitstreamFilter(N, V); }},
    {"sbsf",
     [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptBitstreamFilter(N, V); }},
    {"apre", [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptPreset(N, V); }},
    {"vpre", [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptPreset(N, V); }},
    {"spre", [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptPreset(N, V); }},
    {"fpre", [](TCustomFFmpeg& E, TEngineOptions&, const std::string& N, const std::string& V) { E.OptPreset(N, V); }},
  };
  // Merged with the other groups by OptionTable.
  return entries;
}

// The handler of every option name of the engine.
const std::unordered_map<std::string, TOptionHandler>& OptionTable() {
  // An immediately called lambda fills the static map once; emplace keeps the first handler for a
  // name, so for a name listed twice the earlier group wins.
  static const std::unordered_map<std::string, TOptionHandler> table = [] {
    std::unordered_map<std::string, TOptionHandler> all;
    for (const auto* group :
         {&GeneralOptions(), &RunOptions(), &VideoOptions(), &AudioSubtitleAndMuxerOptions()})
      for (const TOptionEntry& entry : *group) all.emplace(entry.first, entry.second);
    return all;
  }();
  return table;
}

// The encoder named AName, or the default encoder of the codec of that name.
const AVCodec* FindEncoderNamed(const std::string& AName) {
  // The encoder's own name is tried first; only if that finds nothing is the name taken as a codec
  // name. The result can still be null, which KeepPrivateOption checks.
  const AVCodec* codec = av::avcodec_find_encoder_by_name(AName.c_str());
  return codec ? codec : EncoderOfCodec(AName);
}

// Whether some encoder of a kind has a private option AName.
bool EncoderKindHasOption(AVMediaType AKind, const std::string& AName) {
  // A null opaque starts av_codec_iterate at the first registered codec; it returns null after the
  // last one.
  void* opaque = nullptr;
  while (const AVCodec* codec = av::av_codec_iterate(&opaque)) {
    // Decoders, codecs of other kinds and codecs without private options are skipped.
    if (codec->type != AKind || !av::av_codec_is_encoder(codec) || !codec->priv_class) continue;
    // AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search a class pointer without an allocated context.
    if (av::av_opt_find(const_cast<const AVClass**>(&codec->priv_class), AName.c_str(), nullptr, 0,
                        AV_OPT_SEARCH_FAKE_OBJ))
      return true;
  }
  // No encoder of the kind has the option.
  return false;
}

// Whether some encoder or muxer has a private option AName.
bool IsPrivateOption(const std::string& AName) {
  // Only tells a refused private option from an unknown name: UseFallbackOption calls it after
  // KeepPrivateOption has found no place to keep the value.
  if (EncoderKindHasOption(AVMEDIA_TYPE_VIDEO, AName) || EncoderKindHasOption(AVMEDIA_TYPE_AUDIO, AName) ||
      EncoderKindHasOption(AVMEDIA_TYPE_SUBTITLE, AName))
    return true;
  void* opaque = nullptr;
  // Muxers are walked the same way as codecs, with their own opaque cursor.
  while (const AVOutputFormat* format = av::av_muxer_iterate(&opaque))
    if (format->priv_class && av::av_opt_find(const_cast<const AVClass**>(&format->priv_class), AName.c_str(),
                                              nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
      return true;
  return false;
}

// Stores a four-character codec tag.
void OptTag(uint32_t& AField, const std::string& AValue, const char* AKind) {
  // An empty value leaves the tag as it was.
  if (AValue.empty()) return;
  // Exactly four bytes; a longer or shorter tag throws.
  if (AValue.size() != 4) throw FFmpegException(std::string(AKind) + " tag parameter must be 4 chars");
  const auto* c = reinterpret_cast<const uint8_t*>(AValue.data());
  // The first character becomes the lowest byte: "abcd" packs to 0x64636261. c[3] is widened first
  // so that a byte of 0x80 or more shifted by 24 does not overflow a signed int.
  AField = c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<uint32_t>(c[3]) << 24);
}

}  // namespace

// ---- dispatcher ----

namespace {

// Keeps a private option of the encoder named for a kind, of some encoder of a kind or of some
// muxer in APrivate; false when none has it.
bool KeepPrivateOption(TPrivateOptions& APrivate, const TEngineOptions& AOptions, const std::string& AName,
                       const std::string& AValue) {
  // A blank name or value is never kept; when the av_opt_find entry is null, no class can be
  // searched, so nothing is kept either.
  if (AName.empty() || AValue.empty() || !av::av_opt_find) return false;
  // A codec or muxer without a private class counts as not having the option.
  auto hasOption = [&](const AVClass* const* AClass) {
    return *AClass && av::av_opt_find(const_cast<const AVClass**>(AClass), AName.c_str(), nullptr, 0,
                                      AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
  };
  // Kept in the same order as names below, so index kind pairs a media kind with its encoder name.
  static const AVMediaType kinds[3] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
  // The encoder named for a media kind: its private options go to the next stream of that kind.
  const std::string* names[3] = {&AOptions.Fvideo_codec_name, &AOptions.Faudio_codec_name,
                                 &AOptions.Fsubtitle_codec_name};
  // The first kind whose named encoder has the option takes it and the search stops: an option of
  // both the named video and the named audio encoder goes to video only.
  for (int kind = 0; kind < 3; ++kind) {
    // A kind with no encoder named, including after "copy", which clears the name, is left for the
    // search below.
    if (names[kind]->empty()) continue;
    // The encoder is looked up again on every option, so the name must be set before the option:
    // "vcodec" followed by that encoder's options.
    const AVCodec* codec = FindEncoderNamed(*names[kind]);
    if (codec && hasOption(&codec->priv_class)) {
      APrivate.KeepForEncoder(kinds[kind], AName, AValue);
      return true;
    }
  }
  // No encoder named for it: an option of encoders of one kind waits for the next stream of that
  // kind, whose encoder takes it or drops it with a log line (the format's default encoder may be
  // one that has it).
  bool kept = false;
  // Every kind without a named encoder, some of whose encoders have the option, keeps a copy, so
  // one option can wait for both video and audio. Kinds whose named encoder lacks it get nothing.
  for (int kind = 0; kind < 3; ++kind)
    if (names[kind]->empty() && EncoderKindHasOption(kinds[kind], AName)) {
      APrivate.KeepForEncoder(kinds[kind], AName, AValue);
      kept = true;
    }
  // An encoder option never reaches the muxer search below.
  if (kept) return true;
  // A muxer's private option ("muxrate", "preload"): handed to the next output's muxer.
  void* opaque = nullptr;
  // The first muxer with the option is enough; which muxer the next output will use is not checked
  // here.
  while (const AVOutputFormat* format = av::av_muxer_iterate(&opaque)) {
    if (hasOption(&format->priv_class)) {
      APrivate.KeepForMuxer(AName, AValue);
      return true;
    }
  }
  // UseFallbackOption then asks IsPrivateOption whether the name is private at all.
  return false;
}

// What became of a name and value that no handler of the table takes.
enum class TFallbackUse { Applied, Refused, Unknown };

// A name no handler of the table takes: a generic option of the libraries (AFFOptions), or a
// private option of an encoder or a muxer kept for the next stream or output (APrivate).
TFallbackUse UseFallbackOption(TFFOptions& AFFOptions, TPrivateOptions& APrivate, const TEngineOptions& AOptions,
                               const std::string& AName, const std::string& AValue) {
  // Generic library options come before private ones, so a name in both sets is applied as
  // generic.
  if (SetFFOption(AFFOptions, AName, AValue)) return TFallbackUse::Applied;
  // A generic option that refused its value stays refused (SetFFOption logged it); a name the
  // generic set does not know may be a private option of an encoder or a muxer.
  if (HasFFOption(AFFOptions, AName)) return TFallbackUse::Refused;
  // Example: "vcodec" names an encoder without the option "crf", and only video encoders have it;
  // KeepPrivateOption finds no place, IsPrivateOption finds it, and the result is Refused.
  if (KeepPrivateOption(APrivate, AOptions, AName, AValue)) return TFallbackUse::Applied;
  // A blank value also ends here, since KeepPrivateOption refuses it, and gives Refused for a
  // known private name.
  return IsPrivateOption(AName) ? TFallbackUse::Refused : TFallbackUse::Unknown;
}

}  // namespace

// The table is searched first, so its handlers shadow library options of the same name such as
// "b".
void TCustomFFmpeg::ParseOption(const std::string& AName, const std::string& AValue) {
  const auto& table = OptionTable();
  auto it = table.find(AName);
  if (it != table.end()) {
    // The handler gets FJobOptions as O; the job's fields are what it changes.
    it->second(*this, FJobOptions, AName, AValue);
    return;
  }
  // Names outside the table go to the libraries' generic options and the private options of
  // encoders and muxers.
  switch (UseFallbackOption(FOptions, FPrivateOptions, FJobOptions, AName, AValue)) {
    case TFallbackUse::Applied: return;
    case TFallbackUse::Refused:
      // An option given without a value changes nothing.
      if (Trim(AValue).empty()) return;
      // A non-blank value that the option refused fails the job.
      throw InvalidValue(AName, AValue);
    // An unknown name throws even when its value is empty.
    case TFallbackUse::Unknown: throw FFmpegException(Printf("Unrecognized option \"%s\"", AName.c_str()));
  }
}

// ---- generic options ----

int64_t TCustomFFmpeg::CodecOptionValue(AVMediaType AType, const char* AName) const {
  // Zero also stands for a kind out of range, a kind without a defaults context and a failed read,
  // so a caller cannot tell those apart from a real 0.
  int64_t value = 0;
  if (AType < 0 || AType >= AVMEDIA_TYPE_NB || !FOptions.avcodec_opts[AType]) return 0;
  if (av::av_opt_get_int(FOptions.avcodec_opts[AType], AName, 0, &value) < 0) return 0;
  return value;
}

// The job's Fsws_flags is the default; when the scaler option set exists, its "sws_flags" is read
// over it.
int64_t TCustomFFmpeg::ScalerFlags() const {
  int64_t flags = FJobOptions.Fsws_flags;
  if (FOptions.sws_opts) av::av_opt_get_int(FOptions.sws_opts, "sws_flags", 0, &flags);
  return flags;
}

// Only Applied counts; Refused and Unknown both give false without throwing, and the caller
// decides what to do.
bool TCustomFFmpeg::OptDefault(const std::string& AName, const std::string& AValue) {
  return UseFallbackOption(FOptions, FPrivateOptions, FJobOptions, AName, AValue) == TFallbackUse::Applied;
}

// The number is passed as decimal text, so it goes through the same generic and private option
// paths as text.
bool TCustomFFmpeg::SetIntOption(const std::string& AName, int AValue) {
  return OptDefault(AName, std::to_string(AValue));
}

bool TCustomFFmpeg::OptBitrate(const std::string& AName, const std::string& AValue) {
  // An empty name would have no first character to choose the media kind below.
  if (AName.empty() || AValue.empty()) return false;
  const bool result = OptDefault(AName, AValue);
  if (result) {
    // A name starting with 'a' ("ab") reads the audio defaults; any other ("b", "vb") reads the
    // video defaults.
    AVCodecContext* defaults = FOptions.avcodec_opts[AName[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO];
    int64_t bitrate = 0;
    // The value is read back as the library parsed it: "128" gives 128 and warns, while "128k"
    // gives 128000 and does not.
    if (defaults && av::av_opt_get_int(defaults, "b", 0, &bitrate) >= 0 && bitrate < 1000)
      GetLogger()->Log(this, TLogLevel::llWarning,
                       "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
  }
  // True only when the option was applied.
  return result;
}

// ---- format, rates, geometry ----

void TCustomFFmpeg::OptFormat(const std::string& AFormat) {
  // An empty value keeps the format asked for before.
  if (AFormat.empty()) return;
  std::string format = AFormat;
  // The old name is mapped to image2 and a flag is set in the job options.
  if (format == "pgmyuv") {
    FJobOptions.Fpgmyuv_compatibility_hack = 1;
    format = "image2";
    GetLogger()->Log(this, TLogLevel::llInfo, "pgmyuv format is deprecated, use image2");
  }
  // Only the name is kept here; nothing checks that such a format exists.
  FJobOptions.Flast_asked_format = format;
}

// av_parse_video_rate takes forms such as "25", "30000/1001" or a named rate; a text it cannot
// read throws.
void TCustomFFmpeg::OptFrameRate(const std::string& AValue) {
  if (AValue.empty()) return;
  AVRational rate{0, 0};
  if (av::av_parse_video_rate(&rate, AValue.c_str()) < 0) throw FFmpegException("Incorrect frame rate");
  FJobOptions.Fframe_rate = rate;
  // Unlike OptFrameSize, a rate set here also clears its flag in Finput_defaults.
  FJobOptions.Finput_defaults.frame_rate = false;
}

// av_parse_video_size takes "640x480" or a named size; both sides are stored together.
void TCustomFFmpeg::OptFrameSize(const std::string& AValue) {
  if (AValue.empty()) return;
  int width = 0, height = 0;
  if (av::av_parse_video_size(&width, &height, AValue.c_str()) < 0) throw FFmpegException("Incorrect frame size");
  FJobOptions.Fframe_width = width;
  FJobOptions.Fframe_height = height;
}

// "16:9" gives about 1.778 and "1.85" gives 1.85; "4:0" leaves the ratio 0 and throws, as do "0"
// and unreadable text.
void TCustomFFmpeg::OptFrameAspectRatio(const std::string& AValue) {
  if (AValue.empty()) return;
  double ratio = 0;
  const size_t colon = AValue.find(':');
  if (colon != std::string::npos) {
    const int x = StrToIntDef(AValue.substr(0, colon), 0);
    const int y = StrToIntDef(AValue.substr(colon + 1), 0);
    if (y > 0) ratio = static_cast<double>(x) / y;
  } else {
    ratio = StrToFloatDef(AValue, 0);
  }
  if (ratio == 0) throw FFmpegException("Incorrect aspect ratio value.");
  FJobOptions.Fframe_aspect_ratio = static_cast<float>(ratio);
  FJobOptions.Finput_defaults.aspect = false;
}

// Zero and negative values are ignored. Each crop is checked against the size as it stands, which
// earlier crops have already reduced: with a height of 480, "croptop" 100 leaves 380, and then
// "cropbottom" 380 throws.
void TCustomFFmpeg::OptFrameCrop(int AValue, int& ABand, int& ASize, bool AVertical) {
  if (AValue <= 0) return;
  if (AValue >= ASize)
    throw FFmpegException(std::string(AVertical ? "Vertical" : "Horizontal") +
                          " crop dimensions are outside the range of the original image.\n"
                          "Remember to crop first and scale second.");
  GetLogger()->Log(this, TLogLevel::llWarning, "CropXXX is deprecated in favor of the crop avfilter");
  // The band is stored and the size shrinks by the same amount, so the order of crop and size
  // options changes the result.
  ABand = AValue;
  ASize -= AValue;
}

void TCustomFFmpeg::OptFrameCropTop(int AValue) {
  OptFrameCrop(AValue, FJobOptions.Fframe_topBand, FJobOptions.Fframe_height, true);
}
void TCustomFFmpeg::OptFrameCropBottom(int AValue) {
  OptFrameCrop(AValue, FJobOptions.Fframe_bottomBand, FJobOptions.Fframe_height, true);
}
void TCustomFFmpeg::OptFrameCropLeft(int AValue) {
  OptFrameCrop(AValue, FJobOptions.Fframe_leftBand, FJobOptions.Fframe_width, false);
}
void TCustomFFmpeg::OptFrameCropRight(int AValue) {
  OptFrameCrop(AValue, FJobOptions.Fframe_rightBand, FJobOptions.Fframe_width, false);
}

// Writes through the logger at info level instead of returning a list.
void TCustomFFmpeg::ListFormats(bool APixelFormats) {
  // The header line, then one line per format the libraries know.
  const int count = APixelFormats ? static_cast<int>(AV_PIX_FMT_NB) : static_cast<int>(AV_SAMPLE_FMT_NB);
  // Index -1 asks the libraries' string functions for the header line, since a negative format
  // makes them write the column titles.
  for (int i = -1; i < count; ++i) {
    char buffer[128] = {};
    if (APixelFormats) {
      // Numbers without a descriptor are skipped, since the pixel format numbering can have gaps.
      if (i >= 0 && !av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(i))) continue;
      av::av_get_pix_fmt_string(buffer, sizeof buffer, static_cast<AVPixelFormat>(i));
    } else {
      av::av_get_sample_fmt_string(buffer, sizeof buffer, static_cast<AVSampleFormat>(i));
    }
    // Trimmed because the library pads its columns with spaces.
    GetLogger()->Log(this, TLogLevel::llInfo, Trim(buffer));
  }
}

// "list" prints the formats and stores nothing.
void TCustomFFmpeg::OptPixelFormat(const std::string& AValue) {
  if (AValue.empty()) return;
  if (AValue == "list") {
    ListFormats(true);
    return;
  }
  // The looked-up value is stored before the check, so after an unknown name the field holds
  // AV_PIX_FMT_NONE when the exception leaves.
  FJobOptions.Fframe_pix_fmt = av::av_get_pix_fmt(AValue.c_str());
  if (FJobOptions.Fframe_pix_fmt == AV_PIX_FMT_NONE)
    throw FFmpegException(Printf("Unknown pixel format requested: %s", AValue.c_str()));
  FJobOptions.Finput_defaults.pix_fmt = false;
}

// "list" prints the sample formats and stores nothing.
void TCustomFFmpeg::OptAudioSampleFormat(const std::string& AValue) {
  if (AValue.empty()) return;
  if (AValue == "list") {
    ListFormats(false);
    return;
  }
  const int format = av::av_get_sample_fmt(AValue.c_str());
  // Here the name is checked before anything is stored, and the message is the common
  // invalid-value text.
  if (format == AV_SAMPLE_FMT_NONE) throw InvalidValue("sample_fmt", AValue);
  FJobOptions.Faudio_sample_fmt = format;
  FJobOptions.Finput_defaults.sample_fmt = false;
}

// Zero and negative rates are ignored; the table's "ar" handler refuses them earlier.
void TCustomFFmpeg::OptAudioRate(int AValue) {
  if (AValue <= 0) return;
  FJobOptions.Faudio_sample_rate = AValue;
  FJobOptions.Finput_defaults.sample_rate = false;
}

// Zero and negative counts are ignored, as for the rate.
void TCustomFFmpeg::OptAudioChannels(int AValue) {
  if (AValue <= 0) return;
  FJobOptions.Faudio_channels = AValue;
  FJobOptions.Finput_defaults.channels = false;
}

// ---- quantisers and encoder details ----

void TCustomFFmpeg::OptQScale(double AValue) {
  // The range is open at 0 and closed at 255: 0.5 and 255 pass, while 0 and 255.5 throw.
  if (AValue <= 0 || AValue > 255) throw FFmpegException("qscale must be > 0.0 and <= 255");
  FJobOptions.Fvideo_qscale = static_cast<float>(AValue);
}

// An empty value keeps the previous override string.
void TCustomFFmpeg::OptRcOverride(const std::string& AValue) {
  if (!AValue.empty()) FJobOptions.Fvideo_rc_override_string = AValue;
}

// Exactly 64 coefficients separated by commas are read; anything after the 64th is ignored.
void TCustomFFmpeg::ParseMatrixCoeffs(std::vector<uint16_t>& AMatrix, const std::string& AText) {
  // The matrix is reset to 64 zeros first, so an error leaves it holding the coefficients read so
  // far followed by zeros.
  AMatrix.assign(64, 0);
  size_t pos = 0;
  for (int i = 0;; ++i) {
    // strtol in base 0 reads each number, so "0x10" counts as 16; missing digits read as 0 and
    // then fail the range check.
    const long value = ReadLong(AText, pos);
    // A coefficient outside 1..255 would make the encoder divide by zero or overflow its tables.
    if (value < 1 || value > 255)
      throw FFmpegException(
          Printf("Invalid coefficient %ld in matrix \"%s\" at coeff %d (must be 1 to 255)", value, AText.c_str(), i));
    AMatrix[i] = static_cast<uint16_t>(value);
    // The loop stops after the 64th value without looking at the rest of the text.
    if (i == 63) break;
    // Characters between a number and the next comma are skipped: "8 ,16" reads 8 and then 16.
    const size_t comma = AText.find(',', pos);
    if (comma == std::string::npos)
      throw FFmpegException(Printf("Syntax error in matrix \"%s\" at coeff %d", AText.c_str(), i));
    pos = comma + 1;
  }
}

void TCustomFFmpeg::OptIntraMatrix(const std::string& AValue) {
  if (!AValue.empty()) ParseMatrixCoeffs(FJobOptions.Fintra_matrix, AValue);
}

void TCustomFFmpeg::OptInterMatrix(const std::string& AValue) {
  if (!AValue.empty()) ParseMatrixCoeffs(FJobOptions.Finter_matrix, AValue);
}

// An empty value keeps the previous standard.
void TCustomFFmpeg::OptVideoStandard(const std::string& AValue) {
  if (!AValue.empty()) FJobOptions.Fvideo_standard = AValue;
}

// ---- codecs, tags, filters ----

void TCustomFFmpeg::SetCodecName(int& AStreamCopy, std::string& AField, const std::string& AValue) {
  // An empty value changes neither the copy flag nor the name.
  if (AValue.empty()) return;
  // The name is cleared even for "copy", so KeepPrivateOption sees no encoder named for that kind.
  AField.clear();
  if (AValue == "copy")
    AStreamCopy = 1;
  else
    AField = AValue;
}

// Sets the video copy flag or the name that KeepPrivateOption uses to route encoder options.
void TCustomFFmpeg::OptVideoCodec(const std::string& AValue) {
  SetCodecName(FJobOptions.Fvideo_stream_copy, FJobOptions.Fvideo_codec_name, AValue);
}
// Same as the video codec, for audio.
void TCustomFFmpeg::OptAudioCodec(const std::string& AValue) {
  SetCodecName(FJobOptions.Faudio_stream_copy, FJobOptions.Faudio_codec_name, AValue);
}
// Same as the video codec, for subtitles.
void TCustomFFmpeg::OptSubtitleCodec(const std::string& AValue) {
  SetCodecName(FJobOptions.Fsubtitle_stream_copy, FJobOptions.Fsubtitle_codec_name, AValue);
}


// Each kind has its own field; the kind text appears only in the error message.
void TCustomFFmpeg::OptVideoTag(const std::string& AValue) { OptTag(FJobOptions.Fvideo_codec_tag, AValue, "video"); }
void TCustomFFmpeg::OptAudioTag(const std::string& AValue) { OptTag(FJobOptions.Faudio_codec_tag, AValue, "audio"); }
void TCustomFFmpeg::OptSubtitleTag(const std::string& AValue) { OptTag(FJobOptions.Fsubtitle_codec_tag, AValue, "subtitle"); }

// An empty value keeps the filters set before; "vf" and "vfilters" both come here.
void TCustomFFmpeg::OptVideoFilters(const std::string& AValue) {
  if (!AValue.empty()) FJobOptions.Fvfilters = AValue;
}

// An empty value or one starting with '=' (no filter name) is ignored.
void TCustomFFmpeg::OptBitstreamFilter(const std::string& AName, const std::string& AValue) {
  if (AValue.empty() || AValue[0] == '=') return;
  const size_t equal = AValue.find('=');
  // The filter name is everything before the first '=': "name=a=1:b=x\:y" gives the pairs a=1 and
  // b=x:y.
  const std::string name = AValue.substr(0, equal);
  TBitstreamFilterEntry entry;
  entry.filter = av::av_bsf_get_by_name(name.c_str());
  if (!entry.filter) throw FFmpegException("Unknown bitstream filter " + Trim(AValue));
  if (equal != std::string::npos) {
    // "option=value" pairs separated by ':'; a backslash takes the next character as it is.
    std::vector<std::string> pairs(1);
    for (size_t i = equal + 1; i < AValue.size(); ++i) {
      if (AValue[i] == '\\' && i + 1 < AValue.size())
        pairs.back() += AValue[++i];
      else if (AValue[i] == ':')
        pairs.emplace_back();
      else
        pairs.back() += AValue[i];
    }
    // "name=" with nothing after it gives no pairs instead of one empty pair.
    if (pairs.size() == 1 && pairs[0].empty()) pairs.clear();
    for (const std::string& pair : pairs) {
      const size_t split = pair.find('=');
      // A pair without '=' or with an empty option name, as in "::" or "=5", throws.
      if (split == std::string::npos || split == 0)
        throw FFmpegException(
            Printf("Invalid option \"%s\" for bitstream filter %s (option=value expected)", pair.c_str(),
                   name.c_str()));
      entry.options.emplace_back(pair.substr(0, split), pair.substr(split + 1));
    }
    // Checked now, on a context of its own, so that a mistake fails the option rather than the
    // run; values the filter checks only when it starts are refused when the run opens it.
    AVBSFContext* context = nullptr;
    // The probe context exists only for this check; the filter the run uses is made later.
    if (av::av_bsf_alloc(entry.filter, &context) < 0) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
    // The unique_ptr frees the probe even when ApplyBitstreamFilterOptions throws.
    const std::unique_ptr<AVBSFContext, void (*)(AVBSFContext*)> probe(
        context, [](AVBSFContext* ABsf) { av::av_bsf_free(&ABsf); });
    ApplyBitstreamFilterOptions(probe.get(), entry);
  }
  // The option's first letter picks the chain: 'v' for video, 'a' for audio, and anything else,
  // "sbsf" included, for subtitles.
  auto& chain = !AName.empty() && AName[0] == 'v'   ? FJobOptions.Fvideo_bitstream_filters
                : !AName.empty() && AName[0] == 'a' ? FJobOptions.Faudio_bitstream_filters
                                                    : FJobOptions.Fsubtitle_bitstream_filters;
  // Filters are appended, so they run in the order the options were given.
  chain.push_back(std::move(entry));
}

// ---- times ----

int64_t TCustomFFmpeg::ParseTimeOrDie(const std::string& AOptName, const std::string& AText, bool AIsDuration) {
  // The result is in microseconds: as a duration, "1:30" gives 90000000; otherwise the text is
  // read as a date.
  int64_t time = 0;
  if (av::av_parse_time(&time, AText.c_str(), AIsDuration ? 1 : 0) < 0)
    throw FFmpegException(Printf("Invalid %s value for %s: %s", AIsDuration ? "duration" : "date",
                                 AOptName.c_str(), AText.c_str()));
  return time;
}

// SetRecordingTime sets both the recording time and the total output duration.
void TCustomFFmpeg::OptRecordingTime(const std::string& AValue) {
  if (!AValue.empty()) SetRecordingTime(ParseTimeOrDie("t", AValue, true));
}

void TCustomFFmpeg::OptStartTime(const std::string& AValue) {
  // The main loop drops packets and frames before this time, and CopyPacket subtracts it from
  // copied timestamps.
  if (!AValue.empty()) FJobOptions.Fstart_time = ParseTimeOrDie("ss", AValue, true);
}

void TCustomFFmpeg::OptInputTSOffset(const std::string& AValue) {
  if (!AValue.empty()) FJobOptions.Finput_ts_offset = ParseTimeOrDie("itsoffset", AValue, true);
}

void TCustomFFmpeg::OptRecTimestamp(const std::string& AValue) {
  // The date in microseconds is rounded to whole seconds: 1500000 gives 2.
  if (!AValue.empty())
    FJobOptions.Frecording_timestamp = std::llround(ParseTimeOrDie("timestamp", AValue, false) / 1000000.0);
}

// The value is "index:scale": "1:0.5" sets 0.5 for stream 1. Any one character can separate them,
// and a missing scale reads as 0.
void TCustomFFmpeg::OptInputTSScale(const std::string& AValue) {
  if (AValue.empty()) return;
  size_t pos = 0;
  const long index = ReadLong(AValue, pos);
  if (pos < AValue.size()) ++pos;
  const double scale = pos < AValue.size() ? std::strtod(AValue.c_str() + pos, nullptr) : 0;
  if (index < 0 || index >= MaxStreamsPerFile)
    throw FFmpegException(Printf("stream index over MAX_STREAMS(%d)", MaxStreamsPerFile));
  // The row is the number of inputs opened so far; with inputs counted from 0, that is the file
  // opened next.
  const size_t row = static_cast<size_t>(NbInputFiles());
  std::vector<std::vector<double>>& table = FJobOptions.Finput_files_ts_scale;
  if (table.size() <= row) table.resize(row + 1);
  auto& scales = table[row];
  // Streams up to the index that have not been set are filled with 0.0.
  if (scales.size() <= static_cast<size_t>(index)) scales.resize(index + 1, 0.0);
  scales[index] = scale;
}

// The NoTimestamp sentinel leaves both fields unchanged.
void TCustomFFmpeg::SetRecordingTime(int64_t ATime) {
  if (ATime == NoTimestamp) return;
  FJobOptions.Frecording_time = ATime;
  FJobOptions.FTotalOutputDuration = ATime;
}

// The NoTimestamp sentinel leaves the start time unchanged.
void TCustomFFmpeg::SetStartTime(int64_t ATime) {
  if (ATime != NoTimestamp) FJobOptions.Fstart_time = ATime;
}

// Negative values are ignored.
void TCustomFFmpeg::SetProgramID(int AValue) {
  if (AValue >= 0) FJobOptions.Fopt_programid = AValue;
}

// Negative values are ignored; 256 leaves the volume as it is, as DispatchFrame shows.
void TCustomFFmpeg::SetAudioVolume(int AValue) {
  if (AValue >= 0) FJobOptions.Faudio_volume = AValue;
}

// Values that are not positive are ignored.
void TCustomFFmpeg::SetMuxMaxDelay(float AValue) {
  if (AValue > 0) FJobOptions.Fmux_max_delay = AValue;
}

// Values that are not positive are ignored.
void TCustomFFmpeg::SetMuxPreload(float AValue) {
  if (AValue > 0) FJobOptions.Fmux_preload = AValue;
}

// Kinds other than video, audio and subtitle are ignored.
void TCustomFFmpeg::SetStreamDisabled(AVMediaType AKind, bool ADisabled) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO: FJobOptions.Fvideo_disable = ADisabled; break;
    case AVMEDIA_TYPE_AUDIO: FJobOptions.Faudio_disable = ADisabled; break;
    case AVMEDIA_TYPE_SUBTITLE: FJobOptions.Fsubtitle_disable = ADisabled; break;
    default: break;
  }
}

// Kinds other than video, audio and subtitle are ignored.
void TCustomFFmpeg::SetStreamLanguage(AVMediaType AKind, const std::string& ALanguage) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO: FJobOptions.Fvideo_language = ALanguage; break;
    case AVMEDIA_TYPE_AUDIO: FJobOptions.Faudio_language = ALanguage; break;
    case AVMEDIA_TYPE_SUBTITLE: FJobOptions.Fsubtitle_language = ALanguage; break;
    default: break;
  }
}

// ---- maps, metadata, stream ids ----

void TCustomFFmpeg::OptMap(const std::string& AValue) {
  if (AValue.empty()) return;
  TAVStreamMap map;
  size_t pos = 0;
  map.file_index = static_cast<int>(ReadLong(AValue, pos));
  if (pos < AValue.size()) ++pos;
  map.stream_index = static_cast<int>(ReadLong(AValue, pos));
  // Any character after the stream index starts the sync part: "0:1," reads the sync part at the
  // end of the text as 0 and 0, giving a sync of 0:0 instead of 0:1.
  if (pos < AValue.size()) {
    ++pos;
    map.sync_file_index = static_cast<int>(ReadLong(AValue, pos));
    if (pos < AValue.size()) ++pos;
    map.sync_stream_index = static_cast<int>(ReadLong(AValue, pos));
  } else {
    map.sync_file_index = map.file_index;
    map.sync_stream_index = map.stream_index;
  }
  FJobOptions.Fstream_maps.push_back(map);
}

// The value is "out:in"; missing numbers read as 0.
void TCustomFFmpeg::OptMapMetaData(const std::string& AValue) {
  if (AValue.empty()) return;
  TAVMetaDataMap map;
  size_t pos = 0;
  map.out_file = static_cast<int>(ReadLong(AValue, pos));
  if (pos < AValue.size()) ++pos;
  map.in_file = static_cast<int>(ReadLong(AValue, pos));
  FJobOptions.Fmeta_data_maps.push_back(map);
}

void TCustomFFmpeg::AddMetadata(const std::string& AKey, const std::string& AValue) {
  FJobOptions.Fmetadata.emplace_back(AKey, AValue);
}

// The split is at the first '=': "title=a=b" gives the key "title" and the value "a=b", and "=x"
// gives an empty key.
void TCustomFFmpeg::OptMetadata(const std::string& AValue) {
  if (AValue.empty()) return;
  const size_t equal = AValue.find('=');
  if (equal == std::string::npos) throw FFmpegException("Missing =");
  AddMetadata(AValue.substr(0, equal), AValue.substr(equal + 1));
}

// The value is "index:value"; a missing colon, an empty index or an empty value throws.
void TCustomFFmpeg::OptStreamId(const std::string& AName, const std::string& AValue) {
  if (AValue.empty()) return;
  const size_t colon = AValue.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == AValue.size())
    throw FFmpegException(Printf("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"",
                                 AValue.c_str(), AName.c_str()));
  const int index = StrToInt(AValue.substr(0, colon));
  const int value = StrToInt(AValue.substr(colon + 1));
  if (index < 0 || index >= MaxStreamsPerFile)
    throw FFmpegException(Printf("stream index over MAX_STREAMS(%d)", MaxStreamsPerFile));
  std::vector<int>& ids = FJobOptions.Fstreamid_map;
  // Indexes up to this one that have not been set get id 0.
  if (ids.size() <= static_cast<size_t>(index)) ids.resize(index + 1, 0);
  ids[index] = value;
}

// ---- two-pass and statistics ----

void TCustomFFmpeg::OptPass(int AValue) {
  // Any other pass number throws.
  if (AValue != 1 && AValue != 2) throw FFmpegException("pass number can be only 1 or 2");
  FJobOptions.Fdo_pass = AValue;
}

// localtime_r fills a local tm of its own; a run at 14:05:09 names the file "vstats_140509.log" in
// the program's folder.
void TCustomFFmpeg::OptVStats() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  FJobOptions.Fvstats_filename = Printf("%svstats_%02d%02d%02d.log", ProgramFolder().c_str(), local.tm_hour, local.tm_min,
                            local.tm_sec);
}

// EncodeAndWrite writes video statistics only while this name is not empty, so an empty value
// turns them off.
void TCustomFFmpeg::OptVStatsFile(const std::string& AValue) { FJobOptions.Fvstats_filename = AValue; }

// ---- frame hooks ----

void TCustomFFmpeg::OptVideoHook(const std::string& AValue) {
  // A non-zero result from FrameHookAdd fails the option; Fusing_vhook is set only after the hook
  // was added.
  if (FrameHookAdd(FFirstHook, SplitFrameHookArgs(AValue)) != 0)
    throw FFmpegException("Failed to add video hook function: " + AValue);
  FJobOptions.Fusing_vhook = true;
}
