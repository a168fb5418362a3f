/*
 * Implements a single-line edit control that draws and edits itself from its own window messages.
 * The text lives in text_ as UTF-8, while the caret, the anchor and every position are character
 * indices, turned into byte offsets with Utf8ByteOffset wherever the text is sliced. TGeometry
 * maps those indices to pixels with the control's font and keeps the horizontal scroll. Once a
 * window exists, messages reach HandleNative through DefaultHandler. Edits funnel through
 * UserReplace or ApplyEdit, which save undo state, mirror the text into the window caption, move
 * the caret and report EN_CHANGE.
 */
#include "platform/controls/Edit.h"

#include <algorithm>
#include <cwctype>

#include "platform/x11/Clipbrd.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Caret.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/WindowTree.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Utf8.h"

namespace {

// Upper or lower case of ASCII and Latin letters; other scripts stay as they are.
std::string ApplyCase(const std::string& s, TEditCharCase mode) {
  if (mode == TEditCharCase::ecNormal) return s;
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Only single-byte characters pass through std::toupper or std::tolower; each multi-byte
    // sequence is copied whole, its length taken from Utf8DecodeAt, so the output never splits a
    // character.
    if (c < 0x80) {
      out += static_cast<char>(mode == TEditCharCase::ecUpperCase ? std::toupper(c) : std::tolower(c));
      ++i;
    } else {
      const std::size_t bytes = Utf8DecodeAt(s, i).Bytes;
      out.append(s, i, bytes);
      i += bytes;
    }
  }
  return out;
}

// The high bit of GetKeyState is set while the key is down at the time the current message was
// posted.
bool IsKeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// A DC for measuring with a font, released at scope end.
class TMeasureDC {
 public:
  // A memory DC compatible with the screen; the font is selected only when the DC was created, and
  // the destructor puts the old object back before deleting the DC.
  explicit TMeasureDC(TFont* font) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_) old_ = SelectObject(dc_, font->Handle());
  }
  ~TMeasureDC() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  TMeasureDC(const TMeasureDC&) = delete;
  TMeasureDC& operator=(const TMeasureDC&) = delete;
  // Width is 0 for an empty string or when no DC could be made, so callers never need a special
  // case for either.
  [[nodiscard]] int Width(const std::string& s) const {
    TSize sz{0, 0};
    if (dc_ && !s.empty()) GetTextExtentPoint32(dc_, s, &sz);
    return sz.cx;
  }
  [[nodiscard]] int LineHeight() const {
    TEXTMETRIC tm{};
    if (dc_) GetTextMetrics(dc_, &tm);
    return tm.tmHeight;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

// ---- TCustomEdit::TGeometry ----

std::string TCustomEdit::TGeometry::DisplayText() const {
  // With a password character, the display text is one mark per character, so measuring and
  // painting never see the real text while character indices still line up one for one.
  if (!e_.PasswordChar()) return e_.Text();
  std::string mark = Utf8Encode(e_.PasswordChar()), out;
  for (int i = 0, n = e_.Length(); i < n; ++i) out += mark;
  return out;
}

TRect TCustomEdit::TGeometry::FormatRect() const {
  // Without an EM_SETRECT rectangle, the rectangle is the client area inset by one pixel on the
  // left, right and top; the margins then come off each side. For example, a client 100 wide with
  // margins 2 and 3 gives Left 3 and Right 96. Right is clamped so the width is never negative.
  TRect r = has_format_rect_ ? format_rect_ : e_.ClientRect();
  if (!has_format_rect_) r.Left += 1, r.Right -= 1, r.Top += 1;  // the border itself is the frame's (WS_BORDER)
  r.Left += left_margin_;
  r.Right -= right_margin_;
  if (r.Right < r.Left) r.Right = r.Left;
  return r;
}

// Measures the prefix of the display text up to Index characters; each call makes a fresh DC, so
// results always follow the current font and password character.
int TCustomEdit::TGeometry::OffsetOf(int Index) const {
  std::string t = DisplayText();
  TMeasureDC dc(e_.Font());
  return dc.Width(t.substr(0, Utf8ByteOffset(t, Index)));
}

int TCustomEdit::TGeometry::LineHeight() const { return TMeasureDC(e_.Font()).LineHeight(); }

// Centred and right alignment apply only while the whole text fits. For example, with a width of
// 100 and text 40 wide, centring starts the text at Left + 30. Wider text falls back to scrolled
// left alignment.
int TCustomEdit::TGeometry::TextOrigin() const {
  TRect r = FormatRect();
  if (e_.Alignment() == TAlignment::taLeftJustify) return r.Left - scroll_x_;
  int w = OffsetOf(e_.Length());
  if (w >= r.Width()) return r.Left - scroll_x_;
  return e_.Alignment() == TAlignment::taCenter ? r.Left + (r.Width() - w) / 2 : r.Right - w;
}

// Scans every character boundary for the one nearest ClientX; the strict comparison keeps the
// earlier index on a tie, and clicks left of the text give 0.
int TCustomEdit::TGeometry::IndexAt(int ClientX) const {
  int origin = TextOrigin();
  int best = 0, bestDistance = std::abs(ClientX - origin);
  for (int i = 1, n = e_.Length(); i <= n; ++i) {
    int d = std::abs(ClientX - (origin + OffsetOf(i)));
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

void TCustomEdit::TGeometry::ScrollIntoView(int Caret) {
  TRect r = FormatRect();
  int w = r.Width();
  if (w <= 0) return;
  int x = OffsetOf(Caret);
  int total = OffsetOf(e_.Length());
  int& scroll = scroll_x_;
  // Example: width 100, scroll 0, caret at 130 gives scroll 130 - 100 + 1 + 25 = 56, which the
  // clamp below lowers to 51 when the text is 150 wide.
  if (x - scroll > w - 1) scroll = x - w + 1 + w / 4;  // jump on by a quarter, as edits do
  // Moving left of the view scrolls back a quarter of the width beyond the caret, never below 0.
  if (x < scroll) scroll = std::max(0, x - w / 4);
  scroll = std::clamp(scroll, 0, std::max(0, total - w + 1));
}

void TCustomEdit::TGeometry::SetFormatRect(const TRect* Rect) {
  if (Rect) {
    format_rect_ = *Rect;
    has_format_rect_ = true;
  } else {
    has_format_rect_ = false;
  }
  // The old scroll may not suit the new rectangle, so every change starts again from the text's
  // beginning.
  scroll_x_ = 0;
}

void TCustomEdit::TGeometry::SetMargins(WPARAM Which, LPARAM Margins) {
  // The left margin is the low word and the right margin the high word, each read as a signed
  // short; only the sides named by Which change.
  if (Which & EC_LEFTMARGIN) left_margin_ = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(Margins)));
  if (Which & EC_RIGHTMARGIN) right_margin_ = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(Margins)));
}

LPARAM TCustomEdit::TGeometry::Margins() const {
  return MAKELPARAM(static_cast<WORD>(left_margin_), static_cast<WORD>(right_margin_));
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // Defaults: a 121 by 21 tab stop with the window colour, not taking its colour from the parent.
  SetControlStyle(TControlStyle{TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                                TControlStyleFlag::csDoubleClicks});
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  color_ = clWindow;
  SetParentColor(false);
}

// Stops the blink timer tied to this window before the control goes away.
TCustomEdit::~TCustomEdit() { blink_.Stop(handle_); }

// Properties map onto ES_* window styles. Dropping CS_HREDRAW and CS_VREDRAW keeps a resize from
// repainting the whole client. The cursor over the control is the I-beam.
void TCustomEdit::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.Style |= ES_AUTOHSCROLL;
  if (border_style_ == TBorderStyle::bsSingle) P.Style |= WS_BORDER;
  if (read_only_) P.Style |= ES_READONLY;
  if (password_char_) P.Style |= ES_PASSWORD;
  if (!hide_selection_) P.Style |= ES_NOHIDESEL;
  if (char_case_ == TEditCharCase::ecUpperCase) P.Style |= ES_UPPERCASE;
  if (char_case_ == TEditCharCase::ecLowerCase) P.Style |= ES_LOWERCASE;
  if (alignment_ == TAlignment::taCenter) P.Style |= ES_CENTER;
  if (alignment_ == TAlignment::taRightJustify) P.Style |= ES_RIGHT;
  P.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
  P.WindowClass.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  P.WinClassName = "Edit";
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window starts its text unscrolled.
  geometry_.ResetScroll();
}

// ---- Properties ----

int TCustomEdit::Length() const { return Utf8CharCount(text_); }
// The anchor is the fixed end of the selection and the caret the moving end, so they can be in
// either order. For example, anchor 5 and caret 2 give start 2 and length 3.
int TCustomEdit::SelStart() const { return std::min(anchor_, caret_); }
int TCustomEdit::SelLength() const { return std::abs(caret_ - anchor_); }

std::string TCustomEdit::SelText() const {
  std::size_t a = Utf8ByteOffset(text_, SelStart()), b = Utf8ByteOffset(text_, SelStart() + SelLength());
  return text_.substr(a, b - a);
}

void TCustomEdit::SetSelStart(int Value) { SetSelection(Value, Value); }
// A negative length becomes 0; a length past the end is clamped by SetSelection.
void TCustomEdit::SetSelLength(int Value) { SetSelection(SelStart(), SelStart() + std::max(Value, 0)); }
void TCustomEdit::SelectAll() { SetSelection(0, Length()); }

void TCustomEdit::SetSelText(const std::string& Value) {
  // A single-line edit keeps only the text before the first CR or LF. This path calls ApplyEdit
  // directly, so it skips the read-only, case and maximum-length handling of UserReplace; the
  // caret ends after the inserted text.
  std::string v = MultiLineText() ? Value : Value.substr(0, Value.find_first_of("\r\n"));
  std::size_t a = Utf8ByteOffset(text_, SelStart()), b = Utf8ByteOffset(text_, SelStart() + SelLength());
  std::string t = text_.substr(0, a) + v + text_.substr(b);
  ApplyEdit(std::move(t), SelStart() + Utf8CharCount(v), true, false);
}

void TCustomEdit::ClearSelection() {
  if (SelLength()) SetSelText(std::string());
}

void TCustomEdit::Undo() {
  if (!undo_.CanUndo()) return;
  // The current state is captured before ApplyEdit overwrites text_, and SetSelection then
  // restores the saved anchor as well as the caret.
  TEditState redo{text_, anchor_, caret_};
  TEditState back = undo_.Saved();
  ApplyEdit(back.text, back.caret, false, false);
  SetSelection(back.anchor, back.caret);
  undo_.Keep(std::move(redo));  // undoing again redoes
}

void TCustomEdit::CutToClipboard() {
  // Nothing leaves a password edit. A read-only edit still copies its selection but keeps its
  // text.
  if (!SelLength() || password_char_) return;
  CopyToClipboard();
  if (!read_only_) ClearSelection();
}

void TCustomEdit::CopyToClipboard() {
  if (SelLength() && !password_char_) Clipboard()->SetAsText(SelText());
}

void TCustomEdit::PasteFromClipboard() {
  if (read_only_) return;
  std::string t = Clipboard()->AsText();
  // The clipboard text goes through UserReplace, so case, maximum length and read-only all apply.
  if (!MultiLineText()) t = t.substr(0, t.find_first_of("\r\n"));
  UserReplace(t, false);
}

void TCustomEdit::SetReadOnly(bool Value) {
  read_only_ = Value;
  // A live window gets ES_READONLY toggled in its style without being recreated.
  if (HandleAllocated()) {
    LONG_PTR s = GetWindowLongPtr(handle_, GWL_STYLE);
    SetWindowLongPtr(handle_, GWL_STYLE, Value ? (s | ES_READONLY) : (s & ~static_cast<LONG_PTR>(ES_READONLY)));
    Invalidate();
  }
}

void TCustomEdit::SetPasswordChar(char32_t Value) {
  if (password_char_ == Value) return;
  password_char_ = Value;
  // Mark widths differ from the real text, so the scroll is reset and the caret is placed again.
  geometry_.ResetScroll();
  PlaceCaret();
  if (HandleAllocated()) Invalidate();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  char_case_ = Value;
  // The text is rewritten through SetText only when the new case actually changes it.
  std::string t = ApplyCase(text_, Value);
  if (t != text_) SetText(t);
}

void TCustomEdit::SetHideSelection(bool Value) {
  hide_selection_ = Value;
  if (HandleAllocated()) Invalidate();
}

void TCustomEdit::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  // Alignment is a creation style (ES_CENTER or ES_RIGHT), so a live window is rebuilt to pick it
  // up.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (border_style_ == Value) return;
  border_style_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::Change() {
  // Reached from a reflected EN_CHANGE in WndProc or straight from TellChanged; either way the
  // modified flag is set before OnChange runs.
  modified_ = true;
  if (OnChange) OnChange(this);
}

bool TCustomEdit::WantsKey(WORD Key) {
  // Keys the control keeps for itself: the four arrows, Home and End.
  return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME || Key == VK_END;
}

// ---- Framework messages ----

void TCustomEdit::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CN_COMMAND:
      // An EN_CHANGE reflected back from the parent becomes Change; reflected colour requests go
      // to CNCtlColor.
      if (HIWORD(M.WParam) == EN_CHANGE) {
        Change();
        return;
      }
      break;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
      CNCtlColor(M);
      return;
    default:
      break;
  }
  TWinControl::WndProc(M);
}

void TCustomEdit::CMEnter(TMessage& M) {
  // Entered by the keyboard (not by a press inside): select everything.
  if (auto_select_ && !IsKeyHeld(VK_LBUTTON)) SelectAll();
  TWinControl::CMEnter(M);
}

void TCustomEdit::CMTextChanged(TMessage& M) {
  // The framework's Text write: the window's WM_SETTEXT resets the selection and undo.
  setting_text_ = true;
  TWinControl::CMTextChanged(M);
  setting_text_ = false;
  // Without a window there is no WM_SETTEXT, so the selection is only collapsed and clamped to the
  // new length.
  if (!HandleAllocated()) {
    anchor_ = caret_ = std::min(caret_, Length());
    anchor_ = std::min(anchor_, Length());
  }
}

void TCustomEdit::CMFontChanged(TMessage& M) {
  TWinControl::CMFontChanged(M);
  // The caret is recreated only while focused, since its height comes from the font.
  if (blink_.Focused()) TakeCaret();  // a caret of the new line height
  if (HandleAllocated()) Invalidate();
}

// Paint and erase go through DefaultHandler, which hands them to HandleNative when a window
// exists.
void TCustomEdit::WMPaint(TMessage& M) { DefaultHandler(M); }
void TCustomEdit::WMEraseBkgnd(TMessage& M) { DefaultHandler(M); }

void TCustomEdit::WMLButtonDown(TMessage& M) {
  // Each mouse handler hands the framework's own handling to NativeFirst as a callback.
  NativeFirst(M, [&] { TWinControl::WMLButtonDown(M); });
}

void TCustomEdit::WMLButtonDblClk(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMLButtonDblClk(M); });
}

void TCustomEdit::WMLButtonUp(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMLButtonUp(M); });
}

void TCustomEdit::WMMouseMove(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMMouseMove(M); });
}

void TCustomEdit::DefaultHandler(TMessage& M) {
  // HandleNative answering true means the message is finished; otherwise the framework's default
  // handling runs.
  if (HandleAllocated() && HandleNative(M)) return;
  TWinControl::DefaultHandler(M);
}

// ---- The window's own handling ----

void TCustomEdit::WindowTextSet(TMessage& M) {
  TWinControl::DefaultHandler(M);  // the window keeps its own copy of the caption
  if (caption_sync_) return;       // an edit of the edit's own: nothing to reset
  // A null string sets empty text. Every other WM_SETTEXT collapses the selection to 0, clears
  // undo and reports a change, even when the text is the same.
  if (!setting_text_) text_ = M.LParam ? std::string(reinterpret_cast<const char*>(M.LParam)) : std::string();
  anchor_ = caret_ = 0;
  geometry_.ResetScroll();
  PlaceCaret();
  undo_.Reset();
  Invalidate();
  TellChanged();
  M.Result = TRUE;
}

// The caret is made on focus and destroyed on loss; the repaint matters because PaintText hides
// the selection when unfocused and hide_selection_ is set.
void TCustomEdit::FocusChanged(bool Focused) {
  blink_.SetFocused(Focused, handle_);
  if (Focused) TakeCaret();
  else DestroyCaret();
  Invalidate();
}

void TCustomEdit::TakeCaret() {
  // The caret is a one-pixel-wide bar as tall as the font's line.
  CreateCaret(handle_, nullptr, 1, geometry_.LineHeight());
  PlaceCaret();
}

void TCustomEdit::PlaceCaret() {
  // Positioned only while focused and windowed, at the format rectangle's top.
  if (blink_.Focused() && HandleAllocated()) SetCaretPos(CaretX(), geometry_.FormatRect().Top);
}

void TCustomEdit::FollowCaret() {
  geometry_.ScrollIntoView(caret_);
  // Restarting the blink keeps the caret visible while it is being moved.
  blink_.Restart(handle_);
  PlaceCaret();
  if (HandleAllocated()) Invalidate();
}

bool TCustomEdit::BlinkCaret(WPARAM Id) {
  // Timers not belonging to the blink return false, leaving WM_TIMER to the default handling.
  if (!blink_.Blink(Id)) return false;
  Invalidate();
  return true;
}

LRESULT TCustomEdit::AnswerGetSel(DWORD* Start, DWORD* End) const {
  // The pointers receive exact positions, but each word of the result is capped at 0xFFFF; for
  // example, a selection from 70000 to 70010 returns 0xFFFF in both words.
  auto start = static_cast<DWORD>(SelStart()), end = static_cast<DWORD>(SelStart() + SelLength());
  if (Start) *Start = start;
  if (End) *End = end;
  return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)),
                                         static_cast<WORD>(std::min<DWORD>(end, 0xFFFF))));
}

void TCustomEdit::AnswerSetSel(int Start, int End) {
  // A negative start removes the selection and keeps the caret, while a negative end means the end
  // of the text. Start above End gives a reversed selection with the caret at End.
  if (Start < 0) {
    SetSelection(caret_, caret_);
  } else {
    if (End < 0) End = Length();
    SetSelection(Start, End);
  }
}

void TCustomEdit::AnswerSetRect(const TRect* Rect, bool Redraw) {
  geometry_.SetFormatRect(Rect);
  geometry_.ScrollIntoView(caret_);
  PlaceCaret();
  if (Redraw) Invalidate();
}

void TCustomEdit::AnswerUndo(TMessage& M) {
  // In a read-only edit, Result is left unchanged; otherwise it reports whether an undo was
  // available before it ran.
  if (read_only_) return;
  M.Result = undo_.CanUndo() ? TRUE : FALSE;
  Undo();
}

LRESULT TCustomEdit::AnswerSetReadOnly(bool ReadOnly) {
  SetReadOnly(ReadOnly);
  return TRUE;
}

void TCustomEdit::AnswerReplaceSel(const char* Text, bool CanUndo) {
  // WParam decides whether this replacement can be undone; like SetSelText, it ignores read-only,
  // case and the maximum length.
  if (!Text) return;
  std::string s(Text);
  if (!MultiLineText()) s = s.substr(0, s.find_first_of("\r\n"));
  std::size_t a = Utf8ByteOffset(text_, SelStart()), b = Utf8ByteOffset(text_, SelStart() + SelLength());
  ApplyEdit(text_.substr(0, a) + s + text_.substr(b), SelStart() + Utf8CharCount(s), CanUndo, false);
}

bool TCustomEdit::HandleNative(TMessage& M) {
  switch (M.Msg) {
    // Returning true means the message is fully answered; false lets the framework handle it as
    // well, as for focus, capture and other timers.
    case WM_GETDLGCODE: M.Result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; return true;
    case WM_SETTEXT: WindowTextSet(M); return true;
    case WM_KEYDOWN: M.Result = HandleKey(static_cast<WORD>(M.WParam)); return true;
    case WM_CHAR: M.Result = HandleChar(static_cast<char32_t>(M.WParam)); return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: HandleMouse(M); return true;
    // Losing capture mid-drag ends selecting, so later moves no longer extend the selection.
    case WM_CAPTURECHANGED: selecting_ = false; return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusChanged(M.Msg == WM_SETFOCUS); return false;
    case WM_TIMER: return BlinkCaret(M.WParam);
    case WM_ERASEBKGND: M.Result = 1; return true;  // painted with the text, so nothing flickers
    case WM_PAINT:
      PaintNative(M, [this](HDC DC) { PaintText(DC); });
      M.Result = 0;
      return true;
    case EM_GETSEL: M.Result = AnswerGetSel(reinterpret_cast<DWORD*>(M.WParam), reinterpret_cast<DWORD*>(M.LParam)); return true;
    case EM_SETSEL: AnswerSetSel(static_cast<int>(static_cast<std::intptr_t>(M.WParam)), static_cast<int>(M.LParam)); return true;
    case EM_REPLACESEL: AnswerReplaceSel(reinterpret_cast<const char*>(M.LParam), M.WParam != 0); return true;
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<TRect*>(M.LParam)) *r = geometry_.FormatRect();
      return true;
    case EM_SETRECT:
    // EM_SETRECTNP sets the rectangle without repainting.
    case EM_SETRECTNP: AnswerSetRect(reinterpret_cast<const TRect*>(M.LParam), M.Msg == EM_SETRECT); return true;
    case EM_SETMARGINS:
      geometry_.SetMargins(M.WParam, M.LParam);
      PlaceCaret();
      Invalidate();
      return true;
    case EM_GETMARGINS: M.Result = geometry_.Margins(); return true;
    case EM_CANUNDO: M.Result = undo_.CanUndo() ? TRUE : FALSE; return true;
    case EM_UNDO:
    case WM_UNDO: AnswerUndo(M); return true;
    case EM_EMPTYUNDOBUFFER: undo_.Clear(); return true;
    case EM_SETREADONLY: M.Result = AnswerSetReadOnly(M.WParam != 0); return true;
    case EM_LIMITTEXT: SetMaxLength(static_cast<int>(M.WParam)); return true;
    case EM_SETPASSWORDCHAR: SetPasswordChar(static_cast<char32_t>(M.WParam)); return true;
    case EM_GETPASSWORDCHAR: M.Result = static_cast<LRESULT>(password_char_); return true;
    case EM_GETMODIFY: M.Result = modified_ ? TRUE : FALSE; return true;
    case EM_SETMODIFY: modified_ = M.WParam != 0; return true;
    case WM_CUT: CutToClipboard(); return true;
    case WM_COPY: CopyToClipboard(); return true;
    case WM_PASTE: PasteFromClipboard(); return true;
    case WM_CLEAR:
      if (!read_only_) ClearSelection();
      return true;
    default: return false;
  }
}

LRESULT TCustomEdit::HandleKey(WORD Key) {
  // Shift keeps the anchor so moves extend the selection. Left or Right without Shift collapses a
  // selection to its near or far edge instead of moving; for example, a selection from 2 to 5 with
  // Right leaves the caret at 5.
  const bool shift = IsKeyHeld(VK_SHIFT), ctrl = IsKeyHeld(VK_CONTROL);
  auto move = [&](int to) { SetSelection(shift ? anchor_ : to, to); };
  switch (Key) {
    case VK_LEFT:
      if (!shift && SelLength()) SetSelection(SelStart(), SelStart());
      else move(std::max(caret_ - 1, 0));
      break;
    case VK_RIGHT:
      if (!shift && SelLength()) SetSelection(SelStart() + SelLength(), SelStart() + SelLength());
      else move(std::min(caret_ + 1, Length()));
      break;
    case VK_HOME: move(0); break;
    case VK_END: move(Length()); break;
    case VK_DELETE:
      if (shift) {
        CutToClipboard();
      } else if (!read_only_) {
        // With nothing selected, the next character is selected and then deleted; at the end of
        // the text the selection stays empty and UserReplace does nothing.
        if (!SelLength()) SetSelection(caret_, std::min(caret_ + 1, Length()));
        UserReplace(std::string(), false);
      }
      break;
    case VK_INSERT:
      // Ctrl+Insert copies and Shift+Insert pastes.
      if (ctrl) CopyToClipboard();
      else if (shift) PasteFromClipboard();
      break;
    default:
      // Letter shortcuts count only with Ctrl alone; Ctrl+Shift letters do nothing.
      if (ctrl && !shift) {
        switch (Key) {
          case 'A': SelectAll(); break;
          case 'C': CopyToClipboard(); break;
          case 'X': CutToClipboard(); break;
          case 'V': PasteFromClipboard(); break;
          case 'Z': if (!read_only_) Undo(); break;
          default: break;
        }
      }
      break;
  }
  return 0;
}

LRESULT TCustomEdit::HandleChar(char32_t Ch) {
  if (Ch == 0x08) {  // Backspace
    if (read_only_) return 0;
    if (!SelLength()) {
      if (caret_ == 0) return 0;
      // Selects the character before the caret, anchored at the caret, so the shared replace path
      // deletes it.
      SetSelection(caret_, caret_ - 1);
    }
    UserReplace(std::string(), false);
    return 0;
  }
  if (Ch < 0x20 || Ch == 0x7F) return 0;  // control characters are keys, not text
  // Ctrl with a letter is a command (handled as its key), unless Alt makes it AltGr.
  if (IsKeyHeld(VK_CONTROL) && !IsKeyHeld(VK_MENU)) return 0;
  if (read_only_) return 0;
  // Typed characters ask to coalesce, so a run of typing can be undone as one step.
  UserReplace(Utf8Encode(Ch), true);
  return 0;
}

void TCustomEdit::HandleMouse(TMessage& M) {
  // The x coordinate is read as a signed short, so a drag left of the window gives a negative x
  // and IndexAt returns 0.
  const int x = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(M.LParam)));
  switch (M.Msg) {
    case WM_LBUTTONDOWN: {
      if (GetFocus() != handle_) SetFocus();
      int at = geometry_.IndexAt(x);
      // Shift with a click extends from the existing anchor; capture lets a drag keep selecting
      // outside the window.
      SetSelection(IsKeyHeld(VK_SHIFT) ? anchor_ : at, at);
      selecting_ = true;
      SetCapture(handle_);
      break;
    }
    case WM_LBUTTONDBLCLK: {
      // A word: the run of non-space characters around the point.
      std::u32string chars;
      for (int i = 0, n = Length(); i < n; ++i) {
        std::size_t a = Utf8ByteOffset(text_, i), b = Utf8ByteOffset(text_, i + 1);
        // Only a single-byte space separates words; every other character, including other
        // whitespace, counts as part of a word. For example, double-clicking at index 4 of "ab cd"
        // selects 3 to 5, which is "cd".
        chars += text_[a] == ' ' && b == a + 1 ? U' ' : U'x';
      }
      int at = std::min(geometry_.IndexAt(x), Length());
      int s = at, e = at;
      while (s > 0 && chars[static_cast<std::size_t>(s - 1)] != U' ') --s;
      while (e < Length() && chars[static_cast<std::size_t>(e)] != U' ') ++e;
      SetSelection(s, e);
      break;
    }
    case WM_MOUSEMOVE:
      if (selecting_) SetSelection(anchor_, geometry_.IndexAt(x));
      break;
    case WM_LBUTTONUP:
      if (selecting_) {
        selecting_ = false;
        if (GetCapture() == handle_) ReleaseCapture();
      }
      break;
    default:
      break;
  }
  M.Result = 0;
}

void TCustomEdit::PaintText(HDC DC) {
  TRect client = ClientRect();
  // Disabled and read-only edits ask the parent with WM_CTLCOLORSTATIC, other edits with
  // WM_CTLCOLOREDIT, and a system brush stands in when the answer is null.
  const bool grey = !Enabled() || read_only_;
  HWND parent = GetParent(handle_);
  // The parent (or the edit itself, through reflection) chooses colours and background brush.
  HBRUSH brush = nullptr;
  SetBkMode(DC, OPAQUE);
  if (parent) {
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                 reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(handle_)));
  }
  if (!brush) brush = GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW);
  // A hollow brush means the control below shows through (transparent painting).
  if (brush != reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))) FillRect(DC, &client, brush);

  HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
  const TGeometry& geometry = geometry_;
  TRect r = geometry.FormatRect();
  int saved = SaveDC(DC);
  // SaveDC is taken first so that RestoreDC removes this clip again.
  IntersectClipRect(DC, r.Left, r.Top, r.Right, r.Bottom);
  const std::string shown = geometry.DisplayText();
  const int origin = geometry.TextOrigin();
  // Only a disabled edit switches to grey text; a read-only edit keeps the colour the colour
  // message chose.
  if (!Enabled()) SetTextColor(DC, GetSysColor(COLOR_GRAYTEXT));
  int bkMode = SetBkMode(DC, TRANSPARENT);
  TextOut(DC, origin, r.Top, shown);
  // The whole text is drawn first, then the selected part is painted over it in highlight colours;
  // the selection shows while focused, or always when hide_selection_ is off.
  const bool showSelection = SelLength() && (blink_.Focused() || !hide_selection_);
  if (showSelection) {
    int a = origin + geometry.OffsetOf(SelStart()), b = origin + geometry.OffsetOf(SelStart() + SelLength());
    TEXTMETRIC tm{};
    GetTextMetrics(DC, &tm);
    TRect sel{a, r.Top, b, r.Top + tm.tmHeight};
    FillRect(DC, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF oldColour = SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The byte offsets come from the shown text, so a password edit slices its marks, not the real
    // text.
    std::size_t sa = Utf8ByteOffset(shown, SelStart()), sb = Utf8ByteOffset(shown, SelStart() + SelLength());
    TextOut(DC, a, r.Top, shown.substr(sa, sb - sa));
    SetTextColor(DC, oldColour);
  }
  // The caret bar is painted here as well, only while CaretShown is true and nothing is selected.
  if (CaretShown() && !SelLength()) {
    TEXTMETRIC tm{};
    GetTextMetrics(DC, &tm);
    int x = origin + geometry.OffsetOf(caret_);
    TRect caret{x, r.Top, x + 1, r.Top + tm.tmHeight};
    FillRect(DC, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  // The background mode, the DC state and the font are restored in the reverse order they were
  // changed.
  SetBkMode(DC, bkMode);
  RestoreDC(DC, saved);
  SelectObject(DC, oldFont);
}

void TCustomEdit::UserReplace(const std::string& Insert, bool CoalesceTyping) {
  if (read_only_) return;
  std::string ins = ApplyCase(Insert, char_case_);
  // Room counts the characters left once the selection is removed. For example, with a maximum of
  // 5, text of 4 and 1 selected, room is 2, so pasting "xyz" inserts "xy". An empty insert, which
  // is a deletion, is never refused.
  if (max_length_ > 0) {
    int room = max_length_ - (Length() - SelLength());
    if (room <= 0 && !ins.empty()) return;  // full: the character is refused
    if (Utf8CharCount(ins) > room) ins = ins.substr(0, Utf8ByteOffset(ins, room));
  }
  std::size_t a = Utf8ByteOffset(text_, SelStart()), b = Utf8ByteOffset(text_, SelStart() + SelLength());
  // An empty insert over an empty selection changes nothing and saves no undo state.
  if (ins.empty() && a == b) return;
  ApplyEdit(text_.substr(0, a) + ins + text_.substr(b), SelStart() + Utf8CharCount(ins), true, CoalesceTyping);
}

void TCustomEdit::ApplyEdit(std::string NewText, int Caret, bool SaveUndo, bool Coalesce) {
  // Undo state is taken before text_ changes. caption_sync_ makes the WM_SETTEXT from
  // SetWindowText return early, so the selection and undo survive.
  undo_.BeforeEdit(TEditState{text_, anchor_, caret_}, SaveUndo, Coalesce);
  const bool changed = NewText != text_;
  text_ = std::move(NewText);
  if (HandleAllocated()) {
    caption_sync_ = true;
    SetWindowText(handle_, text_);  // the window's caption follows, without the reset of WM_SETTEXT
    caption_sync_ = false;
  }
  // Every edit ends with the selection collapsed at the clamped caret.
  anchor_ = caret_ = std::clamp(Caret, 0, Length());
  FollowCaret();
  if (changed) TellChanged();
}

void TCustomEdit::SetSelection(int Anchor, int Caret) {
  int n = Length();
  // Both ends are clamped to the text, and typing coalescing ends so the next typed character
  // starts a new undo step.
  anchor_ = std::clamp(Anchor, 0, n);
  caret_ = std::clamp(Caret, 0, n);
  undo_.EndTyping();
  FollowCaret();
}

void TCustomEdit::TellChanged() {
  HWND parent = HandleAllocated() ? GetParent(handle_) : nullptr;
  // A framework parent is sent WM_COMMAND with the control ID in the low word and EN_CHANGE in the
  // high word; it comes back as CN_COMMAND, and WndProc turns it into Change.
  if (parent && FindControl(parent)) {
    auto id = static_cast<WORD>(GetWindowLongPtr(handle_, GWL_ID));
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(id) | (static_cast<WPARAM>(EN_CHANGE) << 16),
                reinterpret_cast<LPARAM>(handle_));
  } else {
    Change();  // no framework parent to reflect the notification
  }
}

int TCustomEdit::CaretX() { return geometry_.TextOrigin() + geometry_.OffsetOf(caret_); }

// ---- In-place label editor ----

TEdit* CreateInPlaceEdit(TWinControl* Parent, std::function<void(bool Accept)> EndEdit) {
  auto* edit = new TEdit(Parent);
  edit->SetParent(Parent);
  // Enter accepts and Escape cancels; zeroing Key stops later handlers from acting on it, and
  // leaving the editor also accepts.
  edit->OnKeyDown = [EndEdit](TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
      bool accept = Key == VK_RETURN;
      Key = 0;
      EndEdit(accept);
    }
  };
  edit->OnExit = [EndEdit](TObject*) { EndEdit(true); };
  return edit;
}

void TCustomMaskEdit::GetSel(int& Start, int& Stop) const {
  // Stop is the exclusive end of the selection, in characters.
  Start = SelStart();
  Stop = SelStart() + SelLength();
}
