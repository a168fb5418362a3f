// The MDI family bookkeeping of a form skinner: the family messages keep the parent's
// maximized-child flag, and a shown child is watched once and forgotten once it is freed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "lib/forms/Velmora.h"
#include "lib/forms/VelmoraMDIFamily.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "tests/lib/ClockedFormWorld.h"

namespace {

class VelmoraMDIFamilyTest : public ClockedFormWorld {
 protected:
  // A built-in-look MDI parent as the main form with one shown built-in-look child.
  void MakeFamily() {
    auto* p = CreateForm<TForm>(nullptr);
    p->SetFormStyle(TFormStyle::fsMDIForm);
    p->SetBorderStyle(TFormBorderStyle::bsSizeable);
    p->SetBounds(0, 0, 640, 480);
    forms.emplace_back(p);
    parent = new TvlVelmora(p);
    app.SetMainForm(p);
    p->Show();
    Run();
    child = CreateForm<TForm>(nullptr);
    child->SetFormStyle(TFormStyle::fsMDIChild);
    child->SetBorderStyle(TFormBorderStyle::bsSizeable);
    child->SetBounds(10, 10, 200, 150);
    forms.emplace_back(child);
    childSkinner = new TvlVelmora(child);
    child->Show();
    Run();
  }

  void FreeChild() {
    const auto it = std::find_if(forms.begin(), forms.end(), [this](const auto& f) { return f.get() == child; });
    ASSERT_NE(it, forms.end());
    forms.erase(it);
    Run();
  }

  void TearDown() override {
    app.SetMainForm(nullptr);
    ClockedFormWorld::TearDown();
  }

  TvlVelmora* parent = nullptr;
  TForm* child = nullptr;
  TvlVelmora* childSkinner = nullptr;
};

TEST_F(VelmoraMDIFamilyTest, FamilyMessagesKeepTheParentsMaximizedChildFlag) {
  MakeFamily();
  struct Case {
    const char* what;
    UINT msg;
    bool childMaximized;
    bool before;
    bool after;
  };
  const Case cases[] = {
      {"a child maximized itself", WM_vlMDIChildMaximized, false, false, true},
      {"the last maximized child left the state", WM_vlMDIChildRestored, false, true, false},
      {"another child is still maximized", WM_vlMDIChildRestored, true, true, true},
      {"children refit the client area", WM_vlMDIChildFitClient, false, true, true},
      {"children refit, none maximized", WM_vlMDIChildFitClient, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    childSkinner->SetWindowState(c.childMaximized ? TWindowState::wsMaximized : TWindowState::wsNormal);
    Run();
    parent->MDIFamily().RecordChildMaximized(c.before);
    parent->MDIFamily().FamilyMessage(c.msg);
    EXPECT_EQ(parent->MDIChildMaximized(), c.after);
  }
}

TEST_F(VelmoraMDIFamilyTest, AShownChildIsWatchedOnceAndForgottenWhenFreed) {
  MakeFamily();
  TvlVelmoraMDIFamily& family = parent->MDIFamily();
  TComponent stranger(nullptr);
  EXPECT_FALSE(family.ChildGone(&stranger));

  // Showing the child watched it already; watching it again adds nothing.
  family.Watch(child);
  childSkinner->SetWindowState(TWindowState::wsMaximized);
  Run();
  EXPECT_TRUE(parent->MDIChildMaximized());

  const TComponent* gone = child;
  FreeChild();
  EXPECT_FALSE(parent->MDIChildMaximized());
  // Compared only: the freed child is no longer on the list.
  EXPECT_FALSE(family.ChildGone(const_cast<TComponent*>(gone)));
}

}  // namespace
