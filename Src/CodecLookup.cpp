/*
 * Resolves codec names from options and presets to libavcodec encoders or decoders through the
 * run-time library references. An encoder name not found as given is tried first as an old
 * encoder's successor, then as a codec name standing for its default encoder, each fallback logged
 * as info. A found codec must then match the media type and, if experimental, the strictness
 * level.
 */
#include "Src/CodecLookup.h"

#include "Src/AVCodecStubs.h"
#include "Src/FFMediaUtils.h"
#include "Src/FFmpegException.h"
#include "Src/FFmpegLogger.h"

namespace {

// Encoders older presets name that the current libraries replace.
const char* ReplacementEncoder(const std::string& AName) {
  if (AName == "libfaac") return "aac";
  return nullptr;
}

// What the user knows an encoder by: the format it writes, for the encoders presets name that
// some builds of the libraries lack.
std::string EncoderFormatName(const std::string& AName) {
  // Names not listed come back unchanged, so the error text shows the name as given.
  if (AName == "libamr_nb" || AName == "libopencore_amrnb" || AName == "amr_nb") return "AMR-NB";
  if (AName == "libamr_wb" || AName == "libvo_amrwbenc" || AName == "amr_wb") return "AMR-WB";
  if (AName == "msmpeg4v1") return "MS-MPEG4 V1";
  return AName;
}

}  // namespace

const AVCodec* EncoderOfCodec(const std::string& AName) {
  const AVCodecDescriptor* descriptor = av::avcodec_descriptor_get_by_name(AName.c_str());
  // Two steps: the name gives a descriptor, whose id gives the default encoder; an unknown name
  // stops at the first.
  return descriptor ? av::avcodec_find_encoder(descriptor->id) : nullptr;
}

const AVCodec* FindCodecByName(TObject* ALogSender, const std::string& AName, AVMediaType ACodecType, int AStrict,
                               bool AEncoder) {
  if (AName.empty()) return nullptr;
  const char* kind = AEncoder ? "encoder" : "decoder";
  const AVCodec* codec =
      AEncoder ? av::avcodec_find_encoder_by_name(AName.c_str()) : av::avcodec_find_decoder_by_name(AName.c_str());
  if (!codec && AEncoder) {
    if (const char* replacement = ReplacementEncoder(AName)) {
      codec = av::avcodec_find_encoder_by_name(replacement);
      if (codec)
        GetLogger()->Log(ALogSender, TLogLevel::llInfo,
                         Printf("Encoder '%s' is not available, using '%s'", AName.c_str(), replacement));
    }
  }
  if (!codec && AEncoder) {
    // A codec's name stands for its default encoder ("h264": libx264), as in the command-line tool.
    codec = EncoderOfCodec(AName);
    if (codec)
      GetLogger()->Log(ALogSender, TLogLevel::llInfo,
                       Printf("Encoder '%s' is used for codec '%s'", codec->name, AName.c_str()));
  }
  // Thrown before the generic message, so the next line's "Unknown" only ever names a decoder.
  if (!codec && AEncoder)
    throw FFmpegException(Printf("此系统的 FFmpeg 没有 %s 编码器，请换用其他输出格式。(Unknown encoder '%s')",
                                 EncoderFormatName(AName).c_str(), AName.c_str()));
  if (!codec) throw FFmpegException(Printf("Unknown %s '%s'", kind, AName.c_str()));
  if (codec->type != ACodecType) throw FFmpegException(Printf("Invalid %s type '%s'", kind, AName.c_str()));
  // FF_COMPLIANCE_EXPERIMENTAL is the loosest level, so only an AStrict at it or below lets an
  // experimental codec through.
  if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && AStrict > FF_COMPLIANCE_EXPERIMENTAL) {
    std::string text = Printf("%s '%s' is experimental and might produce bad results.\r\n"
                              "Add '-strict experimental' if you want to use it.",
                              kind, codec->name);
    const AVCodec* other = AEncoder ? av::avcodec_find_encoder(codec->id) : av::avcodec_find_decoder(codec->id);
    // The default codec for the same id may be this very codec; it is offered only when it is not
    // experimental itself.
    if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      text += Printf("\r\nOr use the non experimental %s '%s'.", kind, other->name);
    throw FFmpegException(text);
  }
  return codec;
}
