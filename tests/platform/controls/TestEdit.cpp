// The edit: typing, keys, selection, undo and the clipboard as a user drives them (through the
// display's input), the EM_* messages, caret placement over Chinese text, the blinking caret on
// the clock, and transparent painting.

#include "platform/controls/Edit.h"
#include "platform/controls/Memo.h"

#include <functional>

#include "platform/x11/Clipbrd.h"
#include "platform/core/Clock.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Caret.h"
#include "platform/windowing/ScrollBars.h"
#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"

namespace {

// Every test starts with a focused 200×24 edit at (10,10) on a red 300×120 form at (100,100). Each
// OnChange appends the edit's text, so a test can compare the whole sequence of intermediate
// texts.
class EditTest : public FormWorld {
 protected:
  void SetUp() override {
    FormWorld::SetUp();
    // The red background is what the hollow-brush test expects to read through a transparent edit.
    form = MakeForm(Bounds(100, 100, 300, 120), clRed);
    form->Show();
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 200, 24);
    edit->OnChange = [this](TObject* s) {
      EXPECT_EQ(s, edit);
      changes.push_back(edit->Text());
    };
    Pump();
    edit->SetFocus();
    Pump();
    // Starts each test with an empty clipboard; the early steps of the ordered test expect "".
    Clipboard()->Clear();
  }
  // Modifiers go down before the key and come up after it, in reverse order, so they are held
  // while the key is handled.
  void Key(WORD vk, bool shift = false, bool ctrl = false) {
    if (shift) display->KeyDown(VK_SHIFT);
    if (ctrl) display->KeyDown(VK_CONTROL);
    display->KeyDown(vk);
    Pump();  // modifiers are read while the key is handled
    display->KeyUp(vk);
    if (ctrl) display->KeyUp(VK_CONTROL);
    if (shift) display->KeyUp(VK_SHIFT);
    Pump();
  }
  void Type(const std::string& s) {
    // Text arrives as text input rather than key codes, one OnChange per character: "中文ab" fires
    // four changes.
    display->Text(s);
    Pump();
  }
  // The rectangle of Area the edit's blinking caret covers on the screen: the pixels that change
  // between its two phases (the caret must be in its on phase); empty when none do.
  TRect DrawnCaret(const TRect& Area, TScopedTestClock& Clock) {
    const TScreenShot on = ScreenShot();
    Clock.Advance(530);  // the blink's off phase
    // Only Area is compared, so screen changes outside the edit do not count as the caret.
    return DifferingRect(on, ScreenShot(), Area);
  }
  TForm* form = nullptr;
  TEdit* edit = nullptr;
  std::vector<std::string> changes;
};

// The steps share one edit and run in order, each starting from the state the previous one left.
// After each step, text, selection, OnChange texts and clipboard are checked.
TEST_F(EditTest, TypingSelectionUndoAndClipboardInOrder) {
  struct Step {
    const char* what;
    std::function<void()> run;
    std::string text;
    int selStart, selLength;
    std::vector<std::string> changes;  // OnChange texts this step fires, in order
    std::string clipboard;
  };
  TWatchdog dog("edit steps", 15000);
  // Positions count characters, not UTF-8 bytes: after "中文ab" SelStart is 4. Two shift+left then
  // select "ab" (start 2, length 2), so typing X gives "中文X". The paste row inserts only "1" of
  // "1\r\n2", and with MaxLength 3 only "y" of "yz" fits after the two characters "文X".
  std::vector<Step> steps = {
      {"type Chinese and Latin", [&] { Type("中文ab"); }, "中文ab", 4, 0, {"中", "中文", "中文a", "中文ab"}, ""},
      {"shift+left twice selects by characters", [&] { Key(VK_LEFT, true); Key(VK_LEFT, true); }, "中文ab", 2, 2, {}, ""},
      {"typing replaces the selection", [&] { Type("X"); }, "中文X", 3, 0, {"中文X"}, ""},
      {"undo restores text and selection", [&] { Key('Z', false, true); }, "中文ab", 2, 2, {"中文ab"}, ""},
      {"undo again redoes", [&] { SendMessage(edit->Handle(), WM_UNDO, 0, 0); Pump(); }, "中文X", 3, 0, {"中文X"}, ""},
      {"home then shift+right", [&] { Key(VK_HOME); Key(VK_RIGHT, true); }, "中文X", 0, 1, {}, ""},
      {"cut takes the whole character", [&] { SendMessage(edit->Handle(), WM_CUT, 0, 0); }, "文X", 0, 0, {"文X"}, "中"},
      {"paste stops at a line break", [&] { Clipboard()->SetAsText("1\r\n2"); Key(VK_END); Key('V', false, true); }, "文X1", 3, 0, {"文X1"}, "1\r\n2"},
      {"backspace", [&] { SendMessage(edit->Handle(), WM_CHAR, 0x08, 0); }, "文X", 2, 0, {"文X"}, "1\r\n2"},
      {"max length refuses what does not fit", [&] { edit->SetMaxLength(3); Type("yz"); }, "文Xy", 3, 0, {"文Xy"}, "1\r\n2"},
      {"read-only refuses typing, delete, paste and clear", [&] {
         edit->SetMaxLength(0);
         edit->SetReadOnly(true);
         // Each refused action must leave "文Xy" and fire no OnChange. SelectAll leaves the
         // selection 0..3 the row expects, and even WM_UNDO changes nothing.
         Type("q");
         edit->SelectAll();
         Key(VK_DELETE);
         SendMessage(edit->Handle(), WM_PASTE, 0, 0);
         SendMessage(edit->Handle(), WM_CLEAR, 0, 0);
         SendMessage(edit->Handle(), WM_UNDO, 0, 0);
       }, "文Xy", 0, 3, {}, "1\r\n2"},
      {"read-only still copies", [&] { Key('C', false, true); }, "文Xy", 0, 3, {}, "文Xy"},
      {"a password edit never copies", [&] {
         edit->SetReadOnly(false);
         edit->SetPasswordChar(U'*');
         // With a password character, copy leaves the previous clipboard ("文Xy") and cut leaves
         // both text and clipboard.
         SendMessage(edit->Handle(), WM_COPY, 0, 0);
         SendMessage(edit->Handle(), WM_CUT, 0, 0);
       }, "文Xy", 0, 3, {}, "文Xy"},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Cleared per step, so each row lists only the changes it fires itself.
    changes.clear();
    s.run();
    EXPECT_EQ(edit->Text(), s.text);
    EXPECT_EQ(edit->SelStart(), s.selStart);
    EXPECT_EQ(edit->SelLength(), s.selLength);
    EXPECT_EQ(changes, s.changes);
    EXPECT_EQ(Clipboard()->AsText(), s.clipboard);
  }
}

TEST_F(EditTest, SelectionMessagesCountCharacters) {
  // The program's write fires exactly one OnChange with the whole text, yet leaves nothing to
  // undo.
  edit->SetText("汉字abc");
  EXPECT_EQ(changes, std::vector<std::string>{"汉字abc"});
  EXPECT_FALSE(edit->CanUndo()) << "a Text write is not undoable";
  HWND h = edit->Handle();
  // Rows hold EM_SETSEL arguments and the normalized range EM_GETSEL must report. "汉字abc" is five
  // characters, so -1 and 99 both clamp to 5, and 4..0 becomes 0..4.
  struct Case {
    const char* what;
    WPARAM start;
    LPARAM end;
    DWORD wantStart, wantEnd;
    std::string selText;
  } cases[] = {
      {"plain range", 1, 3, 1, 3, "字a"},
      {"end -1 is the text's end", 2, -1, 2, 5, "abc"},
      {"reversed ends", 4, 0, 0, 4, "汉字ab"},
      {"beyond the text is cut", 0, 99, 0, 5, "汉字abc"},
      {"start -1 removes the selection", static_cast<WPARAM>(-1), 0, 5, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessage(h, EM_SETSEL, c.start, c.end);
    DWORD s = 0, e = 0;
    // EM_GETSEL fills both pointers and also packs start and end into the low and high words of
    // its result; both forms are checked.
    LRESULT r = SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, c.wantStart);
    EXPECT_EQ(e, c.wantEnd);
    EXPECT_EQ(LOWORD(r), c.wantStart);
    EXPECT_EQ(HIWORD(r), c.wantEnd);
    EXPECT_EQ(edit->SelText(), c.selText);
  }
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  // Selection 1..3 is "字a". Only "-" before the line break replaces it, giving "汉-bc", and unlike
  // a Text write this is undoable.
  edit->SetSelText("-\n-");
  EXPECT_EQ(edit->Text(), "汉-bc") << "SelText of code loses the line break too";
  EXPECT_TRUE(edit->CanUndo());
  edit->Undo();
  EXPECT_EQ(edit->Text(), "汉字abc");
  // The code must be exactly these three flags, no more.
  EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, CaretFollowsCharacterWidthsAndTheFormattingRectangle) {
  HWND h = edit->Handle();
  TRect fr = Rect(20, 2, 150, 20);
  // EM_SETRECTNP sets the formatting rectangle; the margins then apply inside it. The result is
  // left 20+3=23 and right 150-4=146, as EM_GETRECT must report.
  SendMessage(h, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fr));
  SendMessage(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(3, 4));
  TRect got;
  SendMessage(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, Rect(23, 2, 146, 20));
  edit->SetText("中a中");
  std::vector<int> xs;
  // CaretX at each boundary 0..3 of "中a中": before, between, and after the three characters.
  for (int i = 0; i <= 3; ++i) {
    edit->SetSelStart(i);
    xs.push_back(edit->CaretX());
  }
  EXPECT_EQ(xs[0], 23) << "the text starts at the formatting rectangle plus the left margin";
  EXPECT_GT(xs[1] - xs[0], xs[2] - xs[1]) << "a Chinese character is wider than 'a'";
  EXPECT_EQ(xs[3] - xs[2], xs[1] - xs[0]) << "both Chinese characters measure the same";
  // A press at the boundary after the first character puts the caret there; a drag selects.
  TPoint at = edit->ClientToScreen({xs[1], 8});
  // The drag starts on the boundary after 中 and ends 2 pixels past the last character, which must
  // clamp to the text's end: start 1, length 2.
  TPoint to = edit->ClientToScreen({xs[3] + 2, 8});
  display->MouseDown(at);
  display->MouseMove(to);
  display->MouseUp(to);
  Pump();
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 2);
  EXPECT_EQ(edit->SelText(), "a中");
}

TEST_F(EditTest, CaretBlinksOnTheClockWhileFocused) {
  TScopedTestClock clock;
  TWatchdog dog("caret blink");
  edit->SetFocus();
  Type("a");
  EXPECT_TRUE(edit->CaretShown());
  // Every 530 ms the caret toggles: on, off, then on again.
  clock.Advance(530);
  Pump();
  EXPECT_FALSE(edit->CaretShown());
  clock.Advance(530);
  Pump();
  EXPECT_TRUE(edit->CaretShown());
  // The caret is left in its off phase, so the next check shows that typing turns it on without
  // waiting for the clock.
  clock.Advance(530);
  Pump();
  Type("b");
  EXPECT_TRUE(edit->CaretShown()) << "typing shows the caret at once";
  form->SetFocus();
  Pump();
  EXPECT_FALSE(edit->CaretShown());
}

// The system caret, which an input method opens at, stands where the edit draws its caret
// through typing, keys, clicks, a scrolled long text, margins, text set by the program, a
// formatting rectangle and a new font, and goes with the focus.
TEST_F(EditTest, TheSystemCaretStandsOnTheDrawnCaret) {
  TScopedTestClock clock;
  TWatchdog dog("system caret", 15000);
  // The edit's screen rectangle (form origin plus the edit's offset) is where DrawnCaret looks for
  // changed pixels.
  const TRect area = Bounds(100 + 10, 100 + 10, 200, 24);
  struct TStep {
    const char* what;
    std::function<void()> act;
  };
  // Each step moves the caret differently. After each one the caret must be shown and drawn, and
  // the display's caret spot must match the drawn rectangle and belong to the form's window.
  const std::vector<TStep> steps = {
      {"the focus", [&] { form->SetFocus(); edit->SetFocus(); }},
      {"typed Chinese and Latin", [&] { Type("中文ab"); }},
      {"home, then right", [&] { Key(VK_HOME); Key(VK_RIGHT); }},
      {"a click between characters", [&] { display->Click(edit->ClientToScreen({edit->CaretX() + 30, 8})); }},
      {"the end of a text longer than the edit", [&] { Type(std::string(40, 'w')); Key(VK_END); }},
      {"home of the scrolled text", [&] { Key(VK_HOME); }},
      {"a left margin", [&] { SendMessage(edit->Handle(), EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(9, 0)); }},
      {"text set by the program, the caret at its start", [&] { Key(VK_END); edit->SetText("新的文字"); }},
      {"a formatting rectangle", [&] {
         Key(VK_END);
         TRect r = Rect(30, 3, 180, 21);
         SendMessage(edit->Handle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
       }},
      {"a taller font (in the whole client area again)", [&] {
         // A zero lParam to EM_SETRECT gives the edit its whole client area back before the font
         // grows.
         SendMessage(edit->Handle(), EM_SETRECT, 0, 0);
         edit->Font()->SetHeight(-18);
         Key(VK_RIGHT);
       }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    Pump();
    ASSERT_TRUE(edit->CaretShown());
    const TRect drawn = DrawnCaret(area, clock);
    ASSERT_FALSE(drawn.IsEmpty()) << "no caret drawn";
    // The spot is reported against the top-level window, which is the form, not the edit.
    EXPECT_EQ(display->CaretSpot().top, form->Handle());
    EXPECT_EQ(display->CaretSpot().rect, drawn);
    clock.Advance(530);  // the on phase again, for the next step's first shot
    Pump();
  }
  form->SetFocus();
  Pump();
  EXPECT_EQ(display->CaretSpot().top, nullptr) << "the caret goes with the focus";
  TPoint p;
  // With the focus gone there is no caret, so GetCaretPos must fail.
  EXPECT_FALSE(GetCaretPos(&p));
}

// An edit whose colour answer asks for no background, as an edit drawn over a skinned frame does.
class TTransparentEdit : public TEdit {
 public:
  using TEdit::TEdit;
  // The test clears this at run time to compare against the opaque case.
  bool transparent = true;

 protected:
  void WndProc(TMessage& M) override {
    // The edit asks for its colours through CN_CTLCOLOREDIT. Answering with a transparent
    // background mode and NULL_BRUSH makes it draw without filling its background.
    if (transparent && M.Msg == CN_CTLCOLOREDIT) {
      SetBkMode(reinterpret_cast<HDC>(M.WParam), TRANSPARENT);
      M.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return;
    }
    TEdit::WndProc(M);
  }
};

TEST_F(EditTest, HollowBrushLeavesTheBackgroundAlone) {
  auto* t = new TTransparentEdit(form);
  t->SetParent(form);
  t->SetBorderStyle(TBorderStyle::bsNone);
  t->SetBounds(10, 50, 100, 24);
  t->SetColor(clWhite);
  Pump();
  // (90,12) lies inside the borderless edit's client area, where only background can be drawn.
  TPoint inside = t->ClientToScreen({90, 12});
  EXPECT_EQ(ScreenAt(inside), RGB(255, 0, 0)) << "the form's red shows through";
  t->transparent = false;
  t->Invalidate();
  EXPECT_EQ(ScreenAt(inside), RGB(255, 255, 255)) << "an opaque edit fills with its colour";
}

TEST_F(EditTest, MemoAppendsLinesScrollsAndSplitsOnReturn) {
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetScrollBars(TScrollStyle::ssVertical);
  memo->SetBounds(10, 40, 200, 70);
  int changes = 0;
  memo->OnChange = [&](TObject* s) {
    EXPECT_EQ(s, memo);
    ++changes;
  };
  Pump();
  HWND h = memo->Handle();
  // Each Add fires OnChange once, hence 30 below.
  for (int i = 0; i < 30; ++i) memo->Lines()->Add("line " + std::to_string(i));
  EXPECT_EQ(changes, 30);
  const int shown = memo->LinesShown();
  ASSERT_LT(shown, 30);
  EXPECT_EQ(memo->TopLine(), 30 - shown) << "an added line is shown";
  int mn = -1, mx = -1;
  // The range's maximum is the last line index (29), and the position tracks TopLine.
  ASSERT_TRUE(GetScrollRange(h, SB_VERT, &mn, &mx));
  EXPECT_EQ(mx, 29);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 30 - shown);
  struct Case {
    const char* what;
    WPARAM w;
    int top;
  } cases[] = {
      {"top", SB_TOP, 0}, {"page down", SB_PAGEDOWN, shown}, {"line up", SB_LINEUP, shown - 1},
      {"thumb", MAKELPARAM(SB_THUMBPOSITION, 7), 7}, {"bottom", SB_BOTTOM, 30 - shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessage(h, WM_VSCROLL, c.w, 0);
    EXPECT_EQ(memo->TopLine(), c.top);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), c.top);
  }
  memo->Font()->SetHeight(memo->Font()->Height() * 2);
  EXPECT_LT(memo->LinesShown(), shown) << "a larger font shows fewer lines";
  memo->SetText("中文\r\nab");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  memo->SetFocus();
  memo->SetCaretPos({1, 0});
  Pump();
  Type("X");
  SendMessage(h, WM_CHAR, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(0), "中X");
  EXPECT_EQ(memo->Lines()->Strings(1), "文");
  EXPECT_EQ(memo->CaretPos(), (TPoint{0, 1}));
  SendMessage(h, WM_CHAR, 0x08, 0);
  EXPECT_EQ(memo->Lines()->Strings(0), "中X文") << "backspace at a line start joins the lines";
  // Each line, the last included, ends in "\r\n".
  EXPECT_EQ(memo->Text(), "中X文\r\nab\r\n");
}

// Lines added at the end grow the text by themselves and lines dropped from the start cut it;
// every other change (inserted, replaced, deleted or cleared lines, a text set as a whole, an
// update block that moves lines) makes it again. After each
// step the control's text and the window's are the lines, and the last line is shown.
TEST_F(EditTest, MemoTextFollowsEveryKindOfLineChange) {
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetScrollBars(TScrollStyle::ssVertical);
  memo->SetBounds(10, 40, 200, 70);
  Pump();
  const HWND h = memo->Handle();
  TStrings* lines = memo->Lines();
  const auto addMany = [&](int ACount) {
    // Each line is named after the count at the moment it is added, so names restart at "行 0"
    // after a clear or a full drop.
    for (int i = 0; i < ACount; ++i) lines->Add("行 " + std::to_string(lines->Count()));
  };
  // The steps are cumulative; each one works on the lines the previous steps left.
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"added lines", [&] { addMany(40); }},
      {"an empty line added", [&] { lines->Add(""); }},
      {"inserted at the end", [&] { lines->Insert(lines->Count(), "末尾"); }},
      {"inserted in the middle", [&] { lines->Insert(3, "中间"); }},
      {"added after an insert", [&] { addMany(2); }},
      {"replaced", [&] { lines->SetStrings(0, "第一行"); }},
      {"deleted", [&] { lines->Delete(1); }},
      {"added after a delete", [&] { addMany(1); }},
      {"text set as a whole", [&] { memo->SetText("a\nb"); }},
      {"added after the text", [&] { addMany(3); }},
      {"window text set", [&] { SetWindowText(h, "x\r\ny\r\n"); }},
      {"added after the window text", [&] { addMany(1); }},
      {"an update block", [&] {
         lines->BeginUpdate();
         lines->Add("块");
         lines->Exchange(0, 1);
         lines->EndUpdate();
       }},
      {"added inside an update block", [&] {
         lines->BeginUpdate();
         addMany(3);
         lines->EndUpdate();
       }},
      {"first lines dropped", [&] { memo->DropFirstLines(4); }},
      {"added after a drop", [&] { addMany(2); }},
      {"an update block that adds, drops and adds", [&] {
         lines->BeginUpdate();
         addMany(3);
         memo->DropFirstLines(5);
         lines->Add("");
         lines->EndUpdate();
       }},
      {"more dropped than were shown before the block", [&] {
         lines->BeginUpdate();
         addMany(4);
         // Drops all but the last two lines.
         memo->DropFirstLines(lines->Count() - 2);
         lines->EndUpdate();
       }},
      {"cleared", [&] { lines->Clear(); }},
      {"added after clearing", [&] { addMany(25); }},
      {"more dropped than there are", [&] { memo->DropFirstLines(lines->Count() + 3); }},
      {"added after all were dropped", [&] { addMany(30); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    Pump();
    const int count = lines->Count();
    // Two steps keep their own text: the program's "a\nb" stays as set instead of taking the
    // lines' form, and the window text yields two lines.
    if (std::string(step.what) == "text set as a whole") {
      EXPECT_EQ(memo->Text(), "a\nb") << "the text as it was set";
    } else if (std::string(step.what) == "window text set") {
      EXPECT_EQ(memo->Text(), "x\r\ny\r\n");
      EXPECT_EQ(count, 2);
    } else {
      EXPECT_EQ(memo->Text(), lines->Text());
    }
    EXPECT_EQ(GetWindowText(h), memo->Text());
    EXPECT_EQ(memo->CaretPos().Y, std::max(0, count - 1));
    // TopLine is count minus the lines shown, floored at 0, so the last line stays visible.
    EXPECT_EQ(memo->TopLine(), std::max(0, count - memo->LinesShown())) << "the last line is shown";
    EXPECT_EQ(GetScrollPos(h, SB_VERT), memo->TopLine());
  }
  // The user scrolls back; a new line brings the end into view again.
  SendMessage(h, WM_VSCROLL, SB_TOP, 0);
  ASSERT_EQ(memo->TopLine(), 0);
  lines->Add("新的一行");
  EXPECT_EQ(memo->TopLine(), lines->Count() - memo->LinesShown());
  // The last step added "行 0" to "行 29" to an empty memo, so the new line follows "行 29".
  EXPECT_TRUE(memo->Text().ends_with("行 29\r\n新的一行\r\n"));
}

}  // namespace
