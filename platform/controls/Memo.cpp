/*
 * Keeps a multi-line edit's text as a list of lines, and types into, scrolls and paints them
 * itself. Every change to the lines goes through TMemoLines, which records whether it only added
 * lines at the end or dropped lines from the start. LinesChanged takes that record and either
 * patches the control's text in place or builds it again. Text set on the control goes back into
 * the lines through CMTextChanged, and syncing_text_ stops the round trip. Window messages reach
 * HandleNative through DefaultHandler, and SetTopLine, SetCaretPos and UpdateScrollBar keep the
 * top line, the caret and the scroll bar in step.
 */
#include "platform/controls/Memo.h"

#include <algorithm>
#include <utility>

#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"
#include "platform/core/SysUtils.h"

namespace {

// The memo's lines: tells lines added at the end and lines taken from the start apart from every
// other change, so that the memo's text grows by the new lines and loses the taken ones at its
// start instead of being made again from all of them.
class TMemoLines final : public TStringList {
 public:
  // What changed since the last TakeChange.
  struct TChange {
    bool Rewritten = true;  // more than lines added at the end or taken from the start
    int DroppedLines = 0;  // lines taken from the start
    std::size_t DroppedBytes = 0;  // their text, each with its line break
  };

  int AddObject(const std::string& S, TObject* AObject) override {
    // An append counts as keeping only in an unsorted list, because a sorted list can place the
    // new line anywhere.
    const TKeeping keeping(*this, !Sorted());
    return TStringList::AddObject(S, AObject);
  }
  void Insert(int Index, const std::string& S) override {
    // Only an insert at Count() is an append; any other index shifts later lines and counts as a
    // rewrite.
    const TKeeping keeping(*this, Index == Count() && !Sorted());
    TStringList::Insert(Index, S);
  }
  // Deletes the first ACount lines (at most all of them) as one change.
  void DropFirst(int ACount) {
    ACount = std::min(ACount, Count());
    if (ACount <= 0) return;
    std::size_t bytes = 0;
    // The 2 is the CR LF that LinesChanged puts after each line. For example, dropping "ab" and
    // "c" counts 4 + 3 = 7 bytes.
    for (int i = 0; i < ACount; ++i) bytes += LineAt(i).size() + 2;
    // Counted first: outside an update the memo takes the change while the lines go.
    pending_dropped_lines_ += ACount;
    pending_dropped_bytes_ += bytes;
    // Keeping is on, so the deletion is reported through the drop counters and not as a rewrite.
    const TKeeping keeping(*this, true);
    DeleteRange(0, ACount);
  }
  // The changes since the last call; starts counting anew.
  TChange TakeChange() {
    // std::exchange hands over each counter and resets it in one step, so each change is reported
    // once.
    TChange change{std::exchange(rewritten_, false), std::exchange(pending_dropped_lines_, 0),
                   std::exchange(pending_dropped_bytes_, 0)};
    return change;
  }

 protected:
  void Changing() override {
    // Any change made outside a TKeeping marks the text for rebuilding, and the mark lasts until
    // TakeChange even if later changes are appends.
    if (!keeping_) rewritten_ = true;
    TStringList::Changing();
  }
  // An update's begin and end change no line: what changes inside counts.
  void SetUpdateState(bool Updating) override {
    const TKeeping keeping(*this, true);
    TStringList::SetUpdateState(Updating);
  }

 private:
  // While one lives the change under way keeps the text's other lines as they are.
  struct TKeeping {
    TMemoLines& Lines;
    TKeeping(TMemoLines& L, bool AKeeps) : Lines(L) { Lines.keeping_ = AKeeps; }
    // Clears the flag instead of restoring its earlier value.
    ~TKeeping() { Lines.keeping_ = false; }
  };
  bool keeping_ = false;
  bool rewritten_ = true;
  int pending_dropped_lines_ = 0;
  std::size_t pending_dropped_bytes_ = 0;
};

}  // namespace

TCustomMemo::TCustomMemo(TComponent* AOwner) : TWinControl(AOwner), lines_(std::make_unique<TMemoLines>()) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                                TControlStyleFlag::csDoubleClicks});
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  color_ = clWindow;
  SetParentColor(false);
  // Each change to the lines lands in LinesChanged.
  lines_->OnChange = [this](TObject* s) { LinesChanged(s); };
}

// Unhooked so that nothing the list does while it is freed calls back into the memo.
TCustomMemo::~TCustomMemo() { lines_->OnChange = nullptr; }

TStrings* TCustomMemo::Lines() const { return lines_.get(); }

void TCustomMemo::DropFirstLines(int ACount) { static_cast<TMemoLines&>(*lines_).DropFirst(ACount); }
void TCustomMemo::SetLines(TStrings* Value) { lines_->Assign(Value); }

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (scroll_bars_ == Value) return;
  scroll_bars_ = Value;
  // The scroll bar is a window style fixed at creation, so a live window has to be made again.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.Style |= ES_MULTILINE | WS_BORDER;
  if (scroll_bars_ == TScrollStyle::ssVertical || scroll_bars_ == TScrollStyle::ssBoth) P.Style |= WS_VSCROLL;
  if (read_only_) P.Style |= ES_READONLY;
  P.WindowClass.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  P.WinClassName = "Memo";
}

void TCustomMemo::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBar();
}

int TCustomMemo::LineHeight() const {
  const HFONT font = Font()->Handle();
  if (font == measured_font_) return line_height_;
  HDC dc = CreateCompatibleDC(nullptr);
  // Without a DC it falls back to 16 and caches nothing, so the next call measures again.
  if (!dc) return 16;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  measured_font_ = font;
  // At least 1, because LinesShown and ClickAt divide by it.
  line_height_ = std::max(1, static_cast<int>(tm.tmHeight));
  return line_height_;
}

// The 2 pixels are the top and bottom margins. For example, a client height of 102 with 16-pixel
// lines gives 100 / 16 = 6 lines.
int TCustomMemo::LinesShown() const { return std::max(1, (ClientHeight() - 2) / LineHeight()); }

void TCustomMemo::SetTopLine(int Value) {
  // The top stops where the last page is full: 10 lines with 6 shown allow a top line of at most
  // 4. With fewer lines than fit, the top is 0.
  int maxTop = std::max(0, lines_->Count() - LinesShown());
  int v = std::clamp(Value, 0, maxTop);
  if (v == top_line_) return;
  top_line_ = v;
  UpdateScrollBar();
  if (HandleAllocated()) InvalidateRect(handle_, nullptr, TRUE);
}

void TCustomMemo::SetCaretPos(TPoint Value) {
  int n = lines_->Count();
  // The line is clamped to 0..n-1 (0 when empty) and the column to the line's UTF-8 character
  // count, so callers can pass 1 << 30 to mean the end of the line.
  caret_line_ = std::clamp(Value.Y, 0, std::max(0, n - 1));
  int len = n ? Utf8CharCount(lines_->Strings(caret_line_)) : 0;
  caret_col_ = std::clamp(Value.X, 0, len);
  ScrollCaretIntoView();
  if (HandleAllocated()) Invalidate();
}

void TCustomMemo::ScrollCaretIntoView() {
  if (caret_line_ < top_line_) SetTopLine(caret_line_);
  else if (caret_line_ >= top_line_ + LinesShown()) SetTopLine(caret_line_ - LinesShown() + 1);
}

void TCustomMemo::UpdateScrollBar() {
  // Works only with a window, and only when either the window has WS_VSCROLL or the style asks for
  // a vertical bar.
  if (!HandleAllocated() || (!(GetWindowLongPtr(handle_, GWL_STYLE) & WS_VSCROLL) &&
                              scroll_bars_ != TScrollStyle::ssVertical && scroll_bars_ != TScrollStyle::ssBoth)) {
    return;
  }
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;  // the bar asked for stays
  si.nMin = 0;
  si.nMax = std::max(0, lines_->Count() - 1);
  si.nPage = static_cast<UINT>(LinesShown());
  si.nPos = top_line_;
  SetScrollInfo(handle_, SB_VERT, &si, TRUE);
}

void TCustomMemo::LinesChanged(TObject*) {
  const TMemoLines::TChange change = static_cast<TMemoLines&>(*lines_).TakeChange();
  const int count = lines_->Count();
  if (!own_edit_) {
    // Lines changed by code (Add, Text ...): the caret goes to the end, which is shown.
    caret_line_ = std::max(0, count - 1);
    caret_col_ = count ? Utf8CharCount(lines_->Strings(caret_line_)) : 0;
  }
  const int shown = LinesShown();
  // Pulls the top line back into range after lines were dropped.
  top_line_ = std::min(top_line_, std::max(0, count - shown));
  // If syncing_text_ is set, the lines came from CMTextChanged: text_ is already right but not
  // built from the lines, so text_lines_ = -1 forces the next change to rebuild.
  if (!syncing_text_) {
    syncing_text_ = true;
    const int kept = text_lines_ - change.DroppedLines;
    // With text_lines_ at -1, or counts that disagree, kept falls out of range and the whole text
    // is built again.
    if (!change.Rewritten && kept >= 0 && kept <= count && change.DroppedBytes <= text_.size()) {
      // Only lines taken from the start and new lines at the end: the text loses the first and
      // grows by the second. The window answers for its text from the control's (WM_GETTEXT), so
      // nothing else is copied.
      text_.erase(0, change.DroppedBytes);
      for (int i = kept; i < count; ++i) text_ += lines_->Strings(i) + "\r\n";
    } else {
      // syncing_text_ is set here, so if CMTextChanged runs it does not put the text back into the
      // lines.
      TControl::SetText(lines_->Text());
    }
    syncing_text_ = false;
    text_lines_ = count;
  } else {
    text_lines_ = -1;  // the text was set as it is: not made of the lines
  }
  UpdateScrollBar();
  ScrollCaretIntoView();
  if (HandleAllocated()) InvalidateRect(handle_, nullptr, TRUE);
  Change();
}

void TCustomMemo::CMTextChanged(TMessage& M) {
  TWinControl::CMTextChanged(M);
  if (syncing_text_) return;
  syncing_text_ = true;
  // Setting the lines notifies LinesChanged, which sees syncing_text_ and leaves text_ as it is.
  lines_->SetText(text_);
  syncing_text_ = false;
}

void TCustomMemo::Change() {
  if (OnChange) OnChange(this);
}

bool TCustomMemo::WantsKey(WORD Key) {
  return Key == VK_RETURN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME ||
         Key == VK_END || Key == VK_PRIOR || Key == VK_NEXT;
}

void TCustomMemo::WMPaint(TMessage& M) { DefaultHandler(M); }
void TCustomMemo::WMEraseBkgnd(TMessage& M) { DefaultHandler(M); }

void TCustomMemo::WMSize(TMessage& M) {
  TWinControl::WMSize(M);
  UpdateScrollBar();
}

void TCustomMemo::WMLButtonDown(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMLButtonDown(M); });
}

void TCustomMemo::DefaultHandler(TMessage& M) {
  if (HandleAllocated() && HandleNative(M)) return;
  TWinControl::DefaultHandler(M);
}

void TCustomMemo::InsertText(const std::string& S) {
  if (read_only_) return;
  own_edit_ = true;
  if (lines_->Count() == 0) lines_->Add(std::string());
  std::string line = lines_->Strings(caret_line_);
  // The caret column counts characters; this is its byte position in the UTF-8 line.
  std::size_t at = Utf8ByteOffset(line, caret_col_);
  if (S == "\n") {
    lines_->BeginUpdate();
    lines_->SetStrings(caret_line_, line.substr(0, at));
    lines_->Insert(caret_line_ + 1, line.substr(at));
    // The caret moves before EndUpdate, because the notification that EndUpdate sends scrolls to
    // the caret; own_edit_ keeps LinesChanged from moving the caret to the end.
    caret_line_ += 1;
    caret_col_ = 0;
    lines_->EndUpdate();
  } else {
    // Advanced before SetStrings for the same reason: the change notification scrolls to the
    // caret.
    caret_col_ += Utf8CharCount(S);
    lines_->SetStrings(caret_line_, line.substr(0, at) + S + line.substr(at));
  }
  own_edit_ = false;
  ScrollCaretIntoView();
}

// ---- The window's own handling -------------------------------------------------------------------

void TCustomMemo::TypeChar(char32_t Ch) {
  if (read_only_) return;
  if (Ch == '\r' || Ch == '\n') {
    InsertText("\n");
  } else if (Ch == 0x08) {
    Backspace();
    ScrollCaretIntoView();
  } else if (Ch >= 0x20 && Ch != 0x7F && !((GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000))) {
    InsertText(Utf8Encode(Ch));
  }
}

void TCustomMemo::Backspace() {
  auto& lines = *lines_;
  if (caret_col_ > 0) {
    own_edit_ = true;
    std::string line = lines.Strings(caret_line_);
    // a and b bound, in bytes, the character before the caret.
    std::size_t a = Utf8ByteOffset(line, caret_col_ - 1), b = Utf8ByteOffset(line, caret_col_);
    caret_col_ -= 1;
    lines.SetStrings(caret_line_, line.substr(0, a) + line.substr(b));
    own_edit_ = false;
  } else if (caret_line_ > 0) {
    own_edit_ = true;
    std::string prev = lines.Strings(caret_line_ - 1), line = lines.Strings(caret_line_);
    lines.BeginUpdate();
    // The joined line keeps its first part, so the caret lands at the old end of the line above.
    lines.SetStrings(caret_line_ - 1, prev + line);
    lines.Delete(caret_line_);
    caret_line_ -= 1;
    caret_col_ = Utf8CharCount(prev);
    lines.EndUpdate();
    own_edit_ = false;
  }
}

void TCustomMemo::MoveCaretByKey(WORD Key) {
  const int n = lines_->Count();
  const int col = caret_col_, line = caret_line_;
  switch (Key) {
    case VK_UP: SetCaretPos({col, line - 1}); break;
    case VK_DOWN: SetCaretPos({col, line + 1}); break;
    case VK_LEFT:
      if (col > 0) SetCaretPos({col - 1, line});
      else if (line > 0) SetCaretPos({1 << 30, line - 1});
      break;
    case VK_RIGHT:
      // n is checked first so that Strings is not read on an empty list.
      if (n && col < Utf8CharCount(lines_->Strings(line))) SetCaretPos({col + 1, line});
      else if (line + 1 < n) SetCaretPos({0, line + 1});
      break;
    case VK_HOME: SetCaretPos({0, line}); break;
    case VK_END: SetCaretPos({1 << 30, line}); break;
    case VK_PRIOR: SetCaretPos({col, line - LinesShown()}); break;
    case VK_NEXT: SetCaretPos({col, line + LinesShown()}); break;
    default: break;
  }
}

void TCustomMemo::ScrollRequest(int Code, WORD ThumbPos) {
  int top = top_line_;
  switch (Code) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= LinesShown(); break;
    case SB_PAGEDOWN: top += LinesShown(); break;
    case SB_TOP: top = 0; break;
    // The line count is past the maximum; SetTopLine clamps it to the last full page.
    case SB_BOTTOM: top = lines_->Count(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = ScrollThumbPos(handle_, SB_VERT, ThumbPos); break;
    // Other codes leave the position as it is.
    default: return;
  }
  SetTopLine(top);
}

void TCustomMemo::ClickAt(int Y) {
  if (GetFocus() != handle_) SetFocus();
  // The 1 is the top margin. For example, Y = 33 with 16-pixel lines gives row 2, so the line is
  // top_line_ + 2.
  SetCaretPos({1 << 30, top_line_ + std::max(0, Y - 1) / LineHeight()});
}

bool TCustomMemo::HandleNative(TMessage& M) {
  switch (M.Msg) {
    // The window's text is the control's: the lines, each ended by CR LF.
    case WM_GETTEXTLENGTH: M.Result = static_cast<LRESULT>(text_.size()); return true;
    case WM_GETTEXT: M.Result = CopyTextToBuffer(text_, M.WParam, M.LParam); return true;
    case WM_SETTEXT:
      SetText(M.LParam ? reinterpret_cast<const char*>(M.LParam) : "");
      M.Result = TRUE;
      return true;
    case WM_GETDLGCODE: M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS; return true;
    case WM_CHAR: TypeChar(static_cast<char32_t>(M.WParam)); return true;
    case WM_KEYDOWN: MoveCaretByKey(static_cast<WORD>(M.WParam)); return true;
    case WM_VSCROLL: ScrollRequest(LOWORD(M.WParam), HIWORD(M.WParam)); return true;
    // Any upward turn scrolls 3 lines up and any other turn 3 lines down, whatever the wheel
    // delta.
    case WM_MOUSEWHEEL: SetTopLine(top_line_ + (static_cast<short>(HIWORD(M.WParam)) > 0 ? -3 : 3)); return true;
    // The high word of lParam is the y coordinate, read as signed; x is not used.
    case WM_LBUTTONDOWN: ClickAt(static_cast<short>(HIWORD(static_cast<std::uintptr_t>(M.LParam)))); return true;
    case WM_SETFOCUS:
    // Repaints because the caret is drawn only while the memo has the focus; returning false lets
    // the message go on to default handling.
    case WM_KILLFOCUS: Invalidate(); return false;
    case WM_ERASEBKGND: {
      TRect r = ClientRect();
      FillRect(reinterpret_cast<HDC>(M.WParam), &r, Brush()->Handle());
      M.Result = 1;
      return true;
    }
    case WM_PAINT: PaintNative(M, [this](HDC DC) { Paint(DC); }); return true;
    default: return false;
  }
}

void TCustomMemo::Paint(HDC DC) {
  HGDIOBJ old = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(Font()->Color()));
  const int h = LineHeight();
  const int n = lines_->Count();
  // Lines are drawn from top_line_, starting 1 pixel down and 2 pixels in, until the client
  // bottom.
  for (int i = top_line_, y = 1; i < n && y < ClientHeight(); ++i, y += h) TextOut(DC, 2, y, lines_->Strings(i));
  if (GetFocus() == handle_ && caret_line_ >= top_line_ && caret_line_ < top_line_ + LinesShown()) {
    std::string line = n ? lines_->Strings(caret_line_) : std::string();
    TSize sz{0, 0};
    std::string before = line.substr(0, Utf8ByteOffset(line, caret_col_));
    // The width of the text before the caret gives the caret's x; for an empty prefix sz stays 0.
    if (!before.empty()) GetTextExtentPoint32(DC, before, &sz);
    int y = 1 + (caret_line_ - top_line_) * h;
    // The caret is a bar one pixel wide and one line high.
    TRect caret{2 + sz.cx, y, 3 + sz.cx, y + h};
    FillRect(DC, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  SelectObject(DC, old);
}
