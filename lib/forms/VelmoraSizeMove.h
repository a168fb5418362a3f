#pragma once
// TvlVelmoraSizeMove: what holds a skinned form's mouse, and where the form was last seen. It
// follows the platform's move-or-size loop (whether one runs, whether it has sized the form,
// whether the system drags with the window's contents shown), the caption object a press gave
// the mouse to, and the form's bounds as the frame last saw them, with the position of the last
// settled move that the layered border compares against while the form is sized. Owned by its
// TvlVelmora, which hands it the loop's messages; GUI thread only.

#include "platform/core/Types.h"

struct WINDOWPOS;

class TvlVelmoraSizeMove {
 public:
  // ---- The move-or-size loop ----

  // WM_ENTERSIZEMOVE: the loop runs, no object holds the mouse, and the system's setting of
  // dragging with the contents shown is read.
  void EnterLoop();
  // WM_EXITSIZEMOVE: the loop ends and no object holds the mouse. True when the loop sized the
  // form to a size other than the one last seen; the bounds are then FormBounds.
  [[nodiscard]] bool ExitLoop(const TRect& FormBounds);
  // A caption press that follows a loop: the loop's flag goes. True when it was set.
  [[nodiscard]] bool TakeLoopFlag();
  [[nodiscard]] bool InLoop() const { return FSizeMove; }
  // A loop drags the window with its contents shown: WM_SIZE and WM_SIZING come inside it.
  [[nodiscard]] bool LiveDrag() const { return FSizeMove && FFullDrag; }
  // WM_SIZING in a live drag: the loop sizes the form.
  void BeginSizing() { FSizing = true; }
  [[nodiscard]] bool Sizing() const { return FSizing; }

  // ---- The caption object a press gave the mouse to (an index into the skinner's objects) ----

  [[nodiscard]] int CaptureObject() const { return MouseCaptureObject; }
  void SetCaptureObject(int Index) { MouseCaptureObject = Index; }
  void ReleaseCaptureObject() { MouseCaptureObject = -1; }

  // ---- The form's bounds as last seen (screen coordinates) ----

  [[nodiscard]] int Left() const { return FFormLeft; }
  [[nodiscard]] int Top() const { return FFormTop; }
  [[nodiscard]] int Width() const { return FFormWidth; }
  [[nodiscard]] int Height() const { return FFormHeight; }
  void TakeSize(int W, int H);
  // The size as the frame paints it, where none was seen yet (0).
  void TakeSizeWhereUnseen(int W, int H);
  // WM_WINDOWPOSCHANGED: the new position, and the new size while the layered border resizes the
  // form outside a sizing loop.
  void PositionChanged(const WINDOWPOS& Pos, bool BorderResizing);
  // The position is where the last settled move left it (the form was sized from its right or
  // bottom edge only).
  [[nodiscard]] bool Unmoved() const { return FFormLeft == FOldFormLeft && FFormTop == FOldFormTop; }
  // The present position becomes the settled one.
  void Settle();

 private:
  bool FSizeMove = false;  // a move-or-size loop runs
  bool FSizing = false;    // the loop has sized the form
  bool FFullDrag = false;  // the system drags with the window's contents shown (read per loop)
  int MouseCaptureObject = -1;
  int FFormWidth = 0, FFormHeight = 0, FFormLeft = 0, FFormTop = 0, FOldFormLeft = 0, FOldFormTop = 0;
};
