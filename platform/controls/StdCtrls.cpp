/*
 * Implements the standard push button, check box, radio button, group box and label controls by
 * painting on a canvas with GDI calls. A shared button base takes focus on left click, answers its
 * caption's accelerator, repaints when focus or enabled state changes, and provides helpers that
 * clear the client area, place a square indicator beside the caption and draw the caption with an
 * offset highlight copy when disabled. Push buttons track mouse and space-bar presses in pressed_,
 * answer Enter and Escape as dialog keys, and set the parent form's modal result before clicking.
 * Check boxes cycle their state, and radio buttons uncheck siblings under the same parent; both
 * call the base Click only when not loading. The label measures its text with DT_CALCRECT through
 * the same routine that draws it, both to auto-size and to place text vertically.
 */
#include "platform/controls/StdCtrls.h"

#include <algorithm>

#include "platform/controls/Forms.h"
#include "platform/graphics/Gdi.h"
#include "platform/core/StringCopyWarnings.h"

namespace {
// Side of the square indicator; LayoutIndicator centres it vertically and leaves a 4-pixel gap
// before the text.
constexpr int kBoxSize = 13;

// Draws Text in Rect of DC (already prepared: font selected, background mode set).
void DrawCheckMark(TCanvas* C, const TRect& Box) {
  // Draws three copies of a two-segment stroke, one pixel apart vertically, giving a tick three
  // pixels thick: down-right from (x,y) to (x+2,y+2), then up-right to (x+7,y-3), with x,y sitting
  // 3 and 5 pixels inside Box.
  C->Pen()->SetColor(clWindowText);
  const int x = Box.Left + 3, y = Box.Top + 5;
  for (int i = 0; i < 3; ++i) {
    C->MoveTo(x, y + i);
    C->LineTo(x + 2, y + 2 + i);
    C->LineTo(x + 7, y - 3 + i);
  }
}
}  // namespace

// ---- TButtonControl ---------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only a left click takes focus, and only once the window handle exists; the base handler runs
  // in every case.
  if (Button == TMouseButton::mbLeft && CanFocus() && !Focused() && HandleAllocated()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::CMDialogChar(TMessage& M) {
  // WParam carries the typed character; Result 1 marks it handled, while a non-matching character
  // leaves Result untouched and is not passed to the base.
  if (IsAccel(static_cast<char32_t>(M.WParam), Caption()) && CanFocus()) {
    SetFocus();
    Click();
    M.Result = 1;
  }
}

void TButtonControl::CMEnter(TMessage& M) {
  TCustomControl::CMEnter(M);
  // Painting draws the focus rectangle from Focused(), so entering, leaving or changing enabled
  // state must force a repaint.
  Invalidate();
}

void TButtonControl::CMExit(TMessage& M) {
  TCustomControl::CMExit(M);
  Invalidate();
}

void TButtonControl::CMEnabledChanged(TMessage& M) {
  TCustomControl::CMEnabledChanged(M);
  Invalidate();
}

// Fills the whole client area with the control colour first, then returns the box and text
// rectangles. For a 97x17 client with BoxLeft, top is (17-13)/2 = 2, the box spans x 0..13 from y
// 2, and the text spans x 17..97 over the full height.
void TButtonControl::LayoutIndicator(bool BoxLeft, TRect& Box, TRect& Text) {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  const int top = (r.Height() - kBoxSize) / 2;
  Box = BoxLeft ? Bounds(0, top, kBoxSize, kBoxSize) : Bounds(r.Right - kBoxSize, top, kBoxSize, kBoxSize);
  Text = BoxLeft ? Rect(kBoxSize + 4, 0, r.Right, r.Bottom) : Rect(0, 0, r.Right - kBoxSize - 4, r.Bottom);
}

// Selects the control font into the canvas DC with a transparent background, so only glyphs are
// drawn over what Paint already filled.
void TButtonControl::DrawCaption(TRect R, UINT Format) {
  HDC dc = Canvas()->Handle();
  SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  // Disabled text is drawn twice: a highlight copy shifted one pixel right and down, then the real
  // pass in the shadow colour on top.
  if (!Enabled()) {
    TRect shadow = R;
    shadow.Left += 1;
    shadow.Top += 1;
    shadow.Right += 1;
    shadow.Bottom += 1;
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawText(dc, Caption(), &shadow, Format);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
  } else {
    SetTextColor(dc, ColorToRGB(Font()->Color()));
  }
  DrawText(dc, Caption(), &R, Format);
}

// ---- TButton ----------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
}

void TButton::SetDefault(bool Value) {
  if (default_ == Value) return;
  default_ = Value;
  Invalidate();
}

// A focused button always counts as active. A default button counts only when the form's active
// control is not a button, so focusing any other button takes the default frame and Enter away
// from it; with no parent form it counts.
bool TButton::IsActiveDefault() const {
  if (Focused()) return true;
  if (!default_) return false;
  TCustomForm* form = GetParentForm(this);
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  return !dynamic_cast<TButton*>(active);
}

void TButton::Click() {
  // The modal result is set before the base Click, so the handler already sees the form's result;
  // zero leaves the form alone.
  if (modal_result_ != 0) {
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modal_result_);  // runs no handler
  }
  TButtonControl::Click();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TButtonControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  // tracking_ is set only by a left press; MouseMove then flips pressed_ as the pointer leaves or
  // re-enters the client area, and Repaint shows the change at once.
  tracking_ = true;
  pressed_ = true;
  Repaint();
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  TButtonControl::MouseMove(Shift, X, Y);
  if (!tracking_) return;
  const bool inside = ClientRect().Contains(Point(X, Y));
  if (inside != pressed_) {
    pressed_ = inside;
    Repaint();
  }
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Release only ends tracking and the pressed look; this method itself issues no Click.
  if (Button == TMouseButton::mbLeft && tracking_) {
    tracking_ = false;
    pressed_ = false;
    Invalidate();
  }
  TButtonControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyDown(Key, Shift);
  // The !pressed_ test ignores auto-repeated KeyDown messages while space is held.
  if (Key == VK_SPACE && !pressed_) {
    pressed_ = true;
    Invalidate();
  }
}

void TButton::KeyUp(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyUp(Key, Shift);
  // Click fires on space release only if still pressed, so a mouse release that cleared pressed_
  // in between cancels the keyboard click.
  if (Key == VK_SPACE && pressed_) {
    pressed_ = false;
    Invalidate();
    Click();
  }
}

void TButton::CMDialogKey(TMessage& M) {
  const WORD key = static_cast<WORD>(M.WParam);
  // Enter clicks only the active default, Escape only a button with cancel_ set; every other key
  // goes to the base so other controls can claim it.
  if (((key == VK_RETURN && IsActiveDefault()) || (key == VK_ESCAPE && cancel_)) && CanFocus()) {
    Click();
    M.Result = 1;
    return;
  }
  TButtonControl::CMDialogKey(M);
}

void TButton::CMFocusChanged(TMessage& M) {
  Invalidate();  // the default frame follows the focused button
  TButtonControl::CMFocusChanged(M);
}

// Layers, in order: face fill; a one-pixel window-frame border for the active default, which
// shrinks r by one; then a flat shadow frame when pressed or a raised edge otherwise; the caption;
// and a focus rectangle inset 3 pixels.
void TButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  HDC dc = c->Handle();
  const bool framed = IsActiveDefault() && Enabled();
  if (framed) {
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  if (pressed_) {
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
  } else {
    TRect e = r;
    // The edge is drawn on a copy so r stays the bound for the caption and focus rectangle.
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  }
  TRect text = r;
  if (pressed_) {
    text.Left += 1;
    text.Top += 1;
    text.Right += 1;
    text.Bottom += 1;
  }
  DrawCaption(text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    TRect f = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
    c->DrawFocusRect(f);
  }
}

// ---- TCustomCheckBox --------------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

// An unchanged value does nothing and fires no event. The base Click is called directly because
// this class's Click calls Toggle, which would call SetState again.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (state_ == Value) return;
  state_ = Value;
  Invalidate();
  if (!Loading()) TButtonControl::Click();
}

void TCustomCheckBox::Click() { Toggle(); }

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Invalidate();
}

// Cycles unchecked to checked, checked to grayed when allow_grayed_ is set (else unchecked), and
// grayed back to unchecked.
void TCustomCheckBox::Toggle() {
  switch (state_) {
    case TCheckBoxState::cbUnchecked: SetState(TCheckBoxState::cbChecked); break;
    case TCheckBoxState::cbChecked:
      SetState(allow_grayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
      break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbUnchecked); break;
  }
}

void TCustomCheckBox::KeyUp(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE) Toggle();
}

void TCustomCheckBox::Paint() {
  TCanvas* c = Canvas();
  TRect box, text;
  // Right-justified alignment puts the box at the left edge; any other alignment puts it at the
  // right.
  LayoutIndicator(alignment_ == TAlignment::taRightJustify, box, text);
  // A grayed or disabled box is filled with the face colour instead of the window colour.
  c->Brush()->SetColor(Enabled() && state_ != TCheckBoxState::cbGrayed ? clWindow : clBtnFace);
  c->FillRect(box);
  TRect edge = box;
  DrawEdge(c->Handle(), &edge, EDGE_SUNKEN, BF_RECT);
  if (state_ != TCheckBoxState::cbUnchecked) DrawCheckMark(c, box);
  DrawCaption(text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    TRect f = text;
    // Widens the focus rectangle one pixel to the left of the text area.
    f.Left -= 1;
    c->DrawFocusRect(f);
  }
}

// ---- TRadioButton -----------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Invalidate();
}

void TRadioButton::SetChecked(bool Value) {
  if (checked_ == Value) return;
  checked_ = Value;
  // Only the checked button keeps a tab stop, so tabbing into a group lands on its selection.
  SetTabStop(Value);
  Invalidate();
  if (!Value) return;
  // Siblings are every TRadioButton with the same parent; each SetChecked(false) returns after
  // repainting, so unchecking neither recurses further nor fires a click.
  if (TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
      if (other && other != this) other->SetChecked(false);
    }
  }
  if (!Loading()) TButtonControl::Click();
}

// Clicking an already checked button hits the early return in SetChecked, so no click event
// repeats.
void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::KeyUp(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE) SetChecked(true);
}

void TRadioButton::CMDialogChar(TMessage& M) {
  if (IsAccel(static_cast<char32_t>(M.WParam), Caption()) && CanFocus()) {
    SetFocus();
    SetChecked(true);
    M.Result = 1;
  }
}

void TRadioButton::Paint() {
  TCanvas* c = Canvas();
  TRect box, text;
  LayoutIndicator(alignment_ == TAlignment::taRightJustify, box, text);
  c->Pen()->SetColor(clBtnShadow);
  c->Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
  c->Ellipse(box);
  if (checked_) {
    c->Pen()->SetColor(clWindowText);
    c->Brush()->SetColor(clWindowText);
    // The filled dot is inset 4 pixels on each side, leaving a 5-pixel dot inside the 13-pixel
    // ring.
    c->Ellipse(box.Left + 4, box.Top + 4, box.Right - 4, box.Bottom - 4);
  }
  DrawCaption(text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) c->DrawFocusRect(text);
}

// ---- TCustomGroupBox --------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls});
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& R) {
  TCustomControl::AdjustClientRect(R);
  // Reserves the caption line at the top, at least 8 pixels plus 4; a font height of -11 gives 15.
  // The abs lets negative font heights count by their magnitude.
  R.Top += std::max(std::abs(Font()->Height()), 8) + 4;
  R.Left += 2;
  R.Right -= 2;
  R.Bottom -= 2;
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  HDC dc = c->Handle();
  SelectObject(dc, Font()->Handle());
  TSize extent{0, 0};
  // An empty caption is measured as "0" so the etched frame still starts half a text line down.
  GetTextExtentPoint32(dc, Caption().empty() ? std::string("0") : Caption(), &extent);
  TRect frame = Rect(0, extent.cy / 2, r.Right, r.Bottom);
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (Caption().empty()) return;
  // Fills a patch from x=8, 4 pixels wider than the text, to erase the etched line behind the
  // caption, then draws the text 2 pixels in.
  TRect text = Rect(8, 0, 8 + extent.cx + 4, extent.cy);
  c->Brush()->SetColor(Color());
  c->FillRect(text);
  text.Left += 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? Font()->Color() : clGrayText));
  DrawText(dc, Caption(), &text, DT_LEFT | DT_SINGLELINE);
}

void TCustomGroupBox::CMDialogChar(TMessage& M) {
  // The group's accelerator focuses its first control.
  if (IsAccel(static_cast<char32_t>(M.WParam), Caption()) && CanFocus()) {
    SelectNext(nullptr, true, true);
    M.Result = 1;
    return;
  }
  TCustomControl::CMDialogChar(M);
}

// ---- TCustomLabel ------------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csReplicatable});
  SetBounds(0, 0, 65, 17);
  SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  layout_ = Value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  word_wrap_ = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  transparent_ = Value;
  // A transparent label drops csOpaque, and Paint skips its background fill.
  if (Value) SetControlStyle(ControlStyle() - TControlStyle{TControlStyleFlag::csOpaque});
  else SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csOpaque});
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
  show_accel_char_ = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
  ReplaceReference(focus_control_, Value);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Clears the pointer when the focus control reports removal, so CMDialogChar never reaches a
  // removed control.
  if (Operation == TOperation::opRemove && AComponent == focus_control_) focus_control_ = nullptr;
}

void TCustomLabel::SetAutoSize(bool Value) {
  TGraphicControl::SetAutoSize(Value);
  AdjustBounds();
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // AdjustBounds does nothing while loading, so it runs once here after loading ends.
  AdjustBounds();
}

void TCustomLabel::DoDrawText(TRect& R, UINT Flags) {
  // A screen DC is taken on every call: it serves for measuring or when the canvas has no handle,
  // and it is released at the end in both cases.
  HDC dc = GetDC(nullptr);
  const bool measuring = (Flags & DT_CALCRECT) != 0;
  HDC target = measuring || !Canvas()->HandleAllocated() ? dc : Canvas()->Handle();
  SelectObject(target, Font()->Handle());
  // With accelerators hidden, '&' is drawn literally, and measuring uses the same flag so size
  // matches the painted text.
  if (!show_accel_char_) Flags |= DT_NOPREFIX;
  std::string text = Caption();
  GCC12_STRING_COPY_WARNINGS_OFF
  if (measuring && text.empty()) text = " ";  // an empty label keeps one line's height
  GCC12_STRING_COPY_WARNINGS_ON
  if (!measuring) {
    SetBkMode(target, TRANSPARENT);
    if (!Enabled()) {
      TRect shadow = R;
      shadow.Left += 1;
      shadow.Top += 1;
      shadow.Right += 1;
      shadow.Bottom += 1;
      SetTextColor(target, ColorToRGB(clBtnHighlight));
      DrawText(target, text, &shadow, Flags);
      SetTextColor(target, ColorToRGB(clBtnShadow));
    } else {
      SetTextColor(target, ColorToRGB(Font()->Color()));
    }
  }
  DrawText(target, text, &R, Flags);
  ReleaseDC(nullptr, dc);
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  UINT flags = DT_EXPANDTABS;
  if (word_wrap_) flags |= DT_WORDBREAK;
  if (alignment_ == TAlignment::taCenter) flags |= DT_CENTER;
  if (alignment_ == TAlignment::taRightJustify) flags |= DT_RIGHT;
  // Top layout draws directly; otherwise the text is measured first. With client height 40 and
  // text height 14, offset is 26: bottom moves the top down 26, centre moves it 13.
  if (layout_ != TTextLayout::tlTop) {
    TRect calc = r;
    DoDrawText(calc, DrawTextBiDiModeFlags(flags) | DT_CALCRECT);
    const int offset = r.Height() - calc.Height();
    r.Top += layout_ == TTextLayout::tlBottom ? offset : offset / 2;
  }
  DoDrawText(r, DrawTextBiDiModeFlags(flags));
}

void TCustomLabel::AdjustBounds() {
  if (!AutoSize() || Loading()) return;
  TRect r = ClientRect();
  // Without word wrap the width is made effectively unbounded, so the measurement yields one
  // line's natural width; with wrap the current width stays and the height grows.
  if (!word_wrap_) r.Right = r.Left + 100000;
  DoDrawText(r, DrawTextBiDiModeFlags(DT_EXPANDTABS | DT_CALCRECT | (word_wrap_ ? DT_WORDBREAK : 0)));
  // The edge the text is aligned to stays put; right-to-left alignment swaps left and right,
  // as the painting does.
  TAlignment alignment = alignment_;
  if (UseRightToLeftAlignment() && alignment != TAlignment::taCenter) {
    alignment = alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  }
  int x = Left();
  // For a right-aligned label at Left 10 and Width 65 whose text measures 40, x becomes 35,
  // keeping the right edge at 75.
  if (alignment == TAlignment::taRightJustify) x += Width() - r.Width();
  // A wrapping label keeps its width and takes only the measured height.
  SetBounds(x, Top(), word_wrap_ ? Width() : r.Width(), r.Height());
}

void TCustomLabel::CMTextChanged(TMessage& M) {
  TGraphicControl::CMTextChanged(M);
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& M) {
  TGraphicControl::CMFontChanged(M);
  AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& M) {
  // The accelerator works only with a focus control set, the label enabled, accelerators shown and
  // the target able to focus; unmatched characters are not passed to the base.
  if (focus_control_ && Enabled() && show_accel_char_ && IsAccel(static_cast<char32_t>(M.WParam), Caption()) &&
      focus_control_->CanFocus()) {
    focus_control_->SetFocus();
    M.Result = 1;
  }
}
