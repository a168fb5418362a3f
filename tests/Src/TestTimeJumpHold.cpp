// The look-ahead over packets whose times may jump: a run that jumps and comes back goes on moved
// back, exactly where its stream was; a real hole goes on unchanged once the run shows it; and
// what it holds stays within its bounds whatever comes.

#include <algorithm>
#include <functional>
#include <vector>

#include "FFmpegTestSupport.h"
#include "Src/TimeJumpHold.h"

namespace {

// Sound packets of one stream (time base 1/1000) fed to a hold as a loop would: what it passes or
// lets go is handed on, in order; the input's end lets go what is left.
class TFeed {
 public:
  TFeed() {
    parameters.codec_type = AVMEDIA_TYPE_AUDIO;
    stream.codecpar = &parameters;
    stream.time_base = AVRational{1, 1000};
    packet = av::av_packet_alloc();
  }
  ~TFeed() { av::av_packet_free(&packet); }
  TFeed(const TFeed&) = delete;
  TFeed& operator=(const TFeed&) = delete;

  TTimeJumpHold::TTaken Give(int64_t AMs, int ASize) {
    packet->dts = packet->pts = AMs;
    packet->size = ASize;
    const TTimeJumpHold::TTaken taken = hold.Take(packet, stream);
    ++given;
    given_bytes += ASize;
    if (taken == TTimeJumpHold::TTaken::Passed) HandOn();
    most_held = std::max(most_held, given - static_cast<int>(out.size()));
    most_held_bytes = std::max(most_held_bytes, given_bytes - out_bytes);
    while (hold.Next(packet)) HandOn();
    return taken;
  }
  void End() {
    if (hold.LetGo())
      while (hold.Next(packet)) HandOn();
  }

  std::vector<int64_t> out;  // the times handed on
  int most_held = 0;
  int64_t most_held_bytes = 0;

 private:
  void HandOn() {
    out.push_back(packet->dts);
    out_bytes += packet->size;
    av::av_packet_unref(packet);
  }
  TTimeJumpHold hold;
  AVCodecParameters parameters{};
  AVStream stream{};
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
  };
  const int64_t cap = TTimeJumpHold::ByteLimit;
  const TCase cases[] = {
      // A cluster's 50 packets 3 s on, the next back on its times.
      {"comes back", 300, 20, 100, [](int64_t t) { return t >= 2020 && t <= 3000 ? t + 3000 : t; }, true, 51},
      // A hole of 3 s: held until the run covers 8 s past it.
      {"hole", 1000, 20, 100, [](int64_t t) { return t >= 2020 ? t + 3000 : t; }, false, 402},
      {"hole of many packets", 6000, 1, 100, [](int64_t t) { return t >= 1000 ? t + 3000 : t; }, false,
       static_cast<int>(TTimeJumpHold::PacketLimit)},
      {"hole of large packets", 200, 20, 1 << 20, [](int64_t t) { return t >= 1000 ? t + 3000 : t; }, false,
       static_cast<int>(cap >> 20)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFeed feed;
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

}  // namespace
