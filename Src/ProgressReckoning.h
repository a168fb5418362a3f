#pragma once
// How far a run has come, for its progress reports. The length an output is expected to reach is
// what the inputs' headers state (or the recording time): a header that states too little (a
// recording whose length was written before it ended, files joined byte-wise) would have the
// converted time run past it, to 1200 % of a stated 10 s. The inputs' bytes converted tell
// otherwise: when the time converted runs well ahead of them, the part done is reckoned from the
// bytes instead, and the length expected is the one that part gives. A real hole in the times (a
// recording paused with its clock running) costs no bytes: its time is set apart, so that the
// time converted through its fill is never taken for time running ahead of the bytes. The part
// done never goes back and reaches the whole only with the inputs' last bytes.
// Worker thread of the run (TTranscoder holds a TInputBytesConverted).

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

#include <optional>
#include <vector>

// The part of a run done, by the time: AConverted of AStated (microseconds). Where the bytes
// converted (AShareDone, 0..1; none when they tell nothing) say less, by more than a quarter of
// what they leave, the bytes count: the quarter keeps an ordinary recording, whose bytes follow
// its time only roughly (a still scene costs less than a busy one), on its stated length, and a
// recording that runs past it moves on as its bytes are converted. The last 3 % of the bytes count
// as done with the rest (an index or tags at a file's end carry no time). The bytes only ever
// hold the part back, never push it on.
// Answers the expected length of the output: AStated while the time counts (also when AStated
// or AConverted is not above 0, or without bytes), else AConverted over the part the bytes give
// plus the holes (at least AConverted: the whole once the bytes are done).
[[nodiscard]] int64_t ExpectedOutputLength(int64_t AStated, int64_t AConverted, int64_t AInHoles,
                                           std::optional<double> AShareDone);

// The share of a run's input bytes converted so far: each input's furthest packet handed on to
// the decoders and copies (the packets read ahead of them, a look-ahead over a jump in the
// times or what probing the input read, do not count), or, for an input whose packets carry no
// position, how far it was read.
class TInputBytesConverted {
 public:
  // Packet APacket of input AFile was handed on. Worker thread.
  void Note(int AFile, const AVPacket& APacket);
  // The bytes converted of AInputs against their sizes, 0..1; none when an input has no size (a
  // pipe, a device, a picture read without a byte stream) or is not open.
  [[nodiscard]] std::optional<double> Of(const std::vector<AVFormatContext*>& AInputs) const;

 private:
  std::vector<int64_t> furthest_;  // per input: the furthest packet position noted, bytes; -1 none
};

// The holes in the times of a run's input streams: a packet that starts more than a second after
// the one before it ended leaves a hole of the time between them (a recording paused, a slide
// shown for seconds), which costs the input no bytes.
class TInputHoles {
 public:
  // A packet of input stream AStream was handed on at ATime, lasting ADuration (microseconds;
  // ATime AV_NOPTS_VALUE: none told). Worker thread.
  void Note(int AStream, int64_t ATime, int64_t ADuration);
  // The time in holes of every one of AStreams (the least of theirs), microseconds: where one
  // stream goes on through another's hole, the input goes on.
  [[nodiscard]] int64_t Common(const std::vector<int>& AStreams) const;

 private:
  struct TStream {
    int64_t End = INT64_MIN;  // where its last packet ended; INT64_MIN before the first
    int64_t Holes = 0;
  };
  std::vector<TStream> streams_;
};
