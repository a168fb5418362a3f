// The look-ahead over packets whose times may jump: a run that jumps and comes back goes on moved
// back, each part by its own jump, exactly where its stream was; a clock that starts again in
// every stream goes on where it was; a real hole goes on unchanged once the run shows it, and a
// damaged tail that never comes back is moved back; a damaged presentation time is dropped; and
// what it holds stays within its bounds whatever comes.

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "FFmpegTestSupport.h"
#include "Src/TimeJumpHold.h"

namespace {

// Packets of one or more streams (sound or pictures, time base 1/1000) fed to a hold as a loop
// would: what it passes or lets go is handed on, in order; the input's end lets go what is left.
class TFeed {
 public:
  explicit TFeed(int AStreams = 1, int64_t AStatedEnd = TTimeJumpHold::UnboundedEnd) {
    parameters.resize(static_cast<size_t>(AStreams));
    streams.resize(static_cast<size_t>(AStreams));
    for (int i = 0; i < AStreams; ++i) {
      parameters[i].codec_type = i == 0 ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
      streams[i].codecpar = &parameters[i];
      streams[i].time_base = AVRational{1, 1000};
    }
    hold.SetBounds(0, AStatedEnd);
    packet = av::av_packet_alloc();
  }
  ~TFeed() { av::av_packet_free(&packet); }
  TFeed(const TFeed&) = delete;
  TFeed& operator=(const TFeed&) = delete;

  TTimeJumpHold::TTaken Give(int64_t AMs, int ASize = 100, int AStream = 0, int64_t APtsMs = AV_NOPTS_VALUE) {
    packet->dts = AMs;
    packet->pts = APtsMs == AV_NOPTS_VALUE ? AMs : APtsMs;
    packet->size = ASize;
    packet->stream_index = AStream;
    const TTimeJumpHold::TTaken taken = hold.Take(packet, streams[static_cast<size_t>(AStream)]);
    ++given;
    given_bytes += ASize;
    if (taken == TTimeJumpHold::TTaken::Passed) HandOn();
    most_held = std::max(most_held, given - static_cast<int>(out.size()));
    most_held_bytes = std::max(most_held_bytes, given_bytes - out_bytes);
    while (hold.Next(packet)) HandOn();
    return taken;
  }
  TTimeJumpHold::TTaken End() {
    const TTimeJumpHold::TTaken taken = hold.LetGo();
    while (hold.Next(packet)) HandOn();
    return taken;
  }

  std::vector<int64_t> out;                        // the decoding times handed on
  std::map<int, std::vector<int64_t>> by_stream;   // the same, stream by stream
  std::vector<int64_t> shown;                      // the presentation times handed on
  int most_held = 0;
  int64_t most_held_bytes = 0;
  TTimeJumpHold hold;

 private:
  void HandOn() {
    out.push_back(packet->dts);
    by_stream[packet->stream_index].push_back(packet->dts);
    shown.push_back(packet->pts);
    out_bytes += packet->size;
    av::av_packet_unref(packet);
  }
  std::vector<AVCodecParameters> parameters;
  std::vector<AVStream> streams;
  AVPacket* packet = nullptr;
  int given = 0;
  int64_t given_bytes = 0, out_bytes = 0;
};

TEST(TimeJumpHold, MendsAJumpThatComesBackAndKeepsARealHoleWithinItsBounds) {
  enginetest::LoadLibraries();
  struct TCase {
    const char* Name;
    int Packets, StepMs, Size;
    std::function<int64_t(int64_t)> Damage;  // the time read for the one due at a time
    bool Mended;                             // handed on as due, not as read
    int MostHeld;                            // at most, packets
    int64_t StatedEnd = TTimeJumpHold::UnboundedEnd;
  };
  const int64_t cap = TTimeJumpHold::ByteLimit;
  const TCase cases[] = {
      // A cluster's 50 packets 3 s on, the next back on its times.
      {"comes back", 300, 20, 100, [](int64_t t) { return t >= 2020 && t <= 3000 ? t + 3000 : t; }, true, 51},
      // Two clusters in a row, 4 s on and then 2.5 s on: each goes back by its own jump.
      {"two jumps", 300, 20, 100,
       [](int64_t t) { return t >= 1000 && t < 2000 ? t + 4000 : t >= 2000 && t < 3000 ? t + 2500 : t; }, true, 101},
      // A time a few packets long that went back, and came on again.
      {"back and on", 300, 20, 100, [](int64_t t) { return t >= 2000 && t < 2100 ? t - 1500 : t; }, true, 6},
      // A hole of 3 s: held until the run covers 8 s past it.
      {"hole", 1000, 20, 100, [](int64_t t) { return t >= 2020 ? t + 3000 : t; }, false, 401},
      {"hole of many packets", 6000, 1, 100, [](int64_t t) { return t >= 1000 ? t + 3000 : t; }, false,
       static_cast<int>(TTimeJumpHold::PacketLimit)},
      {"hole of large packets", 200, 20, 1 << 20, [](int64_t t) { return t >= 1000 ? t + 3000 : t; }, false,
       static_cast<int>(cap >> 20)},
      // The last second's times damaged to an hour on, never coming back: far past what the
      // stream reached and what the header states, and moved back.
      {"damaged tail", 300, 20, 100, [](int64_t t) { return t >= 5000 ? t + 3600000 : t; }, true, 50, 6000000},
      // The same an hour on with a header stating so: a real hole before the last second.
      {"hole the header states", 300, 20, 100, [](int64_t t) { return t >= 5000 ? t + 3600000 : t; }, false, 50,
       3606000000},
      // A header stating less than the stream reaches does not shorten it: a hole of 40 s after 60 s.
      {"header states too little", 4000, 20, 100, [](int64_t t) { return t >= 60000 ? t + 40000 : t; }, false, 401,
       10000000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFeed feed(1, c.StatedEnd);
    std::vector<int64_t> read;
    for (int i = 0; i < c.Packets; ++i) {
      read.push_back(c.Damage(int64_t{i} * c.StepMs));
      feed.Give(read.back(), c.Size);
    }
    feed.End();
    std::vector<int64_t> due(read.size());
    for (size_t i = 0; i < due.size(); ++i) due[i] = static_cast<int64_t>(i) * c.StepMs;
    EXPECT_EQ(feed.out, c.Mended ? due : read);
    EXPECT_EQ(feed.most_held, c.MostHeld);
    EXPECT_LE(feed.most_held_bytes, cap);
  }
}

// Sound every 20 ms and pictures every 40 ms, interleaved as read.
struct TTwoStreams {
  std::function<int64_t(int64_t)> Sound, Pictures;  // the time read for the one due at a time
};
void FeedTwoStreams(TFeed& AFeed, const TTwoStreams& ATimes, int64_t AUntilMs) {
  for (int64_t t = 0; t < AUntilMs; t += 20) {
    AFeed.Give(ATimes.Sound(t), 100, 0);
    if (t % 40 == 0) AFeed.Give(ATimes.Pictures(t), 100, 1);
  }
  AFeed.End();
}
std::vector<int64_t> Every(int64_t AStepMs, int64_t AUntilMs, const std::function<int64_t(int64_t)>& ATime) {
  std::vector<int64_t> times;
  for (int64_t t = 0; t < AUntilMs; t += AStepMs) times.push_back(ATime(t));
  return times;
}

// Two streams: a damaged run moves back only the times that jumped as it did; a clock that goes
// back in every stream goes on where it was, in step; one stream going back alone is its own.
TEST(TimeJumpHold, JudgesEachStreamByItsOwnCourse) {
  enginetest::LoadLibraries();
  const auto same = [](int64_t t) { return t; };
  // Sound damaged 4 s on from 2 s to 3 s, while the pictures pause 2 s at 2 s of their own
  // (a real pause): the sound goes back, the pictures keep their pause.
  {
    SCOPED_TRACE("damage beside a pause");
    TFeed feed(2);
    const auto damaged = [](int64_t t) { return t >= 2000 && t < 3000 ? t + 4000 : t; };
    const auto paused = [](int64_t t) { return t >= 2000 ? t + 2000 : t; };
    FeedTwoStreams(feed, {damaged, paused}, 6000);
    EXPECT_EQ(feed.by_stream[0], Every(20, 6000, same));
    EXPECT_EQ(feed.by_stream[1], Every(40, 6000, paused));
  }
  // Three recordings joined: at 5 s and at 15 s both clocks start from 0 again (the last part
  // ends before the run shows more than its end). They go on from where they were.
  {
    SCOPED_TRACE("restarted clock");
    TFeed feed(2, 20000000);
    const auto restarted = [](int64_t t) { return t >= 15000 ? t - 15000 : t >= 5000 ? t - 5000 : t; };
    FeedTwoStreams(feed, {restarted, restarted}, 18000);
    EXPECT_EQ(feed.by_stream[0], Every(20, 18000, same));
    EXPECT_EQ(feed.by_stream[1], Every(40, 18000, same));
  }
  // The sound alone goes back for good: no restart of the clock, it stays as read.
  {
    SCOPED_TRACE("one stream back");
    TFeed feed(2, 20000000);
    const auto back = [](int64_t t) { return t >= 5000 ? t - 3000 : t; };
    FeedTwoStreams(feed, {back, same}, 10000);
    EXPECT_EQ(feed.by_stream[0], Every(20, 10000, back));
    EXPECT_EQ(feed.by_stream[1], Every(40, 10000, same));
  }
}

// A picture's presentation time far from its decoding time is damage, dropped; pictures reordered
// within what a coding may reorder keep theirs. A decoding time reckoned from the damaged one (as
// a demuxer does for reordered pictures) is mended with its presentation time left on its course.
TEST(TimeJumpHold, DropsAPresentationTimeFarFromItsDecodingTime) {
  enginetest::LoadLibraries();
  TFeed feed(2);
  std::vector<int64_t> expected;
  for (int64_t i = 0; i < 200; ++i) {
    const int64_t dts = i * 40;
    // Shown two pictures later, as B-frames are; the 100th shown 30 s late, and the decoding time
    // three pictures on reckoned from it.
    int64_t pts = dts + 80;
    if (i == 100) pts += 30000;
    feed.Give(i == 103 ? 4000 + 30080 : dts, 100, 1, pts);
    expected.push_back(i == 100 ? AV_NOPTS_VALUE : pts);
  }
  feed.End();
  EXPECT_EQ(feed.shown, expected);
  EXPECT_EQ(feed.out, Every(40, 8000, [](int64_t t) { return t; }));
  EXPECT_EQ(feed.hold.Tally().Presentations, 1);
}

}  // namespace
