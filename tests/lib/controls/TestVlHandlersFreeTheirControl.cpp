// The programmatic operations of the skinned controls that run the control's events (a click, a
// check, a chosen row, a closed drop-down) hold the control themselves, as a dispatch does: an
// event that frees its own control ends the operation safely and the control is gone afterwards.
// Under the sanitizers a control touched after its event freed it fails the case.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/lib/SkinnedControlsWorld.h"
#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinBoxCtrlsCombo.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsCheckRadio.h"
#include "lib/controls/vlSkinExCtrls.h"
#include "platform/controls/Forms.h"

namespace {

using skinned_controls_world::SkinnedControlsWorld;

class HandlersFreeTheirControl : public SkinnedControlsWorld {};

struct TCase {
  const char* Name;
  // Makes the control on Form with Free as the event that frees it; answers the control and the
  // operation that runs the event.
  std::function<std::pair<TControl*, std::function<void()>>(TForm* Form, TNotifyEvent Free)> Make;
};

const TCase kCases[] = {
    {"a button's click",
     [](TForm* Form, TNotifyEvent Free) -> std::pair<TControl*, std::function<void()>> {
       auto* b = new TvlSkinButton(Form);
       b->SetParent(Form);
       b->OnClick = Free;
       return {b, [b] { b->Click(); }};
     }},
    {"a link label's click",
     [](TForm* Form, TNotifyEvent Free) -> std::pair<TControl*, std::function<void()>> {
       auto* l = new TvlSkinLinkLabel(Form);
       l->SetParent(Form);
       l->OnClick = Free;
       return {l, [l] { l->Click(); }};
     }},
    {"a check box's check",
     [](TForm* Form, TNotifyEvent Free) -> std::pair<TControl*, std::function<void()>> {
       auto* c = new TvlSkinCheckRadioBox(Form);
       c->SetParent(Form);
       c->OnClick = Free;
       return {c, [c] { c->SetChecked(true); }};
     }},
    {"a list box's click on its inner list",
     [](TForm* Form, TNotifyEvent Free) -> std::pair<TControl*, std::function<void()>> {
       auto* l = new TvlSkinListBox(Form);
       l->SetParent(Form);
       l->Items()->Add("一");
       l->OnListBoxClick = Free;
       return {l, [l] { l->ListBox->Click(); }};
     }},
    {"a combo box's chosen row",
     [](TForm* Form, TNotifyEvent Free) -> std::pair<TControl*, std::function<void()>> {
       auto* c = new TvlSkinComboBox(Form);
       c->SetParent(Form);
       for (const char* s : {"一", "二"}) c->Items()->Add(s);
       c->OnClick = Free;
       return {c, [c] { c->SetItemIndex(1); }};
     }},
    {"a combo box's accepted drop-down",
     [](TForm* Form, TNotifyEvent Free) -> std::pair<TControl*, std::function<void()>> {
       auto* c = new TvlSkinComboBox(Form);
       c->SetParent(Form);
       for (const char* s : {"一", "二"}) c->Items()->Add(s);
       c->OnCloseUp = Free;
       return {c, [c] {
                 c->DropDown();
                 c->CloseUp(true);
               }};
     }},
};

TEST_F(HandlersFreeTheirControl, TheOperationEndsSafelyAndTheControlIsGone) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TForm* form = MakeForm(TRect{0, 0, 300, 200});
    form->Show();
    Pump();
    TControl* control = nullptr;
    int freed = 0;
    auto made = c.Make(form, [&](TObject*) {
      ++freed;
      delete control;
    });
    control = made.first;
    TWeak<TControl> gone(control);
    made.second();
    Pump();
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(gone);
  }
}

}  // namespace
