#pragma once
// Layout steps of a windowed control's children, run by the control itself: Align (through the
// control's AlignControls) and anchors. The public face is TWinControl's DisableAlign,
// EnableAlign and Realign.

class TControl;
class TWinControl;

class TControlLayout {
 public:
  // Lays out Parent's children because Control changed (nullptr: all of them), or notes that a
  // layout is due while Parent defers it (DisableAlign, loading).
  static void AlignControl(TWinControl& Parent, TControl* Control);
  // Moves or stretches Parent's unaligned children by their anchors after its client area went
  // from OldClientWidth x OldClientHeight to its present size.
  static void AnchorChildren(TWinControl& Parent, int OldClientWidth, int OldClientHeight);
};
