#include <gtest/gtest.h>

#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Utf8.h"
#include "platform/graphics/FontEngine.h"

namespace {

// Every reader of UTF-8 text splits it into the same characters, so what an edit control
// counts, what the font engine draws and what an accelerator matches stay in step.
TEST(Utf8Readers, AgreeOnInvalidText) {
  const std::string texts[] = {"\xC3" "A", "a\x80z", "\xE0\x80\xAF!", "\xED\xA0\x80x", "\xE8\xA7x", "视频\xF0\x9F"};
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    const std::size_t chars = Utf8Length(t);
    EXPECT_EQ(DecodeUtf8(t).size(), chars);
    EXPECT_EQ(static_cast<std::size_t>(Utf8CharCount(t)), chars);
    EXPECT_EQ(Utf8ByteOffset(t, static_cast<int>(chars)), t.size());
    EXPECT_EQ(Utf8ToUtf16(t).size(), chars);  // none of them lies outside the first plane
  }
}

// The accelerator test is for controls; it is reachable through a descendant.
struct TAccelProbe : TControl {
  using TControl::IsAccel;
};

// A broken sequence before an accelerator mark swallows neither the mark nor the key.
TEST(Utf8Readers, AcceleratorAfterABrokenSequence) {
  struct Case {
    const char* caption;
    char32_t key;
    bool accel;
  };
  const Case cases[] = {
      {"\xC3&Open", U'O', true},
      {"\xE8\xA7&Save", U's', true},
      {"\xC3" "&&x", U'x', false},
      {"&\xC3" "A", U'A', false},  // the marked character is the broken one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(TAccelProbe::IsAccel(c.key, c.caption), c.accel);
  }
  EXPECT_EQ(GetHotkey("\xC3&Open"), U'O');
}

}  // namespace
