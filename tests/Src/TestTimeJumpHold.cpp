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
    packet->duration = durations;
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
  std::vector<int> streams_out;                    // the streams of the packets handed on
  int64_t durations = 0;                           // stated by every packet given
  int64_t last_duration = 0;                       // stated by the last packet handed on
  int most_held = 0;
  int64_t most_held_bytes = 0;
  TTimeJumpHold hold;

 private:
  void HandOn() {
    out.push_back(packet->dts);
    streams_out.push_back(packet->stream_index);
    last_duration = packet->duration;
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

// Each rule of the look-ahead beside its bound: the legitimate stream just past it keeps its
// times as read, the damaged one just within it is moved back where it belongs. One stream of
// sound every 20 ms; ADamage gives the time read for the one due at a time.
struct TBoundCase {
  const char* Name;
  int Packets;
  std::function<int64_t(int64_t)> Damage;
  bool Mended;  // handed on as due, not as read
  int64_t StatedEnd = TTimeJumpHold::UnboundedEnd;
};
void ExpectJudged(const TBoundCase& ACase) {
  SCOPED_TRACE(ACase.Name);
  TFeed feed(1, ACase.StatedEnd);
  std::vector<int64_t> read, due;
  for (int64_t i = 0; i < ACase.Packets; ++i) {
    due.push_back(i * 20);
    read.push_back(ACase.Damage(i * 20));
    feed.Give(read.back());
  }
  feed.End();
  EXPECT_EQ(feed.out, ACase.Mended ? due : read);
}

TEST(TimeJumpHold, EveryRuleKeepsTheLegitimateStreamJustPastItsBoundAndMendsTheDamagedOneWithin) {
  enginetest::LoadLibraries();
  constexpr int64_t hour = 3600000;
  const TBoundCase cases[] = {
      // A jump: more than a second past where the stream was due. A cluster 1.1 s on that comes
      // back is damage; a real hole of 1.1 s stays.
      {"cluster 1.1 s on", 300, [](int64_t t) { return t >= 2000 && t < 3000 ? t + 1100 : t; }, true},
      {"hole of 1.1 s", 300, [](int64_t t) { return t >= 2000 ? t + 1100 : t; }, false},
      // A hole is measured against where the stream was due: 0.9 s past it is a stream's own
      // unevenness, read as it comes, even should it come back.
      {"0.9 s on and back", 300, [](int64_t t) { return t >= 2000 && t < 3000 ? t + 900 : t; }, false},
      // No stream of a file goes 30 hours off its course: two pauses of 14 hours a second apart
      // stay; two jumps of 16 hours, each under the per-packet rule, are damage.
      {"two pauses of 14 h", 300,
       [](int64_t t) { return t >= 3000 ? t + 28 * hour : t >= 2000 ? t + 14 * hour : t; }, false},
      {"two jumps of 16 h", 300,
       [](int64_t t) { return t >= 3000 ? t + 32 * hour : t >= 2000 ? t + 16 * hour : t; }, true},
      // A damaged tail: landing past the larger of what the stream reached and what the header
      // states (6 s here), as long again past it and half a minute at least (36 s). The last
      // second 30 s on stays, 31.5 s on it is moved back.
      {"last second 30 s on, 6 s stated", 300, [](int64_t t) { return t >= 5000 ? t + 30000 : t; }, false, 6000000},
      {"last second 31.5 s on, 6 s stated", 300, [](int64_t t) { return t >= 5000 ? t + 31500 : t; }, true,
       6000000},
      // A header that states nothing bounds nothing: the same jump is a real pause.
      {"last second 31.5 s on, nothing stated", 300, [](int64_t t) { return t >= 5000 ? t + 31500 : t; }, false},
      // A clock that went back and stays back started again; one that went back for longer than
      // the look-ahead holds (9 s) and then comes back was damaged, and goes on as due.
      {"back 3 s for 9 s", 800, [](int64_t t) { return t >= 2000 && t < 11000 ? t - 3000 : t; }, true},
  };
  for (const TBoundCase& c : cases) ExpectJudged(c);
}

// A clock that starts again goes on where it was, and a later real hole of its own stays, even
// one a little longer than the restart: only the restart's own amount brings the clock back.
TEST(TimeJumpHold, AClockThatStartedAgainComesBackOnlyByItsOwnAmount) {
  enginetest::LoadLibraries();
  struct TCase {
    const char* Name;
    int64_t Hole;                 // ms, from 15 s on
    std::vector<int64_t> Expect;  // what is handed on at 5 s, 14.98 s and 15 s
  };
  const TCase cases[] = {
      {"a hole of the restart's amount: the clock came back", 5000, {5000, 14980, 15000}},
      {"a hole 2 s longer: a hole", 7000, {5000, 14980, 22000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFeed feed(1);
    // Back 5 s at 5 s for good (a restart), then on by the hole at 15 s.
    for (int64_t t = 0; t < 20000; t += 20) feed.Give(t < 5000 ? t : t < 15000 ? t - 5000 : t - 5000 + c.Hole);
    feed.End();
    ASSERT_EQ(feed.out.size(), 1000u);
    EXPECT_EQ(feed.out[250], c.Expect[0]);
    EXPECT_EQ(feed.out[749], c.Expect[1]);
    EXPECT_EQ(feed.out[750], c.Expect[2]);
    EXPECT_EQ(feed.hold.Tally().Restarted, 1);
    EXPECT_EQ(feed.hold.Tally().Returned, c.Hole == 5000 ? 1 : 0);
  }
}

// Times that go back at every packet run backwards: from the second in a row each goes on at its
// stream's step, in every stream. One step back alone is taken as read.
TEST(TimeJumpHold, TimesThatKeepGoingBackGoOnAtTheirStreamsSteps) {
  enginetest::LoadLibraries();
  struct TCase {
    const char* Name;
    std::function<int64_t(int64_t)> Read;     // the time read for the one due at a time
    std::function<int64_t(int64_t)> HandedOn;
  };
  const TCase cases[] = {
      // Each packet of a stream 40 ms before the one before it (the picture stream's too, read in
      // between): the second goes back as read, the rest on from it.
      {"back at every packet", [](int64_t t) { return 20000 - 2 * t; },
       [](int64_t t) { return t == 0 ? 20000 : 19940 + t; }},
      {"back 0.5 s once", [](int64_t t) { return t >= 2000 ? t - 500 : t; }, [](int64_t t) { return t >= 2000 ? t - 500 : t; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFeed feed(2);
    feed.durations = 20;
    for (int64_t t = 0; t < 4000; t += 20) {
      feed.Give(c.Read(t), 100, 0);
      if (t % 40 == 0) feed.Give(c.Read(t), 100, 1);
    }
    feed.End();
    EXPECT_EQ(feed.by_stream[0], Every(20, 4000, c.HandedOn));
  }
}

// Presentation times: a picture is shown at the latest when ReorderLimit more pictures of its
// stream are decoded. Pictures every 5 s shown two pictures late (a slide show with B-frames), the
// first slow picture after a burst shown a second late, each picture's lead within 16 of its
// stream's widest step: all kept. One shown later than any picture decoded within 16 after it, or
// more than a second before it is decoded: dropped.
TEST(TimeJumpHold, APresentationTimeIsJudgedByTheDecodingTimesAroundIt) {
  enginetest::LoadLibraries();
  struct TPicture {
    int64_t Dts, Pts;
  };
  struct TCase {
    const char* Name;
    std::vector<TPicture> Pictures;
    std::vector<int> Dropped;  // by index
  };
  const auto steady = [](int64_t AStep, int ACount, const std::map<int, int64_t>& ALeads) {
    std::vector<TPicture> pictures;
    for (int i = 0; i < ACount; ++i) {
      const auto lead = ALeads.find(i);
      pictures.push_back({i * AStep, i * AStep + (lead != ALeads.end() ? lead->second : AStep)});
    }
    return pictures;
  };
  std::vector<TPicture> burst;
  for (int i = 0; i < 30; ++i) burst.push_back({i * 16, i * 16 + 16});
  // The first slow picture: decoded with the burst, shown a second after it; the next ones a
  // second apart.
  burst.back().Pts = 29 * 16 + 1050;
  for (int i = 1; i <= 3; ++i) burst.push_back({29 * 16 + i * 1000, 29 * 16 + i * 1000 + 50});
  const TCase cases[] = {
      {"slides shown two pictures late", steady(5000, 24, {{0, 10000}, {5, 10000}, {23, 10000}}), {}},
      {"the first slow picture after a burst", burst, {}},
      {"a lead of 16 steps at the end", steady(200, 40, {{39, 3200}}), {}},
      {"a lead past 16 steps at the end", steady(200, 40, {{39, 3300}}), {39}},
      {"a lead of 30 s at 5 a second", steady(200, 40, {{10, 30000}}), {10}},
      {"shown 0.9 s before it is decoded", steady(200, 40, {{10, -900}}), {}},
      {"shown 1.1 s before it is decoded", steady(200, 40, {{10, -1100}}), {10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFeed feed(2);
    // A sound every 20 ms beside the pictures, read in decoding order.
    int64_t sound = 0;
    for (const TPicture& p : c.Pictures) {
      for (; sound <= p.Dts; sound += 20) feed.Give(sound, 100, 0);
      feed.Give(p.Dts, 100, 1, p.Pts);
    }
    feed.End();
    std::vector<int> dropped;
    const auto& shown = feed.shown;
    std::vector<int64_t> pictures;
    for (size_t i = 0; i < feed.out.size(); ++i)
      if (feed.streams_out[i] == 1) pictures.push_back(shown[i]);
    ASSERT_EQ(pictures.size(), c.Pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
      if (pictures[i] == AV_NOPTS_VALUE)
        dropped.push_back(static_cast<int>(i));
      else
        EXPECT_EQ(pictures[i], c.Pictures[i].Pts) << "picture " << i;
    }
    EXPECT_EQ(dropped, c.Dropped);
    EXPECT_EQ(feed.hold.Tally().Presentations, static_cast<int64_t>(c.Dropped.size()));
  }
}

// A stated duration longer than 30 hours is damaged and dropped; one within it stays.
TEST(TimeJumpHold, AnImplausibleDurationIsDropped) {
  enginetest::LoadLibraries();
  for (const int64_t hours : {29, 31}) {
    SCOPED_TRACE(hours);
    TFeed feed(1);
    feed.durations = hours * 3600000;
    for (int64_t t = 0; t < 1000; t += 20) feed.Give(t);
    feed.End();
    EXPECT_EQ(feed.hold.Tally().Durations, hours > 30 ? 50 : 0);
    EXPECT_EQ(feed.last_duration, hours > 30 ? 0 : hours * 3600000);
  }
}

// Times anywhere in the 64 bits are judged without overflow (the sanitizer stops on one): a file
// whose times begin near the limit, judged from its start, keeps a real 3 s hole; times past what
// the reckoning holds pass as read.
TEST(TimeJumpHold, TimesNearTheLimitsAreJudgedWithoutOverflow) {
  enginetest::LoadLibraries();
  struct TCase {
    const char* Name;
    int64_t First;   // ms
    int64_t Origin;  // microseconds
  };
  const TCase cases[] = {
      {"near the top, judged from its start", INT64_MAX / 1000 - 100000, (INT64_MAX / 1000 - 100000) * 1000},
      {"near the top, from 0", INT64_MAX - 100000, 0},
      {"near the bottom, from 0", INT64_MIN + 100000, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFeed feed(2);
    feed.hold.SetBounds(c.Origin, c.Origin + 20000000);
    std::vector<int64_t> read;
    for (int64_t t = 0; t < 20000; t += 20) {
      read.push_back(c.First + (t >= 5000 ? t + 3000 : t));
      feed.Give(read.back(), 100, 0);
    }
    feed.End();
    EXPECT_EQ(feed.by_stream[0], read);
  }
}

}  // namespace
