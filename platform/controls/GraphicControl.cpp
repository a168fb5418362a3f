/*
 * Sends WM_PAINT straight to WMPaint, bypassing TControl's dispatch; WMPaint draws only when
 * WParam carries a DC, painting through the canvas.
 */
#include "platform/controls/GraphicControl.h"

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    WMPaint(M);
    return;
  }
  TControl::Dispatch(M);
}

void TGraphicControl::WMPaint(TMessage& M) {
  // A WM_PAINT without a DC draws nothing.
  if (!M.WParam) return;
  TCanvasPaintScope scope(canvas_.get(), reinterpret_cast<HDC>(M.WParam), Font());
  Paint();
}
