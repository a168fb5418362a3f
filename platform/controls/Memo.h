#pragma once
// The memo: the multi-line edit. As with the edit (Edit.h), the window's own behaviour (typing,
// keys, the mouse, scrolling and painting) sits in DefaultHandler, after the framework chain.

#include <memory>
#include <string>

#include "platform/controls/Edit.h"
#include "platform/controls/WinControl.h"
#include "platform/core/Strings.h"

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The multi-line edit: the text as Lines, typed into at a caret (line and character), with
// Return splitting lines, and scrolled by lines on the window's vertical bar (range 0..line
// count-1, page = whole lines shown). Adding a line through Lines shows the end of the text, so
// a log kept in a memo follows its newest line. GUI thread.
class TCustomMemo : public TWinControl {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  [[nodiscard]] TStrings* Lines() const;
  void SetLines(TStrings* Value);
  [[nodiscard]] bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool Value) { read_only_ = Value; }
  [[nodiscard]] TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle Value);
  // The first line shown.
  [[nodiscard]] int TopLine() const { return top_line_; }
  void SetTopLine(int Value);
  // The caret: line and character in it.
  [[nodiscard]] TPoint CaretPos() const { return {caret_col_, caret_line_}; }
  void SetCaretPos(TPoint Value);
  [[nodiscard]] int LinesShown() const;
  // Deletes the first ACount lines (all of them when there are fewer) as one change; the text
  // loses as much at its start instead of being made again from the lines that stay.
  void DropFirstLines(int ACount);

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DefaultHandler(TMessage& Message) override;
  void WMPaint(TMessage& Message) override;
  void WMEraseBkgnd(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void WMLButtonDown(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  bool WantsChars() override { return true; }
  bool WantsKey(WORD Key) override;
  virtual void Change();

 private:
  // The window's own handling; false when the message is not the memo's.
  bool HandleNative(TMessage& M);
  // Return breaks the line, backspace joins or deletes, a printable character without Ctrl
  // (AltGr is Ctrl+Alt) is typed.
  void TypeChar(char32_t Ch);
  // Deletes the character before the caret, or joins the line to the one above at its start.
  void Backspace();
  void MoveCaretByKey(WORD Key);
  void ScrollRequest(int Code, WORD ThumbPos);
  // A click takes the focus and puts the caret at the end of the line under it.
  void ClickAt(int Y);
  void LinesChanged(TObject* Sender);
  void InsertText(const std::string& S);
  void Paint(HDC DC);
  void UpdateScrollBar();
  void ScrollCaretIntoView();
  // The height of a line in the memo's font, measured once per font: a log memo asks for it at
  // every line it takes.
  [[nodiscard]] int LineHeight() const;

  std::unique_ptr<TStringList> lines_;
  bool read_only_ = false;
  TScrollStyle scroll_bars_ = TScrollStyle::ssNone;
  int top_line_ = 0;
  int caret_line_ = 0;
  int caret_col_ = 0;
  bool own_edit_ = false;  // the lines change because the user typed (the caret is placed already)
  bool syncing_text_ = false;
  int text_lines_ = -1;  // the lines the control's text was made of; -1: the text is not made of them
  mutable HFONT measured_font_ = nullptr;  // the font LineHeight last measured, and its answer
  mutable int line_height_ = 16;
};

class TMemo : public TCustomMemo {
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};
