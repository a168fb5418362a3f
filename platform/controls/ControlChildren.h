#pragma once
// The child list of a windowed control: putting a control in and taking it out, finding the
// child at a point, telling every child, painting the windowless ones and listing the tab
// order. Steps of TWinControl and TControl (SetParent moves a control between lists).

#include <vector>

#include "platform/core/Types.h"

class TControl;
class TWinControl;

class TControlChildren {
 public:
  // Adds Control on top of Parent's children: it takes the parent's colour, font, hint and
  // reading order where it follows them, gets its window when the parent has one, and the
  // parent lays out again.
  static void InsertControl(TWinControl& Parent, TControl* Control);
  // Takes Control out of Parent's children (its window goes) and repaints where it was.
  static void RemoveControl(TWinControl& Parent, TControl* Control);
  // The child at a client point of Parent (windowless ones only unless AllowWinControls),
  // topmost first; a child is hit where it answers CM_HITTEST.
  [[nodiscard]] static TControl* ControlAtPos(const TWinControl& Parent, TPoint Pos, bool AllowDisabled,
                                              bool AllowWinControls = false);
  // Performs Msg on every child.
  static void NotifyControls(const TWinControl& Parent, UINT Msg);
  // Paints the visible windowless children from First (nullptr: all) on DC, each moved to its
  // corner and clipped to its bounds.
  static void PaintControls(const TWinControl& Parent, HDC DC, TControl* First);
  // Parent's windowed descendants in tab order, depth first.
  static void GetTabOrderList(const TWinControl& Parent, std::vector<TWinControl*>& List);
};
