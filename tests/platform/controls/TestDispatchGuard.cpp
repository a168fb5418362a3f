// The dispatch guard: a handler may free its own control, its form or its parent and go on
// using them; what it freed is destroyed once, when the dispatch ends, inner objects first.

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/FormFixture.h"
#include "platform/controls/ActnList.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Timers.h"
#include "platform/controls/TreeView.h"
#include "platform/core/Clock.h"

namespace {

constexpr UINT WM_GUARD_PROBE = WM_USER + 57;

// A component of Base that writes its name into a log when its destruction starts (before the
// base class frees what it owns and parents).
template <typename Base>
class TFreeLogged : public Base {
 public:
  TFreeLogged(TComponent* AOwner, std::string Label, std::vector<std::string>* Log)
      : Base(AOwner), label(std::move(Label)), log(Log) {}
  ~TFreeLogged() override { log->push_back(label); }
  std::string label;
  std::vector<std::string>* log;
};

// A windowed control whose WM_GUARD_PROBE handler runs Action, then goes on using itself, its parent
// and its owner as a handler does after an event returns.
class TGuardProbe : public TFreeLogged<TWinControl> {
 public:
  using TFreeLogged::TFreeLogged;
  std::function<void(TGuardProbe*)> Action;
  int handled = 0;
  std::string seen;

 protected:
  void WndProc(TMessage& M) override {
    if (M.Msg != WM_GUARD_PROBE) return TWinControl::WndProc(M);
    if (Action) Action(this);
    ++handled;
    seen = label + "/" + Parent()->ClassName() + "/" + Owner()->ClassName() + "/" + std::to_string(Parent()->Width());
    M.Result = handled;
  }
};

using TGuardForm = TFreeLogged<TForm>;
using TGuardPanel = TFreeLogged<TWinControl>;

class DispatchGuardTest : public FormWorld {
 public:
  // A form holding a panel holding the probe; the form owns both.
  void Build() {
    form = CreateForm<TGuardForm>(nullptr, "form", &log);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBoundsRect(Bounds(10, 10, 200, 150));
    panel = new TGuardPanel(form, "panel", &log);
    panel->SetBounds(0, 0, 120, 100);
    panel->SetParent(form);
    probe = new TGuardProbe(form, "probe", &log);
    probe->SetBounds(5, 5, 50, 20);
    probe->SetParent(panel);
    form->Show();
    Pump();
  }
  int Count(const std::string& label) const { return static_cast<int>(std::count(log.begin(), log.end(), label)); }

  std::vector<std::string> log;
  TGuardForm* form = nullptr;
  TGuardPanel* panel = nullptr;
  TGuardProbe* probe = nullptr;
  TWeak<TForm> formLink;

 protected:
  // Frees whatever the case left alive.
  void TearDown() override {
    delete formLink.Get();
    FormWorld::TearDown();
  }
};

TEST_F(DispatchGuardTest, AHandlerMayFreeItsControlItsFormOrItsParentAndGoOn) {
  struct Case {
    const char* name;
    std::function<void(DispatchGuardTest&, TGuardProbe*)> free;
    std::vector<std::string> destroyed;  // destructions started, in order, once the dispatch ends
  };
  const std::vector<Case> cases = {
      {"itself", [](DispatchGuardTest&, TGuardProbe* p) { delete p; }, {"probe"}},
      {"its owner form", [](DispatchGuardTest& t, TGuardProbe*) { delete t.form; }, {"form", "panel", "probe"}},
      {"its parent", [](DispatchGuardTest& t, TGuardProbe*) { TObject::Free(t.panel); }, {"panel", "probe"}},
      {"itself, then its form",
       [](DispatchGuardTest& t, TGuardProbe* p) {
         delete p;
         delete t.form;
       },
       {"probe", "form", "panel"}},  // the freed control goes before the form that owns it
      {"its form, then itself",
       [](DispatchGuardTest& t, TGuardProbe* p) {
         delete t.form;
         delete p;
       },
       {"probe", "form", "panel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Build();
    formLink = form;
    TWeak<TControl> probeLink(probe);
    const HWND window = probe->Handle();
    probe->Action = [&](TGuardProbe* p) {
      c.free(*this, p);
      EXPECT_TRUE(log.empty()) << "nothing is destroyed while its handler runs";
      EXPECT_TRUE(probeLink) << "a freed control still answers its links until the dispatch ends";
    };
    EXPECT_EQ(SendMessage(window, WM_GUARD_PROBE, 0, 0), 1);
    EXPECT_EQ(log, c.destroyed);
    EXPECT_FALSE(probeLink);
    EXPECT_FALSE(IsWindow(window));
    if (Count("form") == 0) {
      delete form;
      EXPECT_EQ(Count("form"), 1) << "the form still frees at once outside a dispatch";
    }
    EXPECT_EQ(Count("probe"), 1);
    EXPECT_EQ(Count("panel"), 1);
  }
}

TEST_F(DispatchGuardTest, ANestedDispatchOfTheSameControlLeavesTheFreeingToTheOutermost) {
  Build();
  formLink = form;
  int depth = 0;
  probe->Action = [&](TGuardProbe* p) {
    if (++depth == 1) {
      EXPECT_EQ(SendMessage(p->Handle(), WM_GUARD_PROBE, 0, 0), 1);
      EXPECT_TRUE(log.empty()) << "the inner dispatch ended, the outer one still runs";
      p->Perform(WM_GUARD_PROBE, 0, 0);
      EXPECT_EQ(p->handled, 2);
    } else {
      delete form;  // in both inner dispatches: the second delete asks again for the same free
    }
  };
  probe->Perform(WM_GUARD_PROBE, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"form", "panel", "probe"}));
}

TEST_F(DispatchGuardTest, AnExceptionOutOfAHandlerStillFreesWhatTheHandlerFreed) {
  Build();
  formLink = form;
  probe->Action = [&](TGuardProbe* p) {
    delete p;
    p->seen = "still whole";
    throw std::runtime_error(p->seen);
  };
  EXPECT_THROW(probe->Perform(WM_GUARD_PROBE, 0, 0), std::runtime_error);
  EXPECT_EQ(log, std::vector<std::string>{"probe"});
  delete panel;  // nothing holds the panel any more: freed at once
  EXPECT_EQ(log, (std::vector<std::string>{"probe", "panel"}));
}

TEST_F(DispatchGuardTest, ATimerMayFreeItsOwnerFromItsEvent) {
  TScopedTestClock clock;
  Build();
  formLink = form;
  auto* timer = new TFreeLogged<TTimer>(form, "timer", &log);
  timer->SetInterval(10);
  int fired = 0;
  timer->OnTimer = [&](TObject* sender) {
    delete form;
    fired += static_cast<int>(static_cast<TTimer*>(sender)->Interval());
  };
  clock.Advance(10);
  Pump();
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(Count("timer"), 1);
  EXPECT_EQ(Count("form"), 1);
}

// Entry points the program calls outside any dispatch of their component guard it themselves: a
// handler that frees the component lets the call finish on it (the sanitizers see any use after
// the free), and the component is gone once the call returns.
TEST_F(DispatchGuardTest, EntryPointsCalledOutsideADispatchGuardTheirComponent) {
  struct Case {
    const char* name;
    // Makes the component on Form with a handler that frees it, and returns the call that runs
    // that handler.
    std::function<std::function<void()>(TForm* Form, TComponent*& Made)> make;
  };
  const Case cases[] = {
      {"tree view: OnChanging frees the view before the selection moves",
       [](TForm* Form, TComponent*& Made) -> std::function<void()> {
         auto* tv = new TTreeView(Form);
         tv->SetParent(Form);
         TTreeNode* node = tv->Items()->Add(nullptr, "a");
         tv->OnChanging = [tv](TObject*, TTreeNode*, bool&) { delete tv; };
         Made = tv;
         return [tv, node] { tv->SetSelected(node); };
       }},
      {"list view: OnChange frees the view before OnSelectItem",
       [](TForm* Form, TComponent*& Made) -> std::function<void()> {
         auto* lv = new TListView(Form);
         lv->SetParent(Form);
         lv->Items()->Add()->SetCaption("a");
         lv->OnChange = [lv](TObject*, TListItem*, TItemChange) { delete lv; };
         Made = lv;
         return [lv] { lv->SelectItem(0, true); };
       }},
      {"action: OnExecute through a menu item's link frees the action",
       [](TForm* Form, TComponent*& Made) -> std::function<void()> {
         auto* action = new TAction(Form);
         action->OnExecute = [action](TObject*) { delete action; };
         auto* item = new TMenuItem(Form);
         item->SetAction(action);
         Made = action;
         return [item] { item->Click(); };
       }},
      {"action: OnUpdate frees the action the program executes",
       [](TForm* Form, TComponent*& Made) -> std::function<void()> {
         auto* action = new TAction(Form);
         action->OnUpdate = [action](TObject*) { delete action; };
         Made = action;
         return [action] { action->Execute(); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* owner = MakeForm(Bounds(0, 0, 200, 150));
    TComponent* made = nullptr;
    const std::function<void()> call = c.make(owner, made);
    const TWeak<TComponent> link(made);
    call();
    EXPECT_EQ(link.Get(), nullptr) << "freed once the call returned";
  }
}

}  // namespace
