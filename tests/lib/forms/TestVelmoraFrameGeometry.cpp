// The frame of a skinned form at a given size, on its own (no form, no window): the skin's places
// moved to the size, and the sizing codes of the frame's corners and bands at their edges.

#include <gtest/gtest.h>

#include "lib/data/vlSkinData.h"
#include "lib/forms/VelmoraFrameGeometry.h"
#include "platform/graphics/Bitmap.h"

namespace {

// A 120 x 80 frame picture: corner points (30, 30), (70, 30), (30, 70), (90, 70), the client
// (10, 30)-(110, 70), hit-test corners 12 pixels deep. At 300 x 200 the frame is 180 wider and
// 120 higher.
void LoadSmallFrameSkin(TvlSkinData& S) {
  S.FPicture->SetSize(120, 80);
  S.LTPoint = {30, 30};
  S.RTPoint = {70, 30};
  S.LBPoint = {30, 70};
  S.RBPoint = {90, 70};
  S.ClRect = TRect{10, 30, 110, 70};
  S.MaskRectArea = TRect{10, 10, 110, 70};
  S.HitTestLTPoint = {12, 12};
  S.HitTestRTPoint = {108, 12};
  S.HitTestLBPoint = {12, 68};
  S.HitTestRBPoint = {108, 68};
}

TEST(VelmoraFrameGeometryTest, SkinPlacesFollowTheCornerTheyBelongTo) {
  TvlSkinData skin(nullptr);
  LoadSmallFrameSkin(skin);
  TvlVelmoraFrameGeometry g;

  const struct {
    const char* what;
    TRect skinRect, placed;
  } spans[] = {
      {"bottom-left to bottom-right: moves down, grows right", {2, 72, 100, 78}, {2, 192, 280, 198}},
      {"top-right to bottom-right: moves right, grows down", {80, 10, 100, 75}, {260, 10, 280, 195}},
  };
  g.Calc(skin, 300, 200);
  for (const auto& c : spans) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(g.RelocateSkinRect(skin, c.skinRect), c.placed);
  }

  // A button row on the left half of the picture stays; one on the right half moves along.
  const struct {
    TRect row, moved;
  } rows[] = {
      {{4, 3, 60, 21}, {4, 3, 60, 21}},
      {{61, 3, 116, 21}, {241, 3, 296, 21}},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(testing::Message() << "row from x = " << c.row.Left);
    skin.ButtonsRect = c.row;
    g.Calc(skin, 300, 200);
    EXPECT_EQ(g.NewButtonsRect, c.moved);
  }
}

TEST(VelmoraFrameGeometryTest, SizingBandsTakeTheirLeftAndTopEdgesButNotTheOthers) {
  TvlSkinData skin(nullptr);
  LoadSmallFrameSkin(skin);
  TvlVelmoraFrameGeometry g;
  g.Calc(skin, 300, 200);
  // Client (10, 30)-(290, 190); hit-test corners at (12, 12), (288, 12), (12, 188), (288, 188).
  ASSERT_EQ(g.NewClRect, (TRect{10, 30, 290, 190}));
  const struct {
    TPoint at;
    LRESULT hit;
  } cases[] = {
      {{12, 12}, HTTOPLEFT},      {{288, 12}, HTTOPRIGHT},    {{12, 188}, HTBOTTOMLEFT},
      {{288, 188}, HTBOTTOMRIGHT}, {{13, 0}, HTTOP},          {{287, 29}, HTTOP},
      {{150, 30}, HTNOWHERE},     {{9, 100}, HTLEFT},         {{10, 100}, HTNOWHERE},
      {{290, 100}, HTRIGHT},      {{289, 100}, HTNOWHERE},    {{150, 190}, HTBOTTOM},
      {{150, 200}, HTNOWHERE},    {{150, 100}, HTNOWHERE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.at.X << ", " << c.at.Y << ")");
    EXPECT_EQ(g.SizingHit(c.at, 300, 200), c.hit);
  }
}

TEST(VelmoraFrameGeometryTest, TheClientOfAWindowTooSmallForItsFrameIsEmptyNotInverted) {
  TvlSkinData skin(nullptr);
  LoadSmallFrameSkin(skin);  // margins 10, 30, 10, 10
  const struct {
    const char* what;
    TRect window;
    const TvlSkinData* skin;
    TRect client;
  } cases[] = {
      {"skinned", {100, 50, 400, 250}, &skin, {110, 80, 390, 240}},
      {"skinned, too narrow and too low", {100, 50, 115, 85}, &skin, {110, 80, 110, 80}},
      {"built-in", {100, 50, 400, 250}, nullptr, {103, 72, 397, 247}},
      {"built-in, too small", {100, 50, 104, 60}, nullptr, {103, 72, 103, 72}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TvlVelmoraFrameGeometry::ClientOfWindow(c.window, c.skin, 19), c.client);
  }
}

}  // namespace
