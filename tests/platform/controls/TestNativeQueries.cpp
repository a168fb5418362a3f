// Message forms of list box and list view requests that the controls' own calls never send:
// LB_SETSEL on lists with one and with several selected items, and the part codes of
// LVM_GETITEMRECT.

#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/ListBox.h"
#include "platform/controls/ListView.h"
#include "tests/platform/FormFixture.h"

namespace {

// Every test starts from a form that has been shown and pumped once, at fixed bounds, and adds its
// controls to that form.
class NativeQueryTest : public FormWorld {
 protected:
  void SetUp() override {
    FormWorld::SetUp();
    form = MakeForm(Bounds(100, 100, 320, 220));
    form->Show();
    Pump();
  }
  // Builds a list with the three items "one", "two" and "three", at indexes 0 to 2, so index 3
  // lies past the end. multiSelect chooses between the two LB_SETSEL answers checked below.
  TListBox* MakeList(bool multiSelect) {
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 150, 100);
    list->SetMultiSelect(multiSelect);
    for (const char* s : {"one", "two", "three"}) list->Items()->Add(s);
    Pump();
    return list;
  }
  TForm* form = nullptr;
};

}  // namespace

TEST_F(NativeQueryTest, SetSelSelectsOneItemOrEveryItemAndRefusesWhatItCannotDo) {
  TListBox* single = MakeList(false);
  // A list made without multiple selection answers LB_SETSEL with LB_ERR and selects nothing, so
  // item 0 stays unselected.
  EXPECT_EQ(SendMessage(single->Handle(), LB_SETSEL, TRUE, 0), LB_ERR) << "a single-selection list";
  EXPECT_FALSE(single->Selected(0));

  TListBox* multi = MakeList(true);
  const HWND h = multi->Handle();
  // The rows run in order on one list, so each row's expected states follow from the earlier rows.
  // Row one gives {0,1,0}, -1 then selects all three, and clearing index 2 leaves {1,1,0}. The two
  // failing rows keep that state, and the last row clears every item.
  struct Case {
    WPARAM select;
    LPARAM index;
    LRESULT want;
    std::vector<bool> selected;
  } cases[] = {
      {TRUE, 1, 0, {false, true, false}},
      {TRUE, -1, 0, {true, true, true}},  // -1: every item
      {FALSE, 2, 0, {true, true, false}},
      {TRUE, 3, LB_ERR, {true, true, false}},  // past the end: nothing changes
      {TRUE, -2, LB_ERR, {true, true, false}},
      {FALSE, -1, 0, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "select " << c.select << " index " << c.index);
    // Each row checks the same state three ways: Selected on the control, LB_GETSEL for each item,
    // and LB_GETSELCOUNT against the number of true entries.
    EXPECT_EQ(SendMessage(h, LB_SETSEL, c.select, c.index), c.want);
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(multi->Selected(i), c.selected[static_cast<std::size_t>(i)]) << "item " << i;
      EXPECT_EQ(SendMessage(h, LB_GETSEL, static_cast<WPARAM>(i), 0), c.selected[static_cast<std::size_t>(i)] ? 1 : 0);
      count += c.selected[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT, 0, 0), count);
  }
}

TEST_F(NativeQueryTest, GetItemRectAnswersThePartTheRectangleNamesAndRefusesBadRequests) {
  // The list view is in report style with one column 120 wide and three items. Item 1 ("beta") is
  // the one measured.
  auto* lv = new TListView(form);
  lv->SetBounds(0, 0, 300, 200);
  lv->SetViewStyle(TViewStyle::vsReport);
  lv->SetParent(form);
  lv->Columns()->Add()->SetWidth(120);
  for (const char* s : {"alpha", "beta", "gamma"}) lv->Items()->Add()->SetCaption(s);
  Pump();
  const HWND h = lv->Handle();
  struct Part {
    int code;
    TDisplayCode display;
  } parts[] = {{LVIR_BOUNDS, TDisplayCode::drBounds}, {LVIR_ICON, TDisplayCode::drIcon}, {LVIR_LABEL, TDisplayCode::drLabel}};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.code);
    // The part code goes in the rectangle's first field on input. A successful answer overwrites
    // the whole rectangle, which must equal ItemRect for the matching TDisplayCode.
    TRect r{p.code, 0, 0, 0};
    EXPECT_EQ(SendMessage(h, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), TRUE);
    EXPECT_EQ(r, lv->ItemRect(1, p.display));
  }
  // static_cast<WPARAM>(-1) wraps to the largest WPARAM. Like 3, it names no item, so both
  // requests answer FALSE and leave the rectangle unchanged.
  for (WPARAM index : {static_cast<WPARAM>(-1), WPARAM{3}}) {
    TRect r{LVIR_BOUNDS, 0, 0, 0};
    EXPECT_EQ(SendMessage(h, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)), FALSE);
    EXPECT_EQ(r, (TRect{LVIR_BOUNDS, 0, 0, 0})) << "a refused request leaves the rectangle alone";
  }
  // With a zero lParam there is no rectangle to read a part code from, and the request answers
  // FALSE.
  EXPECT_EQ(SendMessage(h, LVM_GETITEMRECT, 0, 0), FALSE) << "no rectangle";
}
