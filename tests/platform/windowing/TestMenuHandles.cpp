// The menu-handle calls as a program without controls meets them: no menus are registered with
// the window layer, so every call answers its failure and a window has no system menu to show.
// A program with controls registers them when its application object is made.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/platform/Watchdog.h"
#include "tests/platform/WindowFixture.h"
#include "platform/controls/Application.h"
#include "platform/windowing/MenuHandles.h"
#include "platform/windowing/SystemMenu.h"

namespace {

// A menu made while the controls' menus are registered (by an application made for it), then
// none registered for the case; whatever was registered before comes back afterwards.
class NoMenusRegistered : public WindowWorld {
 protected:
  void SetUp() override {
    WindowWorld::SetUp();
    before_ = detail::SetMenuHandles(nullptr);
    {
      TApplication application(nullptr);
      menu_ = CreatePopupMenu();
      AppendMenu(menu_, MF_STRING, 7, "&Seven");
    }
    registered_ = detail::SetMenuHandles(nullptr);
  }
  void TearDown() override {
    detail::SetMenuHandles(registered_);
    DestroyMenu(menu_);
    detail::SetMenuHandles(before_);
    WindowWorld::TearDown();
  }

  TMenuHandles* before_ = nullptr;
  TMenuHandles* registered_ = nullptr;
  HMENU menu_ = nullptr;
};

}  // namespace

TEST_F(NoMenusRegistered, EveryCallAnswersItsFailure) {
  ASSERT_NE(registered_, nullptr) << "the application registered the controls' menus when it was made";
  ASSERT_NE(menu_, nullptr);
  char text[8] = "x";
  HWND owner = Make(WS_OVERLAPPEDWINDOW, {10, 10, 200, 100});
  struct Case {
    const char* call;
    std::function<std::uint64_t()> answer;
    std::uint64_t failure;
  };
  const Case cases[] = {
      {"CreatePopupMenu", [] { return reinterpret_cast<std::uintptr_t>(CreatePopupMenu()); }, 0},
      {"IsMenu", [this] { return IsMenu(menu_); }, FALSE},
      {"AppendMenu", [this] { return AppendMenu(menu_, MF_STRING, 8, "&Eight"); }, FALSE},
      {"InsertMenu", [this] { return InsertMenu(menu_, 0, MF_BYPOSITION, 9, "&Nine"); }, FALSE},
      {"GetMenuItemCount", [this] { return static_cast<std::uint64_t>(GetMenuItemCount(menu_)); },
       static_cast<std::uint64_t>(-1)},
      {"GetMenuItemID", [this] { return GetMenuItemID(menu_, 0); }, 0xFFFFFFFF},
      {"GetSubMenu", [this] { return reinterpret_cast<std::uintptr_t>(GetSubMenu(menu_, 0)); }, 0},
      {"EnableMenuItem", [this] { return EnableMenuItem(menu_, 7, MF_GRAYED); }, 0xFFFFFFFF},
      {"GetMenuState", [this] { return GetMenuState(menu_, 7, MF_BYCOMMAND); }, 0xFFFFFFFF},
      {"GetMenuString", [this] { return GetMenuString(menu_, 7, MF_BYCOMMAND).size(); }, 0},
      {"GetMenuString into a buffer",
       [this, &text] { return static_cast<std::uint64_t>(GetMenuString(menu_, 7, text, sizeof text, MF_BYCOMMAND)); },
       0},
      {"TrackPopupMenu", [this, owner] { return TrackPopupMenu(menu_, TPM_RETURNCMD, 20, 20, 0, owner, nullptr); },
       FALSE},
      {"TrackMenuHandle",
       [this, owner] { return detail::TrackMenuHandle(menu_, {20, 20}, TPopupAlignment::paLeft, owner, true, false); },
       0},
      {"GetSystemMenu", [owner] { return reinterpret_cast<std::uintptr_t>(GetSystemMenu(owner, FALSE)); }, 0},
      {"DestroyMenu", [this] { return DestroyMenu(menu_); }, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.answer(), c.failure);
  }
  EXPECT_STREQ(text, "") << "the buffer gets the empty text";

  detail::SetMenuHandles(registered_);
  EXPECT_EQ(GetMenuItemCount(menu_), 1) << "the menu made before is untouched";
  EXPECT_EQ(GetMenuString(menu_, 7, MF_BYCOMMAND), "&Seven");
}

TEST_F(NoMenusRegistered, AltSpaceShowsNoSystemMenu) {
  HWND form = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 200, 100});
  TWatchdog watchdog("Alt+Space without menus");
  SendMessage(form, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  SendMessage(form, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(50, 20));
  Pump();
  for (const TLoggedMessage& m : log) {
    EXPECT_NE(m.msg, WM_INITMENU) << "no menu loop started";
    EXPECT_NE(m.msg, WM_INITMENUPOPUP);
  }
}
