// The video output path: picture hooks, the stream's filter graph (crop, scale, deinterlace,
// pixel format, a frame of fixed shape), frame-rate conversion by duplicating and dropping, encoding and post hooks.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "Src/AVCodecStubs.h"
#include "Src/AVFilterStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FramePicture.h"
#include "Src/FFmpegTranscode.h"
#include "Src/SwScaleStubs.h"

void TTranscoder::PreProcessVideoFrame(TAVInputStream& AIst, AVFrame* AFrame) {
  ++hook_frame_number;
  if (!E.OnCustomHook && !using_vhook) return;
  // The hooks change the picture: they work on a copy of their own, since a decoded picture may
  // be shared with the decoder's reference pictures.
  AVFrame* copy = av::av_frame_alloc();
  if (!copy) {
    Log(TLogLevel::llError, "hook buf malloc error.");
    return;
  }
  copy->format = AFrame->format;
  copy->width = AFrame->width;
  copy->height = AFrame->height;
  if (av::av_frame_get_buffer(copy, 0) < 0) {
    av::av_frame_free(&copy);
    Log(TLogLevel::llError, "hook buf malloc error.");
    return;
  }
  av::av_image_copy(copy->data, copy->linesize, const_cast<const uint8_t**>(AFrame->data), AFrame->linesize,
                    static_cast<AVPixelFormat>(AFrame->format), AFrame->width, AFrame->height);
  if (E.OnCustomHook) {
    DoCustomHook(copy, AIst.pts);
  } else if (using_vhook) {
    TFramePicture picture;
    for (int i = 0; i < 4; ++i) {
      picture.data[i] = copy->data[i];
      picture.linesize[i] = copy->linesize[i];
    }
    FrameHookProcess(R.FrameHooks, &picture, copy->format, copy->width, copy->height, AIst.pts);
  }
  // The processed copy takes the decoded picture's place, with the decoded picture's times.
  const int64_t pts = AFrame->pts, best = AFrame->best_effort_timestamp;
  const AVRational sar = AFrame->sample_aspect_ratio;
  const int interlaced = AFrame->interlaced_frame, topFirst = AFrame->top_field_first;
  av::av_frame_unref(AFrame);
  av::av_frame_ref(AFrame, copy);
  av::av_frame_free(&copy);
  AFrame->pts = pts;
  AFrame->best_effort_timestamp = best;
  AFrame->sample_aspect_ratio = sar;
  AFrame->interlaced_frame = interlaced;
  AFrame->top_field_first = topFirst;
}

void TTranscoder::DoCustomHook(AVFrame* AFrame, int64_t APts) {
  TRGBConvertContext& ctx = R.HookPictures;
  const auto format = static_cast<AVPixelFormat>(AFrame->format);
  bool stop = false;
  if (!PictureToBitmap(ctx, AFrame->data, AFrame->linesize, format, AFrame->width, AFrame->height)) {
    Log(TLogLevel::llError, "Cannot initialize the toRGB conversion context");
    stop = true;
  } else {
    bool update = true;
    try {
      // A copy: the handler may clear the engine's event.
      const TCustomHookEvent handler = E.OnCustomHook;
      handler(&E, ctx.Bitmap.get(), hook_frame_number, APts, update, stop);
    } catch (const Exception& e) {
      Log(TLogLevel::llError, "Error occurs OnCustomHook: " + e.Message);
      update = false;
    } catch (const std::exception& e) {
      Log(TLogLevel::llError, std::string("Error occurs OnCustomHook: ") + e.what());
      update = false;
    }
    // The bitmap goes back through the context's picture buffer: its rows are not laid out for
    // the scaler's reads, and a picture taken over without conversion left no buffer behind.
    if (update && !BitmapToRGBPicture(ctx, AFrame->width, AFrame->height)) {
      Log(TLogLevel::llError, "hook buf malloc error.");
      update = false;
    }
    if (update) {
      ctx.fromRGB_convert_ctx =
          av::sws_getCachedContext(ctx.fromRGB_convert_ctx, AFrame->width, AFrame->height, ctx.RGBPixFmt,
                                   AFrame->width, AFrame->height, format, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!ctx.fromRGB_convert_ctx) {
        Log(TLogLevel::llError, "Cannot initialize the fromRGB conversion context");
        stop = true;
      } else {
        av::sws_scale(ctx.fromRGB_convert_ctx, ctx.RGBPictureData, ctx.RGBPictureLinesize, 0, AFrame->height,
                      AFrame->data, AFrame->linesize);
      }
    }
  }
  if (stop) {
    E.OnCustomHook = nullptr;
    using_vhook = false;
  }
}

namespace {

bool Known(AVRational ARatio) { return ARatio.num > 0 && ARatio.den > 0; }

// Whether two pixel shapes are the same, 0:1 (none known) being one of its own.
bool SameRatio(AVRational A, AVRational B) { return int64_t{A.num} * B.den == int64_t{B.num} * A.den; }

// The shape (width / height) of a picture of AWidth x AHeight whose pixels are ASampleAspect (a
// zero term: square) once the job's bands are cropped off and it stands upright (ASidesSwapped:
// turned a quarter); 0 when the bands leave nothing of it.
double PictureShape(const TEngineOptions& AOptions, int AWidth, int AHeight, AVRational ASampleAspect,
                    bool ASidesSwapped) {
  const double pixel = Known(ASampleAspect) ? av_q2d(ASampleAspect) : 1.0;
  const double width = (AWidth - AOptions.Fframe_leftBand - AOptions.Fframe_rightBand) * pixel;
  const double height = AHeight - AOptions.Fframe_topBand - AOptions.Fframe_bottomBand;
  if (width <= 0 || height <= 0) return 0;
  return ASidesSwapped ? height / width : width / height;
}

// The shape (width : height) an encoder's frame is shown at: its size times its pixels' shape
// (square where it states none).
AVRational FrameShape(const AVCodecContext* AEnc) {
  const AVRational pixels = Known(AEnc->sample_aspect_ratio) ? AEnc->sample_aspect_ratio : AVRational{1, 1};
  AVRational shape{0, 1};
  av::av_reduce(&shape.num, &shape.den, int64_t{AEnc->width} * pixels.num, int64_t{AEnc->height} * pixels.den,
                INT_MAX);
  return shape;
}

}  // namespace

AVRational TTranscoder::PictureSampleAspect(const AVStream* AStream, int AWidth, int AHeight, AVRational AOwn) {
  const AVCodecParameters* in = AStream->codecpar;
  const AVRational own = Known(AOwn) ? AOwn : AVRational{0, 1};
  const AVRational announced = Known(in->sample_aspect_ratio) ? in->sample_aspect_ratio : AVRational{0, 1};
  if (AWidth != in->width || AHeight != in->height || !SameRatio(own, announced)) return own;
  return Known(AStream->sample_aspect_ratio) ? AStream->sample_aspect_ratio : announced;
}

void TTranscoder::PlaceInFrame(TAVOutputStream& AOst, const TAVInputStream& AIst, bool ASidesSwapped,
                               bool AFrameKept) {
  AVCodecContext* enc = AOst.enc;
  double shape = av_q2d(enc->sample_aspect_ratio) * enc->width / enc->height;  // as an option gave it
  // A frame kept the way it was given holds the picture the way round it stands.
  if (AFrameKept && shape > 0) shape = 1.0 / shape;
  if (AOst.setup->from_input.aspect) {
    // The shape of the picture this stream encodes, cropped and upright.
    const AVCodecParameters* in = AIst.st->codecpar;
    const AVRational sar = PictureSampleAspect(AIst.st, in->width, in->height, in->sample_aspect_ratio);
    const double picture = PictureShape(O, in->width, in->height, sar, ASidesSwapped);
    if (picture > 0) shape = picture;
  }
  AVRational frame =
      FixedFrameShape(AOst.file->ctx->oformat, AOst.file->disc, enc->codec_id, enc->width, enc->height, shape);
  if (frame.num <= 0 && AFrameKept) {
    // Shown at the shape its codec gives it when asked for none, which every player takes.
    const AVRational pixels = NativeSampleAspect(enc->codec_id, enc->width, enc->height);
    const int64_t num = int64_t{enc->width} * pixels.num, den = int64_t{enc->height} * pixels.den;
    const int64_t common = std::gcd(num, den);
    frame = AVRational{static_cast<int>(num / common), static_cast<int>(den / common)};
  }
  if (frame.num <= 0) frame = StatableFrameShape(enc->codec_id, enc->width, enc->height, shape);
  if (frame.num <= 0) return;
  const TPicturePlace place = FitPicture(enc->width, enc->height, frame, shape);
  enc->sample_aspect_ratio = AOst.st->sample_aspect_ratio = place.SampleAspect;
  AOst.graph.area_width = place.Width;
  AOst.graph.area_height = place.Height;
}

void TTranscoder::RoundFrameForEncoder(TAVOutputStream& AOst) {
  AVCodecContext* enc = AOst.enc;
  const AVPixFmtDescriptor* colour = av::av_pix_fmt_desc_get(enc->pix_fmt);
  const TFrameSize size = EncoderFrameSize(enc->codec_id, colour ? colour->log2_chroma_w : 0,
                                           colour ? colour->log2_chroma_h : 0, enc->width, enc->height);
  if (size.Width == enc->width && size.Height == enc->height) return;
  const AVCodecDescriptor* codec = av::avcodec_descriptor_get(enc->codec_id);
  Log(TLogLevel::llInfo, Printf("Output stream #%d.%d: the picture size %dx%d is coded as %dx%d, which the %s "
                                "encoder takes, at the same shape",
                                AOst.file_index, AOst.index, enc->width, enc->height, size.Width, size.Height,
                                codec ? codec->name : "video"));
  // The frame keeps the shape it had as given, its pixels taking the rounding's share (the frame's
  // shape over its stored shape, as FitPicture gives them), in terms MPEG-4 and H.263 can state.
  const AVRational frame = FrameShape(enc);
  AVRational pixels{1, 1};
  av::av_reduce(&pixels.num, &pixels.den, int64_t{frame.num} * size.Height, int64_t{frame.den} * size.Width, 255);
  enc->width = size.Width;
  enc->height = size.Height;
  enc->sample_aspect_ratio = AOst.st->sample_aspect_ratio = pixels;
}

void TTranscoder::PlaceChangedPicture(TAVOutputStream& AOst, const TAVInputStream& AIst) {
  if (!AOst.setup->from_input.aspect) return;
  const AVCodecContext* dec = AIst.dec;
  const AVRational sar = PictureSampleAspect(AIst.st, dec->width, dec->height, dec->sample_aspect_ratio);
  const double shape = PictureShape(O, dec->width, dec->height, sar, UprightSwapsSides(AOst.graph.upright));
  const TPicturePlace place = FitPicture(AOst.enc->width, AOst.enc->height, FrameShape(AOst.enc), shape);
  AOst.graph.area_width = place.Width;
  AOst.graph.area_height = place.Height;
}

void TTranscoder::FeedVideo(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame) {
  const AVRational sar = PictureSampleAspect(AIst.st, AFrame->width, AFrame->height, AFrame->sample_aspect_ratio);
  if (AFrame->width != AOst.graph_width || AFrame->height != AOst.graph_height ||
      AFrame->format != AOst.graph_format || !SameRatio(sar, AOst.graph_sample_aspect)) {
    const char* name = av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(AFrame->format));
    Log(TLogLevel::llQuiet, Printf("Input Stream #%d.%d frame size changed to %dx%d, %s", AIst.file_index, AIst.index,
                                     AFrame->width, AFrame->height, name ? name : "none"));
    // Pictures still in the old graph go out first; the new one is fitted into the same frame.
    FlushVideo(AOst, AIst);
    AIst.dec->width = AFrame->width;
    AIst.dec->height = AFrame->height;
    AIst.dec->pix_fmt = static_cast<AVPixelFormat>(AFrame->format);
    AIst.dec->sample_aspect_ratio = AFrame->sample_aspect_ratio;
    const int width = AOst.enc->width, height = AOst.enc->height;
    PlaceChangedPicture(AOst, AIst);
    BuildVideoGraph(AOst, AIst);
    AOst.enc->width = width;
    AOst.enc->height = height;
  }
  AFrame->pts = AIst.pts;
  // The graph counts in microseconds; the picture's duration, where its packet gave one, too (the
  // decoded picture keeps its own for the stream's other outputs).
  const int64_t duration = AFrame->pkt_duration;
  AFrame->pkt_duration =
      duration > 0 ? av::av_rescale_q(duration, AIst.st->time_base, AVRational{1, AV_TIME_BASE}) : 0;
  const int fed = av::av_buffersrc_add_frame_flags(AOst.graph.src, AFrame, AV_BUFFERSRC_FLAG_KEEP_REF);
  AFrame->pkt_duration = duration;
  if (fed < 0) {
    Log(TLogLevel::llError, "Cannot feed the video filter graph");
    return;
  }
  while (E.GetFilteredVideoPicture(AOst.graph, AOst.filtered) == 1) {
    DoVideoOut(AOst, AIst, AOst.filtered);
    av::av_frame_unref(AOst.filtered);
  }
}

void TTranscoder::FlushVideo(TAVOutputStream& AOst, TAVInputStream& AIst) {
  if (!AOst.graph.src) return;
  if (av::av_buffersrc_add_frame_flags(AOst.graph.src, nullptr, 0) < 0) Log(TLogLevel::llError, "Cannot end the video filter graph");
  while (E.GetFilteredVideoPicture(AOst.graph, AOst.filtered) == 1) {
    DoVideoOut(AOst, AIst, AOst.filtered);
    av::av_frame_unref(AOst.filtered);
  }
  AOst.graph.Reset();
  AOst.graph_width = AOst.graph_height = 0;
  AOst.graph_format = -1;
}

namespace {

// Whether pictures may go out at the times they came in, with gaps, rather than at the encoder's
// constant rate. AVI keeps its rate in the header and marks a skipped picture with an empty
// chunk, which costs a few bytes where a repeated picture would be encoded again.
bool WritesVariableRate(const AVOutputFormat* AFormat) {
  return (AFormat->flags & AVFMT_VARIABLE_FPS) != 0 || std::strcmp(AFormat->name, "avi") == 0;
}

}  // namespace

TTranscoder::TVideoCopies TTranscoder::PlanVideoCopies(TAVOutputStream& AOst, const AVFrame* APicture) {
  const AVCodecContext* enc = AOst.enc;
  const double tb = av_q2d(enc->time_base);
  const int64_t position = APicture->pts != AV_NOPTS_VALUE ? APicture->pts : AOst.sync_ist->pts;
  double syncIpts = (static_cast<double>(position - O.Fstart_time) / 1000000.0) / tb;
  if (O.Fvideo_sync_method == 0) {
    AOst.sync_opts = std::llround(syncIpts);
    return {};
  }
  // How long the picture lasts, in output frames: its input frame's time where the input gives
  // it (rounded to whole frames: a picture of a faster input may last none, and then takes no
  // slot ahead of its time from a later one), else the input's rate, at most one frame.
  const AVStream* in = AOst.sync_ist->st;
  const AVRational rate = in->avg_frame_rate.num ? in->avg_frame_rate : in->r_frame_rate;
  double duration = rate.num > 0 && rate.den > 0 ? std::min(1.0, 1.0 / (av_q2d(rate) * tb)) : 0.0;
  if (APicture->pkt_duration > 0) duration = std::rint(static_cast<double>(APicture->pkt_duration) / 1000000.0 / tb);
  double delta0 = syncIpts - static_cast<double>(AOst.sync_opts);  // where it starts against the next slot
  const double delta = delta0 + duration;                          // where it ends
  // A picture that starts in the slot before but lasts into the next takes the next one.
  if (delta0 < 0 && delta > 0) {
    syncIpts = static_cast<double>(AOst.sync_opts);
    delta0 = 0;
  }
  TVideoCopies copies;
  if (!FillsGapsWithCopies(AOst)) {
    // At its own time, a gap before it kept as a gap. One whose slot a picture before it took
    // (a burst of a faster input) goes in the next, unless it ends more than a slot behind: a
    // picture a second long after a burst is no picture to drop.
    if (delta < -1.1)
      copies.Total = 0;
    else if (delta > 0.6)
      AOst.sync_opts = std::llrint(syncIpts);
    return copies;
  }
  // At the constant rate: the slots up to its end are filled, those before its start with the
  // last picture.
  if (delta < -1.1) {
    copies.Total = 0;
  } else if (delta > 1.1) {
    copies.Total = std::llrint(delta);
    if (delta0 > 1.1) copies.OfLast = std::llrint(delta0 - 0.6);
  }
  return copies;
}

bool TTranscoder::FillsGapsWithCopies(const TAVOutputStream& AOst) const {
  if (O.Fvideo_sync_method == 0 || O.Fvideo_sync_method == 2) return false;
  return O.Fvideo_sync_method > 0 || !WritesVariableRate(AOst.file->ctx->oformat);
}

void TTranscoder::CountVideoCopies(TAVOutputStream& AOst, const TVideoCopies& ACopies, bool AEnd) {
  std::rotate(AOst.last_repeats.rbegin(), AOst.last_repeats.rbegin() + 1, AOst.last_repeats.rend());
  AOst.last_repeats[0] = ACopies.OfLast + std::exchange(AOst.copies_ahead, 0);
  // A picture that went out only as copies of the one before it was dropped.
  if (ACopies.OfLast == 0 && AOst.last_dropped) {
    ++Figures.Fnb_frames_drop;
    Figures.FShowDupOrDrop = true;
    if (O.Fverbose > 2) Log(TLogLevel::llVerbose, "*** drop!");
  }
  const int64_t fresh = (ACopies.OfLast && AOst.last_dropped) + (ACopies.Total > ACopies.OfLast);
  if (ACopies.Total > fresh) {
    Figures.Fnb_frames_dup += static_cast<int>(ACopies.Total - fresh);
    Figures.FShowDupOrDrop = true;
    if (O.Fverbose > 2) Log(TLogLevel::llVerbose, Printf("*** %d dup!", static_cast<int>(ACopies.Total - fresh)));
  }
  AOst.last_dropped = ACopies.Total == ACopies.OfLast && !AEnd;
}

void TTranscoder::DoVideoOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* APicture) {
  if (!AOst.last_picture) AOst.last_picture = av::av_frame_alloc();
  if (!AOst.last_picture) throw FFmpegException(OutOfMemoryText);
  TVideoCopies copies;
  if (APicture) {
    copies = PlanVideoCopies(AOst, APicture);
  } else if (O.Fvideo_sync_method == 0) {
    return;
  } else {
    std::array<int64_t, 3> last = AOst.last_repeats;
    std::sort(last.begin(), last.end());
    copies.Total = copies.OfLast = last[1];
  }
  copies.Total = std::max<int64_t>(0, std::min<int64_t>(copies.Total, O.Fmax_frames[0] - AOst.frame_number));
  copies.OfLast = std::min(copies.OfLast, copies.Total);
  CountVideoCopies(AOst, copies, APicture == nullptr);

  const double tb = av_q2d(AOst.enc->time_base);
  for (int64_t i = 0; i < copies.Total;) {
    const bool ofLast = i < copies.OfLast && AOst.last_picture->buf[0];
    if (ofLast) {
      if (const int64_t passed = SlotsPassedOver(AOst, AOst.sync_opts + copies.OfLast - i)) {
        AOst.sync_opts += passed;
        i += passed;
        continue;
      }
    }
    if (i > 0 && !FillGoesOn(AIst)) break;
    AVFrame* picture = ofLast ? AOst.last_picture : APicture;
    if (!picture) break;
    EncodePicture(AOst, AIst, picture);
    if (!ofLast) AOst.real_end = static_cast<double>(AOst.sync_opts) * tb;
    KeepUpWith(AOst);
    ++i;
  }
  if (APicture) {
    av::av_frame_unref(AOst.last_picture);
    if (av::av_frame_ref(AOst.last_picture, APicture) < 0) throw FFmpegException(OutOfMemoryText);
  }
}

void TTranscoder::EncodePicture(TAVOutputStream& AOst, const TAVInputStream& AIst, AVFrame* APicture) {
  AVCodecContext* enc = AOst.enc;
  // The field order matters only to an interlaced encoding; a progressive one keeps the input
  // picture's.
  if (O.Ftop_field_first >= 0 && (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)))
    APicture->top_field_first = O.Ftop_field_first;
  // The quantiser the job asked for ("qscale": the encoder's global quality); the quality of the
  // last encoded picture is only reported, never fed back.
  APicture->quality = O.Fsame_quality ? AIst.quality : enc->global_quality;
  if (O.Fme_threshold == 0) APicture->pict_type = AV_PICTURE_TYPE_NONE;
  APicture->pts = AOst.sync_opts;
  if (!E.PostHooks().Empty())
    DoPostHooks(APicture, enc, av::av_rescale_q(AOst.sync_opts, enc->time_base, AVRational{1, AV_TIME_BASE}));
  // The picture counts as handed over before its packet comes out: a statistics line numbers and
  // times the picture it describes (1 and one frame for the first).
  ++AOst.sync_opts;
  ++AOst.frame_number;
  EncodeAndWrite(AOst, APicture);
}

bool TTranscoder::FollowWithCopies(TAVOutputStream& AOst, const TAVInputStream& AIst, double ADue) {
  if (!FillsGapsWithCopies(AOst)) {
    // Nothing is written in a gap kept as a gap: the stream is where the others are.
    AOst.last_time = std::max(AOst.last_time, ADue);
    return true;
  }
  // Before the first picture its own copies fill the slots, when it comes.
  if (!AOst.last_picture || !AOst.last_picture->buf[0]) return true;
  // Never over a picture still to come: the copies stop before the first the decoder holds or
  // the packets have yet to bring.
  const int64_t window = AOst.file->ctx->max_interleave_delta;
  if (const auto free = AIst.backlog.FreeUntil(window))
    ADue = std::min(ADue, static_cast<double>(SaturatedSub(*free, O.Fstart_time)) / AV_TIME_BASE);
  const int64_t slots = static_cast<int64_t>(std::floor(ADue / av_q2d(AOst.enc->time_base) + 1e-6)) - AOst.sync_opts;
  const int64_t end = AOst.sync_opts + std::min<int64_t>(slots, O.Fmax_frames[0] - AOst.frame_number);
  for (bool first = true; AOst.sync_opts < end; first = false) {
    if (const int64_t passed = SlotsPassedOver(AOst, end)) {
      AOst.sync_opts += passed;
      continue;
    }
    if (!first && !FillGoesOn(AIst)) return false;
    EncodePicture(AOst, AIst, AOst.last_picture);
    ++AOst.copies_ahead;
    ++Figures.Fnb_frames_dup;
    Figures.FShowDupOrDrop = true;
  }
  return true;
}

void TTranscoder::DoPostHooks(AVFrame* APicture, AVCodecContext* AEnc, int64_t APts) {
  const TPostHooks hooks = E.PostHooks();
  // The bitmap event takes precedence; the preview window shows the pictures otherwise.
  const bool toEvent = hooks.Contains(TPostHook::phBitmap) && E.OnPreviewBitmap;
  if (!toEvent && !hooks.Contains(TPostHook::phPreview)) return;
  const TPostHook hook = toEvent ? TPostHook::phBitmap : TPostHook::phPreview;
  const int64_t now = av::av_gettime();
  if (now - preview_last_time <= E.PreviewInterval) return;
  preview_last_time = now;
  TRGBConvertContext& ctx = R.PostPictures;
  if (!PictureToBitmap(ctx, APicture->data, APicture->linesize, static_cast<AVPixelFormat>(APicture->format),
                       APicture->width, APicture->height)) {
    Log(TLogLevel::llError, "Cannot initialize the toRGB conversion context");
    E.SwitchPostHookOff(hook);
    return;
  }
  if (toEvent) {
    // No lock is held while the handler runs: it may wait for the GUI thread, which takes the
    // post-hook lock to change the set.
    const TPreviewBitmapEvent handler = E.OnPreviewBitmap;
    handler(&E, ctx.Bitmap.get(), hook_frame_number, APts);
    return;
  }
  // Shown at the shape the output's frame is shown at.
  E.PreviewPicture(ctx.Bitmap.get(), hook_frame_number, APts,
                   Known(AEnc->sample_aspect_ratio) ? av_q2d(AEnc->sample_aspect_ratio) : 1.0);
}
