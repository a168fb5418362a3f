// The expected length a run's progress reports give: the stated one for an input that keeps to
// it, one reckoned from the bytes read for an input that runs past it (the part done never goes
// back and reaches the whole only when the input is read), the fill of a real hole counted as the
// time it is, and no wild figure from a wild time.

#include <gtest/gtest.h>

#include <cstdint>

#include "Src/ProgressReckoning.h"

namespace {

constexpr int64_t kSecond = 1000000;

// The part done a report shows for an expected length, in whole percent (as the row's column).
int64_t Percent(int64_t AConverted, int64_t AExpected) {
  return static_cast<int64_t>(static_cast<__int128>(AConverted) * 100 / AExpected);
}

TEST(ProgressReckoning, ExpectedLengthFollowsTheTimeUntilTheBytesSayOtherwise) {
  struct TCase {
    const char* Name;
    int64_t Stated, Converted;
    std::optional<double> Read;
    int64_t InHoles;
    int64_t Expected;  // -2: reckoned (checked by Percent)
    int64_t Percent;
  };
  const TCase cases[] = {
      {"the time and the bytes agree", 120 * kSecond, 30 * kSecond, 0.25, 0, 120 * kSecond, 25},
      {"a still part costs fewer bytes", 120 * kSecond, 60 * kSecond, 0.4, 0, 120 * kSecond, 50},
      {"an index at the end is never read before the end", 120 * kSecond, 120 * kSecond, 0.98, 0, 120 * kSecond, 100},
      {"a header without a length", -1, 30 * kSecond, 0.5, 0, -1, -1},
      {"a pipe: no bytes to go by", 10 * kSecond, 60 * kSecond, std::nullopt, 0, 10 * kSecond, 600},
      {"nothing converted yet", 10 * kSecond, 0, 0.0, 0, 10 * kSecond, 0},
      // A header that states 10 s of a recording that goes on.
      {"stating 10 s, 5 s converted of 4 % of the bytes", 10 * kSecond, 5 * kSecond, 0.04, 0, -2, 28},
      {"stating 10 s, 60 s converted of half the bytes", 10 * kSecond, 60 * kSecond, 0.5, 0, -2, 63},
      {"stating 10 s, 110 s converted of 90 % of the bytes", 10 * kSecond, 110 * kSecond, 0.9, 0, -2, 94},
      {"stating 10 s, every byte read", 10 * kSecond, 120 * kSecond, 1.0, 0, 120 * kSecond, 100},
      {"bytes beyond the size read", 10 * kSecond, 120 * kSecond, 1.5, 0, 120 * kSecond, 100},
      // 5 s, a pause of an hour with the clock running, 5 s: the hole's fill costs no bytes.
      {"stating its 3610 s, in the fill of its hole", 3610 * kSecond, 3000 * kSecond, 0.5, 3600 * kSecond, 3610 * kSecond, 83},
      {"stating its 3610 s, past its hole", 3610 * kSecond, 3608 * kSecond, 0.8, 3600 * kSecond, 3610 * kSecond, 99},
      // Stating 10 s of 40 with a hole of an hour after 5 s: the time outside the hole counts.
      {"stating 10 s, past a hole", 10 * kSecond, 3620 * kSecond, 0.5, 3600 * kSecond, -2, 99},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t expected = ExpectedOutputLength(c.Stated, c.Converted, c.InHoles, c.Read);
    if (c.Expected != -2) {
      EXPECT_EQ(expected, c.Expected);
    }
    if (expected > 0) {
      EXPECT_EQ(Percent(c.Converted, expected), c.Percent);
    }
  }
  // A wild time from a damaged file gives a length in range, never below the time itself.
  const int64_t wild = INT64_MAX / 2;
  EXPECT_GE(ExpectedOutputLength(kSecond, wild, 0, 0.5), wild);
  EXPECT_LE(Percent(wild, ExpectedOutputLength(kSecond, wild, wild / 2, 0.0)), 100);
}

// Read from start to end, a recording that states a twelfth of its length (as a 2 minute one
// stating 10 s) never goes back, stays below the whole until its last bytes and moves all the way.
TEST(ProgressReckoning, APartDoneThatRunsPastTheStatedLengthMovesOnAndNeverGoesBack) {
  for (const double stated : {10.0, 60.0, 119.0}) {
    SCOPED_TRACE(stated);
    double last = 0;
    for (int tenths = 1; tenths <= 1200; ++tenths) {
      const int64_t converted = tenths * kSecond / 10;
      const double read = tenths / 1200.0;
      const int64_t expected = ExpectedOutputLength(static_cast<int64_t>(stated * kSecond), converted, 0, read);
      const double part = static_cast<double>(converted) / static_cast<double>(expected);
      ASSERT_GE(part, last - 1e-6) << "at " << converted;
      ASSERT_LE(part, 1.0) << "at " << converted;
      if (read < 0.9) {
        ASSERT_LT(part, 0.99) << "at " << converted;
      }
      last = part;
    }
    EXPECT_EQ(last, 1.0);
  }
}

// Holes noted from packets' times: a step over a second between one packet's end and the next
// is a hole; the holes an input has are those all of its streams have.
TEST(ProgressReckoning, HolesAreTheStepsOverASecondThatEveryStreamHas) {
  TInputHoles holes;
  for (int64_t t = 0; t < 5 * kSecond; t += 40000) holes.Note(0, t, 40000);             // pictures
  for (int64_t t = 0; t < 5 * kSecond; t += 500000) holes.Note(1, t, 0);                // slides, 0.5 s apart
  for (int64_t t = 65 * kSecond; t < 70 * kSecond; t += 40000) holes.Note(0, t, 40000);  // a pause of 60 s
  holes.Note(1, 65 * kSecond, 0);
  holes.Note(1, 66 * kSecond + 1, 0);   // just over a second after
  holes.Note(1, 66 * kSecond, 0);       // back: no hole
  holes.Note(1, AV_NOPTS_VALUE, 0);     // no time: nothing
  holes.Note(2, INT64_MIN + 1, 0);      // times at the limits: no overflow
  holes.Note(2, INT64_MAX, 0);
  EXPECT_EQ(holes.Common({0}), 60 * kSecond);
  EXPECT_EQ(holes.Common({1}), 60 * kSecond + 500000 + kSecond + 1);
  EXPECT_EQ(holes.Common({0, 1}), 60 * kSecond);
  EXPECT_EQ(holes.Common({0, 3}), 0) << "a stream without packets has no holes";
  EXPECT_EQ(holes.Common({}), 0);
  EXPECT_EQ(holes.Common({2}), INT64_MAX);
}

}  // namespace
