// The overlay over an inactive form's client area: a copy of what it showed, blurred or veiled.

#include "lib/controls/vlClientInActivePanel.h"

#include "platform/controls/Forms.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/MessageQueue.h"

TvlClientInActivePanel::TvlClientInActivePanel(TComponent* AOwner) : TvlSkinPaintPanel(AOwner) { SetVisible(false); }

void TvlClientInActivePanel::ShowPanel(TCustomForm* AForm, TvlClientInActiveEffect AEffect) {
  if (!AForm || !AForm->Visible() || !AForm->HandleAllocated()) return;
  const int w = AForm->ClientWidth(), h = AForm->ClientHeight();
  if (w <= 0 || h <= 0) return;
  SetVisible(false);
  SetParent(AForm);
  SetBounds(0, 0, w, h);
  Buffer = std::make_unique<TvlBitmap>();
  Buffer->SetSize(w, h);
  // What the client area shows now.
  if (HDC dc = GetDC(AForm->Handle())) {
    BitBlt(Buffer->Canvas()->Handle(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
    ReleaseDC(AForm->Handle(), dc);
  }
  if (AEffect == TvlClientInActiveEffect::vlieBlur) {
    BlurBitmap(Buffer.get(), 3);
  } else {
    // The form's background veils the copy at alpha 170.
    TvlBitmap veil;
    veil.SetSize(w, h);
    SendMessage(AForm->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(veil.Canvas()->Handle()), 0);
    veil.SetAlphaBlend(true);
    veil.SetAlpha(170);
    veil.Draw(Buffer->Canvas(), 0, 0);
  }
  BringToFront();
  SetVisible(true);
  Repaint();
}

void TvlClientInActivePanel::HidePanel() {
  SetVisible(false);
  Buffer.reset();
}

void TvlClientInActivePanel::Paint() {
  if (Buffer) Buffer->Draw(Canvas(), 0, 0);
}
