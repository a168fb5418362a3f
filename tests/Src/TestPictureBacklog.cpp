// Where a stream filled ahead of its own pictures must stop: before the first picture its decoder
// still holds, except pictures left from before a pause, which a fill of hours never waits behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "Src/FFMediaUtils.h"
#include "Src/PictureBacklog.h"

namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kWindow = 10 * kSecond;  // the muxers' interleaving window

// A stream's packets, each shown AReorder steps after it is decoded (the first ones at their
// decoding time), handed on from AFrom every AStep up to ATo, of which the decoder gives a picture
// for all but the last AHeld.
void Stream(TPictureBacklog& ABacklog, int64_t AFrom, int64_t ATo, int64_t AStep, int AReorder, int AHeld) {
  std::vector<int64_t> shown;
  for (int64_t dts = AFrom; dts <= ATo; dts += AStep) {
    const int64_t pts = dts + AReorder * AStep;
    ABacklog.Handed(pts, dts);
    shown.push_back(pts);
  }
  for (size_t i = 0; i + AHeld < shown.size(); ++i) ABacklog.Came(shown[i]);
}

TEST(PictureBacklog, AFillStopsBeforeThePicturesStillToComeButNotBehindAPause) {
  struct TCase {
    const char* Name;
    void (*Feed)(TPictureBacklog&);
    std::optional<int64_t> FreeUntil;
  };
  const TCase cases[] = {
      {"nothing handed on yet", [](TPictureBacklog&) {}, std::nullopt},
      {"every picture came", [](TPictureBacklog& b) { Stream(b, 0, 10 * kSecond, 40000, 0, 0); }, std::nullopt},
      // Slides 5 s apart, each shown two slides after it is decoded, two held by the decoder
      // (shown at 35 and 40 s): the first of them.
      {"slides held by the decoder", [](TPictureBacklog& b) { Stream(b, 0, 30 * kSecond, 5 * kSecond, 2, 2); },
       35 * kSecond},
      {"slides held longer by the decoder",
       [](TPictureBacklog& b) {
         Stream(b, 0, 30 * kSecond, 5 * kSecond, 2, 2);
         b.Came(35 * kSecond);
         b.Handed(60 * kSecond, 55 * kSecond);  // after a slide shown for 25 s
       },
       40 * kSecond},
      // Slides 15 s apart (steps over the window): still no pause, being the stream's own course.
      {"slides over the window apart", [](TPictureBacklog& b) { Stream(b, 0, 90 * kSecond, 15 * kSecond, 2, 2); },
       105 * kSecond},
      // A recording paused for an hour: the two pictures left from before it are passed over, the
      // first after it still counts.
      {"paused an hour",
       [](TPictureBacklog& b) {
         Stream(b, 0, 5 * kSecond, 40000, 2, 2);
         b.Handed(3605 * kSecond + 80000, 3605 * kSecond);
       },
       3605 * kSecond + 80000},
      // The same pause of 10 s: no longer than the window, so the pictures before it hold the fill.
      {"paused for the window",
       [](TPictureBacklog& b) {
         Stream(b, 0, 5 * kSecond, 40000, 2, 2);
         b.Handed(15 * kSecond + 80000, 15 * kSecond);
       },
       5 * kSecond + 40000},
      // A picture whose decoder gave no time takes the earliest waiting one's place.
      {"a picture without a time",
       [](TPictureBacklog& b) {
         b.Handed(2 * kSecond, kSecond);
         b.Handed(3 * kSecond, 2 * kSecond);
         b.Came(NoTimestamp);
       },
       3 * kSecond},
      {"packets without times",
       [](TPictureBacklog& b) {
         b.Handed(NoTimestamp, NoTimestamp);
         b.Handed(kSecond, NoTimestamp);
       },
       kSecond},
      // A decoder that gave up after the first picture: only as many as any decoder holds wait.
      {"a decoder that gives no more pictures",
       [](TPictureBacklog& b) { Stream(b, 0, 999 * 40000, 40000, 0, 999); },
       (1000 - static_cast<int64_t>(TPictureBacklog::kMostHeld)) * 40000},
      // Times at the limits: no overflow, and a pause of them all still a pause.
      {"times at the limits",
       [](TPictureBacklog& b) {
         b.Handed(NoTimestamp + 1, NoTimestamp + 1);
         b.Handed(NoTimestamp + 2, NoTimestamp + 2);
         b.Handed(INT64_MAX, INT64_MAX);
       },
       INT64_MAX},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPictureBacklog backlog;
    c.Feed(backlog);
    EXPECT_EQ(backlog.FreeUntil(kWindow), c.FreeUntil);
  }
}

}  // namespace
