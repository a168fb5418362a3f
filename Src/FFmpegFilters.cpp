// The video filter graph of an encoded video output: crop, scale and the user's chain between the
// decoder's pictures and the encoder.

#include <cmath>
#include <utility>

#include "Src/AVFilterStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"

namespace {

// Frees the whole linked list through its head; the call takes the address of its own copy of the
// pointer, so the unique_ptr needs nothing cleared afterwards.
struct TInOutDeleter {
  void operator()(AVFilterInOut* AInOut) const { av::avfilter_inout_free(&AInOut); }
};
using TInOut = std::unique_ptr<AVFilterInOut, TInOutDeleter>;

// One open end for the chain's parse: the label AName on pad 0 of AFilter, which the description
// links to implicitly. Empty when the allocation fails.
TInOut MakeInOut(const char* AName, AVFilterContext* AFilter) {
  TInOut inout(av::avfilter_inout_alloc());
  if (!inout) return inout;
  inout->name = av::av_strdup(AName);
  inout->filter_ctx = AFilter;
  inout->pad_idx = 0;
  inout->next = nullptr;
  return inout;
}

}  // namespace

TVideoFilterGraph::~TVideoFilterGraph() { Reset(); }

// Freeing the graph frees its filters too, so src and sink are only cleared, not freed.
// avfilter_graph_free is a function pointer and is checked before the call. Calling this again on
// an empty graph changes nothing.
void TVideoFilterGraph::Reset() {
  if (graph && av::avfilter_graph_free) av::avfilter_graph_free(&graph);
  graph = nullptr;
  src = sink = nullptr;
}

// Reads the stream's display matrix (the last side data of at least nine 32-bit entries) and
// answers the filters that show the picture upright. ASidesSwapped is set when they exchange width
// and height. Empty when there is no matrix or a column is zero.
std::string UprightFilters(const AVStream* AStream, bool& ASidesSwapped) {
  ASidesSwapped = false;
  const int32_t* m = nullptr;
  for (int i = 0; AStream && i < AStream->nb_side_data; ++i)
    if (AStream->side_data[i].type == AV_PKT_DATA_DISPLAYMATRIX && AStream->side_data[i].size >= 9 * 4)
      m = reinterpret_cast<const int32_t*>(AStream->side_data[i].data);
  if (!m) return std::string();
  // The matrix's first two columns are 16.16 fixed point; the angle it turns the picture by when
  // shown, counter-clockwise, in whole degrees from 0 to 359.
  const double a = m[0] / 65536.0, b = m[1] / 65536.0, c = m[3] / 65536.0, d = m[4] / 65536.0;
  const double scale0 = std::hypot(a, c), scale1 = std::hypot(b, d);
  if (scale0 == 0.0 || scale1 == 0.0) return std::string();
  // Example: m[0]=0, m[1]=65536, m[3]=-65536, m[4]=0 give a=0, b=1, c=-1, d=0, both scales 1,
  // atan2(1, 0) = 90 degrees, and so "transpose=clock".
  double theta = std::round(std::atan2(b / scale1, a / scale0) * 180.0 / M_PI);
  // Brings the rounded angle into 0..359: -90 gives floor(-0.2475) = -1, so 270; 360 gives
  // floor(1.0025) = 1, so 0; 359 stays.
  theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
  if (std::fabs(theta - 90.0) < 1.0) {
    ASidesSwapped = true;
    // A positive m[3] at a quarter turn means the matrix also mirrors, so the flipping transpose
    // is chosen.
    return m[3] > 0 ? "transpose=cclock_flip" : "transpose=clock";
  }
  if (std::fabs(theta - 270.0) < 1.0) {
    ASidesSwapped = true;
    return m[3] < 0 ? "transpose=clock_flip" : "transpose=cclock";
  }
  std::string chain;
  // A half turn is undone by the flips the signs ask for; both negative gives "hflip,vflip".
  if (std::fabs(theta - 180.0) < 1.0) {
    if (m[0] < 0) chain = "hflip";
    if (m[4] < 0) chain += chain.empty() ? "vflip" : ",vflip";
  } else if (std::fabs(theta) < 1.0) {
    if (m[4] < 0) chain = "vflip";
  }
  return chain;
}

// Builds the chain in a fixed order: deinterlace, crop, upright, scale, pad, then the user's own
// filters, so that the user's filters see the finished picture.
std::string TCustomFFmpeg::VideoFilterDescription(int AInWidth, int AInHeight, int AOutWidth, int AOutHeight,
                                                  const std::string& AUpright, int AAreaWidth,
                                                  int AAreaHeight) const {
  std::string chain;
  auto add = [&](const std::string& AFilter) { chain += (chain.empty() ? "" : ",") + AFilter; };
  const int croppedWidth = AInWidth - FJobOptions.Fframe_leftBand - FJobOptions.Fframe_rightBand;
  const int croppedHeight = AInHeight - FJobOptions.Fframe_topBand - FJobOptions.Fframe_bottomBand;
  if (FJobOptions.Fdo_deinterlace) add("yadif");
  if (FJobOptions.Fframe_topBand || FJobOptions.Fframe_bottomBand || FJobOptions.Fframe_leftBand || FJobOptions.Fframe_rightBand)
    add(Printf("crop=%d:%d:%d:%d", croppedWidth, croppedHeight, FJobOptions.Fframe_leftBand, FJobOptions.Fframe_topBand));
  int uprightWidth = croppedWidth, uprightHeight = croppedHeight;
  if (!AUpright.empty()) {
    add(AUpright);
    if (UprightSwapsSides(AUpright)) std::swap(uprightWidth, uprightHeight);
  }
  // With an area, the picture is scaled into it and padded out to the output size. Example: an
  // output of 720x576 with an area of 720x405 gives scale=720:405 and a top offset of 171/2 = 85,
  // made even as 84.
  const bool area = AAreaWidth > 0 && AAreaHeight > 0 && (AAreaWidth != AOutWidth || AAreaHeight != AOutHeight);
  const int scaledWidth = area ? AAreaWidth : AOutWidth, scaledHeight = area ? AAreaHeight : AOutHeight;
  // The size compared is the one after cropping and turning, so no scale is added when these
  // already give the target.
  if (uprightWidth != scaledWidth || uprightHeight != scaledHeight)
    add(Printf("scale=%d:%d", scaledWidth, scaledHeight));
  // Even offsets keep the chroma of the bars and of the picture apart.
  if (area)
    add(Printf("pad=%d:%d:%d:%d:black", AOutWidth, AOutHeight, ((AOutWidth - AAreaWidth) / 2) & ~1,
               ((AOutHeight - AAreaHeight) / 2) & ~1));
  if (!FJobOptions.Fvfilters.empty()) add(FJobOptions.Fvfilters);
  // "null" passes pictures through unchanged, so that the parse still has a chain linking in to
  // out.
  return chain.empty() ? "null" : chain;
}

void TCustomFFmpeg::ConfigureVideoFilters(const AVCodecContext* ADecoder, AVRational ATimeBase,
                                          AVCodecContext* AEncoder, TVideoFilterGraph& AGraph, int AThreads) {
  // Starts from nothing, so a second configuration never keeps the last graph.
  AGraph.Reset();
  // The first thing the libraries say about a failing step (an unknown filter of the chain, an
  // option a filter refuses) is what the user reads.
  const TLibraryErrorCapture cause;
  // Frees the half-built graph before throwing, so that AGraph holds no dangling source or sink.
  auto fail = [&](const std::string& AText) {
    AGraph.Reset();
    throw FFmpegException(cause.WithCause("Error opening filters: " + AText));
  };
  AGraph.graph = av::avfilter_graph_alloc();
  if (!AGraph.graph) fail("Cannot allocate the video filter graph");
  // The graph (its scaler included) runs the decoding threads the job was given: a job sharing
  // the machine with others stays within its share.
  AGraph.graph->nb_threads = AThreads;  // 0: one per processor

  // An unknown aspect (numerator 0) is passed as 0/1, and a time base with denominator 0 becomes
  // n/1.
  const AVRational sar = ADecoder->sample_aspect_ratio.num ? ADecoder->sample_aspect_ratio : AVRational{0, 1};
  const std::string srcArgs = Printf("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                                     ADecoder->width, ADecoder->height, ADecoder->pix_fmt, ATimeBase.num,
                                     ATimeBase.den ? ATimeBase.den : 1, sar.num, sar.den);
  if (av::avfilter_graph_create_filter(&AGraph.src, av::avfilter_get_by_name("buffer"), "src", srcArgs.c_str(),
                                       nullptr, AGraph.graph) < 0)
    fail("Cannot create the video filter source");
  if (av::avfilter_graph_create_filter(&AGraph.sink, av::avfilter_get_by_name("buffersink"), "out", nullptr,
                                       nullptr, AGraph.graph) < 0)
    fail("Cannot create the video filter output");

  // Every scaler the graph creates, including those it adds for format conversion, uses the
  // engine's scaler flags.
  AGraph.graph->scale_sws_opts = av::av_strdup(Printf("flags=0x%X", static_cast<unsigned>(ScalerFlags())).c_str());

  std::string description =
      VideoFilterDescription(ADecoder->width, ADecoder->height, AEncoder->width, AEncoder->height, AGraph.upright,
                             AGraph.area_width, AGraph.area_height);
  // The encoder takes exactly one pixel format; the chain ends converting to it.
  if (const char* name = av::av_get_pix_fmt_name(AEncoder->pix_fmt)) description += std::string(",format=") + name;

  TInOut outputs = MakeInOut("in", AGraph.src);
  TInOut inputs = MakeInOut("out", AGraph.sink);
  if (!outputs || !inputs) fail("Cannot allocate the video filter graph");
  // The parse may consume or change both lists, so they are handed over raw and whatever remains
  // is freed afterwards.
  AVFilterInOut* in = inputs.release();
  AVFilterInOut* out = outputs.release();
  const int parsed = av::avfilter_graph_parse_ptr(AGraph.graph, description.c_str(), &in, &out, nullptr);
  av::avfilter_inout_free(&in);
  av::avfilter_inout_free(&out);
  if (parsed < 0) fail(Printf("Invalid video filter chain \"%s\"", description.c_str()));
  if (av::avfilter_graph_config(AGraph.graph, nullptr) < 0)
    fail(Printf("Cannot configure the video filter chain \"%s\"", description.c_str()));
  // The user's chain may change the size after the scale, so the encoder takes the size that
  // actually leaves the sink.
  AEncoder->width = av::av_buffersink_get_w(AGraph.sink);
  AEncoder->height = av::av_buffersink_get_h(AGraph.sink);
}

// Answers 1 when a picture was taken and -1 otherwise; "none ready yet", the end and a real error
// all give -1.
int TCustomFFmpeg::GetFilteredVideoPicture(TVideoFilterGraph& AGraph, AVFrame* AFrame) {
  if (!AGraph.sink || !AFrame) return -1;
  return av::av_buffersink_get_frame(AGraph.sink, AFrame) >= 0 ? 1 : -1;
}
