// The form skinner's roll-up around a maximize (which roll-up survives the restore, what the
// height comes back to) and the tray icon it minimizes to (replaced or freed, the reference
// follows; a freed icon leaves the skinner nothing to minimize to).

#include <gtest/gtest.h>

#include "lib/controls/vlTrayIcon.h"
#include "lib/forms/Velmora.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "tests/lib/ClockedFormWorld.h"

namespace {

class SkinnerRollUpAndTrayTest : public ClockedFormWorld {
 protected:
  // A sizeable built-in-look form at (100, 80), 300 x 200, shown; not the main form.
  TvlVelmora* MakeRollUpForm() {
    auto* f = CreateForm<TForm>(nullptr);
    f->SetBorderStyle(TFormBorderStyle::bsSizeable);
    f->SetBoundsRect(TRect{100, 80, 400, 280});
    forms.emplace_back(f);
    auto* v = new TvlVelmora(f);
    v->SetBorderIcons(TvlBorderIcons{TvlBorderIcon::biSystemMenu, TvlBorderIcon::biMaximize, TvlBorderIcon::biRollUp});
    f->Show();
    Run();
    return v;
  }
};

TEST_F(SkinnerRollUpAndTrayTest, ARollUpSurvivesAMaximizeOnlyWhenItCameBeforeIt) {
  struct Case {
    const char* name;
    bool rollBefore;          // rolled up in the normal state, then maximized
    bool rollWhileMaximized;  // maximized, then rolled up
    bool rolledAfterRestore;
  };
  const Case cases[] = {
      {"rolled up, then maximized", true, false, true},
      {"maximized, then rolled up", false, true, false},
      {"maximized alone", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlVelmora* v = MakeRollUpForm();
    TCustomForm* f = v->Form();
    const int rolledHeight = v->GetMinHeight();
    ASSERT_LT(rolledHeight, 200);

    if (c.rollBefore) {
      v->SetRollUpState(true);
      EXPECT_EQ(f->Height(), rolledHeight);
      EXPECT_EQ(v->RealHeight(), 200) << "the height to unroll to";
    }
    v->SetWindowState(TWindowState::wsMaximized);
    if (c.rollWhileMaximized) v->SetRollUpState(true);
    EXPECT_EQ(v->MaxRollUpState(), c.rollWhileMaximized);
    if (c.rollBefore) {
      v->SetRollUpState(false);
      EXPECT_TRUE(v->RollUpState()) << "a form rolled up before it was maximized unrolls only when restored";
    }

    v->SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(v->RollUpState(), c.rolledAfterRestore);
    EXPECT_FALSE(v->MaxRollUpState());
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, c.rolledAfterRestore ? 80 + rolledHeight : 280}));
    if (c.rolledAfterRestore) {
      v->SetRollUpState(false);
      EXPECT_EQ(f->Height(), 200) << "unrolled to the height before the roll-up";
    }
    forms.clear();
    Run();
  }
}

TEST_F(SkinnerRollUpAndTrayTest, TheTrayIconReferenceFollowsReplacementAndFreeing) {
  TvlVelmora* v = MakeRollUpForm();
  auto* first = new TvlTrayIcon(v->Form());
  auto* second = new TvlTrayIcon(v->Form());
  auto* own = new TvlSkinPopupMenu(v->Form());
  second->SetPopupMenu(own);

  v->SetTrayIcon(first);
  EXPECT_EQ(v->TrayIcon(), first);
  EXPECT_FALSE(first->IconVisible()) << "the icon shows only while minimized to the tray";
  EXPECT_EQ(first->PopupMenu(), v->SysTrayMenu());
  EXPECT_TRUE(first->OnDblClick) << "a double click restores by default";

  v->SetTrayIcon(second);
  EXPECT_EQ(second->PopupMenu(), own) << "an icon with a menu of its own keeps it";
  delete first;
  EXPECT_EQ(v->TrayIcon(), second) << "the icon no longer used is nothing to the skinner";

  delete second;
  EXPECT_EQ(v->TrayIcon(), nullptr);
  v->MinimizeToTray();  // nothing to minimize to: the application stays
  v->RestoreFromTray();
  Run();
  EXPECT_FALSE(app.Minimized());
  EXPECT_TRUE(v->Form()->Visible());
}

}  // namespace
