// What holds a skinned form's mouse, and where the form was last seen (see VelmoraSizeMove.h).

#include "lib/forms/VelmoraSizeMove.h"

#include "platform/windowing/Screen.h"
#include "platform/windowing/WindowTree.h"

void TvlVelmoraSizeMove::EnterLoop() {
  MouseCaptureObject = -1;
  FSizeMove = true;
  BOOL full = TRUE;
  SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  FFullDrag = full != FALSE;
}

bool TvlVelmoraSizeMove::ExitLoop(const TRect& FormBounds) {
  // A sizing loop that ends at the size last seen counts as unresized. For example, last seen
  // 400x300 and FormBounds 400x300 returns false even with FSizing set, and the stored bounds stay
  // as they were.
  const bool resized = FSizing && (FormBounds.Width() != FFormWidth || FormBounds.Height() != FFormHeight);
  if (resized) {
    FFormLeft = FormBounds.Left;
    FFormTop = FormBounds.Top;
    FFormWidth = FormBounds.Width();
    FFormHeight = FormBounds.Height();
  }
  FSizing = FSizeMove = false;
  MouseCaptureObject = -1;
  return resized;
}

bool TvlVelmoraSizeMove::TakeLoopFlag() {
  const bool was = FSizeMove;
  FSizeMove = false;
  return was;
}

void TvlVelmoraSizeMove::TakeSize(int W, int H) {
  FFormWidth = W;
  FFormHeight = H;
}

void TvlVelmoraSizeMove::TakeSizeWhereUnseen(int W, int H) {
  // Each side is filled on its own: with width 0 and height 250 seen, only the width is taken.
  if (FFormWidth == 0) FFormWidth = W;
  if (FFormHeight == 0) FFormHeight = H;
}

void TvlVelmoraSizeMove::PositionChanged(const WINDOWPOS& Pos, bool BorderResizing) {
  FFormLeft = Pos.x;
  FFormTop = Pos.y;
  // Inside a sizing loop the size is left for ExitLoop to record when the loop ends.
  if (!FSizing && BorderResizing) TakeSize(Pos.cx, Pos.cy);
}

void TvlVelmoraSizeMove::Settle() {
  FOldFormLeft = FFormLeft;
  FOldFormTop = FFormTop;
}
