// A windowed control's children: anchors kept through a parent's resize, and the tab order
// walked depth first through nested containers.

#include <string>
#include <vector>

#include "tests/platform/FormFixture.h"

namespace {

class ChildListTest : public FormWorld {};

TEST_F(ChildListTest, AnchorsKeepTheirEdgesWhenTheParentGrowsAndShrinks) {
  TForm* form = MakeForm(Bounds(0, 0, 200, 100));
  using A = TAnchorKind;
  struct Case {
    const char* name;
    TAnchors anchors;
    TRect grown;   // parent 300 x 160 (100 wider, 60 taller)
    TRect shrunk;  // then 100 x 50 (200 narrower, 110 lower)
  };
  const std::vector<Case> cases = {
      {"left top: stays", {A::akLeft, A::akTop}, Bounds(40, 30, 20, 10), Bounds(40, 30, 20, 10)},
      {"right: moves, centred vertically", {A::akRight}, Bounds(140, 60, 20, 10), Bounds(-60, 5, 20, 10)},
      {"bottom: moves, centred horizontally", {A::akBottom}, Bounds(90, 90, 20, 10), Bounds(-10, -20, 20, 10)},
      {"no anchor: keeps the centre", {}, Bounds(90, 60, 20, 10), Bounds(-10, 5, 20, 10)},
      {"all four: stretches, never below nothing", {A::akLeft, A::akTop, A::akRight, A::akBottom},
       Bounds(40, 30, 120, 70), Bounds(40, 30, 0, 0)},
  };
  std::vector<TWinControl*> children;
  for (const Case& c : cases) {
    auto* child = new TWinControl(form);
    child->SetBoundsRect(Bounds(40, 30, 20, 10));
    child->SetAnchors(c.anchors);
    child->SetParent(form);
    children.push_back(child);
  }
  form->SetBounds(0, 0, 300, 160);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(children[i]->BoundsRect(), cases[i].grown);
  }
  form->SetBounds(0, 0, 100, 50);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(children[i]->BoundsRect(), cases[i].shrunk);
  }
}

TEST_F(ChildListTest, TabOrderGoesDepthFirstThroughNestedContainers) {
  TForm* form = MakeForm(Bounds(0, 0, 300, 200));
  auto add = [](TWinControl* parent, const std::string& name, bool tabStop) {
    auto* c = new TWinControl(parent);
    c->SetName(name);
    c->SetTabStop(tabStop);
    c->SetParent(parent);
    return c;
  };
  TWinControl* first = add(form, "first", true);
  TWinControl* panel = add(form, "panel", false);
  add(panel, "inner1", true);
  TWinControl* hidden = add(panel, "hidden", true);
  add(panel, "inner2", true);
  TWinControl* last = add(form, "last", true);
  hidden->Hide();
  form->Show();  // a control can take the focus only on a form that is shown
  Pump();

  auto walk = [&](bool forward) {
    std::vector<std::string> seen;
    TWinControl* at = nullptr;
    for (int i = 0; i < 5; ++i) {
      at = form->FindNextControl(at, forward, true, false);
      seen.push_back(at ? at->Name() : "-");
    }
    return seen;
  };
  EXPECT_EQ(walk(true), (std::vector<std::string>{"first", "inner1", "inner2", "last", "first"}));
  EXPECT_EQ(walk(false), (std::vector<std::string>{"last", "inner2", "inner1", "first", "last"}));
  // Without the tab stop check the container itself takes its turn, but only the form's own
  // children count when the parent is checked.
  EXPECT_EQ(form->FindNextControl(first, true, false, false), panel);
  EXPECT_EQ(form->FindNextControl(first, true, false, true), panel);
  EXPECT_EQ(form->FindNextControl(panel, true, false, true), last);
}

}  // namespace
