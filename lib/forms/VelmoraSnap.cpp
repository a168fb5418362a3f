// The magnetic move of a dragged skinned form (see VelmoraSnap.h).

#include "lib/forms/VelmoraSnap.h"

#include <cstdlib>

namespace {

// One edge: Pos is moved to Snap while the edge is near, follows the pointer once it moved more
// than Size away from where it stuck, and Stuck remembers the state.
void SnapEdge(int& Pos, bool Near, bool& Stuck, int Snap, int Cursor, int& DownCoord, int Size, int TearOff) {
  if (Near && !Stuck) {
    Pos = Snap;
    DownCoord = Cursor;
  } else if (Stuck && std::abs(Cursor - DownCoord) > Size) {
    Pos = TearOff;
  } else if (Stuck) {
    Pos = Snap;
  }
  Stuck = Near;
}

}  // namespace

void TvlVelmoraSnap::Move(int& Left, int& Top, int Height, int Width, const TRect& Area, int Size, TPoint Cursor,
                          const TBorder& Border) {
  const int m = Size;
  Left -= Border.Left;
  Top -= Border.Top;
  Height += Border.Bottom;
  Width += Border.Right;
  TPoint& down = FOnMouseDownCoord;
  const bool nearLeft = Area.Left - m < Left && Left < Area.Left + m;
  SnapEdge(Left, nearLeft, HMagnetized, Area.Left, Cursor.X, down.X, m, Cursor.X + Area.Left - down.X);
  const bool nearTop = Area.Top - m < Top && Top < Area.Top + m;
  SnapEdge(Top, nearTop, VMagnetized, Area.Top, Cursor.Y, down.Y, m, Cursor.Y + Area.Top - down.Y);
  const bool nearRight = Area.Right - m < Left + Width && Left + Width < Area.Right + m;
  SnapEdge(Left, nearRight, HMagnetized2, Area.Right - Width, Cursor.X, down.X, m,
           Cursor.X + Area.Right - Width - down.X);
  const bool nearBottom = Area.Bottom - m < Top + Height && Top + Height < Area.Bottom + m;
  SnapEdge(Top, nearBottom, VMagnetized2, Area.Bottom - Height, Cursor.Y, down.Y, m,
           Cursor.Y + Area.Bottom - Height - down.Y);
  if (!nearRight) Left += Border.Left;
  if (!nearBottom) Top += Border.Top;
}
