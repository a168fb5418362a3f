// List view and its column header on the headless display: selection events in order (code,
// mouse, keys), type-to-find, owner data, a 600-row report's scroll ranges and scrolling, and the
// header's queries, divider drag and section click.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Header.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

// Default font: 11 pixels high, so rows are 17 pixels and the header 20.
constexpr int kRow = 17;
// When the view is not scrolled, row n of a report spans y from kHeader + n*kRow to kHeader +
// (n+1)*kRow; for example, row 2 covers y 54 to 71.
constexpr int kHeader = 20;

// The tests below reach MakeForm, Pump, display, forms and ScreenAt through FormWorld, and use
// them without further setup.
class ListViewTest : public FormWorld {
 protected:
  // A report view at the form's corner (the form sits at the screen's corner), focused.
  TListView* MakeReport(TForm* form, const std::vector<std::string>& captions, int width = 300, int height = 200) {
    // The view is parented but not shown, so each caller shows the form itself. The items are
    // added between BeginUpdate and EndUpdate, and each item gets one subitem, "<caption> detail",
    // for the second column.
    auto* lv = new TListView(form);
    lv->SetBounds(0, 0, width, height);
    lv->SetViewStyle(TViewStyle::vsReport);
    lv->SetParent(form);
    // The two 100-pixel columns put the caption column at x 0 to 100 and the subitem column at x
    // 100 to 200. That is why the tests click at x 150 when they want the part of a row outside
    // the caption.
    for (int i = 0; i < 2; ++i) lv->Columns()->Add()->SetWidth(100);
    lv->Items()->BeginUpdate();
    for (const auto& c : captions) {
      TListItem* item = lv->Items()->Add();
      item->SetCaption(c);
      item->SubItems()->Add(c + " detail");
    }
    lv->Items()->EndUpdate();
    return lv;
  }

  // OnChange logs only ctState changes, so other item changes never reach the list. The handlers
  // hold events by reference, so the vector must outlive every event the view can still raise. The
  // selection test clears forms before its events vector goes out of scope.
  void Record(TListView* lv, std::vector<std::string>& events) {
    lv->OnChange = [&events](TObject*, TListItem* item, TItemChange change) {
      if (change == TItemChange::ctState) events.push_back("change " + std::to_string(item->Index()));
    };
    lv->OnSelectItem = [&events](TObject*, TListItem* item, bool selected) {
      events.push_back("select " + std::to_string(item->Index()) + (selected ? " on" : " off"));
    };
    lv->OnClick = [&events](TObject*) { events.push_back("click"); };
  }

  // x 30 lies inside the caption column, and y is the middle of the row; for example, row 4 gives
  // 20 + 68 + 8 = 96.
  static TPoint RowPoint(int row) { return {30, kHeader + row * kRow + kRow / 2}; }
};

// Four of these captions start with b or B, in rows 1, 2 and 4, and the type-to-find cases are
// built on that.
const std::vector<std::string> kFruit = {"apple", "banana", "blueberry", "cherry", "Bean", "date"};

// Each case starts from a fresh view with row 1 selected. The recorder is installed only after
// that, so the setup selection is never logged. The expected lists show that the old item's change
// and deselection always come before the new item's.
TEST_F(ListViewTest, SelectionEventsComeInNativeOrder) {
  struct Case {
    const char* name;
    std::function<void(THeadlessDisplay*, TListView*)> act;
    std::vector<std::string> expected;
    int itemIndex;
  };
  // In "Up at the top stays", SetItemIndex(0) alone produces all four events. The Up key that
  // follows adds nothing, because the selection is already on row 0. In "click right of the
  // caption column", x 150 hits no item without RowSelect, so the click acts like a click on empty
  // space.
  const std::vector<Case> cases = {
      {"ItemIndex by code", [](THeadlessDisplay*, TListView* lv) { lv->SetItemIndex(3); },
       {"change 1", "select 1 off", "change 3", "select 3 on"}, 3},
      {"Selected on an item", [](THeadlessDisplay*, TListView* lv) { lv->Items()->Item(2)->SetSelected(true); },
       {"change 1", "select 1 off", "change 2", "select 2 on"}, 1},
      {"same item again is quiet", [](THeadlessDisplay*, TListView* lv) { lv->SetItemIndex(1); }, {}, 1},
      {"click on a row", [](THeadlessDisplay* t, TListView*) { t->Click(RowPoint(4)); },
       {"change 1", "select 1 off", "change 4", "select 4 on", "click"}, 4},
      {"click on empty space deselects", [](THeadlessDisplay* t, TListView*) { t->Click({30, 190}); },
       {"change 1", "select 1 off", "click"}, 1},
      {"click right of the caption column", [](THeadlessDisplay* t, TListView*) { t->Click({150, RowPoint(3).Y}); },
       {"change 1", "select 1 off", "click"}, 1},
      {"Down key", [](THeadlessDisplay* t, TListView*) { t->KeyDown(VK_DOWN); t->KeyUp(VK_DOWN); },
       {"change 1", "select 1 off", "change 2", "select 2 on"}, 2},
      {"End key", [](THeadlessDisplay* t, TListView*) { t->KeyDown(VK_END); t->KeyUp(VK_END); },
       {"change 1", "select 1 off", "change 5", "select 5 on"}, 5},
      {"Up at the top stays", [](THeadlessDisplay* t, TListView* lv) {
         lv->SetItemIndex(0);
         t->KeyDown(VK_UP);
         t->KeyUp(VK_UP);
       }, {"change 1", "select 1 off", "change 0", "select 0 on"}, 0},
  };
  TWatchdog watchdog("selection events");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* form = MakeForm(Bounds(0, 0, 400, 300));
    TListView* lv = MakeReport(form, kFruit);
    form->Show();
    lv->SetFocus();
    lv->SetItemIndex(1);
    Pump();
    std::vector<std::string> events;
    Record(lv, events);
    c.act(display, lv);
    Pump();
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(lv->ItemIndex(), c.itemIndex);
    // Each case ends its form here, so the next case gets its own MakeForm and the handlers are
    // gone before events is destroyed.
    forms.clear();
  }
}

// With RowSelect, x 150 in the subitem column still hits row 2. Ctrl adds row 4 without dropping
// row 2. Shift+Down then selects from the anchor, row 4, to row 5, which drops row 2 and leaves
// two rows selected.
TEST_F(ListViewTest, RowSelectMakesTheWholeRowClickableAndCtrlClickAddsInMultiSelect) {
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  TListView* lv = MakeReport(form, kFruit);
  lv->SetRowSelect(true);
  lv->SetMultiSelect(true);
  form->Show();
  Pump();
  // RowPoint(2).Y is 20 + 34 + 8 = 62.
  display->Click({150, RowPoint(2).Y});
  Pump();
  EXPECT_EQ(lv->ItemIndex(), 2);
  display->KeyDown(VK_CONTROL);
  Pump();
  display->Click({150, RowPoint(4).Y});
  Pump();
  display->KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(lv->SelCount(), 2);
  EXPECT_TRUE(lv->Items()->Item(2)->Selected());
  EXPECT_TRUE(lv->Items()->Item(4)->Selected());
  // Shift+Down extends from the anchor (the Ctrl-clicked item).
  display->KeyDown(VK_SHIFT);
  // The Shift and Down key downs are pumped one at a time, so the view sees Shift held before the
  // arrow arrives.
  Pump();
  display->KeyDown(VK_DOWN);
  Pump();
  display->KeyUp(VK_DOWN);
  display->KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(lv->SelCount(), 2);
  EXPECT_TRUE(lv->Items()->Item(4)->Selected());
  EXPECT_TRUE(lv->Items()->Item(5)->Selected());
}

TEST_F(ListViewTest, TypingFindsItemsByPrefixAndWraps) {
  struct Case {
    const char* typed;
    int from;
    int expected;
  };
  // Repeating one letter steps through the items that start with it. For "bbb" from row 0: banana
  // at 1, blueberry at 2, then Bean at 4, skipping cherry at 3.
  const Case cases[] = {
      {"b", 0, 1},   // banana
      {"bb", 0, 2},  // the same letter again steps on: blueberry
      {"bbb", 0, 4}, // Bean (case ignored)
      {"bl", 0, 2},  // a longer prefix
      {"be", 0, 4},
      {"b", 4, 1},   // from the last "b" item wraps to the first
      {"ch", 5, 3},  // wraps past the end
      {"z", 2, 2},   // nothing matches: the selection stays
  };
  TWatchdog watchdog("type to find");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " from " + std::to_string(c.from));
    TForm* form = MakeForm(Bounds(0, 0, 400, 300));
    TListView* lv = MakeReport(form, kFruit);
    form->Show();
    lv->SetFocus();
    lv->SetItemIndex(c.from);
    Pump();
    // Each character is sent as its own Text call, so the view receives separate keystrokes rather
    // than one string.
    for (const char* p = c.typed; *p != 0; ++p) display->Text(std::string(1, *p));
    Pump();
    EXPECT_EQ(lv->ItemIndex(), c.expected);
    forms.clear();
  }
}

// Deleting row 1 while row 3 is selected moves the selection to index 2, which is still cherry.
// Inserting at 0 then pushes it to 3.
TEST_F(ListViewTest, ItemEditsKeepSelectionAndOwnerDataFetchesOnDemand) {
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  TListView* lv = MakeReport(form, kFruit);
  lv->SetItemIndex(3);
  lv->Items()->Delete(1);
  EXPECT_EQ(lv->ItemIndex(), 2);
  ASSERT_NE(lv->Selected(), nullptr);
  EXPECT_EQ(lv->Selected()->Caption(), "cherry");
  lv->Items()->Insert(0)->SetCaption("first");
  EXPECT_EQ(lv->Selected()->Index(), 3);
  // An index past the item count throws EListError instead of returning null.
  EXPECT_THROW((void)lv->Items()->Item(99), EListError);

  std::vector<int> fetched;
  // Switching to owner data drops the stored items, so the count is 0 and nothing is selected
  // until SetCount and OnData supply rows.
  lv->SetOwnerData(true);
  EXPECT_EQ(lv->Items()->Count(), 0);
  EXPECT_EQ(lv->Selected(), nullptr);
  lv->OnData = [&](TObject*, TListItem* item) {
    fetched.push_back(item->Index());
    item->SetCaption("Row " + std::to_string(item->Index()));
  };
  // SetCount only sets the row count that LVM_GETITEMCOUNT reports. A caption comes from OnData
  // when that row is read, as Item(765) shows.
  lv->Items()->SetCount(1000);
  EXPECT_EQ(lv->Perform(LVM_GETITEMCOUNT, 0, 0), 1000);
  EXPECT_EQ(lv->Items()->Item(765)->Caption(), "Row 765");
  // FindCaption ignores case: "row 99", searched from row 0, finds the fetched caption "Row 99".
  EXPECT_EQ(lv->FindCaption(0, "row 99"), 99);
  std::vector<std::string> events;
  Record(lv, events);
  lv->SetItemIndex(500);
  EXPECT_EQ(events, (std::vector<std::string>{"change 500", "select 500 on"}));
  EXPECT_EQ(lv->Selected()->Caption(), "Row 500");
  EXPECT_THROW(lv->Items()->Add(), EListError);
  form->Show();
  fetched.clear();
  Pump();
  // Painting asks only for the rows on screen.
  EXPECT_FALSE(fetched.empty());
  // fetched is cleared just before the first paint, so it holds only the rows painted. The view's
  // 200-pixel height minus the 20-pixel header leaves room for about (200 - 20) / 17 ≈ 11 rows, so
  // 12 is the ceiling.
  EXPECT_LE(fetched.size(), 12u);
}

TEST_F(ListViewTest, LabelEditingEndsWithReturnEscapeOrLeavingAndCanBeRefused) {
  struct Case {
    const char* name;
    bool readOnly;
    bool refuse;
    WORD endKey;  // 0: the focus leaves instead
    bool started;
    std::vector<std::string> events;
    const char* caption;
  };
  // A refused OnEditing and a read-only view both make EditCaption return false. The read-only
  // case never asks OnEditing at all, so its event list is empty.
  const Case cases[] = {
      {"Return keeps the typed text", false, false, VK_RETURN, true, {"editing banana", "edited renamed"}, "renamed!"},
      {"Escape drops it", false, false, VK_ESCAPE, true, {"editing banana"}, "banana"},
      {"leaving keeps it", false, false, 0, true, {"editing banana", "edited renamed"}, "renamed!"},
      {"OnEditing refuses", false, true, VK_RETURN, false, {"editing banana"}, "banana"},
      {"read-only view", true, false, VK_RETURN, false, {}, "banana"},
  };
  TWatchdog watchdog("label editing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* form = MakeForm(Bounds(0, 0, 400, 300));
    TListView* lv = MakeReport(form, kFruit);
    // A second control below the view takes the focus in the case where the editor is left rather
    // than closed by a key.
    auto* other = new TListView(form);
    other->SetBounds(0, 250, 50, 40);
    other->SetParent(form);
    lv->SetReadOnly(c.readOnly);
    std::vector<std::string> events;
    // allow is set from the case, so the "refuses" case vetoes the edit after OnEditing has been
    // logged.
    lv->OnEditing = [&](TObject*, TListItem* item, bool& allow) {
      events.push_back("editing " + item->Caption());
      allow = !c.refuse;
    };
    // OnEdited logs the text before appending "!", which shows that the handler's change to s is
    // what gets stored: "renamed" becomes "renamed!".
    lv->OnEdited = [&](TObject*, TListItem*, std::string& s) {
      events.push_back("edited " + s);
      s += "!";
    };
    form->Show();
    lv->SetFocus();
    Pump();
    // EditCaption returns whether editing began. The Pump that follows lets the editor appear
    // before the test reads EditControl.
    EXPECT_EQ(lv->Items()->Item(1)->EditCaption(), c.started);
    Pump();
    if (c.started) {
      ASSERT_NE(lv->EditControl(), nullptr);
      // The editor is placed at the top of item 1's label rectangle.
      EXPECT_EQ(lv->EditControl()->Top(), lv->Items()->Item(1)->DisplayRect(TDisplayCode::drLabel).Top);
      display->Text("renamed");  // replaces the selected caption
      Pump();
      if (c.endKey != 0) {
        display->KeyDown(c.endKey);
        display->KeyUp(c.endKey);
      } else {
        other->SetFocus();
      }
      Pump();
    }
    // Whichever way the edit ended, or if it never started, no editor remains open.
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(lv->Items()->Item(1)->Caption(), c.caption);
    forms.clear();
  }
}

// A descendant in the manner of a shell list: rows of its own handed out through the owner-data
// hooks, its own search, sorting on a column click and renaming at the end of a label edit.
class TFolderList : public TListView {
 public:
  using TListView::TListView;
  // The overrides serve captions from rows by item index, and Edit writes a new name back into it,
  // so the next fetch shows the rename.
  std::vector<std::string> rows{"Docs", "music", "Movies", "notes.txt"};
  // Each hook appends one line here, in call order, and the test compares the whole list at once.
  std::vector<std::string> heard;

 protected:
  // Only a request that includes irText sets a caption. The return value of true is returned for
  // every request.
  bool OwnerDataFetch(TListItem* Item, TItemRequest Request) override {
    if (Request.Contains(TItemRequestKind::irText)) Item->SetCaption(rows[static_cast<std::size_t>(Item->Index())]);
    return true;
  }
  // The " all" suffix appears only when the direction is sdAll and Wrap is set. Typing "m" with
  // row 0 selected logs "find 1 m from 1 all", so the search starts at the row after the
  // selection.
  int OwnerDataFind(TItemFind Find, const std::string& FindString, TPoint, void*, int StartIndex,
                    TSearchDirection Direction, bool Wrap) override {
    heard.push_back("find " + std::to_string(static_cast<int>(Find)) + " " + FindString + " from " +
                    std::to_string(StartIndex) + (Direction == TSearchDirection::sdAll && Wrap ? " all" : ""));
    return static_cast<int>(rows.size()) - 1;  // always the last row, whatever was typed
  }
  void ColumnClick(TListColumn* Column) override { heard.push_back("column " + std::to_string(Column->Index())); }
  // A null Text means the edit was cancelled, and rows is left unchanged.
  void Edit(int ItemIndex, const std::string* Text) override {
    if (Text) rows[static_cast<std::size_t>(ItemIndex)] = *Text;
    heard.push_back("edit " + std::to_string(ItemIndex) + (Text ? " " + *Text : " cancelled"));
  }
};

TEST_F(ListViewTest, DescendantsServeOwnerDataFindingColumnClicksAndLabelEdits) {
  TWatchdog watchdog("list view hooks");
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  auto* lv = new TFolderList(form);
  lv->SetBounds(0, 0, 300, 200);
  lv->SetViewStyle(TViewStyle::vsReport);
  lv->SetParent(form);
  lv->Columns()->Add()->SetWidth(100);
  lv->Columns()->Add()->SetWidth(100);
  lv->SetOwnerData(true);
  lv->Items()->SetCount(4);
  bool editedFired = false;
  lv->OnEdited = [&](TObject*, TListItem*, std::string&) { editedFired = true; };
  form->Show();
  lv->SetFocus();
  lv->SetItemIndex(0);
  Pump();
  // Item 2's caption comes from rows through OwnerDataFetch; the view stores none of its own.
  EXPECT_EQ(lv->Items()->Item(2)->Caption(), "Movies");

  display->Text("m");
  Pump();
  // Row 3 is notes.txt, which does not start with m, so a prefix match by the base could not have
  // chosen it.
  EXPECT_EQ(lv->ItemIndex(), 3) << "the descendant's answer";

  // y 10 is inside the 20-pixel header, and x 150 falls in section 1 (x 100 to 200), so
  // ColumnClick hears column 1.
  display->Click({150, kHeader / 2});  // the second section
  Pump();
  // The first pass ends with Escape and logs a cancel. The second ends with Return and logs the
  // new name. LVM_EDITLABEL returns nonzero when editing of item 1 starts.
  for (WORD key : {VK_ESCAPE, VK_RETURN}) {
    ASSERT_NE(lv->Perform(LVM_EDITLABEL, 1, 0), 0);
    Pump();
    display->Text("Music");
    Pump();
    display->KeyDown(key);
    display->KeyUp(key);
    Pump();
  }
  EXPECT_EQ(lv->heard, (std::vector<std::string>{"find 1 m from 1 all", "column 1", "edit 1 cancelled",
                                                 "edit 1 Music"}));
  // The caption reads "Music" because Edit stored it in rows and the fetch served it back.
  EXPECT_EQ(lv->Items()->Item(1)->Caption(), "Music");
  EXPECT_FALSE(editedFired) << "the override replaced the base's OnEdited";

  // A renamed row is repainted alone; rows beyond the list repaint nothing.
  Pump();
  struct Redraw {
    int first, last;
    TRect dirty;
  };
  // Range 2..2 leaves only row 2's bounds dirty. Range 5..9 is past the four rows, and 3..1 is
  // reversed, so both leave nothing dirty. All three still return TRUE.
  const Redraw redraws[] = {{2, 2, lv->ItemRect(2, TDisplayCode::drBounds)}, {5, 9, TRect{}}, {3, 1, TRect{}}};
  for (const Redraw& r : redraws) {
    SCOPED_TRACE(r.first);
    EXPECT_EQ(lv->Perform(LVM_REDRAWITEMS, static_cast<WPARAM>(r.first), r.last), TRUE);
    TRect dirty{};
    // Passing FALSE reads the pending update region without erasing it.
    GetUpdateRect(lv->Handle(), &dirty, FALSE);
    EXPECT_EQ(dirty, r.dirty);
    // Pumping paints and validates the view, so the next range starts with an empty update region.
    Pump();
  }

  // Without an override, OnDataFind answers the search.
  auto* plain = new TListView(form);
  // This view has no parent and no OnData. The handler answers start + 2 for "x", so searching
  // from 3 gives 5, and any other text gives -1.
  plain->SetOwnerData(true);
  plain->Items()->SetCount(10);
  plain->OnDataFind = [](TObject*, TItemFind, const std::string& text, TPoint, void*, int start, TSearchDirection,
                         bool, int& index) { index = text == "x" ? start + 2 : -1; };
  EXPECT_EQ(plain->FindCaption(3, "x"), 5);
  EXPECT_EQ(plain->FindCaption(3, "y"), -1);
}

// The main window's shape: 600 rows, 25 columns of which 20 are hidden.
class BigReportTest : public ListViewTest {
 protected:
  // The hook wraps WindowProc before SetParent and Show, so it is in place when the view's child
  // windows announce their creation through WM_PARENTNOTIFY.
  void SetUp() override {
    ListViewTest::SetUp();
    form = MakeForm(Bounds(0, 0, 400, 300));
    lv = new TListView(form);
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(TViewStyle::vsReport);
    lv->SetRowSelect(true);
    lv->SetGridLines(true);
    // When the low word of WParam is WM_CREATE, LParam carries the new child's handle. Every
    // message is passed on to the previous procedure.
    lv->WindowProc = [this, previous = lv->WindowProc](TMessage& m) {
      if (m.Msg == WM_PARENTNOTIFY && LOWORD(m.WParam) == WM_CREATE)
        announced.push_back(reinterpret_cast<HWND>(m.LParam));
      previous(m);
    };
    // The first five columns are 100 pixels wide and the other twenty are 0, so the columns end at
    // x 500 and the hidden ones sit at that edge.
    for (int c = 0; c < 25; ++c) {
      TListColumn* column = lv->Columns()->Add();
      GCC12_STRING_COPY_WARNINGS_OFF
      column->SetCaption("C" + std::to_string(c));
      GCC12_STRING_COPY_WARNINGS_ON
      column->SetWidth(c < 5 ? 100 : 0);
    }
    lv->Items()->BeginUpdate();
    for (int i = 0; i < 600; ++i) lv->Items()->Add()->SetCaption("Item " + std::to_string(i));
    lv->Items()->EndUpdate();
    // The 600 items are added while the view has no parent; parenting and showing it come last.
    lv->SetParent(form);
    form->Show();
    Pump();
  }

  // LVM_GETHEADER returns the header's window handle in the message result.
  HWND header() const { return reinterpret_cast<HWND>(lv->Perform(LVM_GETHEADER, 0, 0)); }
  // The EXPECT inside the helper reports a failed HDM_GETITEMRECT as a test failure.
  TRect SectionRect(int i) {
    TRect r;
    EXPECT_TRUE(SendMessage(header(), HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
    return r;
  }

  TForm* form = nullptr;
  TListView* lv = nullptr;
  std::vector<HWND> announced;
};

// page counts the whole rows below the header; for a client height of 180, it would be (180 - 20)
// / 17 = 9.
TEST_F(BigReportTest, ScrollRangesMatchRowsAndPageAndMessagesMoveTheView) {
  // Both bars are shown: the rows and columns do not fit.
  const int page = (lv->ClientHeight() - kHeader) / kRow;
  const int width = lv->ClientWidth();
  EXPECT_LT(width, 300);
  EXPECT_LT(lv->ClientHeight(), 200);
  EXPECT_EQ(lv->Perform(LVM_GETCOUNTPERPAGE, 0, 0), page);
  EXPECT_EQ(lv->Perform(LVM_GETITEMCOUNT, 0, 0), 600);
  auto v = lv->ScrollInfo(SB_VERT);
  EXPECT_EQ(v.Min, 0);
  EXPECT_EQ(v.Max, 599);
  EXPECT_EQ(v.Page, page);
  auto h = lv->ScrollInfo(SB_HORZ);
  // The horizontal range ends at 500, the sum of the five visible widths, and its page is the
  // client width.
  EXPECT_EQ(h.Max, 500);
  EXPECT_EQ(h.Page, width);
  int low = -1, high = -1;
  EXPECT_TRUE(GetScrollRange(lv->Handle(), SB_VERT, &low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 599);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(lv->Handle(), SB_VERT, &si));
  EXPECT_EQ(static_cast<int>(si.nPage), page);

  struct Step {
    UINT msg;
    int code;
    int thumb;
    int top;
    int horz;
  };
  // The rows trace the top index: LINEDOWN 0 to 1, PAGEDOWN to 1 + page, LINEUP to page, the thumb
  // to 300, then BOTTOM to 600 - page, where a further LINEDOWN is held. Horizontally, PAGERIGHT
  // from 150 is clamped at 500 - width.
  const Step steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 1, 0},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 1 + page, 0},
      {WM_VSCROLL, SB_LINEUP, 0, page, 0},
      {WM_VSCROLL, SB_THUMBPOSITION, 300, 300, 0},
      {WM_VSCROLL, SB_BOTTOM, 0, 600 - page, 0},
      {WM_VSCROLL, SB_LINEDOWN, 0, 600 - page, 0},  // no further than the last page
      {WM_VSCROLL, SB_TOP, 0, 0, 0},
      {WM_VSCROLL, SB_LINEUP, 0, 0, 0},
      {WM_HSCROLL, SB_THUMBPOSITION, 150, 0, 150},
      {WM_HSCROLL, SB_PAGERIGHT, 0, 0, 500 - width},  // the columns end there
      {WM_HSCROLL, SB_LEFT, 0, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.msg) + "/" + std::to_string(s.code));
    // The code goes in the low word of wParam and the thumb position in the high word. An lParam
    // of 0 names the window's own scroll bar.
    SendMessage(lv->Handle(), s.msg, MAKELPARAM(static_cast<WORD>(s.code), static_cast<WORD>(s.thumb)), 0);
    EXPECT_EQ(lv->Perform(LVM_GETTOPINDEX, 0, 0), s.top);
    EXPECT_EQ(lv->ScrollInfo(SB_VERT).Pos, s.top);
    EXPECT_EQ(lv->ScrollInfo(SB_HORZ).Pos, s.horz);
    EXPECT_EQ(GetScrollPos(lv->Handle(), SB_VERT), s.top);
    EXPECT_EQ(GetScrollPos(lv->Handle(), SB_HORZ), s.horz);
  }

  // Scroll takes pixels: 5 * 17 = 85 moves the top from 0 to 5, and -34 moves it back to 3.
  lv->Scroll(0, 5 * kRow);
  EXPECT_EQ(lv->TopIndex(), 5);
  lv->Scroll(0, -2 * kRow);
  EXPECT_EQ(lv->TopIndex(), 3);
  // The point 1 pixel below the header is on the first visible row, which is item 3.
  EXPECT_EQ(lv->GetItemAt(10, kHeader + 1)->Caption(), "Item 3");
  // Item 400 is below the view, so it is brought in as the last whole row: top = 400 - page + 1.
  lv->Items()->Item(400)->MakeVisible(false);
  EXPECT_EQ(lv->TopIndex(), 400 - page + 1);

  // The screen follows: a selected row shows its highlight where the row now is.
  lv->SetFocus();
  // Row 302 is selected and the view scrolled to 300, which puts it on screen row 2 (y 62). One
  // LINEDOWN moves it to row 1 (y 45).
  lv->SetItemIndex(302);
  SendMessage(lv->Handle(), WM_VSCROLL, MAKELPARAM(SB_THUMBPOSITION, 300), 0);
  // x 250 is in the third column, so the highlight seen there comes from RowSelect filling the
  // whole row.
  const TPoint inRow2{250, kHeader + 2 * kRow + kRow / 2};
  const TPoint inRow1{250, kHeader + 1 * kRow + kRow / 2};
  EXPECT_EQ(ScreenAt(inRow2), ColorToRGB(clHighlight));
  EXPECT_EQ(ScreenAt(inRow1), ColorToRGB(clWindow));
  SendMessage(lv->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ScreenAt(inRow1), ColorToRGB(clHighlight));
}

// The wheel scrolls what the pointer is over, three rows a notch, even while another window has
// the focus; the window's bar follows.
TEST_F(BigReportTest, TheWheelOverTheViewScrollsItThreeRowsANotch) {
  // The other view takes the focus, to show that the wheel goes to the view under the pointer.
  auto* other = new TListView(form);
  other->SetBounds(310, 0, 80, 80);
  other->SetParent(form);
  other->SetFocus();
  Pump();
  const TPoint over = lv->ClientToScreen(TPoint{50, 60});
  display->MouseMove(over);
  // The notches -1, -1, +1 net one notch down: 6 rows down minus 3 up leaves the top index at 3.
  for (int notch : {-1, -1, 1}) display->Wheel(over, notch * WHEEL_DELTA);
  Pump();
  EXPECT_EQ(lv->TopIndex(), 3);
  EXPECT_EQ(GetScrollPos(lv->Handle(), SB_VERT), 3);
  EXPECT_TRUE(other->Focused()) << "the wheel moves no focus";
  EXPECT_EQ(other->TopIndex(), 0);
}

TEST_F(ListViewTest, ListStyleColumnsTakeTheWidthSetForThemAndTheWheelTurnsThem) {
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  // Sixty long captions in a 120-pixel-high view overflow into several list columns.
  TListView* lv = MakeReport(form, std::vector<std::string>(60, "a_rather_long_file_name.mp4"), 300, 120);
  lv->SetViewStyle(TViewStyle::vsList);
  form->Show();
  Pump();
  // Before any width is set, LVM_GETCOLUMNWIDTH for column 0 answers 120.
  EXPECT_EQ(lv->Perform(LVM_GETCOLUMNWIDTH, 0, 0), 120) << "the default";
  EXPECT_TRUE(lv->Perform(LVM_SETCOLUMNWIDTH, 0, 200));
  EXPECT_FALSE(lv->Perform(LVM_SETCOLUMNWIDTH, 1, 200)) << "list style has one width for all";
  // perColumn is the number of rows in one list column. Item perColumn is the first one in the
  // second column, which starts at x 200 once the width is 200. List style has no header, so rows
  // start at y 0, as GetItemAt(210, 5) shows.
  const int perColumn = lv->ClientHeight() / kRow;
  EXPECT_EQ(lv->ItemRect(perColumn, TDisplayCode::drBounds).Left, 200);
  EXPECT_EQ(lv->ItemRect(perColumn, TDisplayCode::drBounds).Width(), 200);
  EXPECT_EQ(lv->GetItemAt(210, 5), lv->Items()->Item(perColumn));
  // Only whole columns count toward the page: 300 / 200 fits one.
  EXPECT_EQ(lv->Perform(LVM_GETCOUNTPERPAGE, 0, 0), perColumn * 1) << "one whole column of 200 fits in 300";
  const TPoint over = lv->ClientToScreen(TPoint{50, 30});
  display->MouseMove(over);
  display->Wheel(over, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(lv->ItemRect(perColumn, TDisplayCode::drBounds).Left, 0) << "one column a notch";
}

// announced holds exactly one handle, the header's, so the view created no other announced child.
TEST_F(BigReportTest, HeaderIsAnnouncedAndAnswersItsQueries) {
  HWND hdr = header();
  ASSERT_NE(hdr, nullptr);
  EXPECT_EQ(GetClassName(hdr), "SysHeader32");
  EXPECT_EQ(announced, std::vector<HWND>{hdr});
  EXPECT_EQ(SendMessage(hdr, HDM_GETITEMCOUNT, 0, 0), 25);
  // Section 1 spans x 100 to 200, and its height is the header's 20 pixels. Section 7 is hidden
  // and has a width of 0.
  EXPECT_EQ(SectionRect(1), (TRect{100, 0, 200, kHeader}));
  EXPECT_EQ(SectionRect(7).Width(), 0);
  TRect r;
  // Index 25 is past the last section (24), so the query fails.
  EXPECT_FALSE(SendMessage(hdr, HDM_GETITEMRECT, 25, reinterpret_cast<LPARAM>(&r)));
  std::vector<int> order(25, -1);
  // No column has been reordered, so the order array is the identity 0 to 24.
  EXPECT_TRUE(SendMessage(hdr, HDM_GETORDERARRAY, 25, reinterpret_cast<LPARAM>(order.data())));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);

  struct Hit {
    TPoint pt;
    UINT flags;
    int item;
  };
  // x 97 and x 102 both hit the divider of section 0, so the divider zone reaches both sides of
  // the edge at 100. x 600 lies past every section.
  const Hit hits[] = {
      {{50, 10}, HHT_ONHEADER, 0},
      {{102, 10}, HHT_ONDIVIDER, 0},
      {{97, 10}, HHT_ONDIVIDER, 0},
      {{150, 10}, HHT_ONHEADER, 1},
      // The hidden columns share the last visible edge; the divider is the visible column's.
      {{500, 10}, HHT_ONDIVIDER, 4},
      {{600, 10}, HHT_NOWHERE | HHT_TORIGHT, -1},
      {{50, -3}, HHT_ABOVE, -1},
  };
  for (const Hit& h : hits) {
    SCOPED_TRACE(std::to_string(h.pt.X) + "," + std::to_string(h.pt.Y));
    HDHITTESTINFO info;
    info.pt = h.pt;
    // HDM_HITTEST returns the item index and also writes it into iItem, with -1 when no section is
    // hit.
    EXPECT_EQ(SendMessage(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.item);
    EXPECT_EQ(info.flags, h.flags);
    EXPECT_EQ(info.iItem, h.item);
  }

  // The header slides with the horizontal scroll.
  SendMessage(lv->Handle(), WM_HSCROLL, MAKELPARAM(SB_THUMBPOSITION, 120), 0);
  // The view and the form sit at the screen's corner, so a scroll to 120 moves the header's left
  // edge to -120 in screen coordinates.
  TRect bounds;
  GetWindowRect(hdr, &bounds);
  EXPECT_EQ(bounds.Left, -120);
}

TEST_F(BigReportTest, DraggingADividerResizesTheColumnAndAPressClicksIt) {
  TWatchdog watchdog("header drag");
  // Before: the divider between sections 1 and 2 sits at x = 200.
  EXPECT_EQ(ScreenAt({239, kHeader / 2}), ColorToRGB(clBtnFace));
  // The drag starts on the divider at x 200, the right edge of section 1, and ends 40 pixels
  // further, making column 1 140 wide. Section 2 moves to x 240..340, and the horizontal range
  // grows to 500 + 40 = 540.
  display->MouseMove({200, 10});
  display->MouseDown({200, 10});
  display->MouseMove({220, 10});
  display->MouseMove({240, 10});
  display->MouseUp({240, 10});
  Pump();
  // x 239 starts inside section 2 (face colour) and ends as section 1's last pixel, drawn in
  // shadow. Row 3's grid line at y 20 + 51 + 5 = 76 is in the face colour there.
  EXPECT_EQ(lv->Columns()->Items(1)->Width(), 140);
  EXPECT_EQ(SectionRect(2), (TRect{240, 0, 340, kHeader}));
  EXPECT_EQ(lv->ScrollInfo(SB_HORZ).Max, 540);
  // The section's right edge is drawn at its new place.
  EXPECT_EQ(ScreenAt({239, kHeader / 2}), ColorToRGB(clBtnShadow));
  // A grid line follows the moved column edge in the rows below.
  EXPECT_EQ(ScreenAt({239, kHeader + 3 * kRow + 5}), ColorToRGB(clBtnFace));

  std::vector<int> clicked;
  lv->OnColumnClick = [&](TObject*, TListColumn* column) { clicked.push_back(column->Index()); };
  // x 270 lies inside the moved section 2 (x 240 to 340). The hit test taken while the button is
  // still down finds section 2, and the release in the same spot reports one click.
  display->MouseMove({270, 10});
  display->MouseDown({270, 10});
  Pump();
  HDHITTESTINFO info;
  info.pt = {270, 10};
  SendMessage(header(), HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.iItem, 2);
  display->MouseUp({270, 10});
  Pump();
  EXPECT_EQ(clicked, std::vector<int>{2});
  // A press released outside its section is no click.
  display->MouseDown({270, 10});
  // The press at x 270 is dragged down to y 100, out of the header, and released there, so no
  // second index is added.
  display->MouseMove({270, 100});
  display->MouseUp({270, 100});
  Pump();
  EXPECT_EQ(clicked, std::vector<int>{2});
}

// A descendant that gives its selected rows a look of its own.
class TTintedList : public TListView {
 public:
  using TListView::TListView;

 protected:
  // The first colour of each pair is the row fill that the test reads back: dark green with the
  // focus, pale green without it.
  TListSelectionLook SelectionLook(bool HasFocus) const override {
    return HasFocus ? TListSelectionLook{RGB(20, 110, 70), RGB(255, 255, 255)}
                    : TListSelectionLook{RGB(200, 230, 210), RGB(0, 0, 0)};
  }
};

// A selected row is filled with the view's selection look, which follows the focus; a plain
// view has the system's highlight while focused and the button face without the focus.
TEST_F(ListViewTest, SelectedRowsTakeTheLookTheViewGivesForItsFocus) {
  // The edit box gives the focus somewhere to go when a case needs the view unfocused.
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(320, 10, 60, 20);
  struct Case {
    bool tinted, focused;
    COLORREF fill;
  };
  // A plain view fills with clHighlight when focused and clBtnFace when not. The tinted view uses
  // its own two fills.
  const Case cases[] = {{false, true, ColorToRGB(clHighlight)},
                        {false, false, ColorToRGB(clBtnFace)},
                        {true, true, RGB(20, 110, 70)},
                        {true, false, RGB(200, 230, 210)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tinted ? "tinted" : "plain") + (c.focused ? " focused" : " unfocused"));
    // With no owner, the unique_ptr frees each case's view at the end of the iteration while the
    // form stays.
    std::unique_ptr<TListView> lv(c.tinted ? new TTintedList(nullptr) : new TListView(nullptr));
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(TViewStyle::vsReport);
    lv->SetRowSelect(true);
    lv->SetParent(form);
    for (int i = 0; i < 2; ++i) lv->Columns()->Add()->SetWidth(100);
    for (const char* caption : {"a", "b", "c"}) lv->Items()->Add()->SetCaption(caption);
    form->Show();
    lv->SetItemIndex(1);
    if (c.focused)
      lv->SetFocus();
    else
      other->SetFocus();
    // x 180 is in the second column, which RowSelect fills, and y 45 is the middle of row 1.
    const TPoint inRow1{180, kHeader + kRow + kRow / 2};
    EXPECT_EQ(ScreenAt(inRow1), c.fill);
    EXPECT_EQ(ScreenAt(TPoint{180, kHeader + 2 * kRow + kRow / 2}), ColorToRGB(lv->Color())) << "row 2 is plain";
    // The look follows when the focus comes or goes after the view was painted.
    if (c.focused)
      other->SetFocus();
    else
      lv->SetFocus();
    // Moving the focus after painting must change row 1's fill, so the look is repainted when the
    // focus changes.
    EXPECT_NE(ScreenAt(inRow1), c.fill);
  }
}

// A view whose two image slots hold one list hears of its end through either slot; replacing
// one slot keeps the other told.
TEST_F(ListViewTest, ImageListsSharedBySlotsAreForgottenWhenFreed) {
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  TListView* lv = MakeReport(form, kFruit);
  // Both lists have no owner, so the test frees them itself with delete.
  auto* shared = new TImageList(nullptr);
  auto* other = new TImageList(nullptr);
  lv->SetSmallImages(shared);
  lv->SetLargeImages(shared);
  lv->SetSmallImages(other);
  // The shared list sat in both slots and the small slot was then replaced, so freeing it clears
  // only LargeImages.
  delete shared;
  EXPECT_EQ(lv->LargeImages(), nullptr);
  EXPECT_EQ(lv->SmallImages(), other);
  delete other;
  EXPECT_EQ(lv->SmallImages(), nullptr);
}

// Dragging the thumb of a view with more rows than 16 bits can count reaches the last page.
TEST_F(ListViewTest, ThumbDragReachesRowsBeyondSixteenBits) {
  // An empty caption list gives a report with its two columns and no items, which owner data then
  // fills.
  TForm* form = MakeForm(Bounds(0, 0, 400, 300));
  TListView* lv = MakeReport(form, {});
  lv->SetOwnerData(true);
  lv->OnData = [](TObject*, TListItem* item) { item->SetCaption("Row " + std::to_string(item->Index())); };
  // 100000 rows is more than the 65535 a 16-bit thumb position can carry.
  lv->Items()->SetCount(100000);
  form->Show();
  Pump();
  const int page = static_cast<int>(lv->Perform(LVM_GETCOUNTPERPAGE, 0, 0));
  // The bar rectangle is relative to the window, so the screen points below add the window's left
  // and top.
  const TRect bar = detail::ScrollBarRect(lv->Handle(), SB_VERT);
  TRect wr;
  GetWindowRect(lv->Handle(), &wr);
  const int x = wr.Left + (bar.Left + bar.Right) / 2;
  // The arrow button is taken as square, so the track starts one bar width below the bar's top,
  // and the press lands 3 pixels into it.
  const int arrow = bar.Width();
  TWatchdog dog("thumb drag");
  display->MouseDown({x, wr.Top + bar.Top + arrow + 3});  // on the thumb at the track's start
  display->MouseMove({x, wr.Top + bar.Bottom + 40});      // past the track's end
  display->MouseUp({x, wr.Top + bar.Bottom + 40});
  Pump();
  // Dragging past the end of the track reaches the last page, whose top is 100000 - page, above
  // the 16-bit limit.
  EXPECT_EQ(lv->TopIndex(), 100000 - page);
  EXPECT_EQ(GetScrollPos(lv->Handle(), SB_VERT), 100000 - page);
}

}  // namespace
