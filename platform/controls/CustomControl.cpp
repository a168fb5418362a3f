/*
 * Each window paint binds the owned canvas to the DC and font, then runs Paint.
 */
#include "platform/controls/CustomControl.h"

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
  TCanvasPaintScope scope(canvas_.get(), DC, Font());
  Paint();
}
