// The packet loop of a run: choosing the input to read, timestamp corrections, join hand-over,
// and the drains, trailers and closing at its end.

#include "Src/FFmpegPacketLoop.h"

#include <thread>
#include <utility>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegTranscode.h"
#include "Src/UnicodeProtocol.h"

TPacketLoop::TPacketLoop(TTranscoder& ATranscoder) : T(ATranscoder), E(ATranscoder.E), O(ATranscoder.O) {}

TPacketLoop::~TPacketLoop() {
  if (read_pkt) av::av_packet_free(&read_pkt);
}

void TPacketLoop::Run() {
  Begin();
  for (;;) {
    const TStep step = Step();
    if (step == TStep::Ended) break;
    // Every input said "not now" (a live source): give them a moment before asking again.
    if (step == TStep::Stalled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  End();
}

void TPacketLoop::Begin() {
  T.timer_start = T.report_time = av::av_gettime();
  current_file = 0;
  no_packet.assign(T.files.size(), false);
  no_packet_count = 0;
  holds.clear();
  holds.resize(T.files.size());
  held_end.assign(T.files.size(), 0);
  told.assign(T.files.size(), TTimeJumpHold::TTally{});
  damaged.assign(T.ist_table.size(), false);
  for (size_t i = 0; i < T.files.size(); ++i) {
    const AVFormatContext& input = *E.InputFile(static_cast<int>(i));
    holds[i].SetBounds(input.start_time != AV_NOPTS_VALUE ? input.start_time : 0, StatedEnd(input));
  }
  if (!read_pkt) read_pkt = av::av_packet_alloc();
  if (!read_pkt) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
}

TPacketLoop::TStep TPacketLoop::Step() {
  if (E.Broken()) return TStep::Ended;
  E.WaitWhilePaused();
  if (E.Broken()) return TStep::Ended;
  T.R.Progress.fetch_add(1, std::memory_order_relaxed);
  const int fileIndex = O.FJoinMode ? JoinInputToRead() : InputToRead();
  if (fileIndex < 0) {
    if (O.FJoinMode || no_packet_count == 0) return TStep::Ended;
    ClearNoPacket();
    return TStep::Stalled;
  }
  if (OutputSizeLimitReached()) return TStep::Ended;
  AVFormatContext* ic = E.InputFile(fileIndex);
  const int result = ReadPacket(fileIndex, *ic);
  if (result == Held) return TStep::Progressed;
  if (result == AVERROR(EAGAIN)) {
    no_packet[fileIndex] = true;
    ++no_packet_count;
    return TStep::NoPacket;
  }
  if (result < 0) {
    FailOnReadError(fileIndex, *ic);
    return InputEnded(fileIndex) ? TStep::Ended : TStep::Progressed;
  }
  ClearNoPacket();
  if (O.Fdo_pkt_dump)
    av::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, read_pkt, O.Fdo_hex_dump, ic->streams[read_pkt->stream_index]);
  const bool handled = HandlePacket(fileIndex, *ic);
  av::av_packet_unref(read_pkt);
  if (handled) ReportIfDue(fileIndex);
  return TStep::Progressed;
}

int TPacketLoop::ReadPacket(int AFile, AVFormatContext& AInput) {
  // What a finished look-ahead let go comes first, a packet a step, then the end read behind it.
  TTimeJumpHold& hold = holds[static_cast<size_t>(AFile)];
  if (hold.Next(read_pkt)) return 0;
  if (held_end[AFile] < 0) return std::exchange(held_end[AFile], 0);
  const int result = av::av_read_frame(&AInput, read_pkt);
  if (result == AVERROR(EAGAIN)) return result;
  if (result < 0) {
    const TTimeJumpHold::TTaken taken = hold.LetGo();
    TellNews(AFile);
    if (taken == TTimeJumpHold::TTaken::Passed) return result;
    held_end[AFile] = result;
    hold.Next(read_pkt);
    return 0;
  }
  // Times kept as they are stay so; a container that mends its own jumps has only its presentation
  // times and durations judged.
  if (O.Fcopy_ts || read_pkt->stream_index < 0 || read_pkt->stream_index >= static_cast<int>(AInput.nb_streams))
    return 0;
  const bool jumps = !(AInput.iformat->flags & AVFMT_TS_DISCONT);
  const TTimeJumpHold::TTaken taken = hold.Take(read_pkt, *AInput.streams[read_pkt->stream_index], jumps);
  TellNews(AFile);
  return taken == TTimeJumpHold::TTaken::Passed ? 0 : Held;
}

void TPacketLoop::TellNews(int AFile) {
  // Each kind of finding once per input: a damaged file may hold thousands of them.
  const TTimeJumpHold& hold = holds[static_cast<size_t>(AFile)];
  const TTimeJumpHold::TTally& found = hold.Tally();
  TTimeJumpHold::TTally& was = told[static_cast<size_t>(AFile)];
  if (O.Fverbose < 0) {
    was = found;
    return;
  }
  const double jump = static_cast<double>(hold.LastJump()) / AV_TIME_BASE;
  const auto tell = [&](int64_t AFound, int64_t& AWas, const std::string& AText) {
    if (AFound > 0 && AWas == 0) T.Log(TLogLevel::llWarning, AText);
    AWas = AFound;
  };
  tell(found.Mended, was.Mended,
       Printf("Timestamps of input #%d jumped %.3f s and came back, ran too far off their course or past the "
              "input's end: taken for damaged and moved back",
              AFile, jump));
  tell(found.Restarted, was.Restarted,
       Printf("Timestamps of input #%d went back %.3f s in every stream: its clock started again, and its times "
              "go on where they were",
              AFile, -jump));
  tell(found.Returned, was.Returned,
       Printf("Timestamps of input #%d came back %.3f s on: the times that went back were damaged, and the "
              "input's times are taken as they are again",
              AFile, jump));
  tell(found.Backward, was.Backward,
       Printf("Timestamps of input #%d keep going back: taken for damaged, its packets go on at their "
              "streams' steps",
              AFile));
  tell(found.Presentations, was.Presentations,
       Printf("A presentation time of input #%d lies far from its decoding time: taken for damaged and dropped",
              AFile));
  tell(found.Durations, was.Durations,
       Printf("A packet of input #%d states an implausible duration: dropped", AFile));
}

void TPacketLoop::ClearNoPacket() {
  std::fill(no_packet.begin(), no_packet.end(), false);
  no_packet_count = 0;
}

int TPacketLoop::JoinInputToRead() const {
  for (int i = current_file * T.group_size;
       i < (current_file + 1) * T.group_size && i < static_cast<int>(T.ost_table.size()); ++i) {
    const TAVOutputStream& ost = *T.ost_table[i];
    if (ost.frame_number >= O.Fmax_frames[MaxFramesIndex(ost.setup->type)]) return -1;
  }
  return current_file;
}

int TPacketLoop::InputToRead() const {
  // The input of the output stream that is furthest behind (or, with input sync, of the input
  // stream that is), unless some output stream has all the frames it may take.
  int fileIndex = -1;
  double smallestOutput = 1e100, smallestInput = 1e100;
  for (auto& p : T.ost_table) {
    const TAVOutputStream& ost = *p;
    const TAVInputStream& ist = *T.ist_table[ost.source_index];
    if (ist.is_past_recording_time || no_packet[ist.file_index]) continue;
    if (!T.files[ist.file_index].eof_reached) {
      const double opts = ost.last_time;
      const double ipts = static_cast<double>(ist.pts);
      if (ipts < smallestInput) {
        smallestInput = ipts;
        if (O.Finput_sync) fileIndex = ist.file_index;
      }
      if (opts < smallestOutput) {
        smallestOutput = opts;
        if (!O.Finput_sync) fileIndex = ist.file_index;
      }
    }
    if (ost.frame_number >= O.Fmax_frames[MaxFramesIndex(ost.setup->type)]) return -1;
  }
  return fileIndex;
}

bool TPacketLoop::OutputSizeLimitReached() const {
  if (O.Flimit_filesize == 0) return false;
  AVIOContext* pb = E.OutputFile(0).ctx->pb;
  return pb && av::avio_seek(pb, 0, SEEK_CUR) > O.Flimit_filesize;
}

void TPacketLoop::FailOnReadError(int AFile, const AVFormatContext& AInput) const {
  if (E.Broken() || !AInput.pb) return;
  // The byte stream keeps the error of the read that failed; the demuxer may answer with its own
  // code (the end of the file, invalid data) once it has no bytes.
  const int error = SystemErrorOfFileCode(AInput.pb->error);
  if (error == 0) return;
  const std::string text = AVErrorText(
      Printf("Error while reading input file #%d '%s'", AFile, AVNameToFileName(AInput.url ? AInput.url : "").c_str()),
      AInput.pb->error);
  T.Log(TLogLevel::llError, text);
  throw FFmpegException(TFailureCause{TFailStep::fsReadInput, error}, text);
}

bool TPacketLoop::InputEnded(int AFile) {
  T.files[AFile].eof_reached = 1;
  if (!O.FJoinMode) return O.Fopt_shortest;
  JoinSwitch(AFile);
  if (AFile == static_cast<int>(T.files.size()) - 1) return true;
  current_file = AFile + 1;
  return false;
}

bool TPacketLoop::HandlePacket(int AFile, const AVFormatContext& AInput) {
  const TAVInputFile& file = T.files[AFile];
  AVPacket* pkt = read_pkt;
  if (pkt->stream_index >= file.nb_streams || T.ist_table[file.ist_index + pkt->stream_index]->discard) return true;
  const int istIndex = file.ist_index + pkt->stream_index;
  TAVInputStream& ist = *T.ist_table[istIndex];
  ++T.packets_read;
  ApplyInputTimestampOffset(AFile, ist);
  if (!O.Fcopy_ts) {
    if (!(AInput.iformat->flags & AVFMT_TS_DISCONT))
      DropImplausibleTimestamps(AFile, ist);
    else if (pkt->dts != AV_NOPTS_VALUE && ist.next_pts != NoTimestamp)
      MendDiscontinuity(AFile, ist);
  }
  if (pkt->dts != AV_NOPTS_VALUE)
    T.files[AFile].last_ts = av::av_rescale_q(pkt->dts, ist.st->time_base, AVRational{1, AV_TIME_BASE});
  if (O.Frecording_time != INT64_MAX && pkt->pts != AV_NOPTS_VALUE &&
      av::av_compare_ts(pkt->pts, ist.st->time_base, O.Frecording_time + O.Fstart_time, AVRational{1, AV_TIME_BASE}) >= 0) {
    ist.is_past_recording_time = true;
    return true;
  }
  if (T.OutputPacket(ist, istIndex, pkt) >= 0) return true;
  const std::string text = Printf("Error while decoding stream #%d.%d (%s)", ist.file_index, ist.index,
                                  MediaTypeName(ist.st->codecpar->codec_type).c_str());
  if (O.Fexit_on_error) throw FFmpegException(text);
  if (O.Fverbose >= 0) T.Log(TLogLevel::llVerbose, text);
  return false;
}

void TPacketLoop::ApplyInputTimestampOffset(int AFile, const TAVInputStream& AIst) {
  AVPacket* pkt = read_pkt;
  const AVRational tb = AIst.st->time_base;
  const int64_t offset = AFile < static_cast<int>(T.ts_offset.size()) ? T.ts_offset[AFile] : 0;
  const int64_t offsetTb = av::av_rescale_q(offset, AVRational{1, AV_TIME_BASE}, tb);
  if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offsetTb;
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offsetTb;
  if (AFile < static_cast<int>(O.Finput_files_ts_scale.size()) &&
      pkt->stream_index < static_cast<int>(O.Finput_files_ts_scale[AFile].size())) {
    const double scale = O.Finput_files_ts_scale[AFile][pkt->stream_index];
    if (scale != 0) {
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = std::llround(pkt->dts * scale);
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = std::llround(pkt->pts * scale);
    }
  }
}

void TPacketLoop::MendDiscontinuity(int AFile, const TAVInputStream& AIst) {
  AVPacket* pkt = read_pkt;
  const AVRational tb = AIst.st->time_base;
  const int64_t pktDts = av::av_rescale_q(pkt->dts, tb, AVRational{1, AV_TIME_BASE});
  const int64_t delta = SaturatedSub(pktDts, AIst.next_pts);
  const auto threshold = static_cast<int64_t>(O.Fdts_delta_threshold * 1000000);
  if (delta <= threshold && delta >= -threshold && pktDts >= SaturatedSub(AIst.pts, 1)) return;
  const bool known = AFile < static_cast<int>(T.ts_offset.size());
  if (known) T.ts_offset[AFile] = SaturatedSub(T.ts_offset[AFile], delta);
  if (O.Fverbose > 2)
    T.Log(TLogLevel::llVerbose, Printf("timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
                                       static_cast<long long>(known ? T.ts_offset[AFile] : 0)));
  const int64_t deltaTb = av::av_rescale_q(delta, AVRational{1, AV_TIME_BASE}, tb);
  pkt->dts = SaturatedSub(pkt->dts, deltaTb);
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = SaturatedSub(pkt->pts, deltaTb);
}

void TPacketLoop::DropImplausibleTimestamps(int AFile, const TAVInputStream& AIst) {
  // As the command-line tool's default dts_error_threshold: no stream of a file that declares no
  // jumps moves this far from one packet to the next, nor the file's first packet from where the
  // file starts (a start the libraries could not reckon, its times past what microseconds hold).
  constexpr int64_t kImplausible = TTimeJumpHold::ImplausibleLimit;
  int64_t reference = AIst.next_pts != NoTimestamp ? AIst.next_pts : T.files[AFile].last_ts;
  if (reference == NoTimestamp) {
    const int64_t start = E.InputFile(AFile)->start_time;
    const int64_t offset = AFile < static_cast<int>(T.ts_offset.size()) ? T.ts_offset[AFile] : 0;
    reference = SaturatedAdd(start != AV_NOPTS_VALUE ? start : 0, offset);
  }
  AVPacket* pkt = read_pkt;
  const AVRational tb = AIst.st->time_base;
  const auto implausible = [&](int64_t ATime) {
    if (ATime == AV_NOPTS_VALUE) return false;
    // A time the rescale cannot hold comes back as NoTimestamp, as far as any.
    const int64_t off = SaturatedSub(av::av_rescale_q(ATime, tb, AVRational{1, AV_TIME_BASE}), reference);
    return off > kImplausible || off < -kImplausible;
  };
  const bool dts = implausible(pkt->dts), pts = implausible(pkt->pts);
  const size_t stream = static_cast<size_t>(T.files[AFile].ist_index + pkt->stream_index);
  // Told once for each run of damaged times: a damaged tail may hold thousands of packets.
  const bool told = damaged[stream];
  damaged[stream] = dts || pts;
  if (!dts && !pts) return;
  if (O.Fverbose >= 0 && !told)
    T.Log(TLogLevel::llWarning, Printf("Timestamp %lld of stream #%d.%d is implausible: dropped",
                                       static_cast<long long>(dts ? pkt->dts : pkt->pts), AIst.file_index, AIst.index));
  if (dts) pkt->dts = AV_NOPTS_VALUE;
  if (pts) pkt->pts = AV_NOPTS_VALUE;
}

int64_t TPacketLoop::StatedEnd(const AVFormatContext& AInput) {
  // How far the header says the file's times reach: its start plus its stated length, or the
  // longer what its bytes last at its streams' stated bit rates (when every stream states one). A
  // header may state too little (an encoder's configured rate, a length written before the
  // recording ended), so this only widens what the packets themselves reach. A file that states no
  // length (written to a pipe, by a live recorder, cut before its end: a length the libraries
  // only estimate from the bit rates is none) states no end; nor does a pipe or a live source,
  // which may run on, or a looped picture (read without a byte stream), which goes on past the one
  // picture it states.
  const int64_t size = AInput.pb ? av::avio_size(AInput.pb) : -1;
  if (size <= 0 || AInput.duration <= 0 || AInput.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
    return TTimeJumpHold::UnboundedEnd;
  int64_t length = AInput.duration;
  int64_t rate = 0;
  bool rated = AInput.nb_streams > 0;
  for (unsigned i = 0; i < AInput.nb_streams; ++i) {
    const int64_t bits = AInput.streams[i]->codecpar->bit_rate;
    rated = rated && bits > 0;
    if (bits > 0) rate = SaturatedAdd(rate, bits);
  }
  if (rated) length = std::max(length, av::av_rescale(size, int64_t{8} * AV_TIME_BASE, rate));
  const int64_t start = AInput.start_time != AV_NOPTS_VALUE ? AInput.start_time : 0;
  return SaturatedAdd(start, length);
}

void TPacketLoop::ReportIfDue(int AFile) {
  const int64_t now = av::av_gettime();
  if (now - T.report_time <= E.ReportInterval) return;
  T.report_time = now;
  T.PrintReport(O.FJoinMode ? current_file : AFile, false);
}

void TPacketLoop::End() {
  DrainDecoders();
  // Copied and encoded streams whose input was not decoded get no drain. Bitstream filters that
  // hold packets back give them up now, written as the group that fed them last (join mode); the
  // trailers follow.
  for (auto& p : T.ost_table)
    if (!p->bsfs.empty()) T.WriteFrame(p->last_writer ? *p->last_writer : *p, nullptr);
  std::vector<int> trailers;
  for (int i = 0; i < E.NbOutputFiles(); ++i) {
    if (O.FJoinMode && i > 0) break;
    trailers.push_back(av::av_write_trailer(E.OutputFile(i).ctx));
  }
  T.PrintReport(-1, true);
  CloseOutputs(trailers);
  T.outputs_finished = true;
}

void TPacketLoop::DrainDecoders() {
  for (size_t i = 0; i < T.ist_table.size(); ++i) {
    TAVInputStream& ist = *T.ist_table[i];
    if (!ist.decoding_needed || ist.decoder_flushed) continue;
    if (DrainsAtEnd(static_cast<int>(i)))
      T.OutputPacket(ist, static_cast<int>(i), nullptr);
    else
      DrainToFirstPicture(static_cast<int>(i));
  }
}

void TPacketLoop::CloseOutputs(const std::vector<int>& ATrailers) {
  // The last bytes reach the file when it is closed: a full disk or a lost network folder may show
  // only then. Such an output is not whole, and the job fails saying why.
  std::string failure;
  int failed = 0;
  for (size_t i = 0; i < ATrailers.size(); ++i) {
    TOutputFileSetup& file = E.OutputFile(static_cast<int>(i));
    const int closed = file.CloseIO();
    const int result = ATrailers[i] < 0 ? ATrailers[i] : closed;
    if (result < 0 && failure.empty()) {
      // A write the file system refused is the byte stream's error; without one the muxer could
      // not finish the file.
      failed = SystemErrorOfFileCode(closed);
      failure = AVErrorText(Printf("Could not finish writing output file #%d '%s'", static_cast<int>(i),
                                   file.file_name.c_str()),
                            result);
    }
  }
  if (!failure.empty()) {
    T.Log(TLogLevel::llError, failure);
    throw FFmpegException(TFailureCause{TFailStep::fsWriteOutput, failed}, failure);
  }
}

bool TPacketLoop::DrainsAtEnd(int AIstIndex) const {
  if (!E.Broken()) return true;
  // At a stop, video is drained only into an encoder that was handed no picture yet: what the
  // decoder and the filters still hold is all it gets, a few pictures. A video encoder that holds
  // pictures may hold a few dozen, and encoding them all would keep the user waiting on every
  // stopped task (see DrainToFirstPicture). Sound is drained (it costs little).
  for (const auto& p : T.ost_table) {
    if (p->source_index != AIstIndex || !p->encoding_needed) continue;
    if (p->setup->type != AVMEDIA_TYPE_VIDEO || (p->frame_number == 0 && p->packets_written == 0)) return true;
  }
  return false;
}

void TPacketLoop::DrainToFirstPicture(int AIstIndex) {
  // A stopped video encoder that has already written pictures gives up those it still holds:
  // the file simply ends a little earlier. One that has written none yet gives out only its
  // first picture, so that the file has one, and nothing more: its later pictures would cost
  // the whole queue's encoding.
  for (auto& p : T.ost_table) {
    TAVOutputStream& ost = *p;
    if (ost.source_index != AIstIndex || !ost.encoding_needed || ost.setup->type != AVMEDIA_TYPE_VIDEO) continue;
    if (ost.packets_written == 0) T.EncodeAndWrite(ost, nullptr, 1);
  }
}

void TPacketLoop::JoinSwitch(int AFile) {
  const int n = T.group_size;
  const bool last = AFile == static_cast<int>(T.files.size()) - 1;
  const TAVInputFile& file = T.files[AFile];
  for (int i = file.ist_index; i < file.ist_index + file.nb_streams; ++i) {
    TAVInputStream& ist = *T.ist_table[i];
    if (!ist.decoding_needed) continue;
    // The last input drains the encoders too; earlier ones hand their leftovers on.
    if (last) {
      T.OutputPacket(ist, i, nullptr);
    } else {
      av::avcodec_send_packet(ist.dec, nullptr);
      while (av::avcodec_receive_frame(ist.dec, ist.frame) >= 0) {
        T.DispatchFrame(ist, i, ist.frame);
        av::av_frame_unref(ist.frame);
      }
      for (auto& p : T.ost_table)
        if (p->source_index == i && p->encoding_needed && p->setup->type == AVMEDIA_TYPE_VIDEO) T.FlushVideo(*p, ist);
    }
    ist.decoder_flushed = true;
  }
  if (last) return;
  double maximum = 0;
  const int begin = AFile * n;
  for (int i = begin; i < begin + n && i + n < static_cast<int>(T.ost_table.size()); ++i) {
    TAVOutputStream& from = *T.ost_table[i];
    TAVOutputStream& to = *T.ost_table[i + n];
    if (from.last_time > maximum) maximum = from.last_time;
    from.show_fps = false;
    // The next group goes on where this one stopped: positions, counts and buffered samples.
    to.sync_opts = from.sync_opts;
    to.frame_number = from.frame_number;
    to.last_time = from.last_time;
    to.real_end = from.real_end;
    to.last_dts = from.last_dts;
    to.time_shift = from.time_shift;
    to.packets_written = from.packets_written;
    to.fifo = std::move(from.fifo);
    to.fifo_samples = from.fifo_samples;
    to.audio_started = from.audio_started;
    to.lead_silence = from.lead_silence;
    from.fifo_samples = 0;
  }
  for (int i = (AFile + 2) * n; i < static_cast<int>(T.ost_table.size()); ++i) {
    T.ost_table[i]->sync_opts = T.ost_table[i - n]->sync_opts;
    T.ost_table[i]->frame_number = T.ost_table[i - n]->frame_number;
  }
  if (AFile + 1 < static_cast<int>(T.ts_offset.size()))
    T.ts_offset[AFile + 1] += std::llround(maximum * 1000000);
}
