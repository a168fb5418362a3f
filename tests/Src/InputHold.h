#pragma once
// Real conversions held part-way by the test: the converter's reads of a chosen input file stop at
// a point of the file's time until the test moves that point on or lets the file go, the way an
// input that has no more bytes yet (a pipe, a live source) holds its conversion. A stop still ends
// a held read: it waits asking the input's interrupt callback, as the libraries' own reads do, and
// answers AVERROR_EXIT once the callback says stop.
//
// So a test pauses, resumes, stops, deletes or closes while the conversions are under way and
// cannot have reached their end, whatever the speed of the machine: it waits until the readers
// wait at the hold (Waiting), commands, and moves the hold on or lets go when the conversions
// should go on.
//
// The reader stands in for the libraries' av_read_frame from the first hold of the process on and
// passes every read through; only the reads a converter's worker makes of a held file are held (a
// preview of the same file plays on). One TInputHold at a time; what it holds is let go when it goes.

#include <chrono>
#include <climits>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

#include "FFmpegTestSupport.h"
#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/FFmpeg.h"
#include "Src/UnicodeProtocol.h"

namespace convexatest {

class TInputHold {
 public:
  TInputHold() {
    enginetest::LoadLibraries();
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.Owner) throw std::logic_error("one input hold at a time");
    s.Owner = this;
    // Installed while no conversion runs, and left in place: a worker may still be on its way
    // into the reference when the hold goes.
    if (av::av_read_frame != &Read) {
      s.Real = av::av_read_frame;
      av::av_read_frame = &Read;
    }
  }
  ~TInputHold() {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Files.clear();
    ++s.Generation;
    s.Owner = nullptr;
    s.Changed.notify_all();
  }
  TInputHold(const TInputHold&) = delete;
  TInputHold& operator=(const TInputHold&) = delete;

  // The converter's reads of AFile (the name as the task was given it) stop before its first
  // packet at ASeconds from the file's start or later, until the hold moves on.
  void Hold(const std::string& AFile, double ASeconds) { HoldAt(AFile, static_cast<int64_t>(ASeconds * 1e6)); }
  // The reads of AFile go on to its end.
  void Release(const std::string& AFile) { HoldAt(AFile, INT64_MAX); }
  // How many converter reads of AFile wait at the hold: so many conversions have got that far and
  // go no further for now.
  [[nodiscard]] int Waiting(const std::string& AFile) const {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    const auto it = s.Files.find(AFile);
    if (it == s.Files.end()) return 0;
    // A read the hold has just let go of may not have woken yet: it no longer counts.
    const TFile& file = it->second;
    return static_cast<int>(std::distance(file.Waiting.lower_bound(file.HoldAt), file.Waiting.end()));
  }
  // The packets a converter has read of AFile since it was first held.
  [[nodiscard]] int Reads(const std::string& AFile) const {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    const auto it = s.Files.find(AFile);
    return it == s.Files.end() ? 0 : it->second.Reads;
  }

 private:
  struct TFile {
    int64_t HoldAt = INT64_MAX;       // microseconds from the file's start
    std::multiset<int64_t> Waiting;  // the times of the packets whose reads wait
    int Reads = 0;
  };
  struct TState {
    std::mutex Lock;
    std::condition_variable Changed;
    std::map<std::string, TFile> Files;
    const TInputHold* Owner = nullptr;
    int Generation = 0;  // counts the holds that went
    decltype(av::av_read_frame) Real = nullptr;
  };
  void HoldAt(const std::string& AFile, int64_t AMicroseconds) {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Files[AFile].HoldAt = AMicroseconds;
    s.Changed.notify_all();
  }
  // Never freed: a worker may read through it after the last hold went.
  static TState& State() {
    static TState* state = new TState;
    return *state;
  }

  // The packet's time from the start of its stream, in microseconds (0 when it has none).
  static int64_t PacketTime(const AVFormatContext* AContext, const AVPacket* APacket) {
    const AVStream* stream = AContext->streams[APacket->stream_index];
    int64_t time = APacket->pts != AV_NOPTS_VALUE ? APacket->pts : APacket->dts;
    if (time == AV_NOPTS_VALUE) return 0;
    if (stream->start_time != AV_NOPTS_VALUE) time -= stream->start_time;
    return av::av_rescale_q(time, stream->time_base, AVRational{1, AV_TIME_BASE});
  }

  static int Read(AVFormatContext* AContext, AVPacket* APacket) {
    TState& s = State();
    const int result = s.Real(AContext, APacket);
    if (result < 0 || !TCustomFFmpeg::OnAnyWorker() || !AContext->url) return result;
    const std::string name = AVNameToFileName(AContext->url);
    const int64_t time = PacketTime(AContext, APacket);
    std::unique_lock<std::mutex> guard(s.Lock);
    const auto it = s.Files.find(name);
    if (it == s.Files.end()) return result;
    ++it->second.Reads;
    if (time < it->second.HoldAt) return result;
    const auto waiting = it->second.Waiting.insert(time);
    const int generation = s.Generation;
    const AVIOInterruptCB interrupt = AContext->interrupt_callback;
    bool stopped = false;
    // The test moving the hold signals the condition; a stop signals nothing here, so its callback
    // is asked between two short waits.
    for (;;) {
      if (s.Generation != generation) break;  // the hold went, letting go of everything it held
      const auto file = s.Files.find(name);
      if (time < file->second.HoldAt) {
        file->second.Waiting.erase(waiting);
        break;
      }
      if (interrupt.callback && interrupt.callback(interrupt.opaque)) {
        file->second.Waiting.erase(waiting);
        stopped = true;
        break;
      }
      (void)s.Changed.wait_for(guard, std::chrono::milliseconds(5));
    }
    if (!stopped) return result;
    av::av_packet_unref(APacket);
    return AVERROR_EXIT;
  }
};

}  // namespace convexatest
