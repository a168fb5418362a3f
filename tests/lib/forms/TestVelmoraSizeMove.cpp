// The move-and-size tracker on its own: a loop that sized the form hands the frame the form's new
// bounds (and only then), a caption press right after a loop is the loop's and not the object's,
// and the position settles only where the layered border may compare against it.

#include <gtest/gtest.h>

#include "lib/forms/VelmoraSizeMove.h"
#include "platform/windowing/WindowTree.h"

namespace {

WINDOWPOS WindowPosAt(int X, int Y, int W, int H) {
  WINDOWPOS p{};
  p.x = X;
  p.y = Y;
  p.cx = W;
  p.cy = H;
  return p;
}

TEST(VelmoraSizeMoveTest, ALoopHandsOnTheNewBoundsOnlyWhenItSizedTheForm) {
  const struct {
    const char* what;
    bool sized;
    TRect formAtEnd;
    bool wantResized;
    TRect wantBounds;  // Left, Top, Width, Height as the tracker keeps them afterwards
  } cases[] = {
      {"a move", false, {50, 60, 350, 260}, false, {0, 0, 300, 200}},
      {"sized to the same size", true, {0, 0, 300, 200}, false, {0, 0, 300, 200}},
      {"sized wider", true, {10, 20, 410, 220}, true, {10, 20, 400, 200}},
      {"sized higher", true, {0, 0, 300, 250}, true, {0, 0, 300, 250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TvlVelmoraSizeMove t;
    t.TakeSize(300, 200);
    t.SetCaptureObject(2);
    t.EnterLoop();
    EXPECT_TRUE(t.InLoop());
    EXPECT_EQ(t.CaptureObject(), -1) << "a loop takes the mouse from the objects";
    if (c.sized) t.BeginSizing();
    EXPECT_EQ(t.ExitLoop(c.formAtEnd), c.wantResized);
    EXPECT_FALSE(t.InLoop());
    EXPECT_FALSE(t.Sizing());
    EXPECT_EQ((TRect{t.Left(), t.Top(), t.Width(), t.Height()}), c.wantBounds);
  }
}

TEST(VelmoraSizeMoveTest, TheLoopsFlagIsTakenOnceByTheCaptionPress) {
  TvlVelmoraSizeMove t;
  EXPECT_FALSE(t.TakeLoopFlag());
  t.EnterLoop();
  EXPECT_TRUE(t.TakeLoopFlag());
  EXPECT_FALSE(t.InLoop());
  EXPECT_FALSE(t.TakeLoopFlag());
}

TEST(VelmoraSizeMoveTest, PositionsFollowTheWindowAndSettleOnRequest) {
  TvlVelmoraSizeMove t;
  t.TakeSize(300, 200);
  t.Settle();

  // Outside a loop the border's own drag resizes the form: the size comes with the position.
  t.PositionChanged(WindowPosAt(40, 30, 320, 210), true);
  EXPECT_EQ((TRect{t.Left(), t.Top(), t.Width(), t.Height()}), (TRect{40, 30, 320, 210}));
  EXPECT_FALSE(t.Unmoved());
  t.Settle();
  EXPECT_TRUE(t.Unmoved());

  // A plain move takes the position alone; while the loop sizes, the size is the sizing
  // rectangle's, not the window's.
  t.PositionChanged(WindowPosAt(45, 30, 999, 999), false);
  EXPECT_EQ((TRect{t.Left(), t.Top(), t.Width(), t.Height()}), (TRect{45, 30, 320, 210}));
  t.EnterLoop();
  t.BeginSizing();
  t.PositionChanged(WindowPosAt(35, 30, 999, 999), true);
  EXPECT_EQ((TRect{t.Left(), t.Top(), t.Width(), t.Height()}), (TRect{35, 30, 320, 210}));

  // The size where none was seen yet: only an unseen side is taken.
  TvlVelmoraSizeMove fresh;
  fresh.TakeSize(0, 90);
  fresh.TakeSizeWhereUnseen(300, 200);
  EXPECT_EQ(fresh.Width(), 300);
  EXPECT_EQ(fresh.Height(), 90);
}

}  // namespace
