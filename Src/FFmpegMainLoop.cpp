// What the packet loop does with a packet: decoding and dispatch to the output streams, stream
// copy, encoding and writing.

#include <cstring>
#include <thread>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegTranscode.h"

namespace {

struct TPacketDeleter {
  void operator()(AVPacket* APacket) const { av::av_packet_free(&APacket); }
};
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

}  // namespace

int TTranscoder::OutputPacket(TAVInputStream& AIst, int AIstIndex, const AVPacket* APacket) {
  if (AIst.next_pts == AV_NOPTS_VALUE) AIst.next_pts = AIst.pts;
  const AVRational tb = AIst.st->time_base;
  const AVCodecParameters* par = AIst.st->codecpar;
  if (APacket && APacket->dts != AV_NOPTS_VALUE)
    AIst.next_pts = AIst.pts = av::av_rescale_q(APacket->dts, tb, AVRational{1, AV_TIME_BASE});

  if (APacket) {
    input_bytes.Note(AIst.file_index, *APacket);
    input_holes.Note(AIstIndex, APacket->dts != AV_NOPTS_VALUE ? AIst.pts : AV_NOPTS_VALUE,
                     APacket->duration > 0 ? av::av_rescale_q(APacket->duration, tb, AVRational{1, AV_TIME_BASE}) : 0);
  }

  int answer = 0;
  if (AIst.decoding_needed) {
    answer = par->codec_type == AVMEDIA_TYPE_SUBTITLE ? DecodeSubtitle(AIst, AIstIndex, APacket)
                                                      : DecodePacket(AIst, AIstIndex, APacket);
  } else if (APacket) {
    // Only copies take this stream: its position follows the packets.
    int64_t duration = APacket->duration > 0 ? av::av_rescale_q(APacket->duration, tb, AVRational{1, AV_TIME_BASE}) : 0;
    if (!duration && par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->frame_size > 0)
      duration = static_cast<int64_t>(AV_TIME_BASE) * par->frame_size / par->sample_rate;
    AIst.next_pts += duration;
  }
  if (answer < 0 && par->codec_type == AVMEDIA_TYPE_SUBTITLE) return answer;

  if (APacket && !AIst.decoding_needed) {
    ++frames_decoded;
    reached_start = reached_start || AIst.pts >= O.Fstart_time;
  }
  if (APacket && (O.Fstart_time == 0 || AIst.pts >= O.Fstart_time))
    for (auto& p : ost_table)
      if (p->source_index == AIstIndex && !p->encoding_needed) CopyPacket(*p, AIst, APacket);

  if (!APacket) {
    for (auto& p : ost_table) {
      TAVOutputStream& ost = *p;
      if (ost.source_index != AIstIndex || !ost.encoding_needed) continue;
      if (ost.setup->type == AVMEDIA_TYPE_VIDEO) {
        FlushVideo(ost, AIst);
        DoVideoOut(ost, AIst, nullptr);
      }
      if (ost.setup->type == AVMEDIA_TYPE_AUDIO) EncodeAudioFifo(ost, true);
      if (ost.setup->type != AVMEDIA_TYPE_SUBTITLE) EncodeAndWrite(ost, nullptr);
    }
  }
  return answer;
}

int TTranscoder::DecodeSubtitle(TAVInputStream& AIst, int AIstIndex, const AVPacket* APacket) {
  if (!APacket) return 0;
  AVSubtitle subtitle{};
  int got = 0;
  if (av::avcodec_decode_subtitle2(AIst.dec, &subtitle, &got, const_cast<AVPacket*>(APacket)) < 0) return -1;
  if (!got) return 0;
  if (O.Fstart_time == 0 || AIst.pts >= O.Fstart_time)
    for (auto& p : ost_table)
      if (p->source_index == AIstIndex && p->encoding_needed) DoSubtitleOut(*p, AIst, &subtitle, APacket->pts);
  av::avsubtitle_free(&subtitle);
  return 0;
}

int TTranscoder::DecodePacket(TAVInputStream& AIst, int AIstIndex, const AVPacket* APacket) {
  int answer = 0;
  if (APacket && AIst.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    const auto micro = [&AIst](int64_t ATime) {
      return ATime == AV_NOPTS_VALUE ? ATime : av::av_rescale_q(ATime, AIst.st->time_base, AVRational{1, AV_TIME_BASE});
    };
    AIst.backlog.Handed(micro(APacket->pts), micro(APacket->dts));
  }
  const int sent = av::avcodec_send_packet(AIst.dec, APacket);
  if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN)) answer = -1;
  while (true) {
    const int received = av::avcodec_receive_frame(AIst.dec, AIst.frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) return -1;
    DispatchFrame(AIst, AIstIndex, AIst.frame);
    av::av_frame_unref(AIst.frame);
  }
  return answer;
}

void TTranscoder::DispatchFrame(TAVInputStream& AIst, int AIstIndex, AVFrame* AFrame) {
  const int64_t best = AFrame->best_effort_timestamp;
  if (best != AV_NOPTS_VALUE) AIst.pts = av::av_rescale_q(best, AIst.st->time_base, AVRational{1, AV_TIME_BASE});
  else AIst.pts = AIst.next_pts;
  const AVMediaType type = AIst.st->codecpar->codec_type;
  int64_t duration = 0;
  if (type == AVMEDIA_TYPE_AUDIO && AFrame->sample_rate > 0)
    duration = static_cast<int64_t>(AV_TIME_BASE) * AFrame->nb_samples / AFrame->sample_rate;
  else if (type == AVMEDIA_TYPE_VIDEO) {
    const AVRational rate = AIst.st->avg_frame_rate.num ? AIst.st->avg_frame_rate : AIst.st->r_frame_rate;
    duration = AFrame->pkt_duration > 0 ? av::av_rescale_q(AFrame->pkt_duration, AIst.st->time_base, AVRational{1, AV_TIME_BASE})
                                    : FrameDurationMicroseconds(rate);
    duration += duration * AFrame->repeat_pict / 2;
  }
  AIst.next_pts = AIst.pts + duration;

  if (type == AVMEDIA_TYPE_VIDEO) {
    AIst.backlog.Came(best != AV_NOPTS_VALUE ? AIst.pts : AV_NOPTS_VALUE);
    PreProcessVideoFrame(AIst, AFrame);
    AIst.quality = AFrame->quality;
  } else if (type == AVMEDIA_TYPE_AUDIO && O.Faudio_volume != 256) {
    ApplyVolume(AFrame);
  }
  if (O.Frate_emu) {
    const int64_t ahead = AIst.pts - (av::av_gettime() - AIst.start);
    if (ahead > 1000) std::this_thread::sleep_for(std::chrono::microseconds(ahead));
  }
  ++frames_decoded;
  reached_start = reached_start || AIst.pts >= O.Fstart_time;
  if (O.Fstart_time != 0 && AIst.pts < O.Fstart_time) return;
  for (auto& p : ost_table) {
    TAVOutputStream& ost = *p;
    if (ost.source_index != AIstIndex || !ost.encoding_needed) continue;
    if (type == AVMEDIA_TYPE_AUDIO)
      DoAudioOut(ost, AIst, AFrame);
    else if (type == AVMEDIA_TYPE_VIDEO)
      FeedVideo(ost, AIst, AFrame);
  }
}

void TTranscoder::CopyPacket(TAVOutputStream& AOst, TAVInputStream& AIst, const AVPacket* APacket) {
  if (AOst.frame_number == 0 && !(APacket->flags & AV_PKT_FLAG_KEY) && !O.Fcopy_initial_nonkeyframes) return;
  TPacketPtr out(av::av_packet_alloc());
  if (!out || av::av_packet_ref(out.get(), APacket) < 0) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  const AVRational itb = AIst.st->time_base, otb = AOst.st->time_base;
  const int64_t start = av::av_rescale_q(O.Fstart_time, AVRational{1, AV_TIME_BASE}, otb);
  out->stream_index = AOst.index;
  out->pts = APacket->pts != AV_NOPTS_VALUE ? av::av_rescale_q(APacket->pts, itb, otb) - start : AV_NOPTS_VALUE;
  out->dts = (APacket->dts != AV_NOPTS_VALUE ? av::av_rescale_q(APacket->dts, itb, otb)
                                             : av::av_rescale_q(AIst.pts, AVRational{1, AV_TIME_BASE}, otb)) -
             start;
  out->duration = av::av_rescale_q(APacket->duration, itb, otb);
  out->time_base = otb;
  if (AOst.setup->type == AVMEDIA_TYPE_AUDIO)
    Figures.Faudio_size += APacket->size;
  else if (AOst.setup->type == AVMEDIA_TYPE_VIDEO) {
    Figures.Fvideo_size += APacket->size;
    ++AOst.sync_opts;
  }
  WriteFrame(AOst, out.get());
  ++AOst.frame_number;
  if (AOst.setup->type == AVMEDIA_TYPE_VIDEO || AOst.setup->type == AVMEDIA_TYPE_AUDIO) KeepUpWith(AOst);
}

void TTranscoder::EncodeAndWrite(TAVOutputStream& AOst, AVFrame* AFrame, int64_t AUntilWritten) {
  AVCodecContext* enc = AOst.enc;
  const bool video = AOst.setup->type == AVMEDIA_TYPE_VIDEO;
  const char* failure = video ? "Video encoding failed" : "Audio encoding failed";
  std::shared_lock<std::shared_mutex> tables(SharedTablesEncoderLock(), std::defer_lock);
  if (EncoderSharesTables(enc->codec)) tables.lock();
  if (!AFrame) AOst.drained = true;
  const int sent = av::avcodec_send_frame(enc, AFrame);
  if (sent < 0 && sent != AVERROR_EOF) throw FFmpegException(TFailStep::fsEncode, sent, AVErrorText(failure, sent));
  while (true) {
    const int received = av::avcodec_receive_packet(enc, enc_pkt);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) throw FFmpegException(TFailStep::fsEncode, received, AVErrorText(failure, received));
    const int size = enc_pkt->size;
    if (video) {
      Figures.Fvideo_size += size;
      size_t sideSize = 0;
      if (const uint8_t* stats = av::av_packet_get_side_data(enc_pkt, AV_PKT_DATA_QUALITY_STATS, &sideSize);
          stats && sideSize >= 5) {
        AOst.quality = static_cast<int64_t>(stats[0]) | (static_cast<int64_t>(stats[1]) << 8) |
                       (static_cast<int64_t>(stats[2]) << 16) | (static_cast<int64_t>(stats[3]) << 24);
        AOst.last_pict_type = av::av_get_picture_type_char(static_cast<AVPictureType>(stats[4]));
        // Then a count, two spare bytes and that many 64-bit squared errors, one per plane.
        for (int plane = 0; plane < 3; ++plane) {
          AOst.error[plane] = 0;
          if (plane >= stats[5] || sideSize < 8 + 8 * static_cast<size_t>(plane + 1)) continue;
          for (int b = 7; b >= 0; --b) AOst.error[plane] = (AOst.error[plane] << 8) | stats[8 + 8 * plane + b];
          AOst.owner->error_sum[plane] += AOst.error[plane];
        }
      }
    } else {
      Figures.Faudio_size += size;
    }
    if (AOst.logfile && enc->stats_out) std::fputs(enc->stats_out, AOst.logfile);
    enc_pkt->stream_index = AOst.index;
    // A picture lasts one frame of the encoder's rate, so the stream's written time covers it.
    if (video && enc_pkt->duration <= 0) enc_pkt->duration = 1;
    av::av_packet_rescale_ts(enc_pkt, enc->time_base, AOst.st->time_base);
    enc_pkt->time_base = AOst.st->time_base;
    if (video && !O.Fvstats_filename.empty() && size > 0) DoVideoStats(AOst, size);
    WriteFrame(AOst, enc_pkt);
    av::av_packet_unref(enc_pkt);
    if (AOst.packets_written >= AUntilWritten) break;
  }
}

void TTranscoder::WriteFrame(TAVOutputStream& AOst, AVPacket* APacket) {
  const std::vector<AVBSFContext*>& chain = AOst.owner->bsfs;
  if (chain.empty()) {
    if (APacket) WriteOne(AOst, APacket);
    return;
  }
  AOst.owner->last_writer = &AOst;
  // Each filter of the chain may answer none, one or several packets for one. At the end (no
  // packet) every filter, in chain order, gets its input's last packets and then the end.
  // The chain works in the time bases it was opened with (a filter may choose its own, and the
  // muxer may change the stream's when it writes the header): packets are rescaled on the way
  // in and out.
  std::vector<TPacketPtr> current;
  if (APacket) {
    current.emplace_back(av::av_packet_clone(APacket));
    if (!current.back()) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
    av::av_packet_rescale_ts(current.back().get(), AOst.st->time_base, chain.front()->time_base_in);
  }
  for (AVBSFContext* bsf : chain) {
    std::vector<TPacketPtr> next;
    auto filter = [&](AVPacket* APart) {
      int result = av::av_bsf_send_packet(bsf, APart);
      while (result >= 0) {
        TPacketPtr out(av::av_packet_alloc());
        result = av::av_bsf_receive_packet(bsf, out.get());
        if (result >= 0) next.push_back(std::move(out));
      }
      if (result != AVERROR(EAGAIN) && result != AVERROR_EOF && result < 0) {
        const std::string text = AVErrorText(
            Printf("%s failed for stream %d, codec %s", bsf->filter->name, AOst.index,
                     AOst.encoding_needed && AOst.enc->codec ? AOst.enc->codec->name : "copy"),
            result);
        if (O.Fexit_on_error) throw FFmpegException(text);
        Log(TLogLevel::llError, text);
      }
    };
    for (auto& packet : current)
      if (packet) filter(packet.get());
    if (!APacket) filter(nullptr);
    current = std::move(next);
  }
  for (auto& packet : current) {
    av::av_packet_rescale_ts(packet.get(), chain.back()->time_base_out, AOst.st->time_base);
    packet->time_base = AOst.st->time_base;
    WriteOne(AOst, packet.get());
  }
}

namespace {

// AVI keeps no times: a picture's place is its chunk's count from the file's start, and the sound
// plays from the start too, so the file is written without the libraries' common shift of
// negative times (the sound encoder's priming would move every picture a slot late). A picture
// encoder that reorders (B-frames) starts its decoding times that many slots before 0 all the
// same: its first chunks would go in the slots of pictures shown later, the empty chunk of every
// skipped slot until those are made up would go missing, and a reader that shows the pictures
// by their chunks' slots would show each one its delay early. Such a stream alone is moved by its
// own delay: its first packet takes the first slot, and the pictures are shown from the start
// with the sound.
void ShiftToFirstSlot(TAVOutputStream& AOst, AVPacket* APacket) {
  if (AOst.time_shift == NoTimestamp) {
    const bool reordered = AOst.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && APacket->dts != AV_NOPTS_VALUE &&
                           APacket->dts < 0 && std::strcmp(AOst.file->ctx->oformat->name, "avi") == 0;
    AOst.time_shift = reordered ? -APacket->dts : 0;
  }
  if (AOst.time_shift == 0) return;
  if (APacket->dts != AV_NOPTS_VALUE) APacket->dts += AOst.time_shift;
  if (APacket->pts != AV_NOPTS_VALUE) APacket->pts += AOst.time_shift;
}

}  // namespace

void TTranscoder::WriteOne(TAVOutputStream& AOst, AVPacket* APacket) {
  APacket->stream_index = AOst.index;
  const AVRational tb = AOst.st->time_base;
  // Every muxer gets increasing decoding times and presentation times not before them.
  if (APacket->dts == AV_NOPTS_VALUE) APacket->dts = APacket->pts;
  ShiftToFirstSlot(AOst, APacket);
  if (APacket->dts != AV_NOPTS_VALUE && AOst.last_dts != AV_NOPTS_VALUE) {
    const AVFormatContext* oc = AOst.file->ctx;
    const int64_t minimum = AOst.last_dts + ((oc->oformat->flags & AVFMT_TS_NONSTRICT) ? 0 : 1);
    if (APacket->dts < minimum) APacket->dts = minimum;
  }
  if (APacket->pts != AV_NOPTS_VALUE && APacket->dts != AV_NOPTS_VALUE && APacket->pts < APacket->dts)
    APacket->pts = APacket->dts;
  if (APacket->dts != AV_NOPTS_VALUE) {
    AOst.last_dts = APacket->dts;
    const int64_t end = (APacket->pts != AV_NOPTS_VALUE ? std::max(APacket->pts, APacket->dts) : APacket->dts) +
                        std::max<int64_t>(APacket->duration, 0);
    AOst.last_time = std::max(AOst.last_time, end * av_q2d(tb));
  }
  ++AOst.packets_written;
  R.Progress.fetch_add(1, std::memory_order_relaxed);
  const int result = av::av_interleaved_write_frame(AOst.file->ctx, APacket);
  // The file system's refusal is in the byte stream; without one the muxer refused the packet,
  // which its header had taken the settings for: it refused what the run handed it.
  if (result < 0) {
    const int failed = AOst.file->IOErrorNumber();
    throw FFmpegException(TFailureCause{.Step = TFailStep::fsWriteOutput, .Error = failed, .PacketRefused = failed == 0},
                          AVErrorText(Printf("Could not write to output file #%d '%s'", AOst.file_index,
                                             AOst.file->file_name.c_str()),
                                      result));
  }
}
