// The run of a job: the stream tables, the choice of each output stream's source, the mapping
// description, and the order of the steps.

#include "Src/FFmpegTranscode.h"

#include <algorithm>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegLogger.h"
#include "Src/SwResampleStubs.h"
#include "Src/UnicodeProtocol.h"

// Frees the decoded frame and the decoder context this stream owns; each free call sets its
// pointer back to null.
TAVInputStream::~TAVInputStream() {
  if (frame) av::av_frame_free(&frame);
  if (dec) av::avcodec_free_context(&dec);
}

// Frees the frames, the sample converter and every bitstream filter this stream owns, and closes
// its two-pass log file; enc is not freed here because its setup owns it.
TAVOutputStream::~TAVOutputStream() {
  if (filtered) av::av_frame_free(&filtered);
  if (last_picture) av::av_frame_free(&last_picture);
  if (audio_frame) av::av_frame_free(&audio_frame);
  if (swr) av::swr_free(&swr);
  for (AVBSFContext*& bsf : bsfs) av::av_bsf_free(&bsf);
  if (logfile) std::fclose(logfile);
}

// The transcoder lives on the stack, so its destructor closes and frees everything whether Run
// returns or throws. FFinished is set only when Run returns, and then only if the engine is not
// broken.
void TCustomFFmpeg::Transcode() {
  TTranscoder transcoder(*this, FJobOptions, FFigures);
  transcoder.Run();
  FFinished = !FBroken;
}

// ts_offset is a copy of the options' offsets because the run moves them at discontinuities and
// joins, while O keeps the values as given.
TTranscoder::TTranscoder(TCustomFFmpeg& AEngine, const TEngineOptions& AOptions, TRunFigures& AFigures)
    : E(AEngine),
      O(AOptions),
      Figures(AFigures),
      R(AEngine.RunResources()),
      ts_offset(AOptions.Finput_files_ts_offset),
      using_vhook(AOptions.Fusing_vhook) {}

// Runs on a normal end and after a throw alike. On a normal end CloseCodecs was already called by
// Finish, so here it runs a second time.
TTranscoder::~TTranscoder() {
  CloseCodecs();
  DiscardUnfinishedOutputs();
  DiscardEmptyOutputs();
  if (enc_pkt) av::av_packet_free(&enc_pkt);
  if (vstats_file) std::fclose(vstats_file);
}

void TTranscoder::Log(TLogLevel ALevel, const std::string& AText) {
  GetLogger()->Log(&E, ALevel, AText);
}

// An exception from Open or from the loop skips Finish and leaves all cleanup to the destructor.
void TTranscoder::Run() {
  Open();
  std::string cause;
  {
    const TLibraryErrorCapture capture;
    Loop.Run();
    // The cause is read while the capture is still in scope and is then handed to Finish, which
    // uses it only to explain an empty output.
    cause = capture.Cause();
  }
  Finish(cause);
}

void TTranscoder::Open() {
  // A single packet is allocated once and reused by every encoder for the whole run.
  enc_pkt = av::av_packet_alloc();
  if (!enc_pkt) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  // Fixed before anything is opened, from the set-up as planned: the encoders run this many
  // threads, the decoders and filters as many or, beside a costly encoder, one.
  threads = E.TakeCodecThreads();
  decoding_threads = E.DecodingThreads();
  Log(TLogLevel::llDebug,
      Printf("codec threads: %d, decoding and filters: %d (0 = chosen per codec)", threads, decoding_threads));
  // The input table must come first: setting up the outputs looks up their sources in it and
  // clears those sources' discard flags.
  BuildInputStreamTable();
  BuildOutputStreamTable();
  // Decoders first: a text subtitle encoder is opened with its decoder's style header.
  OpenDecoders();
  OpenEncoders();
  E.RunPointReached(TCustomFFmpeg::TRunPoint::rpCodecsOpen);
  InitInputTimestamps();
  ApplyMetadataMaps();
  CopyAllChapters();
  E.OpenOutputFiles();
  E.RunPointReached(TCustomFFmpeg::TRunPoint::rpOutputsOpen);
  WriteHeaders();
  DumpStreamMapping();
  E.RunPointReached(TCustomFFmpeg::TRunPoint::rpHeadersWritten);
}

void TTranscoder::Finish(const std::string& ACause) {
  CloseCodecs();
  if (!E.Broken()) CheckEveryOutputWritten(ACause);
}

void TTranscoder::CheckEveryOutputWritten(const std::string& ACause) {
  for (int i = 0; i < E.NbOutputFiles(); ++i) {
    // In join mode only output file 0 is checked.
    if (O.FJoinMode && i > 0) break;
    const TOutputFileSetup& file = E.OutputFile(i);
    // Counts the packets written by every output stream that points at this file. For example,
    // streams with 0 and 12 packets make 12, so the file passes.
    int64_t packets = 0;
    for (auto& p : ost_table)
      if (p->file == &file) packets += p->packets_written;
    if (packets == 0)
      throw FFmpegException(Printf("Nothing was written to output file #%d '%s': %s", i, file.file_name.c_str(),
                                   NothingWrittenReason(ACause).c_str()));
  }
}

// The checks run in a fixed order: first a duration at or below zero, then any output stream whose
// kind has a frame limit at or below zero, then the run's counters. For example, a video output
// with Fmax_frames[0] == 0 gives "the frame limit (vframes) ...".
std::string TTranscoder::NothingWrittenReason(const std::string& ACause) const {
  if (O.Frecording_time <= 0) return "the duration to convert (t) is zero or negative";
  static const char* const limits[] = {"vframes", "aframes", "dframes", "frames"};
  for (auto& p : ost_table) {
    const int kind = MaxFramesIndex(p->setup->type);
    if (O.Fmax_frames[kind] <= 0) return Printf("the frame limit (%s) is zero or negative", limits[kind]);
  }
  // The libraries' error is added in parentheses only when one was captured.
  const std::string cause = ACause.empty() ? std::string() : " (" + ACause + ")";
  if (packets_read == 0) return "nothing could be read from the input" + cause;
  if (frames_decoded == 0) return "nothing could be decoded from the input" + cause;
  if (!reached_start) return "the start position (ss) is at or past the end of the input";
  return "nothing that was decoded reached the output" + cause;
}

void TTranscoder::BuildInputStreamTable() {
  // Each input's streams get consecutive places in the table. With inputs of 2 and 3 streams, file
  // 1 has ist_index 2 and its streams are entries 2 to 4.
  int total = 0;
  for (int i = 0; i < E.NbInputFiles(); ++i) {
    AVFormatContext* ic = E.InputFile(i);
    TAVInputFile file;
    file.ist_index = total;
    file.nb_streams = static_cast<int>(ic->nb_streams);
    files.push_back(file);
    for (int k = 0; k < file.nb_streams; ++k) {
      auto ist = std::make_unique<TAVInputStream>();
      ist->st = ic->streams[k];
      ist->file_index = i;
      ist->index = k;
      // A stream starts as discarded and stays so until an output takes it.
      ist->discard = true;
      // Every stream gets a decoder context now: the video set-up sizes its filters by it.
      ist->dec = av::avcodec_alloc_context3(nullptr);
      // A failed allocation and a failed parameter copy are both reported as out of memory.
      if (!ist->dec || av::avcodec_parameters_to_context(ist->dec, ist->st->codecpar) < 0)
        throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
      ist->dec->pkt_timebase = ist->st->time_base;
      ist->dec->thread_count = decoding_threads;  // 0: the libraries choose
      // With rate emulation, each stream records the wall clock at set-up so it can be paced
      // later.
      if (O.Frate_emu) ist->start = av::av_gettime();
      ist_table.push_back(std::move(ist));
    }
    total += file.nb_streams;
  }
}

void TTranscoder::BuildOutputStreamTable() {
  const int nbOut = E.NbOutputFiles();
  int total = 0;
  for (int i = 0; i < nbOut; ++i) {
    TOutputFileSetup& file = E.OutputFile(i);
    // A file without streams is dumped and rejected before any map is checked.
    if (file.ctx->nb_streams == 0) {
      av::av_dump_format(file.ctx, i, file.ctx->url, 1);
      throw FFmpegException(Printf("Output file #%d does not contain any stream", i));
    }
    total += static_cast<int>(file.ctx->nb_streams);
  }
  // In join mode a stream of a later file at table index n uses ost_table[n % group_size] as its
  // owner, which is the stream at the same place in file 0. For example, with group_size 2, n = 5
  // gives owner entry 1.
  group_size = static_cast<int>(E.OutputFile(0).ctx->nb_streams);
  // The total counts the streams of every output file, so the maps need one entry per output
  // stream.
  CheckStreamMaps(total);
  int n = 0;
  for (int j = 0; j < nbOut; ++j) {
    TOutputFileSetup& file = E.OutputFile(j);
    for (unsigned k = 0; k < file.ctx->nb_streams; ++k, ++n) {
      auto ost = std::make_unique<TAVOutputStream>();
      ost->file_index = j;
      ost->index = static_cast<int>(k);
      ost->file = &file;
      ost->setup = file.streams.at(k).get();
      ost->st = ost->setup->st;
      ost->enc = ost->setup->enc;
      ost->first_group = !O.FJoinMode || j == 0;
      if (!ost->first_group) ost->owner = ost_table[n % group_size].get();
      TAVInputStream* source = AssignSource(*ost, n);
      // The source's table index is found by comparing pointers.
      ost->source_index = static_cast<int>(
          std::find_if(ist_table.begin(), ist_table.end(), [&](const auto& p) { return p.get() == source; }) -
          ist_table.begin());
      // Clearing discard stops FindSourceStream from choosing this input again for a later output,
      // since it takes only streams that are still discarded.
      source->discard = false;
      ost->show_fps = true;
      ost_table.push_back(std::move(ost));
    }
  }
  // Runs once every output has a source and an owner.
  SetupOutputCodecs();
}

void TTranscoder::CheckStreamMaps(int AOutputStreams) const {
  const auto& maps = O.Fstream_maps;
  // With no maps, every source is chosen automatically.
  if (maps.empty()) return;
  if (static_cast<int>(maps.size()) != AOutputStreams)
    throw FFmpegException("Number of stream maps must match number of output streams");
  for (const TAVStreamMap& m : maps) {
    // The indices are checked against the stream counts recorded at set-up, for both the source
    // and the sync stream.
    if (m.file_index < 0 || m.file_index >= static_cast<int>(files.size()) || m.stream_index < 0 ||
        m.stream_index >= files[m.file_index].nb_streams)
      throw FFmpegException(Printf("Could not find input stream #%d.%d", m.file_index, m.stream_index));
    if (m.sync_file_index < 0 || m.sync_file_index >= static_cast<int>(files.size()) || m.sync_stream_index < 0 ||
        m.sync_stream_index >= files[m.sync_file_index].nb_streams)
      throw FFmpegException(Printf("Could not find sync stream #%d.%d", m.sync_file_index, m.sync_stream_index));
  }
}

TAVInputStream* TTranscoder::AssignSource(TAVOutputStream& AOst, int ATableIndex) {
  const AVMediaType type = AOst.setup->type;
  // Without maps the chosen source also serves as its own sync stream.
  if (O.Fstream_maps.empty()) {
    TAVInputStream* source = FindSourceStream(AOst.file_index, AOst.index, type);
    AOst.sync_ist = source;
    return source;
  }
  // The map at the same table index as the output stream names both its source and its sync
  // stream.
  const TAVStreamMap& m = O.Fstream_maps[ATableIndex];
  TAVInputStream* source = ist_table[files[m.file_index].ist_index + m.stream_index].get();
  const AVMediaType inType = source->st->codecpar->codec_type;
  // A source of a different media type is rejected, for example an audio input mapped to a video
  // output; the output's format is dumped before the throw.
  if (inType != type) {
    av::av_dump_format(AOst.file->ctx, AOst.file_index, AOst.file->ctx->url, 1);
    throw FFmpegException(Printf("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", m.file_index,
                                 m.stream_index, MediaTypeName(inType).c_str(), AOst.file_index, AOst.index,
                                 MediaTypeName(type).c_str()));
  }
  AOst.sync_ist = ist_table[files[m.sync_file_index].ist_index + m.sync_stream_index].get();
  return source;
}

TAVInputStream* TTranscoder::FindSourceStream(int AFile, int AStream, AVMediaType AType) {
  TAVInputStream* best = nullptr;
  int bestFrames = -1;
  for (auto& p : ist_table) {
    TAVInputStream& ist = *p;
    // Candidates are streams of the type that no output has taken yet, that the demuxer does not
    // discard entirely, and that carry data.
    if (!ist.discard || ist.st->discard == AVDISCARD_ALL || ist.st->codecpar->codec_type != AType ||
        !StreamCarriesData(ist.st))
      continue;
    // With a program id set, a stream counts only if a program with that id lists its index.
    if (O.Fopt_programid) {
      AVFormatContext* ic = E.InputFile(ist.file_index);
      bool inProgram = false;
      for (unsigned pi = 0; pi < ic->nb_programs && !inProgram; ++pi) {
        const AVProgram* program = ic->programs[pi];
        if (program->id != O.Fopt_programid) continue;
        for (unsigned si = 0; si < program->nb_stream_indexes; ++si)
          if (static_cast<int>(program->stream_index[si]) == ist.index) inProgram = true;
      }
      if (!inProgram) continue;
    }
    // In join mode an output file takes only from the input file with the same index.
    if (O.FJoinMode && ist.file_index != AFile) continue;
    // The analysis frame count is private to the libraries now; the container's frame count
    // stands for it (0 when unknown, so the first candidate wins).
    const int frames = static_cast<int>(std::min<int64_t>(ist.st->nb_frames, INT32_MAX));
    // The most frames wins and a tie keeps the earlier stream. For example, video streams with 0
    // and 250 frames give the second one.
    if (frames > bestFrames) {
      best = &ist;
      bestFrames = frames;
    }
  }
  // The fallback ignores whether a stream is already taken, so two outputs can share one input;
  // the last match in the table wins.
  if (!best && !O.Fopt_programid && !O.FJoinMode)
    for (auto& p : ist_table)
      if (p->st->codecpar->codec_type == AType && p->st->discard != AVDISCARD_ALL && StreamCarriesData(p->st))
        best = p.get();
  if (!best) {
    TOutputFileSetup& file = E.OutputFile(AFile);
    av::av_dump_format(file.ctx, AFile, file.ctx->url, 1);
    throw FFmpegException(Printf("Could not find input stream matching output stream #%d.%d (%s)", AFile, AStream,
                                   MediaTypeName(AType).c_str()));
  }
  return best;
}

void TTranscoder::DumpStreamMapping() {
  for (int i = 0; i < E.NbOutputFiles(); ++i) {
    // In join mode only file 0 is dumped, and every mapping line names output file 0.
    if (O.FJoinMode && i > 0) break;
    TOutputFileSetup& file = E.OutputFile(i);
    // By its final name: the muxer writes a temporary file until the run ends.
    av::av_dump_format(file.ctx, i, FileNameToAVName(file.file_name).c_str(), 1);
  }
  // A negative verbosity skips only the list; the format dumps above still go out.
  if (O.Fverbose < 0) return;
  Log(TLogLevel::llVerbose, "Stream mapping:");
  for (auto& p : ost_table) {
    const TAVOutputStream& ost = *p;
    const TAVInputStream& ist = *ist_table[ost.source_index];
    Log(TLogLevel::llVerbose,
        Printf("  Stream #%d.%d -> #%d.%d (%s)", ist.file_index, ist.index, O.FJoinMode ? 0 : ost.file_index,
                 ost.index, MediaTypeName(ost.setup->type).c_str()));
    // The sync stream is shown only when it differs from the source.
    if (ost.sync_ist && ost.sync_ist != &ist)
      Log(TLogLevel::llVerbose,
          Printf(" [sync #%d.%d (%s)]", ost.sync_ist->file_index, ost.sync_ist->index,
                   MediaTypeName(ost.sync_ist->st->codecpar->codec_type).c_str()));
  }
}
