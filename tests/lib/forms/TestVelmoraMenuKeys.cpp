// The form skinner's keys in the menu mode of its main menu bar with a popup open: Left moves
// along the bar only from the top level, Right only from a row without a submenu; otherwise they
// go to the deepest open popup, which opens or closes the submenu.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/forms/Velmora.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "tests/lib/ClockedFormWorld.h"

namespace {

class SkinnerMenuKeysTest : public ClockedFormWorld {
 protected:
  static TMenuItem* AddRow(TMenuItem* Parent, const std::string& Caption) {
    auto* i = new TMenuItem(Parent);
    i->SetCaption(Caption);
    Parent->Add(i);
    return i;
  }

  // A form with a bar over "文件(&F)" (rows "最近(&R)" with a submenu, then "退出(&X)"),
  // "转换(&C)" (a command) and "帮助(&H)" (one row); the menu mode is on with "文件" open and
  // its first row selected.
  void MakeFormWithFileOpen() {
    auto* f = CreateForm<TForm>(nullptr);
    f->SetBoundsRect(TRect{0, 0, 400, 300});
    forms.emplace_back(f);
    skinner = new TvlVelmora(f);
    auto* menu = new TvlSkinMainMenu(f);
    TMenuItem* file = AddRow(menu->Items(), "文件(&F)");
    AddRow(AddRow(file, "最近(&R)"), "a.mp4");
    AddRow(file, "退出(&X)");
    AddRow(menu->Items(), "转换(&C)");
    AddRow(AddRow(menu->Items(), "帮助(&H)"), "关于");
    bar = new TvlSkinMainMenuBar(f);
    bar->SetParent(f);
    bar->SetVelmora(skinner);
    bar->SetMainMenu(menu);
    skinner->SetMainMenuBar(bar);
    f->Show();
    f->SetFocus();
    Run();
    Press(VK_F10);
    Press(VK_RETURN);
  }
  void Press(WORD vk) {
    display->KeyDown(vk);
    display->KeyUp(vk);
    Run();
  }
  // The caption of the bar item the mode is on (highlighted or open), "" when none.
  std::string CurrentBarItem() const {
    for (auto& o : bar->ObjectList)
      if (auto* i = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get()); i && (i->Active || i->FDown))
        return i->MenuItem()->Caption();
    return "";
  }
  // The caption of the row selected in the deepest open level, "" when none.
  std::string SelectedRow() const {
    TvlSkinPopupWindow* last = skinner->MenuChain()->LastLevel();
    if (!last || last->ActiveItem < 0) return "";
    return last->ItemList[static_cast<std::size_t>(last->ActiveItem)]->MenuItem()->Caption();
  }

  TvlVelmora* skinner = nullptr;
  TvlSkinMainMenuBar* bar = nullptr;
};

TEST_F(SkinnerMenuKeysTest, LeftAndRightLeaveTheBarOnlyFromTheTopLevelAndARowWithoutSubmenu) {
  struct Case {
    const char* name;
    std::vector<WORD> keys;  // after "文件" opened
    std::string barItem;
    int levels;
    std::string row;  // selected in the deepest open level
  };
  const Case cases[] = {
      {"Left from the top level moves to the last item", {VK_LEFT}, "帮助(&H)", 1, "关于"},
      {"Right on a row with a submenu opens it", {VK_RIGHT}, "文件(&F)", 2, "a.mp4"},
      {"Left in the submenu closes it", {VK_RIGHT, VK_LEFT}, "文件(&F)", 1, "最近(&R)"},
      {"Right on a row without submenu moves on", {VK_DOWN, VK_RIGHT}, "转换(&C)", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFormWithFileOpen();
    ASSERT_TRUE(skinner->InMainMenu());
    ASSERT_EQ(skinner->MenuChain()->LevelCount(), 1);
    ASSERT_EQ(SelectedRow(), "最近(&R)");
    for (WORD k : c.keys) Press(k);
    EXPECT_TRUE(skinner->InMainMenu()) << "the menu mode goes on";
    EXPECT_EQ(CurrentBarItem(), c.barItem);
    EXPECT_EQ(skinner->MenuChain()->LevelCount(), c.levels);
    EXPECT_EQ(SelectedRow(), c.row);
    forms.clear();
    Run();
  }
}

}  // namespace
