#pragma once
// A test that cannot run because something scripts/setup installs is missing or would not start
// (Xvfb or the X server the tests run under, xdotool, openbox, fcitx5 with pinyin, xclip, ffmpeg,
// SDL 1.2) skips on a developer's machine; under CI (CI=true, as .ci/run runs the tests) it fails
// instead, since CI has run scripts/setup and a skip there would leave the test's code unchecked
// while CI stays green. Use it where GTEST_SKIP() would stand:
//
//   if (program.empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
//
// SKIP_OR_FAIL_UNDER_CI_IF(CiHasIt) is the same for what CI has only where a condition holds (the
// right to mount a file system, which no package gives): a plain skip where CiHasIt is false.
// A skip for what setup cannot give at all stays a plain GTEST_SKIP().

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace test_setup {

// True when the tests run under CI (the environment's CI is "true").
inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

// What a missing piece of the setup makes of the test: a failure under CI where CI has it, else a skip.
inline ::testing::TestPartResult::Type Outcome(bool CiHasIt) {
  return CiHasIt && UnderCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}
inline std::string Lead(bool CiHasIt) {
  return CiHasIt && UnderCi() ? "CI runs with what scripts/setup installs, yet: " : "";
}

}  // namespace test_setup

// Ends the test (from a function returning void, as GTEST_SKIP does) with the message streamed after it.
#define SKIP_OR_FAIL_UNDER_CI_IF(CiHasIt)                                                              \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__, test_setup::Lead(CiHasIt).c_str(),                    \
                           test_setup::Outcome(CiHasIt))
#define SKIP_OR_FAIL_UNDER_CI() SKIP_OR_FAIL_UNDER_CI_IF(true)
