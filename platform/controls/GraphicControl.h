#pragma once
// TGraphicControl: a control without a window, painted by its parent through its canvas
// (labels, bevels, images, shapes, splitters).

#include <memory>

#include "platform/controls/Controls.h"
#include "platform/graphics/Canvas.h"

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  [[nodiscard]] TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  virtual void Paint() {}
  virtual void WMPaint(TMessage& Message);
  void Dispatch(TMessage& Message) override;

 private:
  std::unique_ptr<TCanvas> canvas_;
};
