// Subtitles, the per-frame statistics file and the progress report of a run.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFMediaUtils.h"
#include "Src/FFmpegTranscode.h"

// Appends to a fixed line buffer the way a bounded print does, always leaving it terminated.
class TLineBuffer {
 public:
  template <typename... Args>
  void Append(const char* AFormat, Args... AArgs) {
    const size_t used = std::strlen(FText);
    if (used + 1 >= sizeof FText) return;
    std::snprintf(FText + used, sizeof FText - used, AFormat, AArgs...);
  }
  [[nodiscard]] const char* Text() const { return FText; }

 private:
  char FText[1024] = {};
};

namespace {

constexpr int SubtitleBufferSize = 1048576;

// Peak signal-to-noise ratio in dB of a squared error over its scale (inf without error).
double Psnr(double AError, double AScale) { return -10.0 * std::log10(AError / AScale); }

// The bytes written to an output so far.
int64_t OutputSizeSoFar(AVIOContext* APb) {
  if (!APb) return 0;
  int64_t size = av::avio_size(APb);
  if (size < 0) size = av::avio_seek(APb, 0, SEEK_CUR);
  return size < 0 ? 0 : size;
}

// The signal-to-noise ratio per plane and overall: of the whole run in the last report, of the
// last picture in the others.
void AppendPsnr(TLineBuffer& ALine, const TAVOutputStream& AOst, bool AIsLast, int AFrameNumber) {
  const AVCodecContext* enc = AOst.enc;
  ALine.Append("PSNR=");
  double errors = 0, scales = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const double error = static_cast<double>(AIsLast ? AOst.owner->error_sum[plane] : AOst.error[plane]);
    double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
    if (AIsLast) scale *= AFrameNumber;
    if (plane > 0) scale /= 4;
    errors += error;
    scales += scale;
    ALine.Append("%c:%2.2f ", "YUV"[plane], Psnr(error, scale));
  }
  ALine.Append("*:%2.2f ", Psnr(errors, scales));
}

}  // namespace

void TTranscoder::DoSubtitleOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVSubtitle* ASubtitle, int64_t APts) {
  if (APts == AV_NOPTS_VALUE) {
    if (O.Fexit_on_error) throw FFmpegException("Subtitle packets must have a pts");
    Log(TLogLevel::llError, "Subtitle packets must have a pts");
    return;
  }
  if (subtitle_buf.empty()) subtitle_buf.resize(SubtitleBufferSize);
  AVCodecContext* enc = AOst.enc;
  const int passes = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
  const int64_t base = av::av_rescale_q(APts, AIst.st->time_base, AVRational{1, AV_TIME_BASE});
  for (int i = 0; i < passes; ++i) {
    ASubtitle->pts = base + av::av_rescale_q(ASubtitle->start_display_time, AVRational{1, 1000}, AVRational{1, AV_TIME_BASE});
    ASubtitle->end_display_time -= ASubtitle->start_display_time;
    ASubtitle->start_display_time = 0;
    // The second DVB packet clears the screen: the encoder is given the subtitle without its
    // pictures (the rectangles stay the caller's, freed with the subtitle).
    const unsigned rects = ASubtitle->num_rects;
    if (i == 1) ASubtitle->num_rects = 0;
    const int size = av::avcodec_encode_subtitle(enc, subtitle_buf.data(), SubtitleBufferSize, ASubtitle);
    ASubtitle->num_rects = rects;
    if (size < 0) throw FFmpegException("Subtitle encoding failed");
    AVPacket* pkt = enc_pkt;
    av::av_packet_unref(pkt);
    if (av::av_new_packet(pkt, size) < 0) throw FFmpegException("Subtitle encoding failed");
    std::memcpy(pkt->data, subtitle_buf.data(), size);
    pkt->stream_index = AOst.index;
    pkt->pts = av::av_rescale_q(ASubtitle->pts, AVRational{1, AV_TIME_BASE}, AOst.st->time_base);
    if (passes == 2) pkt->pts += 90 * (i == 0 ? ASubtitle->start_display_time : ASubtitle->end_display_time);
    pkt->dts = pkt->pts;
    // The cue's display time: without it the muxers lose where a cue ends (MP4 even drops the
    // last cue).
    pkt->duration = av::av_rescale_q(ASubtitle->end_display_time, AVRational{1, 1000}, AOst.st->time_base);
    WriteFrame(AOst, pkt);
    av::av_packet_unref(pkt);
  }
}

void TTranscoder::DoVideoStats(TAVOutputStream& AOst, int AFrameSize) {
  if (!vstats_file) {
    vstats_file = std::fopen(O.Fvstats_filename.c_str(), "w");
    if (!vstats_file)
      throw FFmpegException(AVErrorText("Could not create the statistics file '" + O.Fvstats_filename + "'", AVERROR(errno)));
  }
  AVCodecContext* enc = AOst.enc;
  if (AOst.setup->type != AVMEDIA_TYPE_VIDEO) return;
  std::fprintf(vstats_file, "frame= %5d q= %2.1f ", AOst.frame_number, AOst.quality / static_cast<double>(FF_QP2LAMBDA));
  if (enc->flags & AV_CODEC_FLAG_PSNR)
    std::fprintf(vstats_file, "PSNR= %6.2f ",
                 -10.0 * std::log10(AOst.error[0] / (enc->width * enc->height * 255.0 * 255.0)));
  std::fprintf(vstats_file, "f_size= %6d ", AFrameSize);
  const double time = std::max(0.01, AOst.sync_opts * av_q2d(enc->time_base));
  const double tb = av_q2d(enc->time_base);
  const double bitrate = tb > 0 ? AFrameSize * 8 / tb / 1000.0 : 0;
  const double average = Figures.Fvideo_size * 8 / time / 1000.0;
  std::fprintf(vstats_file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               Figures.Fvideo_size / 1024.0, time, bitrate, average);
  std::fprintf(vstats_file, "type= %c\n", AOst.last_pict_type);
}

void TTranscoder::PrintReport(int AInputFileIndex, bool AIsLast) {
  TLineBuffer line;
  TReportFigures figures;
  if (AIsLast) {
    // The length the outputs were converted to: their longest stream's.
    double longest = 0;
    for (const auto& p : ost_table) longest = std::max(longest, p->last_time);
    Figures.FConvertedLength = static_cast<int64_t>(longest * 1000000);
  }
  figures.TotalSize = OutputSizeSoFar(E.OutputFile(0).ctx->pb);
  double smallest = 1e10;
  bool reported = false;
  for (auto& p : ost_table) {
    const TAVOutputStream& ost = *p;
    if (ost.setup->type == AVMEDIA_TYPE_VIDEO) {
      const float q = ost.encoding_needed ? ost.quality / static_cast<float>(FF_QP2LAMBDA) : -1.0f;
      if (reported) {
        line.Append("q=%2.1f ", q);
      } else if (ost.show_fps) {
        reported = true;
        if (ost.frame_number < 1) return;
        AppendVideoFigures(line, ost, q, AIsLast, figures);
      }
    }
    if (ost.last_time > 0 && ost.last_time < smallest) smallest = ost.last_time;
  }
  if (smallest < 0.01 || smallest >= 1e10) smallest = 0.01;
  // A stream that writes its first packet late would pull the smallest time back; the converted
  // time the reports give never goes back.
  smallest = std::max(smallest, reported_time);
  reported_time = smallest;
  figures.Time = smallest;
  const int64_t converted = static_cast<int64_t>(smallest * 1000000);
  E.NoteConvertedTime(converted);
  figures.Expected = ExpectedLength(converted);
  DeliverReport(line, AInputFileIndex, figures, AIsLast);
  if (AIsLast && O.Fverbose >= 0) {
    const int64_t raw = Figures.Faudio_size + Figures.Fvideo_size + Figures.Fextra_size;
    // Nothing encoded: no overhead to tell (never a division by zero).
    const double overhead =
        raw > 0 ? 100.0 * static_cast<double>(figures.TotalSize - raw) / static_cast<double>(raw) : 0.0;
    Log(TLogLevel::llVerbose, Printf("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
                                     Figures.Fvideo_size / 1024.0, Figures.Faudio_size / 1024.0,
                                     Figures.Fextra_size / 1024.0, overhead));
  }
}

int64_t TTranscoder::ExpectedLength(int64_t AConverted) {
  // A recording time bounds the output wherever the inputs' bytes are.
  if (O.Frecording_time != INT64_MAX) return O.FTotalOutputDuration;
  std::vector<AVFormatContext*> inputs;
  for (int i = 0; i < E.NbInputFiles(); ++i) inputs.push_back(E.InputFile(i));
  // The holes every stream of an input has that an output takes (in join mode the inputs come
  // one after another, so their holes add up).
  std::vector<std::vector<int>> fed(inputs.size());
  for (const auto& p : ost_table) {
    const TAVInputStream& ist = *ist_table[p->source_index];
    if (ist.file_index >= 0 && static_cast<size_t>(ist.file_index) < fed.size()) fed[ist.file_index].push_back(p->source_index);
  }
  int64_t holes = 0;
  for (const auto& streams : fed) holes = SaturatedAdd(holes, input_holes.Common(streams));
  const int64_t expected = ExpectedOutputLength(O.FTotalOutputDuration, AConverted, holes, input_bytes.Of(inputs));
  if (expected <= 0 || AConverted <= 0) return expected;
  // The bytes and the holes are learnt as the input is read, so the part they give may step back
  // a little where the time alone would not: the part shown never does.
  const double part = static_cast<double>(AConverted) / static_cast<double>(expected);
  if (part >= reported_part) {
    reported_part = part;
    return expected;
  }
  return std::max(AConverted, static_cast<int64_t>(std::min(std::ceil(AConverted / reported_part), 9.0e18)));
}

void TTranscoder::AppendVideoFigures(TLineBuffer& ALine, const TAVOutputStream& AOst, float AQuality, bool AIsLast,
                                     TReportFigures& AFigures) {
  const double elapsed = (av::av_gettime() - timer_start) / 1000000.0;
  AFigures.FrameNumber = AOst.frame_number;
  AFigures.Fps = elapsed > 1 ? static_cast<int>(AFigures.FrameNumber / elapsed + 0.5) : 0;
  AFigures.Quality = AQuality;
  ALine.Append("frame=%5d fps=%3d q=%3.1f ", AFigures.FrameNumber, AFigures.Fps, AQuality);
  if (AIsLast) ALine.Append("L");
  if (O.Fqp_hist) {
    const int qp = static_cast<int>(std::lround(AQuality));
    if (qp >= 0 && qp < static_cast<int>(qp_histogram.size())) ++qp_histogram[qp];
    for (int j = 0; j < 32; ++j) ALine.Append("%X", static_cast<int>(std::lround(std::log2(qp_histogram[j] + 1))));
  }
  if (AOst.encoding_needed && (AOst.enc->flags & AV_CODEC_FLAG_PSNR)) AppendPsnr(ALine, AOst, AIsLast, AFigures.FrameNumber);
}

void TTranscoder::DeliverReport(TLineBuffer& ALine, int AInputFileIndex, const TReportFigures& AFigures, bool AIsLast) {
  const bool handler = static_cast<bool>(E.OnProgress);
  if (!handler && O.Fverbose <= 0 && !AIsLast) return;
  const double bitrate = AFigures.TotalSize * 8 / AFigures.Time / 1000.0;
  ALine.Append("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", AFigures.TotalSize / 1024.0, AFigures.Time, bitrate);
  if (Figures.Fnb_frames_dup || Figures.Fnb_frames_drop)
    ALine.Append(" dup=%d drop=%d", Figures.Fnb_frames_dup, Figures.Fnb_frames_drop);
  if (Figures.FShowDupOrDrop && O.Fverbose >= 0 && handler) {
    Figures.FShowDupOrDrop = false;
    Log(TLogLevel::llVerbose, ALine.Text());
  }
  if (handler) {
    const TProgressEvent event = E.OnProgress;
    event(&E, AInputFileIndex, AFigures.FrameNumber, AFigures.Fps, AFigures.Quality, static_cast<float>(bitrate),
          AFigures.TotalSize, static_cast<int64_t>(AFigures.Time * 1000000), AFigures.Expected);
  } else if (O.Fverbose >= 0) {
    Log(TLogLevel::llVerbose, ALine.Text());
  }
}
