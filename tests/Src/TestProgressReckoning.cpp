// The expected length a run's progress reports give: the stated one for an input that keeps to
// it, one reckoned from the bytes read for an input that runs past it (the part done never goes
// back and reaches the whole only when the input is read), and no wild figure from a wild time.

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
    int64_t Expected;  // -2: reckoned (checked by Percent)
    int64_t Percent;
  };
  const TCase cases[] = {
      {"the time and the bytes agree", 120 * kSecond, 30 * kSecond, 0.25, 120 * kSecond, 25},
      {"a still part costs fewer bytes", 120 * kSecond, 60 * kSecond, 0.4, 120 * kSecond, 50},
      {"an index at the end is never read before the end", 120 * kSecond, 120 * kSecond, 0.98, 120 * kSecond, 100},
      {"a header without a length", -1, 30 * kSecond, 0.5, -1, -1},
      {"a pipe: no bytes to go by", 10 * kSecond, 60 * kSecond, std::nullopt, 10 * kSecond, 600},
      {"nothing converted yet", 10 * kSecond, 0, 0.0, 10 * kSecond, 0},
      // A header that states 10 s of a recording that goes on.
      {"stating 10 s, 5 s converted of 4 % of the bytes", 10 * kSecond, 5 * kSecond, 0.04, -2, 28},
      {"stating 10 s, 60 s converted of half the bytes", 10 * kSecond, 60 * kSecond, 0.5, -2, 63},
      {"stating 10 s, 110 s converted of 90 % of the bytes", 10 * kSecond, 110 * kSecond, 0.9, -2, 94},
      {"stating 10 s, every byte read", 10 * kSecond, 120 * kSecond, 1.0, 120 * kSecond, 100},
      {"bytes beyond the size read", 10 * kSecond, 120 * kSecond, 1.5, 120 * kSecond, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t expected = ExpectedOutputLength(c.Stated, c.Converted, c.Read);
    if (c.Expected != -2) {
      EXPECT_EQ(expected, c.Expected);
    }
    if (expected > 0) {
      EXPECT_EQ(Percent(c.Converted, expected), c.Percent);
    }
  }
  // A wild time from a damaged file gives a length in range, never below the time itself.
  const int64_t wild = INT64_MAX / 2;
  EXPECT_GE(ExpectedOutputLength(kSecond, wild, 0.5), wild);
  EXPECT_LE(Percent(wild, ExpectedOutputLength(kSecond, wild, 0.0)), 100);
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
      const int64_t expected = ExpectedOutputLength(static_cast<int64_t>(stated * kSecond), converted, read);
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

}  // namespace
