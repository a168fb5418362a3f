#pragma once
// The headless screen composed once and read at as many points as a test needs. Composing the
// whole screen is the costly part, so a test reading many pixels takes one shot and reads it;
// a shot does not follow later changes: take a new one after the screen changes.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/windowing/HeadlessDisplay.h"
#include "platform/graphics/Surface.h"
#include "platform/core/Types.h"

class TScreenShot {
 public:
  TScreenShot(const THeadlessDisplay& display, COLORREF background) : shot_(display.Screenshot(background)) {}

  // Colour at a point of the screen (COLORREF).
  [[nodiscard]] COLORREF At(TPoint p) const {
    const std::uint32_t v = shot_->PixelAt(p.X, p.Y);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

 private:
  std::shared_ptr<PixelSurface> shot_;
};

// The smallest rectangle of Area holding every pixel that differs between two shots (what
// changed, a blinking caret say); empty when none does.
inline TRect DifferingRect(const TScreenShot& A, const TScreenShot& B, const TRect& Area) {
  TRect found{Area.Right, Area.Bottom, Area.Left, Area.Top};
  for (int y = Area.Top; y < Area.Bottom; ++y) {
    for (int x = Area.Left; x < Area.Right; ++x) {
      if (A.At({x, y}) == B.At({x, y})) continue;
      found = TRect{std::min(found.Left, x), std::min(found.Top, y), std::max(found.Right, x + 1),
                    std::max(found.Bottom, y + 1)};
    }
  }
  return found.Left < found.Right ? found : TRect{};
}
