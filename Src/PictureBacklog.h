#pragma once
// What of an input's picture stream may still come. A decoder gives its pictures in the order they
// are shown, some packets after it was given them: pictures reordered (B-frames) wait for the
// ones they refer to, and a decoder working on several pictures at once gives each later still.
// In a slide show with B-frames a picture may so come out many seconds after the sound read
// beside its packet. A stream that is filled ahead of its own pictures (copies of its last
// picture while the other streams of its output go on) must stop before the first picture the
// decoder still holds, or that picture finds its time taken and is lost.
// Worker thread of the run (each TAVInputStream holds one).

#include <cstdint>
#include <optional>
#include <vector>

class TPictureBacklog {
 public:
  // A packet went to the decoder: its presentation and decoding times (microseconds; either may
  // be AV_NOPTS_VALUE).
  void Handed(int64_t APts, int64_t ADts);
  // A picture came out of the decoder, shown at APts (microseconds; AV_NOPTS_VALUE: none told).
  // Every picture handed on to be shown before it has come or never will.
  void Came(int64_t APts);
  // The time (microseconds) before which the decoder holds no picture of the stream: the first
  // picture handed on that has not come out; none while it holds none. (Packets still to be read
  // are not foreseen: a stream's packets come in the file about where the other streams' of the
  // same time are.)
  // Pictures waiting before a hole in the stream's own times longer than AHole and than 16 of its
  // steps (a recording paused: the last pictures before the pause, which the decoder gives when
  // the packets after the pause come) do not hold it back: they are passed over (the fill takes
  // their times) rather than a fill of hours held back behind them.
  [[nodiscard]] std::optional<int64_t> FreeUntil(int64_t AHole) const;
  // More pictures than any decoder holds at once: the earliest of them were lost (packets it
  // could not decode), and are let go so that a stream whose decoder gives up costs neither
  // memory nor time by its length.
  static constexpr size_t kMostHeld = 128;

 private:
  std::vector<int64_t> pending_;       // presentation times handed on and not come out
  int64_t reach_ = INT64_MIN;          // the furthest decoding time handed on; INT64_MIN none
  int64_t narrowest_ = INT64_MAX;      // the narrowest step between two decoding times
  int64_t hole_start_ = INT64_MIN;     // the last step of over a second: from
  int64_t hole_end_ = INT64_MIN;       // to
};
