// Disc and camcorder targets: every option an output needs to be a standard VCD, SVCD, DVD or DV
// stream, in a television norm given or detected from the frame rate and the inputs.

#include <cmath>
#include <initializer_list>
#include <utility>

#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"
#include "platform/core/SysUtils.h"

namespace {

enum class TNorm { PAL, NTSC, FILM };

const char* FrameRateText(TNorm ANorm) {
  switch (ANorm) {
    case TNorm::PAL: return "25";
    case TNorm::NTSC: return "30000/1001";
    case TNorm::FILM: return "24000/1001";
  }
  return "25";
}

// PAL for 25 frames a second, NTSC for 29.97 and 23.976; false for any other rate.
bool NormOfRate(long AMilliHertz, TNorm& ANorm) {
  if (AMilliHertz == 25000) {
    ANorm = TNorm::PAL;
    return true;
  }
  if (AMilliHertz == 29970 || AMilliHertz == 23976) {
    ANorm = TNorm::NTSC;
    return true;
  }
  return false;
}

// The norm of the job's frame rate or, failing that, of the first video stream of the inputs
// whose rate is one of the norms' rates; ADefaultNorm when there is none.
TNorm DetectNorm(TCustomFFmpeg& AEngine, const std::string& ADefaultNorm) {
  const AVRational asked = AEngine.JobOptions().Fframe_rate;
  if (asked.den == 0) throw FFmpegException("frame_rate is invalid.");
  TNorm norm = TNorm::PAL;
  bool found = NormOfRate(std::lround(asked.num * 1000.0 / asked.den), norm);
  if (!found) AEngine.ReopenInputs();
  for (int j = 0; !found && j < AEngine.NbInputFiles(); ++j) {
    const AVFormatContext* ic = AEngine.InputFile(j);
    for (unsigned i = 0; !found && i < ic->nb_streams; ++i) {
      const AVStream* st = ic->streams[i];
      if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      const AVRational rate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
      if (rate.den) found = NormOfRate(std::lround(rate.num * 1000.0 / rate.den), norm);
    }
  }
  if (!found) return ADefaultNorm == "film" ? TNorm::FILM : ADefaultNorm == "ntsc" ? TNorm::NTSC : TNorm::PAL;
  if (AEngine.JobOptions().Fverbose > 0)
    GetLogger()->Log(&AEngine, TLogLevel::llVerbose, Format("Assuming %s for target.", norm == TNorm::PAL ? "PAL" : "NTSC"));
  return norm;
}

void SetTargetOption(TCustomFFmpeg& AEngine, const char* AName, const char* AValue) {
  if (!AEngine.OptDefault(AName, AValue))
    throw FFmpegException(std::string("Target option ") + AName + " = " + AValue + " was refused");
}

// Sets the generic options of a target, in order.
void SetTargetOptions(TCustomFFmpeg& AEngine, std::initializer_list<std::pair<const char*, const char*>> AOptions) {
  for (const auto& [name, value] : AOptions) SetTargetOption(AEngine, name, value);
}

void DefaultAspect(TCustomFFmpeg& AEngine, const char* AAspect) {
  if (AEngine.JobOptions().Fframe_aspect_ratio != 0) return;
  GetLogger()->Log(&AEngine, TLogLevel::llInfo, Format("Assuming %s for aspect ratio", AAspect));
  AEngine.OptFrameAspectRatio(AAspect);
}

// The picture of a disc target: its codec, container, size and rate, and a keyframe every 15
// (PAL) or 18 pictures.
void DiscPicture(TCustomFFmpeg& AEngine, const char* AVideoCodec, const char* AAudioCodec, const char* AFormat,
                 TNorm ANorm, const char* APalSize, const char* ANtscSize) {
  const bool pal = ANorm == TNorm::PAL;
  AEngine.OptVideoCodec(AVideoCodec);
  AEngine.OptAudioCodec(AAudioCodec);
  AEngine.OptFormat(AFormat);
  AEngine.OptFrameSize(pal ? APalSize : ANtscSize);
  AEngine.OptFrameRate(FrameRateText(ANorm));
  SetTargetOption(AEngine, "g", pal ? "15" : "18");
}

void TargetVcd(TCustomFFmpeg& AEngine, TNorm ANorm) {
  DiscPicture(AEngine, "mpeg1video", "mp2", "vcd", ANorm, "352x288", "352x240");
  SetTargetOptions(AEngine, {{"b", "1150000"}, {"maxrate", "1150000"}, {"minrate", "1150000"}, {"bufsize", "327680"}});
  AEngine.OptBitrate("ab", "224000");
  AEngine.OptAudioRate(44100);
  AEngine.OptAudioChannels(2);
  SetTargetOptions(AEngine, {{"packetsize", "2324"}, {"muxrate", "1411200"}});
  // The VCD standard's own preload (0.44 s) for the maximum delay the muxer allows.
  AEngine.SetMuxPreload(0.44f);
  DefaultAspect(AEngine, "4:3");
}

void TargetSvcd(TCustomFFmpeg& AEngine, TNorm ANorm) {
  DiscPicture(AEngine, "mpeg2video", "mp2", "svcd", ANorm, "480x576", "480x480");
  // The scan offset switch of the MPEG-2 encoder (once a generic flag) is its private option.
  SetTargetOptions(AEngine, {{"b", "2040000"}, {"maxrate", "2516000"}, {"minrate", "0"}, {"bufsize", "1835008"},
                             {"scan_offset", "1"}});
  AEngine.OptBitrate("ab", "224000");
  AEngine.OptAudioRate(44100);
  SetTargetOption(AEngine, "packetsize", "2324");
  if (AEngine.JobOptions().Faudio_channels == 1) AEngine.OptAudioChannels(2);
  DefaultAspect(AEngine, "4:3");
}

void TargetDvd(TCustomFFmpeg& AEngine, TNorm ANorm) {
  DiscPicture(AEngine, "mpeg2video", "ac3", "dvd", ANorm, "720x576", "720x480");
  SetTargetOptions(AEngine, {{"b", "6000000"}, {"maxrate", "9000000"}, {"minrate", "0"}, {"bufsize", "1835008"},
                             {"packetsize", "2048"}, {"muxrate", "10080000"}});
  AEngine.OptBitrate("ab", "448000");
  AEngine.OptAudioRate(48000);
  if (AEngine.JobOptions().Faudio_channels == 1) AEngine.OptAudioChannels(2);
  DefaultAspect(AEngine, "16:9");
}

void TargetDv(TCustomFFmpeg& AEngine, TNorm ANorm, bool ADv50) {
  const bool pal = ANorm == TNorm::PAL;
  AEngine.OptFormat("dv");
  AEngine.OptFrameSize(pal ? "720x576" : "720x480");
  AEngine.OptFrameRate(FrameRateText(ANorm));
  AEngine.OptPixelFormat(ADv50 ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
  AEngine.OptAudioRate(48000);
  AEngine.OptAudioChannels(2);
}

}  // namespace

void TCustomFFmpeg::ParseTargetOption(const std::string& AValue) {
  const std::string value = Trim(AValue);
  for (const char* norm : {"pal", "ntsc", "film"}) {
    const std::string prefix = std::string(norm) + "-";
    if (value.rfind(prefix, 0) == 0) {
      OptTarget(value.substr(prefix.size()), norm, "ntsc");
      return;
    }
  }
  OptTarget(value, "auto", "ntsc");
}

void TCustomFFmpeg::OptTarget(const std::string& ATarget, const std::string& ANorm,
                              const std::string& ADefaultNorm) {
  const TNorm norm = ANorm == "pal"    ? TNorm::PAL
                     : ANorm == "ntsc" ? TNorm::NTSC
                     : ANorm == "film" ? TNorm::FILM
                                       : DetectNorm(*this, ADefaultNorm);
  if (ATarget == "vcd")
    TargetVcd(*this, norm);
  else if (ATarget == "svcd")
    TargetSvcd(*this, norm);
  else if (ATarget == "dvd")
    TargetDvd(*this, norm);
  else if (ATarget == "dv" || ATarget == "dv50")
    TargetDv(*this, norm, ATarget == "dv50");
  else
    throw FFmpegException("Unknown target type");
}
