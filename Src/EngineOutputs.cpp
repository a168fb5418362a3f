// The output files of a job: their streams, their checks, their opening and their end.

#include "Src/EngineOutputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <set>
#include <string_view>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/CodecLookup.h"
#include "Src/EncoderContexts.h"
#include "Src/EncoderPixelFormat.h"
#include "Src/EngineInputs.h"
#include "Src/FFmpegException.h"
#include "Src/FFmpegLogger.h"
#include "Src/StreamRegistry.h"
#include "Src/UnicodeProtocol.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FilePlacement.h"
#include "platform/core/Utf8.h"

namespace {

// The longest final extension a temporary name keeps (a longer one names no format).
constexpr size_t kMaxKeptExtension = 32;
// How many numbered names a finished output tries when its own is taken.
constexpr int kMaxNumberedNames = 10000;
// The shortest numbered name tried when the file system refuses longer ones, in bytes: shorter
// than any temporary name, so the folder takes it.
constexpr size_t kShortestNumberedName = 16;

// The subtitle codec an output takes when none is named: the format's own (ASS in Matroska), else
// timed text where the format can store it (MP4, MOV, 3GP, whose muxers name no default).
AVCodecID SubtitleCodecOf(const AVOutputFormat* AFormat, const char* AName) {
  const AVCodecID id = av::av_guess_codec(AFormat, nullptr, AName, nullptr, AVMEDIA_TYPE_SUBTITLE);
  if (id != AV_CODEC_ID_NONE) return id;
  return av::avformat_query_codec(AFormat, AV_CODEC_ID_MOV_TEXT, FF_COMPLIANCE_NORMAL) == 1 ? AV_CODEC_ID_MOV_TEXT
                                                                                          : AV_CODEC_ID_NONE;
}

// Whether a local file could be written, seen without creating or truncating anything: 0, or the
// error code opening it for writing would give (a folder given as the output, a missing or
// unwritable folder, an unwritable file, a name too long).
int CheckOutputWritable(const std::string& AName) {
  struct stat st {};
  if (::stat(AName.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return AVERROR(EISDIR);
    return ::access(AName.c_str(), W_OK) == 0 ? 0 : AVERROR(errno);
  }
  if (errno != ENOENT) return AVERROR(errno);
  const size_t slash = AName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : AName.substr(0, slash);
  if (AName.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) return AVERROR(ENAMETOOLONG);
  if (::stat(folder.c_str(), &st) != 0) return AVERROR(errno);
  if (!S_ISDIR(st.st_mode)) return AVERROR(ENOTDIR);
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : AVERROR(errno);
}

// The nearest fraction with both terms at most 255 to the display aspect turned into a sample
// aspect for that picture size (4:3 pictures when the size is unknown).
AVRational SampleAspect(float AAspect, int AWidth, int AHeight) {
  const double ratio = AWidth && AHeight ? AAspect * AHeight / static_cast<double>(AWidth) : AAspect * 3.0 / 4.0;
  return av::av_d2q(ratio, 255);
}

const char* EncoderKind(AVMediaType AType) {
  return AType == AVMEDIA_TYPE_VIDEO ? "video" : AType == AVMEDIA_TYPE_AUDIO ? "audio" : "subtitle";
}

// The program's own mark in the name of an output's temporary file, before its unique part: what
// tells the file from any a person or another program makes.
constexpr std::string_view kTemporaryMark = ".qirelo-";

// The temporary file a local output is written to until the run ends: hidden, in the folder of
// the final name, marked as the program's, and ending in the final name's extension so that
// nothing that looks at a name takes it for something else: ".<stem>.qirelo-<unique>.part<.ext>".
// The stem is shortened (on a character boundary) where the whole would not fit a file name.
std::string TemporaryNameFor(const std::string& AName, uint32_t AUnique) {
  const size_t slash = AName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : AName.substr(0, slash + 1);
  const std::string leaf = AName.substr(folder.size());
  const size_t dot = leaf.find_last_of('.');
  std::string extension = dot == std::string::npos || dot == 0 ? std::string() : leaf.substr(dot);
  if (extension.size() > kMaxKeptExtension) extension.clear();  // no extension a format is known by
  const std::string stem = leaf.substr(0, leaf.size() - extension.size());
  const std::string middle = std::string(kTemporaryMark) + Printf("%08x.part", static_cast<unsigned>(AUnique));
  const size_t room = NAME_MAX - 1 - middle.size() - extension.size();
  return folder + "." + std::string(Utf8Truncate(stem, room)) + middle + extension;
}

// Whether ALeaf is a name TemporaryNameFor makes (of any output): the leftovers of a run that was
// killed are found by it. Names of the form runs made before the mark are not.
bool IsTemporaryOutputName(std::string_view ALeaf) {
  // ".", a stem of at least one byte, the mark, eight digits, ".part".
  const auto marked = [](std::string_view ACore) {
    if (!ACore.ends_with(".part")) return false;
    ACore.remove_suffix(5);
    const size_t tail = kTemporaryMark.size() + 8;
    return ACore.size() >= tail + 2 && ACore.substr(ACore.size() - tail, kTemporaryMark.size()) == kTemporaryMark &&
           IsLowerHex(ACore.substr(ACore.size() - 8), 8);
  };
  if (!ALeaf.starts_with('.')) return false;
  if (marked(ALeaf)) return true;  // no extension kept
  const size_t dot = ALeaf.find_last_of('.');
  return ALeaf.size() - dot <= kMaxKeptExtension && marked(ALeaf.substr(0, dot));
}

// The longest entry name AFolder's file system takes, in bytes.
size_t NameLimitOf(const std::string& AFolder) {
  const long limit = ::pathconf(AFolder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// The name the finished output AName takes when its own was taken by another file meanwhile:
// "<name>_<n><ext>", as the window names a new row's output. A name the caller numbered itself
// ("<name>_<ANumber><ext>", ANumber > 0) counts on from its number instead: "<name>_<ANumber + n>".
// The name part is cut (on a character boundary) so that the whole name is at most ALimit bytes.
std::string NumberedName(const std::string& AName, int AN, int ANumber, size_t ALimit) {
  const size_t slash = AName.find_last_of('/');
  const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = AName.find_last_of('.');
  const size_t cut = dot == std::string::npos || dot <= leaf ? AName.size() : dot;
  std::string stem = AName.substr(leaf, cut - leaf);
  const std::string given = "_" + std::to_string(ANumber);
  int number = AN;
  if (ANumber > 0 && stem.size() > given.size() && stem.ends_with(given)) {
    stem.resize(stem.size() - given.size());
    number = ANumber + AN;
  }
  const std::string extension = AName.substr(cut);
  const std::string suffix = "_" + std::to_string(number) + extension;
  const size_t room = ALimit > suffix.size() ? ALimit - suffix.size() : 0;
  return AName.substr(0, leaf) + std::string(Utf8Truncate(stem, room)) + suffix;
}

// Makes the locked temporary file of the local output AName, with the permissions of the regular
// file it will replace, if any. Raises FFmpegException naming AFileName (as the caller gave it)
// when no file can be made.
TPartFile CreateTemporaryFile(const std::string& AName, const std::string& AFileName) {
  struct stat old {};
  const bool replacing = ::lstat(AName.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  TPartFile file;
  const int made =
      TPartFile::Create([&](uint32_t AUnique) { return TemporaryNameFor(AName, AUnique); }, 0666, file);
  if (made != 0) throw FFmpegException(TFailureCause{TFailStep::fsWriteOutput, made}, AVErrorText(AFileName, AVERROR(made)));
  if (replacing) TakePermissions(file.Descriptor(), old);
  return file;
}

// Whether the local output AName is written under a temporary name: a new file, a regular file
// or a link (to a file or to nothing) is; a device, pipe or socket, or a link to one, is written
// straight, as nothing of the user's is replaced there. A folder raises.
bool WrittenThroughTemporaryFile(const std::string& AName, const std::string& AFileName) {
  struct stat st {};
  if (::stat(AName.c_str(), &st) != 0) return true;  // nothing there, or a dangling link: the open says why
  if (S_ISDIR(st.st_mode))
    throw FFmpegException(TFailureCause{TFailStep::fsWriteOutput, EISDIR}, AVErrorText(AFileName, AVERROR(EISDIR)));
  return S_ISREG(st.st_mode);
}

// Makes AFile's temporary file and points its muxer at it: the byte stream it writes and the name
// it opens again (a muxer that moves its index to the front reads the file back by name). The
// format stays the one chosen for the final name.
void OpenTemporaryFile(TOutputFileSetup& AFile, const std::string& ALocal) {
  AFile.part = CreateTemporaryFile(ALocal, AFile.file_name);
  AFile.created_file = true;
  AVFormatContext* oc = AFile.ctx;
  char* url = av::av_strdup(FileNameToAVName(AFile.part.Name()).c_str());
  if (!url) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  av::av_free(oc->url);
  oc->url = url;
  // The muxer's byte stream owns the descriptor from here on; the file's lock stays with part.
  const int result = OpenOutputDescriptor(oc, AFile.part.TakeDescriptor());
  if (result < 0) throw FFmpegException(TFailStep::fsWriteOutput, result, AVErrorText(AFile.file_name, result));
}

// Reads the "rc_override" text (start,end,q/…) into AStream and its encoder.
void ParseRcOverride(TOutputStreamSetup& AStream, const std::string& AText) {
  const std::string& text = AText;
  size_t pos = 0;
  while (pos < text.size()) {
    TRcOverride entry;
    const char* start = text.c_str() + pos;
    char* end = nullptr;
    entry.start_frame = static_cast<int>(std::strtol(start, &end, 10));
    if (end == start || !*end) throw FFmpegException("error parsing rc_override");
    const char* second = end + 1;
    entry.end_frame = static_cast<int>(std::strtol(second, &end, 10));
    if (end == second || !*end) throw FFmpegException("error parsing rc_override");
    const int q = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    if (q > 0) {
      entry.qscale = q;
      entry.quality_factor = 1.0f;
    } else {
      entry.qscale = 0;
      entry.quality_factor = -q / 100.0f;
    }
    AStream.rc_override.push_back(entry);
    const size_t slash = text.find('/', static_cast<size_t>(end + 1 - text.c_str()));
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (AStream.rc_override.empty()) return;
  auto* array = static_cast<RcOverride*>(av::av_mallocz(sizeof(RcOverride) * AStream.rc_override.size()));
  if (!array) throw FFmpegException("error parsing rc_override");
  for (size_t i = 0; i < AStream.rc_override.size(); ++i) {
    array[i].start_frame = AStream.rc_override[i].start_frame;
    array[i].end_frame = AStream.rc_override[i].end_frame;
    array[i].qscale = AStream.rc_override[i].qscale;
    array[i].quality_factor = AStream.rc_override[i].quality_factor;
  }
  AStream.enc->rc_override = array;
  AStream.enc->rc_override_count = static_cast<int>(AStream.rc_override.size());
}

// The picture an encoded video stream is given: rate, size, aspect, pixel format, quantiser and
// matrices.
void ApplyPictureOptions(TOutputStreamSetup& AStream, const TEngineOptions& AOptions, AVRational ASar) {
  AVCodecContext* enc = AStream.enc;
  AStream.from_input.frame_rate = AOptions.Finput_defaults.frame_rate;
  AStream.from_input.aspect = AOptions.Finput_defaults.aspect;
  SetEncoderFrameRate(AStream, AOptions.Fframe_rate, AOptions.Fforce_fps);
  enc->width = AOptions.Fframe_width;
  enc->height = AOptions.Fframe_height;
  enc->sample_aspect_ratio = ASar;
  // A format an input gave is chosen again for the stream the transcode encodes; one an option
  // named is the encoder's wherever the encoder takes it.
  const auto format = static_cast<AVPixelFormat>(AOptions.Fframe_pix_fmt);
  AStream.from_input.pix_fmt = AOptions.Finput_defaults.pix_fmt && format != AV_PIX_FMT_NONE;
  const bool asked = format != AV_PIX_FMT_NONE && !AStream.from_input.pix_fmt;
  enc->pix_fmt = EncoderPixelFormat(AStream.codec, enc->strict_std_compliance, format,
                                    asked ? TPixelFormatOrigin::pfAsked : TPixelFormatOrigin::pfFromInput);
  if (AOptions.Fintra_only) enc->gop_size = 0;
  if (AOptions.Fvideo_qscale != 0 || AOptions.Fsame_quality) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = static_cast<int>(FF_QP2LAMBDA * AOptions.Fvideo_qscale);
  }
  auto copyMatrix = [](const std::vector<uint16_t>& AMatrix) -> uint16_t* {
    if (AMatrix.empty()) return nullptr;
    auto* m = static_cast<uint16_t*>(av::av_malloc(64 * sizeof(uint16_t)));
    if (m) std::copy(AMatrix.begin(), AMatrix.end(), m);
    return m;
  };
  enc->intra_matrix = copyMatrix(AOptions.Fintra_matrix);
  enc->inter_matrix = copyMatrix(AOptions.Finter_matrix);
}

// The buffer, DC precision, two-pass and signal-to-noise settings of a video encoder.
void ApplyVideoRateControl(AVCodecContext* AEnc, const TEngineOptions& AOptions) {
  if (AEnc->rc_initial_buffer_occupancy == 0) AEnc->rc_initial_buffer_occupancy = AEnc->rc_buffer_size * 3 / 4;
  AEnc->intra_dc_precision = AOptions.Fintra_dc_precision - 8;
  if (AOptions.Fdo_pass == 1) AEnc->flags |= AV_CODEC_FLAG_PASS1;
  if (AOptions.Fdo_pass == 2) AEnc->flags |= AV_CODEC_FLAG_PASS2;
  if (AOptions.Fdo_psnr) AEnc->flags |= AV_CODEC_FLAG_PSNR;
}

// Global headers (bit 1 of "vglobal", or the format's need when it is 0) and local headers
// (bit 2), also in the option set's video defaults.
void ApplyVideoHeaderFlags(AVCodecContext* AEnc, const AVFormatContext* AOutput, int AGlobalHeader,
                           TFFOptions& AFFOptions) {
  AVCodecContext* defaults = AFFOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO];
  if ((AGlobalHeader & 1) || (AGlobalHeader == 0 && (AOutput->oformat->flags & AVFMT_GLOBALHEADER))) {
    AEnc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (defaults) defaults->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (AGlobalHeader & 2) {
    AEnc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    if (defaults) defaults->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  }
}

// Which kinds of stream the inputs (the first only with AFirstOnly) hold; AEmpty (when given)
// receives a line for every stream that carries no data.
void CheckAudioVideoSubInputs(const std::vector<AVFormatContext*>& AInputs, bool& AHasVideo, bool& AHasAudio, bool AFirstOnly,
                                                 bool& AHasSubtitle, std::vector<std::string>* AEmpty) {
  AHasVideo = AHasAudio = AHasSubtitle = false;
  const size_t count = AFirstOnly ? std::min<size_t>(1, AInputs.size()) : AInputs.size();
  for (size_t j = 0; j < count; ++j) {
    const AVFormatContext* ic = AInputs[j];
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      const AVStream* st = ic->streams[i];
      const AVMediaType type = st->codecpar->codec_type;
      switch (type) {
        case AVMEDIA_TYPE_VIDEO:
        case AVMEDIA_TYPE_AUDIO:
        case AVMEDIA_TYPE_SUBTITLE:
          if (!StreamCarriesData(st)) {
            if (AEmpty) AEmpty->push_back(Printf("#%d.%u (%s)", static_cast<int>(j), i, MediaTypeName(type).c_str()));
            break;
          }
          (type == AVMEDIA_TYPE_VIDEO ? AHasVideo : type == AVMEDIA_TYPE_AUDIO ? AHasAudio : AHasSubtitle) = true;
          break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT:
        case AVMEDIA_TYPE_UNKNOWN: break;
        default: throw FFmpegException("invalid codec_type of input file");
      }
    }
  }
}

// Why an output of AFormat named AName takes no subtitle stream of its own choosing: the format
// carries none, its subtitle encoder is missing, or no subtitle of the inputs (the first only
// with AFirstOnly) is of the encoder's kind, text or pictures. Empty when one can be made.
std::string SubtitleLeftOutBecause(const std::vector<AVFormatContext*>& AInputs, const AVOutputFormat* AFormat, const std::string& AName,
                                                  bool AFirstOnly) {
  const AVCodecID id = SubtitleCodecOf(AFormat, AName.c_str());
  if (id == AV_CODEC_ID_NONE) return Printf("the %s format carries no subtitles", AFormat->name);
  if (!av::avcodec_find_encoder(id))
    return Printf("no encoder for subtitle codec '%s' is available", av::avcodec_get_name(id));
  constexpr int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
  const AVCodecDescriptor* out = av::avcodec_descriptor_get(id);
  const int outKind = out ? out->props & kinds : 0;
  const size_t count = AFirstOnly ? std::min<size_t>(1, AInputs.size()) : AInputs.size();
  for (size_t j = 0; j < count; ++j) {
    const AVFormatContext* ic = AInputs[j];
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      const AVCodecParameters* par = ic->streams[i]->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
      const AVCodecDescriptor* in = av::avcodec_descriptor_get(par->codec_id);
      const int inKind = in ? in->props & kinds : 0;
      if (!inKind || !outKind || (inKind & outKind)) return std::string();
    }
  }
  return Printf("%s subtitles cannot be made from the subtitles of the input",
                outKind & AV_CODEC_PROP_TEXT_SUB ? "text" : "picture");
}

// Why AFileName must not be written: it is one of the inputs or of the protected files; empty
// when it may.
std::string ProtectedFileText(const std::string& AFileName, const std::vector<AVFormatContext*>& AInputs,
                              const std::vector<TProtectedFile>& AProtected) {
  const std::optional<TFileIdentity> output = TFileIdentity::Of(LocalFileName(AFileName));
  if (!output || !output->Exists()) return {};
  for (size_t i = 0; i < AInputs.size(); ++i) {
    const std::string input = AVNameToFileName(AInputs[i]->url ? AInputs[i]->url : "");
    if (TFileIdentity::Of(LocalFileName(input)) == output)
      return Printf("Output file '%s' is the same file as input file #%d '%s'; a file cannot be replaced by its "
                    "own conversion",
                    AFileName.c_str(), static_cast<int>(i), input.c_str());
  }
  for (const TProtectedFile& file : AProtected)
    if (file.Identity == *output)
      return Printf("Output file '%s' is the same file as '%s', an input of this batch; it is not replaced",
                    AFileName.c_str(), file.Name.c_str());
  return {};
}

// Hands the pending private options of the stream's kind (APending, taken over) to its encoder;
// those the encoder does not have are dropped with a note.
void HandOverPrivateOptions(TObject* AEngine, TOutputStreamSetup& AStream, AVDictionary* APending) {
  AVDictionary* options = APending;
  const AVClass* const* privClass = AStream.codec ? &AStream.codec->priv_class : nullptr;
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av::av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    const bool known = privClass && *privClass &&
                       av::av_opt_find(const_cast<const AVClass**>(privClass), entry->key, nullptr, 0,
                                       AV_OPT_SEARCH_FAKE_OBJ);
    if (known)
      av::av_dict_set(&AStream.codec_opts, entry->key, entry->value, 0);
    else
      GetLogger()->Log(AEngine, TLogLevel::llInfo,
                       Printf("Option %s is not used by encoder %s, skipped", entry->key,
                              AStream.codec ? AStream.codec->name : "(none)"));
  }
  av::av_dict_free(&options);
}

// Each output file of the job once (join mode registers one file several times).
std::vector<std::shared_ptr<TOutputFileSetup>> DistinctOutputs(
    const std::vector<std::shared_ptr<TOutputFileSetup>>& AOutputs) {
  std::vector<std::shared_ptr<TOutputFileSetup>> files;
  for (const auto& file : AOutputs)
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  return files;
}

// Deletes the temporary file AFile made, when it is still the file under its name, and lets go of
// it. Answers whether it held something.
bool DeleteCreatedFile(TOutputFileSetup& AFile) {
  if (!AFile.NamesCreatedFile()) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(AFile.part.Name(), error);
  if (error || !AFile.part.Remove()) return false;
  AFile.created_file = false;
  AFile.part = TPartFile();
  return size > 0;
}

// Puts AFile's finished temporary file in place, its bytes on the disk first: under its final
// name, replacing only the entry that was there when the output was described; when anything else
// holds the name (a file, a link, a folder, another program's output), under the next free
// numbered name, cut to what the folder's file system takes. A name the file system refuses as
// too long never costs the finished file: a shorter numbered name is tried, down to one that is
// shorter than the temporary name the file already has. Answers the name it took. Raises naming
// the file when it cannot be placed.
std::string PutInPlace(TOutputFileSetup& AFile, TObject* AOwner) {
  const std::string final = LocalFileName(AFile.file_name);
  if (const int fd = ::open(AFile.part.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
  const size_t slash = final.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : final.substr(0, slash);
  size_t limit = NameLimitOf(folder);
  size_t refused = SIZE_MAX;  // the length of the last name refused as too long
  bool finalTooLong = false;
  std::string placed;
  for (int n = 0; placed.empty();) {
    const std::string candidate = n == 0 ? final : NumberedName(final, n, AFile.name_number, limit);
    const int error = PlaceFile(AFile.part.Name(), candidate, n == 0 ? AFile.replaceable : std::nullopt);
    const size_t leaf = candidate.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (error == 0) {
      placed = candidate;
    } else if (error == ENAMETOOLONG && leaf > kShortestNumberedName && leaf < refused) {
      // The file system takes shorter names than it says: the same number, a shorter name.
      refused = leaf;
      finalTooLong = finalTooLong || n == 0;
      limit = std::min(limit, leaf) - std::min(limit, leaf) / 4;
      n = std::max(n, 1);
    } else if (error != EEXIST || n == kMaxNumberedNames) {
      throw FFmpegException(TFailureCause{TFailStep::fsPlaceOutput, error},
                            AVErrorText(Printf("Could not put output file '%s' in place", AFile.file_name.c_str()),
                                        AVERROR(error)));
    } else {
      ++n;
    }
  }
  AFile.created_file = false;
  AFile.part = TPartFile();  // in place: its lock goes
  if (placed == final) return AFile.file_name;
  GetLogger()->Log(AOwner, TLogLevel::llWarning,
                   finalTooLong ? Printf("Output file '%s' has a name too long for its folder's file system; the "
                                         "output was put in place as '%s'",
                                         AFile.file_name.c_str(), placed.c_str())
                                : Printf("Output file '%s' was taken by another file while the conversion ran; that "
                                         "file is kept and the output was put in place as '%s'",
                                         AFile.file_name.c_str(), placed.c_str()));
  return placed;
}

}  // namespace

// ---- streams ----

TEngineOutputs::TStreamKinds TEngineOutputs::StreamKinds(const TOutputFileSetup& AFile, const AVOutputFormat* AFormat,
                                                        bool AJoin, const TEngineOptions& AOptions,
                                                        const std::vector<AVFormatContext*>& AInputs) const {
  const std::string& fileName = AFile.file_name;
  const TEngineOptions& options = AOptions;
  bool useVideo = AFormat->video_codec != AV_CODEC_ID_NONE || options.Fvideo_stream_copy ||
                  !options.Fvideo_codec_name.empty();
  bool useAudio = AFormat->audio_codec != AV_CODEC_ID_NONE || options.Faudio_stream_copy ||
                  !options.Faudio_codec_name.empty();
  bool useSubtitle = AFormat->subtitle_codec != AV_CODEC_ID_NONE || options.Fsubtitle_stream_copy ||
                     !options.Fsubtitle_codec_name.empty();
  if (!AInputs.empty()) {
    bool hasVideo = false, hasAudio = false, hasSubtitle = false;
    std::vector<std::string> empty;
    try {
      CheckAudioVideoSubInputs(AInputs, hasVideo, hasAudio, AJoin, hasSubtitle, &empty);
    } catch (const Exception& e) {
      throw FFmpegException("Could not tell which kinds of streams the inputs hold: " + e.Message);
    }
    for (const std::string& stream : empty)
      GetLogger()->Log(FOwner, TLogLevel::llWarning,
                       Printf("Input stream %s carries no data and is left out of %s", stream.c_str(), fileName.c_str()));
    useVideo = useVideo && hasVideo;
    useAudio = useAudio && hasAudio;
    // Whether the format can carry the inputs' subtitles is decided below, with a reason.
    useSubtitle = hasSubtitle;
  }
  if (options.Fvideo_disable) useVideo = false;
  if (options.Faudio_disable) useAudio = false;
  if (options.Fsubtitle_disable) useSubtitle = false;
  if (useSubtitle && !options.Fsubtitle_stream_copy && options.Fsubtitle_codec_name.empty()) {
    // The format's subtitle codec (SubtitleCodecOf), and only for inputs whose
    // subtitles are of its kind (text or pictures); otherwise the output goes without them.
    const std::string why =
        SubtitleLeftOutBecause(AInputs, AFormat, FileNameToAVName(fileName), AJoin);
    if (!why.empty()) {
      GetLogger()->Log(FOwner, TLogLevel::llInfo,
                       Printf("Subtitles are left out of %s: %s", fileName.c_str(), why.c_str()));
      useSubtitle = false;
    }
  }
  return TStreamKinds{useVideo, useAudio, useSubtitle};
}

const AVCodec* TEngineOutputs::NewStream(AVMediaType AType, TOutputFileSetup& AFile, const TEngineOptions& AOptions,
                                         TFFOptions& AFFOptions, TPrivateOptions& APrivate) {
  switch (AType) {
    case AVMEDIA_TYPE_VIDEO: return NewVideoStream(AFile, AOptions, AFFOptions, APrivate);
    case AVMEDIA_TYPE_AUDIO: return NewAudioStream(AFile, AOptions, AFFOptions, APrivate);
    default: return NewSubtitleStream(AFile, AOptions, AFFOptions, APrivate);
  }
}

TOutputStreamSetup& TEngineOutputs::AttachStream(TOutputFileSetup& AFile, std::unique_ptr<TOutputStreamSetup> AStream,
                                                 const std::string& ALanguage, const std::vector<int>& AStreamIds) {
  AFile.streams.reserve(AFile.streams.size() + 1);  // nothing fails once the stream exists
  AVStream* st = av::avformat_new_stream(AFile.ctx, nullptr);
  if (!st) throw FFmpegException("Could not alloc stream");
  const size_t index = static_cast<size_t>(st->index);
  if (index < AStreamIds.size()) st->id = AStreamIds[index];
  st->codecpar->codec_type = AStream->type;
  if (!ALanguage.empty()) av::av_dict_set(&st->metadata, "language", ALanguage.c_str(), 0);
  AStream->st = st;
  AFile.streams.push_back(std::move(AStream));
  return *AFile.streams.back();
}

void TEngineOutputs::ChooseEncoder(TOutputStreamSetup& AStream, AVFormatContext* AOutput, const std::string& ACodecName,
                                   const TFFOptions& AFFOptions) {
  const AVMediaType type = AStream.type;
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodecContext* defaults = AFFOptions.avcodec_opts[type];
  if (!ACodecName.empty()) {
    AStream.codec = FindCodecByName(FOwner, ACodecName, type, defaults ? defaults->strict_std_compliance : 0, true);
    AStream.codec_named = true;
  } else {
    id = type == AVMEDIA_TYPE_SUBTITLE ? SubtitleCodecOf(AOutput->oformat, AOutput->url)
                                       : av::av_guess_codec(AOutput->oformat, nullptr, AOutput->url, nullptr, type);
    AStream.codec = av::avcodec_find_encoder(id);
    // The format's own codec without an encoder in the installed libraries: say which.
    if (!AStream.codec)
      throw FFmpegException(Printf("No %s encoder for codec '%s' is available in the installed media libraries",
                                   EncoderKind(type), av::avcodec_get_name(id)));
  }
  // Without the encoder's private block: it is made with its defaults when the encoder opens,
  // where the stream's private options (codec_opts) are applied to it. A listed job keeps only the
  // generic settings until then.
  AStream.enc = NewEncoderContext(AStream.codec);
  if (!AStream.enc) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  AStream.enc->codec_type = type;
  AStream.enc->codec_id = AStream.codec ? AStream.codec->id : id;
}

const AVCodec* TEngineOutputs::NewVideoStream(TOutputFileSetup& AFile, const TEngineOptions& AOptions,
                                              TFFOptions& AFFOptions, TPrivateOptions& APrivate) {
  AVFormatContext* oc = AFile.ctx;
  auto stream = std::make_unique<TOutputStreamSetup>();
  stream->type = AVMEDIA_TYPE_VIDEO;
  const AVRational sar = SampleAspect(AOptions.Fframe_aspect_ratio, AOptions.Fframe_width, AOptions.Fframe_height);
  if (AOptions.Fvideo_stream_copy) {
    stream->stream_copy = true;
    stream->enc = av::avcodec_alloc_context3(nullptr);
    if (!stream->enc) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
    stream->enc->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->enc->sample_aspect_ratio = sar;
  } else {
    ChooseEncoder(*stream, oc, AOptions.Fvideo_codec_name, AFFOptions);
    AVCodecContext* enc = stream->enc;
    ApplyFFOptions(AFFOptions, enc, AFFOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO],
                   AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_VIDEO_PARAM);
    HandOverPrivateOptions(FOwner, *stream, APrivate.TakeForEncoder(stream->type));
    ApplyPictureOptions(*stream, AOptions, sar);
    ParseRcOverride(*stream, AOptions.Fvideo_rc_override_string);
    ApplyVideoRateControl(enc, AOptions);
  }
  AVCodecContext* enc = stream->enc;
  if (AOptions.Fvideo_codec_tag) enc->codec_tag = AOptions.Fvideo_codec_tag;
  ApplyVideoHeaderFlags(enc, oc, AOptions.Fvideo_global_header, AFFOptions);
  const AVCodec* named = stream->codec_named ? stream->codec : nullptr;
  stream->bitstream_filters = AOptions.Fvideo_bitstream_filters;
  AttachStream(AFile, std::move(stream), AOptions.Fvideo_language, AOptions.Fstreamid_map).st->sample_aspect_ratio = sar;
  return named;
}


const AVCodec* TEngineOutputs::NewAudioStream(TOutputFileSetup& AFile, const TEngineOptions& AOptions,
                                              TFFOptions& AFFOptions, TPrivateOptions& APrivate) {
  AVFormatContext* oc = AFile.ctx;
  auto stream = std::make_unique<TOutputStreamSetup>();
  stream->type = AVMEDIA_TYPE_AUDIO;
  if (AOptions.Faudio_stream_copy) {
    stream->stream_copy = true;
    stream->enc = av::avcodec_alloc_context3(nullptr);
    if (!stream->enc) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
    stream->enc->codec_type = AVMEDIA_TYPE_AUDIO;
    av::av_channel_layout_default(&stream->enc->ch_layout, AOptions.Faudio_channels);
    stream->enc->sample_rate = AOptions.Faudio_sample_rate;
  } else {
    ChooseEncoder(*stream, oc, AOptions.Faudio_codec_name, AFFOptions);
    AVCodecContext* enc = stream->enc;
    ApplyFFOptions(AFFOptions, enc, AFFOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO],
                   AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_AUDIO_PARAM);
    HandOverPrivateOptions(FOwner, *stream, APrivate.TakeForEncoder(stream->type));
    if (AOptions.Faudio_qscale > -99999) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = static_cast<int>(FF_QP2LAMBDA * AOptions.Faudio_qscale);
    }
    stream->from_input = AOptions.Finput_defaults;
    stream->from_input.frame_rate = false;
    SetEncoderAudioFormat(FOwner, *stream,
                          TAudioFormat{AOptions.Faudio_sample_rate, AOptions.Faudio_channels,
                                       AOptions.Fchannel_layout, AOptions.Faudio_sample_fmt});
  }
  AVCodecContext* enc = stream->enc;
  if (AOptions.Faudio_codec_tag) enc->codec_tag = AOptions.Faudio_codec_tag;
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) {
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (AFFOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO])
      AFFOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO]->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  enc->time_base = AVRational{1, AOptions.Faudio_sample_rate > 0 ? AOptions.Faudio_sample_rate : 1};
  const AVCodec* named = stream->codec_named ? stream->codec : nullptr;
  stream->bitstream_filters = AOptions.Faudio_bitstream_filters;
  AttachStream(AFile, std::move(stream), AOptions.Faudio_language, AOptions.Fstreamid_map);
  return named;
}


const AVCodec* TEngineOutputs::NewSubtitleStream(TOutputFileSetup& AFile, const TEngineOptions& AOptions,
                                                 TFFOptions& AFFOptions, TPrivateOptions& APrivate) {
  AVFormatContext* oc = AFile.ctx;
  auto stream = std::make_unique<TOutputStreamSetup>();
  stream->type = AVMEDIA_TYPE_SUBTITLE;
  if (AOptions.Fsubtitle_stream_copy) {
    stream->stream_copy = true;
    stream->enc = av::avcodec_alloc_context3(nullptr);
    if (!stream->enc) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
    stream->enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
  } else {
    ChooseEncoder(*stream, oc, AOptions.Fsubtitle_codec_name, AFFOptions);
    ApplyFFOptions(AFFOptions, stream->enc, AFFOptions.avcodec_opts[AVMEDIA_TYPE_SUBTITLE],
                   AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_SUBTITLE_PARAM);
    HandOverPrivateOptions(FOwner, *stream, APrivate.TakeForEncoder(stream->type));
  }
  if (AOptions.Fsubtitle_codec_tag) stream->enc->codec_tag = AOptions.Fsubtitle_codec_tag;
  const AVCodec* codec = stream->stream_copy ? nullptr : stream->codec;
  stream->bitstream_filters = AOptions.Fsubtitle_bitstream_filters;
  AttachStream(AFile, std::move(stream), AOptions.Fsubtitle_language, AOptions.Fstreamid_map);
  return codec;
}


// ---- files ----

void TEngineOutputs::PrepareIO(TOutputFileSetup& AFile, const AVOutputFormat* AFormat,
                               const std::vector<AVFormatContext*>& AInputs) {
  const std::string& fileName = AFile.file_name;
  AVFormatContext* oc = AFile.ctx;
  if (const int streamId = TStreamRegistry::ParseStreamName(fileName)) {
    // A registered byte stream is written through an I/O context of ours.
    TStream* stream = TStreamRegistry::Find(streamId);
    oc->pb = stream ? NewStreamIO(stream, true) : nullptr;
    if (!oc->pb)
      throw FFmpegException(TFailStep::fsWriteOutput, stream ? AVERROR(ENOMEM) : AVERROR(ENOENT),
                            AVErrorText(fileName, stream ? AVERROR(ENOMEM) : AVERROR(ENOENT)));
    oc->flags |= AVFMT_FLAG_CUSTOM_IO;
    AFile.stream_io = true;
    return;
  }
  if (AFormat->flags & AVFMT_NOFILE) return;
  // The file itself is opened (and an existing one replaced) only when the run starts
  // (OpenOutputFiles): a task that is removed or never started leaves the disk as it was. What
  // can be seen now is checked now.
  const std::string local = LocalFileName(fileName);
  if (local.empty()) return;
  if (const int refused = CheckOutputWritable(local); refused < 0)
    throw FFmpegException(TFailureCause{TFailStep::fsWriteOutput, SystemErrorOfFileCode(refused)},
                          AVErrorText(fileName, refused));
  const std::string protectedBy = ProtectedFileText(fileName, AInputs, FProtected);
  if (!protectedBy.empty()) throw FFmpegException(protectedBy);
  // Another output writing the same file (of a task converting beside this one, say) would mix
  // its bytes with this one's: the file stays the first one's. The claim is held from now on,
  // so no other output is described for it either.
  if (!AFile.claim.Claim(local))
    throw FFmpegException(Printf("%s: the file is already the output of another task", fileName.c_str()));
  // Describing the output agrees to replace what is under its name now, and nothing else.
  AFile.replaceable = EntryId(local);
}

void TEngineOutputs::Add(const std::shared_ptr<TOutputFileSetup>& AFile, int ACopies) {
  for (int i = 0; i < ACopies; ++i) FFiles.push_back(AFile);
}

void TEngineOutputs::OpenAll(const std::vector<AVFormatContext*>& AInputs) {
  FPlaced.clear();
  // Join mode registers one file several times; it is opened once (its I/O context is then set).
  std::set<std::string> swept;
  for (const auto& entry : FFiles) {
    TOutputFileSetup& file = *entry;
    AVFormatContext* oc = file.ctx;
    if (file.stream_io || oc->pb || (oc->oformat->flags & AVFMT_NOFILE)) continue;
    const std::string protectedBy = ProtectedFileText(file.file_name, AInputs, FProtected);
    if (!protectedBy.empty()) throw FFmpegException(protectedBy);
    // A file is written under a name of its own until the run ends: a run that fails leaves the
    // file under the final name as it was, and the job knows the file it made from any other.
    const std::string local = LocalFileName(file.file_name);
    if (!local.empty() && WrittenThroughTemporaryFile(local, file.file_name)) {
      // What runs killed while they wrote into this folder left there (their locks went with them):
      // files of the program's own temporary names, never an input of the batch of such a name.
      const size_t slash = local.find_last_of('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : local.substr(0, slash);
      const auto leftover = [&](std::string_view ALeaf) {
        return IsTemporaryOutputName(ALeaf) &&
               ProtectedFileText(folder + "/" + std::string(ALeaf), AInputs, FProtected).empty();
      };
      if (swept.insert(folder).second) (void)RemoveLeftovers(folder, leftover);
      OpenTemporaryFile(file, local);
      continue;
    }
    // The file's own open: its error is the system's.
    const int result = OpenOutputFile(oc, file.file_name, nullptr);
    if (result < 0)
      throw FFmpegException(TFailureCause{TFailStep::fsWriteOutput, SystemErrorOfFileCode(result)},
                            AVErrorText(file.file_name, result));
  }
}

void TEngineOutputs::ReleaseAll() {
  std::vector<std::shared_ptr<TOutputFileSetup>> files = DistinctOutputs(FFiles);
  FFiles.clear();
  for (auto& file : files) {
    file->CloseIO();
    // A temporary file not put in place by now holds no whole conversion: it goes (a file put in
    // the place of ours is someone else's and stays). The final name stays claimed until then: a
    // new output of the same name must not be opened in between.
    (void)DeleteCreatedFile(*file);
    const TOutputFileClaim claim(std::move(file->claim));
    file.reset();
  }
}

std::vector<std::string> TEngineOutputs::DeleteCreatedFiles() {
  std::vector<std::string> deleted;
  for (auto& file : DistinctOutputs(FFiles)) {
    file->CloseIO();
    if (DeleteCreatedFile(*file)) deleted.push_back(file->file_name);
  }
  return deleted;
}

std::vector<std::string> TEngineOutputs::PlaceFinishedFiles() {
  std::vector<std::string> holding;
  for (auto& file : DistinctOutputs(FFiles)) {
    file->CloseIO();
    if (!file->created_file) {
      // Written straight (a registered stream, a pipe or network name, a device, a muxer that
      // makes its own files) or never opened; a regular file here is the one from before the run.
      const std::string local = LocalFileName(file->file_name);
      struct stat st {};
      const bool ownFiles = file->ctx && file->ctx->oformat && (file->ctx->oformat->flags & AVFMT_NOFILE);
      if (file->stream_io || local.empty() ||
          (::stat(local.c_str(), &st) == 0 && (ownFiles || !S_ISREG(st.st_mode))))
        holding.push_back(file->file_name);
      continue;
    }
    if (!file->NamesCreatedFile())
      throw FFmpegException(TFailStep::fsPlaceOutput, 0,
                            Printf("Output file '%s' was not put in place: the file it was being written to (%s) "
                                   "was moved or replaced meanwhile",
                                   file->file_name.c_str(), file->part.Name().c_str()));
    std::error_code error;
    if (std::filesystem::file_size(file->part.Name(), error) == 0 || error) continue;  // nothing written
    const std::string placed = PutInPlace(*file, FOwner);
    FPlaced.push_back({file->file_name, placed});
    holding.push_back(placed);
  }
  return holding;
}
