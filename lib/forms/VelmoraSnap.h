#pragma once
// TvlVelmoraSnap: the magnetic move of a dragged skinned form. While the form is dragged, each
// of its edges that comes within the snap distance of an edge of the area (the monitor's work
// area, or an MDI child's client area) sticks to it; a stuck edge lets go once the pointer has
// moved more than the snap distance from where the edge stuck, and the form then follows the
// pointer again. Owned by its TvlVelmora, which feeds it the pointer; GUI thread only.

#include "platform/core/Types.h"

class TvlVelmoraSnap {
 public:
  // The extra band a layered outer border adds around the form (0 without one): the form counts
  // with it, as it is seen.
  struct TBorder {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
  };

  // The move loop starts with the pointer at Cursor.
  void Begin(TPoint Cursor) { FOnMouseDownCoord = Cursor; }
  // No edge is stuck any more (the form was sized).
  void Release() { HMagnetized = VMagnetized = HMagnetized2 = VMagnetized2 = false; }
  // Left and Top of the moving Width x Height rectangle, changed in place for the pointer at
  // Cursor: snapped to the edges of Area within Size pixels.
  void Move(int& Left, int& Top, int Height, int Width, const TRect& Area, int Size, TPoint Cursor,
            const TBorder& Border);

 private:
  // Stuck to the area's left, top, right and bottom edge.
  bool HMagnetized = false, VMagnetized = false, HMagnetized2 = false, VMagnetized2 = false;
  // Where the pointer was when the move began or an edge last stuck.
  TPoint FOnMouseDownCoord{};
};
