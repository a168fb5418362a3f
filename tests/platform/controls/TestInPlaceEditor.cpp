// The in-place label editor on the headless display: one edit serves every rename, laid over
// the bounds it is given with the text selected; the keys and the focus leaving end it through
// the owner's handler; closing hands back the typed text and returns the focus only when asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/InPlaceEditor.h"

namespace {

class InPlaceEditorTest : public FormWorld {};

TEST_F(InPlaceEditorTest, OneEditServesEveryRenameAndTheFocusReturnsOnlyWhenAsked) {
  struct Case {
    const char* name;
    WORD endKey;  // 0: the focus moves to another control
    bool giveFocusBack;
    std::vector<bool> ends;  // what the owner's handler heard
  };
  const Case cases[] = {
      {"Return accepts", VK_RETURN, true, {true}},
      {"Escape drops", VK_ESCAPE, true, {false}},
      {"leaving accepts", 0, false, {true}},
  };
  TWatchdog watchdog("in-place editor");
  TForm* form = MakeForm(Bounds(0, 0, 300, 200));
  auto* owner = new TPanel(form);
  owner->SetBounds(0, 0, 200, 150);
  owner->SetParent(form);
  auto* other = new TPanel(form);
  other->SetBounds(0, 160, 50, 30);
  other->SetParent(form);
  form->Show();
  Pump();
  const int componentsBefore = owner->ComponentCount();
  std::vector<bool> ends;
  TInPlaceEditor editor(owner, [&ends](bool Accept) { ends.push_back(Accept); });
  EXPECT_EQ(editor.Edit(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    editor.Open(Bounds(10, 20, 80, 18), "old name");
    Pump();
    TEdit* edit = editor.Edit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(owner->ComponentCount(), componentsBefore + 1);  // made once, reused
    EXPECT_EQ(edit->BoundsRect(), Bounds(10, 20, 80, 18));
    EXPECT_TRUE(edit->Visible());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->SelLength(), 8);
    display->Text("new");  // replaces the selected text
    Pump();
    if (c.endKey != 0) {
      display->KeyDown(c.endKey);
      display->KeyUp(c.endKey);
    } else {
      other->SetFocus();
    }
    Pump();
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(editor.Close(c.giveFocusBack), "new");
    Pump();
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(owner->Focused(), c.giveFocusBack);
  }
}

}  // namespace
