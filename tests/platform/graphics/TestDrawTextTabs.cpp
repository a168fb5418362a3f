// DrawText with DT_EXPANDTABS: a tab moves the pen to the next multiple of eight average
// character widths, in the measured width and in the drawing alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/graphics/Gdi.h"
#include "tests/platform/SurfaceFixture.h"

namespace {

class TabbedTextSurface : public TestSurface {
 public:
  TabbedTextSurface(int w, int h) : TestSurface(w, h) {
    LOGFONT lf;
    lf.lfHeight = -14;
    lf.lfFaceName = "Arial";
    font_ = CreateFontIndirect(&lf);
    old_font_ = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
  }
  ~TabbedTextSurface() {
    SelectObject(dc, old_font_);
    DeleteObject(font_);
  }
  // Whether any pixel of the columns [from, to) is not black.
  [[nodiscard]] bool InkIn(int from, int to) const {
    for (int x = std::max(from, 0); x < std::min(to, surface->Width()); ++x)
      for (int y = 0; y < surface->Height(); ++y)
        if ((At(x, y) & 0x00FFFFFF) != 0) return true;
    return false;
  }
  [[nodiscard]] int Width(const char* text) {
    TSize size;
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
  }

 private:
  HFONT font_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
};

}  // namespace

TEST(DrawTextTabs, ExpandedTabsReachTheirStopInTheMeasureAndTheDrawing) {
  constexpr int kWidth = 400, kHeight = 30;
  TabbedTextSurface s(kWidth, kHeight);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(s.dc, &tm));
  const int tab = 8 * tm.tmAveCharWidth;
  const int b = s.Width("b");
  struct Case {
    const char* text;
    const char* beforeTabs;
    int stop;  // where "b" starts, in tab widths
  } cases[] = {{"a\tb", "a", 1}, {"\tb", "", 1}, {"a\t\tb", "a", 2}, {"ab\tb", "ab", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const int n = static_cast<int>(std::strlen(c.text));
    TRect measured{0, 0, kWidth, kHeight};
    DrawText(s.dc, c.text, n, &measured, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
    EXPECT_EQ(measured.Width(), c.stop * tab + b);

    s.Fill(0);
    TRect r{0, 0, kWidth, kHeight};
    DrawText(s.dc, c.text, n, &r, DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_FALSE(s.InkIn(s.Width(c.beforeTabs) + 1, c.stop * tab - 1)) << "the tab leaves its room empty";
    EXPECT_TRUE(s.InkIn(c.stop * tab - 1, c.stop * tab + b + 1)) << "the letter after the tab stands at the stop";
  }
}
