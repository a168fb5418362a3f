// The magnetic move of a dragged form on its own: each edge of the area catches the form within
// the snap distance, a layered border counts as part of the form, and a stuck edge lets go only
// once the pointer has moved on (or the form was sized).

#include <gtest/gtest.h>

#include "lib/forms/VelmoraSnap.h"

namespace {

const TRect kArea{0, 0, 800, 600};
constexpr int kSize = 10;

TEST(VelmoraSnapTest, EachEdgeCatchesTheFormWithinTheSnapDistance) {
  const struct {
    const char* what;
    int left, top;
    TvlVelmoraSnap::TBorder border;
    int wantLeft, wantTop;
  } cases[] = {
      {"far from every edge", 200, 150, {}, 200, 150},
      {"just outside the distance", 10, 10, {}, 10, 10},
      {"left edge", 7, 150, {}, 0, 150},
      {"top edge, from above", 200, -9, {}, 200, 0},
      {"right edge", 492, 150, {}, 500, 150},
      {"bottom edge", 200, 395, {}, 200, 400},
      {"top left corner", -4, 6, {}, 0, 0},
      // With a border of 5 the form's outline starts 5 pixels further out: its left edge at
      // 100 stays, and its bottom (with the border) reaches 600.
      {"border, bottom edge", 100, 392, {5, 5, 5, 5}, 100, 395},
      {"border, left edge", 12, 150, {5, 5, 5, 5}, 5, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TvlVelmoraSnap snap;
    snap.Begin({c.left + 50, c.top + 10});
    int left = c.left, top = c.top;
    snap.Move(left, top, 200, 300, kArea, kSize, {c.left + 50, c.top + 10}, c.border);
    EXPECT_EQ(left, c.wantLeft);
    EXPECT_EQ(top, c.wantTop);
  }
}

// The pointer holds the form 100 pixels from its left edge; the form is 300 wide.
int DragTo(TvlVelmoraSnap& Snap, int CursorX) {
  int left = CursorX - 100, top = 150;
  Snap.Move(left, top, 200, 300, kArea, kSize, {CursorX, 200}, {});
  return left;
}

TEST(VelmoraSnapTest, AStuckEdgeHoldsUntilThePointerMovesOnAndSizingReleasesIt) {
  {
    TvlVelmoraSnap snap;
    snap.Begin({600, 200});
    const struct {
      int cursorX, left;
    } steps[] = {{580, 480}, {592, 500}, {598, 500}, {602, 500}, {605, 513}, {615, 523}, {620, 520}};
    for (const auto& s : steps) {
      SCOPED_TRACE(s.cursorX);
      EXPECT_EQ(DragTo(snap, s.cursorX), s.left);
    }
  }
  // Released after it stuck, the edge catches the form again where the pointer now is, instead
  // of tearing off.
  TvlVelmoraSnap snap;
  snap.Begin({600, 200});
  ASSERT_EQ(DragTo(snap, 592), 500);
  snap.Release();
  EXPECT_EQ(DragTo(snap, 605), 500);
  EXPECT_EQ(DragTo(snap, 612), 500);
  EXPECT_EQ(DragTo(snap, 616), 516);
}

}  // namespace
