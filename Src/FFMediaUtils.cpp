/*
 * Helpers for the engine: library error codes, timestamps, frame rates and codec ids turned into
 * text; option templates (TFFOptions) that named options are set on and later copied onto real
 * contexts; reading a whole file; and turning decoded pictures into 24-bit bitmaps and back.
 * AllocFFOptions makes one codec template per media type plus a format template, SetFFOption sets
 * a value on the templates and records the option's name, and ApplyFFOptions copies the recorded
 * ones onto a target. TRGBConvertContext keeps its buffers and scaler contexts from call to call
 * until ResetRGBConvertContext frees them. Library calls go through the av:: and crt:: pointers,
 * and several are tested first because the libraries may no longer be bound.
 */
#include "Src/FFMediaUtils.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegLogger.h"
#include "Src/MyUtilStubs.h"
#include "Src/PictureBuffer.h"
#include "Src/SwScaleStubs.h"

namespace {

// Strips leading and trailing whitespace; the cast to unsigned char keeps isspace defined for
// bytes above 127. An all-space text gives an empty string because first meets last.
std::string Trimmed(const std::string& AText) {
  size_t first = 0, last = AText.size();
  while (first < last && std::isspace(static_cast<unsigned char>(AText[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(AText[last - 1]))) --last;
  return AText.substr(first, last - first);
}

// Bytes of one pf24bit bitmap row: 24 bits a pixel, rounded up to whole 32-bit words.
int BitmapRowBytes(int AWidth) { return ((AWidth * 24 + 31) / 32) * 4; }

}  // namespace

// ADict is this function's own copy, so the caller's pointer is not reset; nothing is freed while
// av_dict_free is unbound.
void TDictionaryDeleter::operator()(AVDictionary* ADict) const {
  if (ADict && av::av_dict_free) av::av_dict_free(&ADict);
}

// Builds "<prefix>: <reason>", trying in turn the not-a-regular-file code, av_strerror, the
// system's text for small negative codes and, last, the bare number.
std::string AVErrorText(const std::string& APrefix, int AError) {
  if (AError == NotARegularFileError)
    return APrefix + ": Not a regular file (a pipe, socket or character device is read only through a stream "
                     "protocol such as \"pipe:\")";
  // The libraries' own words for their codes and for the system's error numbers.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av::av_strerror && av::av_strerror(AError, text, sizeof text) == 0) return APrefix + ": " + text;
  // Only codes from -1 to -4095 are read as negated system error numbers, so -2 looks up system
  // error 2; the system's "Unknown error" placeholder is refused so that the number is printed
  // instead.
  if (AError < 0 && AError > -4096) {
    // Without libavutil the system still knows its own numbers.
    char buffer[256] = {};
    const char* system = strerror_r(-AError, buffer, sizeof buffer);
    if (system && std::strncmp(system, "Unknown error", 13) != 0) return APrefix + ": " + system;
  }
  return APrefix + ": " + Printf("Error number %d occurred", AError);
}

// Example: 3723456789 µs gives 3723 seconds and prints 01:02:03.456. Hours do not wrap, so a time
// past 99 hours prints three hour digits.
std::string FormatMicroseconds(int64_t ATime) {
  if (ATime == NoTimestamp) return "N/A";
  const int64_t seconds = ATime / 1000000;
  return Printf("%.2d:%.2d:%.2d.%.3d", static_cast<int>(seconds / 60 / 60), static_cast<int>((seconds / 60) % 60),
                static_cast<int>(seconds % 60), static_cast<int>((ATime % 1000000) * 1000 / 1000000));
}

// A rate is plausible when both parts are positive and one frame's length, 1000000*den/num µs,
// stays within ImplausibleTime; 25/1 gives 40000. The 64-bit product keeps a large den from
// overflowing.
bool PlausibleFrameRate(AVRational ARate) {
  return ARate.num > 0 && ARate.den > 0 && int64_t{1000000} * ARate.den / ARate.num <= ImplausibleTime;
}

int64_t FrameDurationMicroseconds(AVRational ARate) {
  // An implausible rate falls back to 40000 µs, one frame at 25 per second.
  if (!PlausibleFrameRate(ARate)) return 40000;
  return int64_t{1000000} * ARate.den / ARate.num;
}

// A null dictionary, a missing key or an entry without a value all give ADefault.
std::string GetMetadataText(const AVDictionary* AMetadata, const std::string& AKey, const std::string& ADefault) {
  if (!AMetadata) return ADefault;
  const AVDictionaryEntry* entry = av::av_dict_get(AMetadata, AKey.c_str(), nullptr, 0);
  return entry && entry->value ? std::string(entry->value) : ADefault;
}

// With cnCodec the codec id's descriptor names it (except for none and MPEG2TS); otherwise, or
// without a descriptor, the encoder or decoder found for the id; then "mpeg2ts"; and last the
// codec tag.
std::string CodecDisplayName(const AVCodecParameters* AParameters, TCodecNaming ANaming) {
  auto shown = [](const char* AName, const char* ALongName) {
    const std::string longName = ALongName ? Trimmed(ALongName) : std::string();
    return longName.empty() ? std::string(AName) : std::string(AName) + "(" + longName + ")";
  };
  if (ANaming == TCodecNaming::cnCodec && AParameters->codec_id != AV_CODEC_ID_NONE &&
      AParameters->codec_id != AV_CODEC_ID_MPEG2TS) {
    if (const AVCodecDescriptor* descriptor = av::avcodec_descriptor_get(AParameters->codec_id))
      return shown(descriptor->name, descriptor->long_name);
  }
  const AVCodec* codec = ANaming == TCodecNaming::cnEncoder ? av::avcodec_find_encoder(AParameters->codec_id)
                                                            : av::avcodec_find_decoder(AParameters->codec_id);
  if (codec) return shown(codec->name, codec->long_name);
  if (AParameters->codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  // The tag's four bytes are read lowest first; they are shown as characters plus hex only when
  // each is printable ASCII (32 to 126), otherwise as hex alone.
  const uint32_t tag = AParameters->codec_tag;
  char letters[4];
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    letters[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
    printable = printable && letters[i] >= 32 && letters[i] <= 126;
  }
  if (printable) return Printf("%c%c%c%c / 0x%04X", letters[0], letters[1], letters[2], letters[3], tag);
  return Printf("0x%04x", tag);
}

std::string MediaTypeName(int AType) {
  switch (AType) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
  }
}

// ---- TFFOptions ----

TFFOptions::~TFFOptions() { FreeFFOptions(*this); }

// Drops the pointers without freeing them; FreeFFOptions uses it when the libraries are no longer
// bound.
void ResetFFOptions(TFFOptions& AOpts) {
  AOpts.opt_names.clear();
  AOpts.debugging = false;
  for (AVCodecContext*& ctx : AOpts.avcodec_opts) ctx = nullptr;
  AOpts.avformat_opts = nullptr;
  AOpts.sws_opts = nullptr;
}

// Frees any earlier templates first, so a second call does not leak. Each codec template is tagged
// with its media type; a failed allocation leaves a null slot, which the setters skip. The scaler
// template waits until a scaler option is first set.
void AllocFFOptions(TFFOptions& AOpts, int AScaleFlags) {
  FreeFFOptions(AOpts);
  for (int t = 0; t < AVMEDIA_TYPE_NB; ++t) {
    AOpts.avcodec_opts[t] = av::avcodec_alloc_context3(nullptr);
    if (AOpts.avcodec_opts[t]) AOpts.avcodec_opts[t]->codec_type = static_cast<AVMediaType>(t);
  }
  AOpts.avformat_opts = av::avformat_alloc_context();
  AOpts.sws_default_flags = AScaleFlags;
}

namespace {

// True when AName is an option of the scaler; the scaler template is made for the first one.
bool IsScalerOption(const std::string& AName) {
  const AVClass* scaler = av::sws_get_class();
  return scaler && av::av_opt_find(&scaler, AName.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// A 16x16 scaler context with pixel format 0 on both sides serves only to carry scaler options; it
// is made once, and only when the codec templates exist.
void* ScalerTemplate(TFFOptions& AOpts) {
  if (!AOpts.sws_opts && AOpts.avcodec_opts[0])
    AOpts.sws_opts = av::sws_getContext(16, 16, static_cast<AVPixelFormat>(0), 16, 16,
                                        static_cast<AVPixelFormat>(0), AOpts.sws_default_flags, nullptr, nullptr,
                                        nullptr);
  return AOpts.sws_opts;
}

}  // namespace

// All three free functions must be bound; otherwise the pointers are only dropped.
// avcodec_free_context also nulls each slot.
void FreeFFOptions(TFFOptions& AOpts) {
  if (!av::avcodec_free_context || !av::avformat_free_context || !av::sws_freeContext) {
    ResetFFOptions(AOpts);  // the libraries are gone: nothing can be freed any more
    return;
  }
  for (AVCodecContext*& ctx : AOpts.avcodec_opts)
    if (ctx) av::avcodec_free_context(&ctx);
  if (AOpts.avformat_opts) av::avformat_free_context(AOpts.avformat_opts);
  AOpts.avformat_opts = nullptr;
  if (AOpts.sws_opts) av::sws_freeContext(AOpts.sws_opts);
  AOpts.sws_opts = nullptr;
  AOpts.opt_names.clear();
  AOpts.debugging = false;
}

// Lookup order: the codec templates, each media type filtered by its own flag; then the format
// template; then the scaler; then a name with an "a", "v" or "s" prefix on that type's codec
// template. Blank names or values are refused.
bool SetFFOption(TFFOptions& AOpts, const std::string& AName, const std::string& AValue) {
  const std::string name = Trimmed(AName), value = Trimmed(AValue);
  if (name.empty() || value.empty()) return false;
  // The option flags that restrict the lookup per media type (video, audio, data, subtitle, attachment).
  static const int typeFlags[AVMEDIA_TYPE_NB] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                                 AV_OPT_FLAG_SUBTITLE_PARAM, 0};
  const AVOption* found = nullptr;
  int result = 0;
  // For data and attachment the flag is 0, so any codec option also matches them. The loop stops
  // once a set fails; found keeps the last match, so a codec option is never tried on the later
  // places.
  for (int t = 0; t < AVMEDIA_TYPE_NB && result >= 0; ++t) {
    if (!AOpts.avcodec_opts[0] || !AOpts.avcodec_opts[t]) continue;
    const AVOption* o = av::av_opt_find(AOpts.avcodec_opts[0], name.c_str(), nullptr, typeFlags[t], 0);
    if (o) {
      found = o;
      result = av::av_opt_set(AOpts.avcodec_opts[t], name.c_str(), value.c_str(), 0);
    }
  }
  // tryOn does nothing once something has matched or when the context is null, so only the first
  // later place that knows the name takes the value.
  auto tryOn = [&](void* ctx, const std::string& optName) {
    if (found || !ctx) return;
    if (const AVOption* o = av::av_opt_find(ctx, optName.c_str(), nullptr, 0, 0)) {
      found = o;
      result = av::av_opt_set(ctx, optName.c_str(), value.c_str(), 0);
    }
  };
  tryOn(AOpts.avformat_opts, name);
  if (!found && IsScalerOption(name)) tryOn(ScalerTemplate(AOpts), name);
  // Example: "vb", unknown as a whole, is tried as "b" on the video template.
  if (!found && name.size() > 1) {
    const std::string rest = name.substr(1);
    if (name[0] == 'a') tryOn(AOpts.avcodec_opts[AVMEDIA_TYPE_AUDIO], rest);
    if (name[0] == 'v') tryOn(AOpts.avcodec_opts[AVMEDIA_TYPE_VIDEO], rest);
    if (name[0] == 's') tryOn(AOpts.avcodec_opts[AVMEDIA_TYPE_SUBTITLE], rest);
  }
  if (!found) return false;
  // A known option with a bad value is logged and its name is not recorded, so ApplyFFOptions will
  // not copy it.
  if (result < 0) {
    av::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
    return false;
  }
  // Records the library's own name for the option; setting it twice records it twice.
  AOpts.opt_names.emplace_back(found->name);
  // Only these two options change the debugging flags, so the templates are read again only
  // when one of them was set.
  if (std::string_view(found->name) == "debug" || std::string_view(found->name) == "fdebug") {
    int64_t debug = 0, formatDebug = 0;
    if (AOpts.avcodec_opts[0]) av::av_opt_get_int(AOpts.avcodec_opts[0], "debug", 0, &debug);
    if (AOpts.avformat_opts) av::av_opt_get_int(AOpts.avformat_opts, "fdebug", 0, &formatDebug);
    AOpts.debugging = debug || formatDebug;
  }
  // Debugging raises the log level on every successful set while it is on; nothing here lowers it
  // again.
  if (AOpts.debugging) GetLogger()->SetLogLevel(TLogLevel::llDebug);
  return true;
}

// Follows SetFFOption's lookup order without the per-type flags and changes nothing; scaler
// options count only when codec templates exist, as ScalerTemplate requires.
bool HasFFOption(const TFFOptions& AOpts, const std::string& AName) {
  const std::string name = Trimmed(AName);
  if (name.empty()) return false;
  auto has = [](void* ACtx, const std::string& AOptName) {
    return ACtx && av::av_opt_find(ACtx, AOptName.c_str(), nullptr, 0, 0) != nullptr;
  };
  if (has(AOpts.avcodec_opts[0], name) || has(AOpts.avformat_opts, name)) return true;
  if (AOpts.avcodec_opts[0] && IsScalerOption(name)) return true;
  if (name.size() < 2) return false;
  const std::string rest = name.substr(1);
  return (name[0] == 'a' && has(AOpts.avcodec_opts[AVMEDIA_TYPE_AUDIO], rest)) ||
         (name[0] == 'v' && has(AOpts.avcodec_opts[AVMEDIA_TYPE_VIDEO], rest)) ||
         (name[0] == 's' && has(AOpts.avcodec_opts[AVMEDIA_TYPE_SUBTITLE], rest));
}

// Copies each recorded option from ATemplate to ATarget as text, but only those whose flags hold
// every bit of AFlags; names ATemplate does not know are skipped.
void ApplyFFOptions(const TFFOptions& AOpts, void* ATarget, void* ATemplate, int AFlags) {
  if (!ATarget || !ATemplate) return;
  for (const std::string& name : AOpts.opt_names) {
    const AVOption* o = av::av_opt_find(ATemplate, name.c_str(), nullptr, 0, 0);
    if (!o || (o->flags & AFlags) != AFlags) continue;
    uint8_t* text = nullptr;
    if (av::av_opt_get(ATemplate, name.c_str(), 0, &text) >= 0 && text)
      av::av_opt_set(ATarget, name.c_str(), reinterpret_cast<const char*>(text), 0);
    av::av_free(text);
  }
}

// Answers 0 with the bytes read, -1 when the file cannot be opened or measured, and -12 when the
// buffer cannot be allocated. A short read shrinks the buffer to the bytes actually read instead
// of failing.
int ReadWholeFile(const std::string& AFileName, std::string& ABuffer) {
  ABuffer.clear();
  FILE* file = crt::fopen ? crt::fopen(AFileName.c_str(), "rb") : std::fopen(AFileName.c_str(), "rb");
  if (!file) return -1;
  auto close = [&] { crt::fclose ? crt::fclose(file) : std::fclose(file); };
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    close();
    return -1;
  }
  try {
    ABuffer.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    close();
    return -12;
  }
  ABuffer.resize(std::fread(ABuffer.data(), 1, ABuffer.size(), file));
  close();
  return 0;
}

// ---- pictures to bitmaps ----

TRGBConvertContext::~TRGBConvertContext() { ResetRGBConvertContext(*this); }

// Frees the buffers and scaler contexts and restores BGR24 and pf24bit. Every pointer is nulled,
// so the context can be reset again or reused.
void ResetRGBConvertContext(TRGBConvertContext& ACtx) {
  ACtx.Bitmap.reset();
  // Without the libraries bound (unloaded before this context went) the memory can only be left.
  const auto release = [](uint8_t*& ABuffer) {
    if (ABuffer && av::av_free) av::av_free(ABuffer);
    ABuffer = nullptr;
  };
  release(ACtx.RGBBuf);
  release(ACtx.CopyBuf);
  if (ACtx.toRGB_convert_ctx && av::sws_freeContext) av::sws_freeContext(ACtx.toRGB_convert_ctx);
  if (ACtx.fromRGB_convert_ctx && av::sws_freeContext) av::sws_freeContext(ACtx.fromRGB_convert_ctx);
  ACtx.toRGB_convert_ctx = nullptr;
  ACtx.fromRGB_convert_ctx = nullptr;
  ACtx.RGBPixFmt = AV_PIX_FMT_BGR24;
  ACtx.BMPPixFmt = TPixelFormat::pf24bit;
  ACtx.RGBBufSize = 0;
  ACtx.CopyBufSize = 0;
  for (int i = 0; i < 4; ++i) {
    ACtx.RGBPictureData[i] = ACtx.CopyPictureData[i] = nullptr;
    ACtx.RGBPictureLinesize[i] = ACtx.CopyPictureLinesize[i] = 0;
  }
}

// Lays a BGR picture of the given size over RGBBuf and sets RGBPictureData and RGBPictureLinesize;
// a zero or negative size fails.
bool PrepareRGBPicture(TRGBConvertContext& ACtx, int AWidth, int AHeight) {
  const int size = PictureBufferSize(ACtx.RGBPixFmt, AWidth, AHeight);
  return size > 0 && ReservePictureBuffer(ACtx.RGBBuf, ACtx.RGBBufSize, size) &&
         FillPictureBuffer(ACtx.RGBBuf, ACtx.RGBPixFmt, AWidth, AHeight, ACtx.RGBPictureData,
                           ACtx.RGBPictureLinesize);
}

// Copies the bitmap's rows, clipped to the smaller of the two sizes, 3 bytes a pixel. With an odd
// width the last pixel is written once more beside itself: width 5 copies pixel 4 into slot 5.
bool BitmapToRGBPicture(TRGBConvertContext& ACtx, int AWidth, int AHeight) {
  if (!ACtx.Bitmap || !PrepareRGBPicture(ACtx, AWidth, AHeight)) return false;
  const int width = std::min(AWidth, ACtx.Bitmap->Width());
  const int height = std::min(AHeight, ACtx.Bitmap->Height());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = ACtx.RGBPictureData[0] + static_cast<ptrdiff_t>(y) * ACtx.RGBPictureLinesize[0];
    std::memcpy(row, ACtx.Bitmap->ScanLine(y), static_cast<size_t>(width) * 3);
    if (width % 2 == 1) std::memcpy(row + width * 3, row + (width - 1) * 3, 3);  // within the line's block
  }
  return true;
}

// Lays a picture of APixFmt over CopyBuf and copies AData into it; a null AData only prepares the
// buffer.
bool PrepareCopyPicture(TRGBConvertContext& ACtx, AVPixelFormat APixFmt, int AWidth, int AHeight,
                        const uint8_t* const AData[4], const int ALinesize[4]) {
  const int size = PictureBufferSize(APixFmt, AWidth, AHeight);
  if (size <= 0 || !ReservePictureBuffer(ACtx.CopyBuf, ACtx.CopyBufSize, size) ||
      !FillPictureBuffer(ACtx.CopyBuf, APixFmt, AWidth, AHeight, ACtx.CopyPictureData, ACtx.CopyPictureLinesize))
    return false;
  if (AData)
    av::av_image_copy(ACtx.CopyPictureData, ACtx.CopyPictureLinesize, const_cast<const uint8_t**>(AData), ALinesize,
                      APixFmt, AWidth, AHeight);
  return true;
}

std::unique_ptr<TBitmap> CreateBlankBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(APixelFormat);
  bitmap->SetSize(AWidth, AHeight);
  return bitmap;
}

// Two paths: a picture already in RGBPixFmt, with even sizes and a line exactly as long as the
// bitmap's padded row, is copied straight; any other picture is converted by the scaler into
// RGBBuf first. Example: width 640 gives BitmapRowBytes 1920, which must equal the line size.
bool PictureToBitmap(TRGBConvertContext& ACtx, const uint8_t* const APictureData[4], const int APictureLinesize[4],
                     AVPixelFormat APixFmt, int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0) return false;
  // The bitmap is made once with BMPPixFmt and only resized on later calls.
  if (!ACtx.Bitmap) ACtx.Bitmap = CreateBlankBitmap(AWidth, AHeight, ACtx.BMPPixFmt);
  ACtx.Bitmap->SetSize(AWidth, AHeight);

  const uint8_t* rows = nullptr;
  int stride = 0;
  if (APixFmt == ACtx.RGBPixFmt && AWidth % 2 == 0 && AHeight % 2 == 0 &&
      BitmapRowBytes(AWidth) == APictureLinesize[0]) {
    rows = APictureData[0];
    stride = APictureLinesize[0];
  } else {
    // The scaler writes whole vector blocks, past the last pixel of a line and of the picture.
    if (!PrepareRGBPicture(ACtx, AWidth, AHeight)) return false;
    // The cached context is reused while sizes and formats stay the same; a failure to make one
    // leaves the bitmap resized but unfilled.
    ACtx.toRGB_convert_ctx = av::sws_getCachedContext(ACtx.toRGB_convert_ctx, AWidth, AHeight, APixFmt, AWidth,
                                                      AHeight, ACtx.RGBPixFmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!ACtx.toRGB_convert_ctx) return false;
    av::sws_scale(ACtx.toRGB_convert_ctx, APictureData, APictureLinesize, 0, AHeight, ACtx.RGBPictureData,
                  ACtx.RGBPictureLinesize);
    rows = ACtx.RGBPictureData[0];
    stride = ACtx.RGBPictureLinesize[0];
  }
  // Only the pixels of a row are copied: the picture's line may be longer than the bitmap's.
  const size_t rowBytes = static_cast<size_t>(AWidth) * 3;
  for (int y = 0; y < AHeight; ++y)
    std::memcpy(ACtx.Bitmap->ScanLine(y), rows + static_cast<ptrdiff_t>(y) * stride, rowBytes);
  return true;
}
