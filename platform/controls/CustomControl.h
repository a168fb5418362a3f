#pragma once
// TCustomControl: a windowed control that paints itself with Paint on its canvas (buttons,
// panels, list and tree views, tabs, hint windows).

#include <memory>

#include "platform/controls/WinControl.h"
#include "platform/graphics/Canvas.h"

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  [[nodiscard]] TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

 private:
  std::unique_ptr<TCanvas> canvas_;
};
